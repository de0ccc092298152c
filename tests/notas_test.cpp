// As notas e a planilha do Moodle, feitas dos resultados: fracao por comportamentos, media dos
// seis programas, e a planilha com so a nota e o comentario mudados.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "casos.h"
#include "devolutiva.h"
#include "notas.h"
#include "planilha.h"
#include "resultado.h"

// Um programa que rodou, com os comportamentos dados: peso e se passou.
static resultado_programa rodou(const std::string &programa,
				const std::vector<std::pair<int, bool>> &grupos)
{
	resultado_programa p;
	p.programa = programa;
	// Starts as passed, and one failed group is enough to turn it to falhou; with no groups it
	// stays passed.
	p.estado = situacao::passou;
	for (const auto &[peso, passou] : grupos) {
		p.grupos.push_back({"grupo", peso, passou});
		if (!passou)
			p.estado = situacao::falhou;
	}
	return p;
}

static resultado_aluno aluno_com(const std::string &nome, const std::string &participante,
				 const std::vector<resultado_programa> &programas)
{
	resultado_aluno a;
	a.nome = nome;
	a.participante = participante;
	a.programas = programas;
	for (const std::string &p : todos_os_programas) {
		bool tem = false;
		for (const resultado_programa &r : programas)
			tem = tem || r.programa == p;
		if (!tem) {
			resultado_programa ausente;
			ausente.programa = p;
			a.programas.push_back(ausente);
		}
	}
	return a;
}

TEST(notas, pesos_dos_comportamentos_e_media_dos_seis)
{
	// The passing weights are 2 + 1 out of 2 + 1 + 1 + 1 + 1, so 3 / 6 gives 0.5, while the count
	// of passing groups is 2 whatever their weights.
	resultado_programa metade = rodou(
		"maiusculas_simples", {{2, true}, {1, false}, {1, true}, {1, false}, {1, false}});
	EXPECT_DOUBLE_EQ(fracao_do_programa(metade), 0.5);
	EXPECT_EQ(grupos_que_passaram(metade), 2);
	resultado_programa nao_compilou = rodou("maiusculas_validadas", {{1, true}});
	// This state outweighs the groups: the one group passed, yet the fraction must be 0.
	nao_compilou.estado = situacao::nao_compilou;
	EXPECT_DOUBLE_EQ(fracao_do_programa(nao_compilou), 0);

	std::vector<resultado_programa> seis;
	for (const std::string &p : todos_os_programas)
		seis.push_back(rodou(p, {{2, true}, {1, true}}));
	EXPECT_DOUBLE_EQ(nota_do_aluno(aluno_com("ana", "", seis), 10), 10);
	seis[0] = metade;
	seis[2] = nao_compilou;
	// (0,5 + 1 + 0 + 1 + 1 + 1) / 6 = 0,75.
	EXPECT_DOUBLE_EQ(nota_do_aluno(aluno_com("ana", "", seis), 10), 7.5);
	EXPECT_DOUBLE_EQ(nota_do_aluno(aluno_com("ana", "", seis), 100), 75);
	// Um so programa, e metade dele: 0,5 / 6 = 0,0833..., uma casa decimal.
	EXPECT_DOUBLE_EQ(nota_do_aluno(aluno_com("bia", "", {metade}), 10), 0.8);
	EXPECT_EQ(nota_escrita(7.5, ','), "7,5");
	EXPECT_EQ(escala_escrita(100), "100");
}

// Uma turma de dois alunos conferidos, e uma planilha do Moodle em ingles e em portugues.
static std::vector<resultado_aluno> turma()
{
	std::vector<resultado_programa> seis;
	for (const std::string &p : todos_os_programas)
		seis.push_back(rodou(p, {{1, true}, {1, true}}));
	std::vector<resultado_programa> metade = seis;
	// rodou returns a finished result before the assignment, so reading p.programa while replacing
	// p works. One of two equal weights passes, hence half the grade: 50.0 of 100 or 5,0 of 10.
	for (resultado_programa &p : metade)
		p = rodou(p.programa, {{1, true}, {1, false}});
	return {aluno_com("Ana Souza", "1234567", seis), aluno_com("Bia Lima", "7654321", metade),
		aluno_com("Caio sem linha", "5555555", seis)};
}

// Rows are kept without their line ending, which fim holds apart, so a test can check that the
// ending survived. The two grades are finished CSV cells, quotes included when the decimal
// separator is a comma.
struct planilha_de_exemplo {
	const char *nome;
	std::string cabeca;
	std::string linha_da_ana;
	std::string linha_de_quem_nao_entregou;
	std::string linha_da_bia;
	std::string fim;
	std::string nota_da_ana;
	std::string nota_da_bia;
};

