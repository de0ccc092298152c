// O que as exportacoes para os corretores compartilham.
#include "exporta_comum.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include "arquivos.h"

// Shared helpers for the exporters: they write files and zips with fixed modes and times, choose
// which cases go to a grader, and supply names and descriptive text. Selection runs each case
// through the grader's own reason function, and an empty reason keeps the case. The pair name, the
// kept list and the counted reasons then feed the packages and their notes. Nothing is shared
// between calls, and write failures come back as false.
bool grava(const std::string &caminho, const std::string &bytes, bool executavel)
{
	// O modo nao depende da umask de quem constroi: o pacote sai igual em toda maquina.
	como_gravar como;
	como.modo = executavel ? 0755 : 0644;
	como.modo_exato = true;
	return grava_arquivo(caminho, bytes, como);
}

bool grava_zip(const std::string &caminho, const std::string &pasta,
	       const std::vector<std::string> &arquivos)
{
	struct archive *z = archive_write_new();
	bool ok = archive_write_set_format_zip(z) == ARCHIVE_OK &&
		  archive_write_open_filename(z, caminho.c_str()) == ARCHIVE_OK;
	for (const std::string &a : arquivos) {
		std::string bytes;
		struct stat st = {};
		// Once ok is false the remaining calls are skipped, so a failed open above also ends the
		// loop here.
		ok = ok && le_arquivo(pasta + "/" + a, &bytes, leitura_sem_maximo, false) &&
		     stat((pasta + "/" + a).c_str(), &st) == 0;
		if (!ok)
			break;
		// So a data de modificacao, fixa: a de acesso e a de criacao seriam as do disco.
		struct archive_entry *e = archive_entry_new();
		archive_entry_set_pathname(e, a.c_str());
		archive_entry_set_filetype(e, AE_IFREG);
		// The owner's execute bit on disk picks the mode, so the flag given to grava carries into
		// the zip.
		archive_entry_set_perm(e, (st.st_mode & S_IXUSR) != 0 ? 0755 : 0644);
		// The size goes in the header, so it must be set before archive_write_header.
		archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
		archive_entry_set_mtime(e, 0, 0);
		ok = archive_write_header(z, e) == ARCHIVE_OK &&
		     archive_write_data(z, bytes.data(), bytes.size()) ==
			     static_cast<la_ssize_t>(bytes.size());
		archive_entry_free(e);
	}
	// The close comes first in the condition so that it runs even after a failure; it also
	// finishes the zip, so its own error counts.
	ok = archive_write_close(z) == ARCHIVE_OK && ok;
	archive_write_free(z);
	return ok;
}

// Quantos bytes seguem este, numa sequencia UTF-8 valida que comeca nele; -1 se nenhuma.
static int continuacoes(unsigned char b)
{
	if (b < 0x80)
		return 0;
	// 0xc0 and 0xc1 are left out because they could only start overlong forms; above 0xf4 the code
	// point would pass U+10FFFF.
	if (b >= 0xc2 && b <= 0xdf)
		return 1;
	if (b >= 0xe0 && b <= 0xef)
		return 2;
	if (b >= 0xf0 && b <= 0xf4)
		return 3;
	return -1;
}

bool sobrevive(const std::string &texto)
{
	for (size_t k = 0; k < texto.size(); k++) {
		auto b = static_cast<unsigned char>(texto[k]);
		if (b == '\t' || b == '\n' || (b >= 32 && b < 127))
			continue;
		int n = continuacoes(b);
		// Zero here means a control byte or 127, such as CR or NUL, since accepted ASCII has
		// already continued. The second test refuses a sequence cut by the end of the text.
		if (n <= 0 || k + static_cast<size_t>(n) >= texto.size())
			return false;
		for (int j = 1; j <= n; j++)
			if ((static_cast<unsigned char>(texto[k + static_cast<size_t>(j)]) &
			     0xc0) != 0x80)
				return false;
		k += static_cast<size_t>(n);
	}
	return true;
}

