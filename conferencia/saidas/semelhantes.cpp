// Os pares semelhantes em palavras cuidadosas: semelhanca e um convite a olhar, nao um
// veredito.
#include "semelhantes.h"

#include "devolutiva.h"
#include <algorithm>

#include "processo.h"
#include "relatorio.h"
#include "texto.h"

// O texto da secao, antes de quebrado na largura.
static std::string secao(const semelhanca_da_turma &s, const std::vector<resultado_aluno> &alunos)
{
	// The title is completed by one of two endings: the reason why there was no comparison, which
	// ends the section, or the explanation of the percentages followed by warnings and pairs.
	std::string r = "\nFontes semelhantes";
	if (!s.erro.empty())
		return r + ": não se compararam (" + s.erro + ").\n";
	r += ", pelo sim_c++ do similarity-tester, programa a programa: fora o que " + s.modelo +
	     " também tem, a parte é quanto do que cada aluno escreveu está no fonte do "
	     "outro.\n";
	for (const std::string &aviso : s.avisos)
		r += "  " + aviso + "\n";
	if (s.pares.empty())
		return r + "  Nenhum par com " + std::to_string(s.limiar) + "% ou mais.\n";
	// p.a and p.b are positions in alunos, so the vector given here must have the same order as
	// the one the pairs were computed from.
	for (const par_semelhante &p : s.pares)
		r += "  " + p.programa + ": " + nome_visivel(nome_do_aluno(alunos[p.a])) + " (" +
		     std::to_string(p.parte_a) + "%, " + nome_visivel(junta(p.arquivos_a)) +
		     ") e " + nome_visivel(nome_do_aluno(alunos[p.b])) + " (" +
		     std::to_string(p.parte_b) + "%, " + nome_visivel(junta(p.arquivos_b)) + ")\n";
	return r + "  Semelhança não prova nada: é um convite a olhar os dois fontes.\n";
}

std::string secao_de_semelhanca(const semelhanca_da_turma &s,
				const std::vector<resultado_aluno> &alunos, size_t largura)
{
	// The same width rule as in relatorio, so both sections break at the same column.
	return quebra_linhas(secao(s, alunos),
			     largura == 0 ? largura_padrao : std::max(largura, largura_minima));
}