static std::vector<planilha_de_exemplo> planilhas()
{
	// The sheets differ in header language, BOM, line ending, decimal separator, maximum grade of
	// 100 or 10, and a space or none before the participant number. The English one also carries
	// an old comment that has to be replaced.
	return {
		{"ingles",
		 "Identifier,\"Full name\",\"Email address\",Status,Grade,\"Maximum Grade\","
		 "\"Grade can be changed\",\"Last modified (submission)\",\"Last modified "
		 "(grade)\","
		 "\"Feedback comments\"",
		 "\"Participant 1234567\",\"Ana Souza\",ana@example.com,Submitted,,100.00,Yes,"
		 "\"Monday, 2 December 2024, 10:01 AM\",-,",
		 "\"Participant 1111111\",\"Davi Rocha\",davi@example.com,\"No "
		 "submission\",,100.00,"
		 "Yes,-,-,",
		 "\"Participant 7654321\",\"Bia Lima\",bia@example.com,Submitted,,100.00,Yes,"
		 "\"Monday, 2 December 2024, 10:05 AM\",-,\"comentario antigo\"",
		 "\n", "100.0", "50.0"},
		{"portugues com BOM, CR LF e virgula decimal",
		 "\xef\xbb\xbf\"Identificador\",\"Nome completo\",\"Endereço de "
		 "email\",Status,Nota,"
		 "\"Nota máxima\",\"Nota pode ser alterada\",\"Última modificação (envio)\","
		 "\"Última modificação (nota)\",\"Comentários de feedback\"",
		 "Participante1234567,\"Ana Souza\",ana@example.com,Enviado,,\"10,00\",Sim,"
		 "\"segunda, 2 dezembro 2024, 10:01\",-,",
		 "Participante1111111,\"Davi Rocha\",davi@example.com,\"Nada "
		 "enviado\",,\"10,00\",Sim,"
		 "-,-,",
		 "Participante7654321,\"Bia Lima\",bia@example.com,Enviado,,\"10,00\",Sim,"
		 "\"segunda, 2 dezembro 2024, 10:05\",-,",
		 "\r\n", "\"10,0\"", "\"5,0\""},
	};
}

// A linha com a celula de numero dado trocada pelo texto dado.
static std::string troca_celula(const std::string &linha, size_t numero, const std::string &novo)
{
	std::vector<std::string> celulas;
	std::string atual;
	// Tracks whether the scan is inside quotes, so the commas in a quoted date don't split the
	// cell. A doubled quote flips it twice and changes nothing.
	bool aspas = false;
	for (char c : linha) {
		if (c == '"')
			aspas = !aspas;
		if (c == ',' && !aspas) {
			celulas.push_back(atual);
			atual.clear();
		} else {
			// Quotes stay in the cell's text, so joining the untouched cells again gives back the
			// same bytes.
			atual += c;
		}
	}
	// The last cell has no comma after it; a row ending in a comma yields an empty last cell,
	// which is the comment column here.
	celulas.push_back(atual);
	// The number counts from 0 and isn't checked, so the row must have that cell.
	celulas[numero] = novo;
	std::string r;
	for (size_t k = 0; k < celulas.size(); k++)
		r += (k > 0 ? "," : "") + celulas[k];
	return r;
}

// Quotes a cell the CSV way, doubling the quotes inside it: a"b becomes "a""b".
static std::string entre_aspas(const std::string &texto)
{
	std::string r = "\"";
	for (char c : texto)
		r += c == '"' ? std::string("\"\"") : std::string(1, c);
	return r + "\"";
}

// A linha da tabela de pesos de docs/conferir-uma-turma.md que comeca pela celula dada.
static std::string linha_da_tabela(const std::string &pagina, const std::string &celula)
{
	// The leading newline ties the match to the start of a row, and the closing bar makes it cover
	// the whole first cell.
	size_t inicio = pagina.find("\n| " + celula + " |");
	if (inicio == std::string::npos)
		return "";
	inicio++;
	// On a last line with no newline, find returns npos and substr takes the rest of the page.
	return pagina.substr(inicio, pagina.find('\n', inicio) - inicio);
}

// Cada comportamento entre as virgulas da linha: "nome (peso)" ou "nome (peso, nota)".
static int comportamentos_na_linha(const std::string &linha)
{
	int n = 0;
	// Counts each space followed by an opening parenthesis, so a name or note containing that pair
	// would raise the total.
	for (size_t k = linha.find(" ("); k != std::string::npos; k = linha.find(" (", k + 1))
		n++;
	return n;
}