std::string nome_do_par(int numero, const caso &c)
{
	// Number 3 with the name "Linha  vazia!" gives "03-linha-vazia".
	std::string r = (numero < 10 ? "0" : "") + std::to_string(numero) + "-";
	bool traco = false;
	for (const char *p = c.nome; *p != '\0'; p++) {
		char ch = *p;
		bool letra = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
		if (ch >= 'A' && ch <= 'Z') {
			ch = static_cast<char>(ch - 'A' + 'a');
			letra = true;
		}
		if (letra) {
			if (traco)
				r += '-';
			r += ch;
			traco = false;
		} else {
			// A separator is only remembered, and written when another letter follows, so runs
			// collapse and trailing ones vanish. The dash after the number keeps leading ones out.
			traco = r.back() != '-';
		}
	}
	return r;
}

selecao seleciona(const std::string &programa, motivo_de_fora fora)
{
	selecao s;
	int numero = 0;
	for (const caso &c : casos_de(programa)) {
		// The number advances for excluded cases too, so names match the files in pares and may
		// have gaps.
		std::string nome = nome_do_par(++numero, c);
		std::string motivo = fora(programa, c);
		if (motivo.empty()) {
			s.dentro.push_back({c, nome});
			continue;
		}
		// motivos and contagem run in parallel: reasons A, B, A give {A, B} and {2, 1}.
		size_t k = 0;
		while (k < s.motivos.size() && s.motivos[k] != motivo)
			k++;
		if (k == s.motivos.size()) {
			s.motivos.push_back(motivo);
			s.contagem.push_back(0);
		}
		s.contagem[k]++;
	}
	return s;
}

int total_de_fora(const selecao &s)
{
	int n = 0;
	for (int k : s.contagem)
		n += k;
	return n;
}

std::string nota_de_fora(const selecao &s, const std::string &prefixo)
{
	int fora = total_de_fora(s);
	std::string r = prefixo + "Ficaram de fora " + std::to_string(fora) + " casos" +
			(fora == 0 ? ".\n" : ":\n");
	for (size_t k = 0; k < s.motivos.size(); k++)
		r += prefixo + "  " + std::to_string(s.contagem[k]) + ": " + s.motivos[k] + "\n";
	return r;
}

molde entre(const std::string &antes, const molde &m, const std::string &depois)
{
	molde r = m;
	// Every alternative gets both texts; with no formas the copy returns unchanged.
	for (forma &f : r.formas) {
		f.pedacos.insert(f.pedacos.begin(), texto(antes));
		f.pedacos.push_back(texto(depois));
	}
	return r;
}

apresentacao apresentacao_de(const std::string &programa)
{
	if (programa == "maiusculas_simples")
		return {"Maiúsculas simples",
			"Lê dez caracteres, pulando os brancos, e os escreve de volta com as "
			"letras minúsculas trocadas por maiúsculas."};
	if (programa == "maiusculas_por_letra")
		return {"Maiúsculas letra a letra",
			"Pede dez letras, uma de cada vez, pedindo de novo a mesma posição quando "
			"o "
			"caracter não é letra, e escreve as dez em maiúsculas."};
	if (programa == "maiusculas_validadas")
		return {"Maiúsculas validadas",
			"Lê uma linha, confere que as dez primeiras posições são letras e a "
			"escreve "
			"em maiúsculas; se alguma não for letra, avisa e termina com o status 10."};
	if (programa == "minusculas_linha")
		return {"Minúsculas numa linha",
			"Lê uma linha de até vinte caracteres e a escreve com as letras maiúsculas "
			"trocadas por minúsculas."};
	if (programa == "ficha_pessoal")
		return {"Ficha pessoal",
			"Pede a idade, o nome completo e o peso e, se a resposta à pergunta for s, "
			"imprime a ficha; a resposta é lida no próprio main."};
	// Any name not matched above ends here, so a new program needs its own branch before this one.
	return {"Ficha pessoal com a resposta lida numa rotina",
		"Pede a idade, o nome completo e o peso e, se a resposta à pergunta for s, "
		"imprime a ficha; a resposta é lida pela rotina le_resp."};
}

// Plain text: the exporters escape it for HTML or LaTeX themselves.
const char *const como_se_confere =
	"A saída é conferida byte a byte, com os pedidos e os rótulos exatamente como o "
	"enunciado da disciplina os dá, espaços inclusive.";
