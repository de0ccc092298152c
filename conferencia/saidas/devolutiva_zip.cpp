// O zip das devolutivas, escrito pela libarchive com os nomes em UTF-8 (o bit que o diz vai
// em cada entrada), para o Moodle os ler como o aluno os ve.
#include "devolutiva_zip.h"

#include <archive.h>
#include <archive_entry.h>

#include "devolutiva.h"
#include "relatorio.h"

// O mesmo zip para os mesmos resultados: a data de cada entrada e fixa.
constexpr time_t data_das_entradas = 0;

std::string caminho_no_zip_do_moodle(const resultado_aluno &a)
{
	if (a.participante.empty())
		return "";
	std::string nome;
	for (char c : a.nome)
		nome += c == '_' || c == '/' ? ' ' : c;
	return nome + "_" + a.participante + "_assignsubmission_file/" +
	       arquivo_da_devolutiva_no_zip;
}

static bool escreve_entrada(struct archive *z, const std::string &caminho, const std::string &texto)
{
	struct archive_entry *e = archive_entry_new();
	archive_entry_set_pathname_utf8(e, caminho.c_str());
	archive_entry_set_filetype(e, AE_IFREG);
	archive_entry_set_perm(e, 0644);
	archive_entry_set_size(e, static_cast<la_int64_t>(texto.size()));
	archive_entry_set_mtime(e, data_das_entradas, 0);
	bool ok = archive_write_header(z, e) == ARCHIVE_OK &&
		  archive_write_data(z, texto.data(), texto.size()) ==
			  static_cast<la_ssize_t>(texto.size());
	archive_entry_free(e);
	return ok;
}

zip_de_devolutivas grava_zip_de_devolutivas(const std::string &caminho,
					    const std::vector<resultado_aluno> &alunos,
					    double nota_maxima)
{
	zip_de_devolutivas r;
	struct archive *z = archive_write_new();
	bool ok = archive_write_set_format_zip(z) == ARCHIVE_OK &&
		  archive_write_set_options(z, "zip:hdrcharset=UTF-8") == ARCHIVE_OK &&
		  archive_write_open_filename(z, caminho.c_str()) == ARCHIVE_OK;
	for (size_t k = 0; ok && k < alunos.size(); k++) {
		const resultado_aluno &a = alunos[k];
		// Como na planilha: sem nenhum programa achado, o problema e da entrega.
		if (!a.erro.empty() || !achou_algum(a))
			continue;
		std::string no_zip = caminho_no_zip_do_moodle(a);
		if (no_zip.empty()) {
			r.sem_participante.push_back(a.nome);
			continue;
		}
		ok = escreve_entrada(z, no_zip, devolutiva(a, nota_maxima));
		r.gravadas += ok ? 1 : 0;
	}
	if (!ok)
		r.erro = archive_error_string(z) != nullptr ? archive_error_string(z)
							    : "erro ao escrever o zip";
	if (archive_write_close(z) != ARCHIVE_OK && r.erro.empty())
		r.erro = archive_error_string(z) != nullptr ? archive_error_string(z)
							    : "erro ao fechar o zip";
	archive_write_free(z);
	return r;
}