// A tabela de pesos que o professor le tem de ser a que a nota usa: cada comportamento de
// cada programa com o seu peso, se os espacos contam nele, e nenhum a mais.
TEST(notas, tabela_de_pesos_da_documentacao_e_a_dos_casos)
{
	std::ifstream arquivo(std::string(PASTA_DO_PROJETO) + "/docs/conferir-uma-turma.md");
	std::stringstream lido;
	lido << arquivo.rdbuf();
	const std::string pagina = lido.str();
	// A file that can't be opened reads as empty and stops the test here.
	ASSERT_FALSE(pagina.empty());
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string celula = "`" + p + "`";
		// The two ficha programs share one row in the table.
		if (p == "ficha_pessoal" || p == "ficha_pessoal_resp")
			celula = "`ficha_pessoal`, `ficha_pessoal_resp`";
		std::string linha = linha_da_tabela(pagina, celula);
		ASSERT_FALSE(linha.empty());
		std::vector<grupo> grupos = grupos_de(p);
		for (const grupo &g : grupos) {
			// The closing parenthesis is left out so that both "nome (2)" and "nome (2, nota)" are
			// found. When spaces count, the note and the parenthesis are required.
			std::string peso = std::string(g.nome) + " (" + std::to_string(g.peso);
			peso += g.espacos_contam ? ", espaços contam)" : "";
			EXPECT_NE(linha.find(peso), std::string::npos) << peso;
		}
		// The loop above shows that no group is absent; equal counts rule out extra ones.
		EXPECT_EQ(comportamentos_na_linha(linha), static_cast<int>(grupos.size())) << linha;
	}
	const std::string todos = linha_da_tabela(pagina, "todos");
	const std::string do_fonte = linha_da_tabela(pagina, "um programa compilado do fonte");
	const std::vector<std::pair<std::string, int>> extras = {
		{grupo_da_apresentacao, peso_da_apresentacao},
		{grupo_das_conversas, peso_das_conversas},
		{grupo_do_modelo, peso_do_modelo}};
	for (const auto &[nome, peso] : extras)
		EXPECT_NE(todos.find(nome + " (" + std::to_string(peso)), std::string::npos)
			<< nome;
	EXPECT_EQ(comportamentos_na_linha(todos), static_cast<int>(extras.size())) << todos;
	EXPECT_NE(do_fonte.find(std::string(grupo_do_fonte) + " (" + std::to_string(peso_do_fonte)),
		  std::string::npos)
		<< do_fonte;
	EXPECT_EQ(comportamentos_na_linha(do_fonte), 1) << do_fonte;
}

TEST(planilha, preenche_as_linhas_certas_e_deixa_o_resto_byte_a_byte)
{
	// Columns count from 0: the grade is 4 and the feedback comment is 9 in both sheets.
	const size_t nota = 4;
	const size_t comentario = 9;
	std::vector<resultado_aluno> alunos = turma();
	for (const planilha_de_exemplo &p : planilhas()) {
		SCOPED_TRACE(p.nome);
		std::string original = p.cabeca + p.fim + p.linha_da_ana + p.fim +
				       p.linha_de_quem_nao_entregou + p.fim + p.linha_da_bia +
				       p.fim;
		planilha_preenchida r = preenche_planilha(original, alunos, 10);
		ASSERT_EQ(r.erro, "");
		EXPECT_EQ(r.preenchidas, 2);
		EXPECT_EQ(r.sem_linha, std::vector<std::string>{"Caio sem linha"});
		// Na escala da nota maxima de cada linha, com o separador decimal da planilha.
		double maxima = p.nota_da_ana.find("100") != std::string::npos ? 100 : 10;
		std::string ana = troca_celula(p.linha_da_ana, nota, p.nota_da_ana);
		ana = troca_celula(ana, comentario,
				   entre_aspas(devolutiva_curta(alunos[0], maxima)));
		std::string bia = troca_celula(p.linha_da_bia, nota, p.nota_da_bia);
		bia = troca_celula(bia, comentario,
				   entre_aspas(devolutiva_curta(alunos[1], maxima)));
		// The row of the student outside the class list must come back unchanged, in its original
		// place.
		EXPECT_EQ(r.texto, p.cabeca + p.fim + ana + p.fim + p.linha_de_quem_nao_entregou +
					   p.fim + bia + p.fim);
	}
}

// Com o zip das devolutivas, o comentario aponta o arquivo antes de tudo: o Moodle corta o
// fim dos comentarios longos.
TEST(planilha, com_o_zip_o_comentario_aponta_o_arquivo)
{
	std::vector<resultado_aluno> alunos = turma();
	std::vector<planilha_de_exemplo> todas = planilhas();
	const planilha_de_exemplo &p = todas[0];
	std::string original = p.cabeca + p.fim + p.linha_da_ana + p.fim;
	planilha_preenchida sem = preenche_planilha(original, alunos, 10);
	planilha_preenchida com = preenche_planilha(original, alunos, 10, true);
	const std::string aponta =
		"A devolutiva completa está no arquivo de feedback devolutiva.txt. ";
	EXPECT_EQ(sem.texto.find(aponta), std::string::npos) << sem.texto;
	// The opening quote in the searched text proves that the notice starts the cell. The scale is
	// 100 because the English sheet has that maximum.
	EXPECT_NE(com.texto.find("\"" + aponta + devolutiva_curta(alunos[0], 100)),
		  std::string::npos)
		<< com.texto;
}

TEST(planilha, recusa_o_que_nao_e_a_planilha_do_moodle)
{
	planilha_preenchida r = preenche_planilha("Nome,Nota\nAna,10\n", turma(), 10);
	// The refusal must name the missing columns by their English headers.
	EXPECT_NE(r.erro.find("Identifier"), std::string::npos) << r.erro;
	EXPECT_NE(r.erro.find("Last modified (grade)"), std::string::npos) << r.erro;
	EXPECT_EQ(preenche_planilha("", turma(), 10).erro, "a planilha está vazia");
}
