// O resultado de um programa em JSON, para o processo que o conferiu passa-lo adiante.
#include "resultado.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// Keeps at most bytes_guardados bytes but records the full size, so a reader can tell that the
// text was cut and by how much.
trecho guarda(const std::string &bytes)
{
	return {bytes.substr(0, bytes_guardados), bytes.size()};
}

// Os bytes de um programa nao sao UTF-8: cada um vai como o caracter de mesmo codigo.
static std::string em_utf8(const std::string &bytes)
{
	std::string r;
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		if (b < 0x80) {
			r += c;
		} else {
			// Codes 0x80 to 0xff always fit in two bytes: 0xe9 gives 0xc0 | 3 = 0xc3 and then 0x80
			// | 0x29 = 0xa9.
			r += static_cast<char>(0xc0 | (b >> 6));
			r += static_cast<char>(0x80 | (b & 0x3f));
		}
	}
	return r;
}

// The inverse of em_utf8, not a general UTF-8 decoder: 0xc3 0xa9 gives (3 << 6) | 0x29 = 0xe9
// again. The mask 0x03 keeps only what fits in one byte, so characters above 0xff would not
// survive; feed it only text that em_utf8 produced.
static std::string de_utf8(const std::string &texto)
{
	std::string r;
	for (size_t k = 0; k < texto.size(); k++) {
		auto b = static_cast<unsigned char>(texto[k]);
		// The bound on k keeps a lead byte at the very end from reading past the text; it is
		// copied as it is.
		if (b >= 0xc0 && k + 1 < texto.size()) {
			auto c = static_cast<unsigned char>(texto[++k]);
			r += static_cast<char>(((b & 0x03) << 6) | (c & 0x3f));
		} else {
			r += texto[k];
		}
	}
	return r;
}

// No transporte entre processos, todo texto vai byte a byte; no JSON publico, os textos da
// conferencia vao como UTF-8 e so os bytes dos programas vao byte a byte.
static std::string texto_em(const std::string &s, bool transporte)
{
	return transporte ? em_utf8(s) : s;
}

static json lista(const std::vector<std::string> &v, bool transporte)
{
	json r = json::array();
	for (const std::string &s : v)
		r.push_back(texto_em(s, transporte));
	return r;
}

static std::vector<std::string> de_lista(const json &j)
{
	std::vector<std::string> r;
	for (const json &s : j)
		r.push_back(de_utf8(s.get<std::string>()));
	return r;
}

// The input, output and error bytes are encoded in both modes, since they may hold anything; the
// other texts follow transporte. A key added here needs its counterpart in vista_de.
static json da_vista(const execucao_vista &v, bool transporte)
{
	return {{"entrada", em_utf8(v.entrada)},
		{"esperada", texto_em(v.esperada, transporte)},
		{"esperada_adiante", texto_em(v.esperada_adiante, transporte)},
		{"status_esperado", v.status_esperado},
		{"saida", em_utf8(v.saida.bytes)},
		{"tamanho_saida", v.saida.tamanho},
		{"erro", em_utf8(v.erro.bytes)},
		{"tamanho_erro", v.erro.tamanho},
		{"status", v.status},
		{"anomalia", texto_em(v.anomalia, transporte)},
		{"diferenca", v.diferenca},
		{"saida_certa", v.saida_certa}};
}

// Reads back what da_vista wrote with transporte true. In the public form the plain texts were
// never encoded, and de_utf8 would damage their accents. As j is const, operator[] does not create
// a missing key, so each key read here must be present.
static execucao_vista vista_de(const json &j)
{
	execucao_vista v;
	v.entrada = de_utf8(j["entrada"].get<std::string>());
	v.esperada = de_utf8(j["esperada"].get<std::string>());
	v.esperada_adiante = de_utf8(j["esperada_adiante"].get<std::string>());
	v.status_esperado = j["status_esperado"].get<std::string>();
	v.saida = {de_utf8(j["saida"].get<std::string>()), j["tamanho_saida"].get<size_t>()};
	v.erro = {de_utf8(j["erro"].get<std::string>()), j["tamanho_erro"].get<size_t>()};
	v.status = j["status"].get<int>();
	v.anomalia = de_utf8(j["anomalia"].get<std::string>());
	v.diferenca = j["diferenca"].get<size_t>();
	v.saida_certa = j["saida_certa"].get<bool>();
	return v;
}

// One builder serves both the public JSON and the transport between processes, so the two forms
// share their keys and differ only in how text is encoded. Only the transport form can be read
// back by de_texto, which has to change together with the keys here.
std::string em_json(const resultado_programa &r, bool transporte)
{
	json casos = json::array();
	for (const resultado_caso &c : r.casos)
		casos.push_back({{"nome", texto_em(c.nome, transporte)},
				 {"grupo", texto_em(c.grupo, transporte)},
				 {"duracao_ms", c.duracao_ms},
				 {"passou", c.passou},
				 {"passou_com_folga", c.passou_com_folga},
				 {"rodou", c.rodou},
				 {"travou", c.travou},
				 {"texto_fixo_errado", c.texto_fixo_errado},
				 {"espacos_do_eco", c.espacos_do_eco},
				 {"escolhas", lista(c.escolhas, transporte)},
				 {"falha", texto_em(c.falha, transporte)},
				 {"vista", da_vista(c.vista, transporte)}});
	json conversas = json::array();
	for (const resultado_conversa &c : r.conversas)
		conversas.push_back({{"nome", texto_em(c.nome, transporte)},
				     {"terminal", c.terminal},
				     {"rodou", c.rodou},
				     {"passou", c.passou},
				     {"falhas", lista(c.falhas, transporte)}});
	json grupos = json::array();
	for (const resultado_grupo &g : r.grupos)
		grupos.push_back({{"nome", texto_em(g.nome, transporte)},
				  {"peso", g.peso},
				  {"passou", g.passou}});
	json faltas = json::array();
	for (const falta_do_fonte &f : r.faltas_do_fonte)
		faltas.push_back({{"tipo", texto_em(f.tipo, transporte)},
				  {"caso", texto_em(f.caso, transporte)},
				  {"linha", texto_em(f.linha, transporte)},
				  {"relato", texto_em(f.relato, transporte)}});
	// The state travels as the number of its enumerator, so reordering situacao changes the
	// meaning of JSON already written. The program name goes unencoded in both modes, and de_texto
	// reads it the same way.
	json j = {{"programa", r.programa},
		  {"estado", static_cast<int>(r.estado)},
		  {"arquivo", texto_em(r.arquivo, transporte)},
		  {"aviso", texto_em(r.aviso, transporte)},
		  {"problema", texto_em(r.problema, transporte)},
		  {"casos", casos},
		  {"conversas", conversas},
		  {"conversas_puladas", texto_em(r.conversas_puladas, transporte)},
		  {"modelo",
		   {{"rodou", r.modelo.rodou},
		    {"falhou", r.modelo.falhou},
		    {"sorteios", r.modelo.sorteios},
		    {"total", r.modelo.total},
		    {"vista", da_vista(r.modelo.vista, transporte)},
		    {"sorteada", em_utf8(r.modelo.sorteada)}}},
		  {"grupos", grupos},
		  {"duracao_ms", r.duracao_ms},
		  {"fonte", texto_em(r.fonte, transporte)},
		  {"avisos_do_compilador", texto_em(r.avisos_do_compilador, transporte)},
		  {"faltas_do_fonte", faltas},
		  {"fonte_sem_conferir", texto_em(r.fonte_sem_conferir, transporte)},
		  {"limites_do_sanitizador", texto_em(r.limites_do_sanitizador, transporte)},
		  {"limites_do_valgrind", texto_em(r.limites_do_valgrind, transporte)}};
	// Um nome de arquivo que nao e UTF-8 so se perde no JSON publico.
	return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Lists each program once, in the order of first appearance among the students.
std::vector<std::string> programas_da_turma(const std::vector<resultado_aluno> &alunos)
{
	std::vector<std::string> r;
	for (const resultado_aluno &a : alunos)
		for (const resultado_programa &p : a.programas)
			if (std::find(r.begin(), r.end(), p.programa) == r.end())
				r.push_back(p.programa);
	return r;
}

// Works in two passes: the first counts, per pair of program and behaviour, how many were checked
// and how many failed; the second only puts those counts in order.
std::vector<comportamento_na_turma> o_que_a_turma_fez(const std::vector<resultado_aluno> &alunos)
{
	std::vector<comportamento_na_turma> r;
	for (const resultado_aluno &a : alunos)
		for (const resultado_programa &p : a.programas) {
			// A student with an error, or a program that has no verdicts, enters neither count, so
			// conferidos may be smaller than the class.
			if (!a.erro.empty() || p.grupos.empty())
				continue;
			for (const resultado_grupo &g : p.grupos) {
				// A linear search for the pair; when it ends at r.size() the pair is new, and the
				// push_back below makes r[k] valid.
				size_t k = 0;
				while (k < r.size() && (r[k].programa != p.programa ||
							r[k].comportamento != g.nome))
					k++;
				if (k == r.size())
					r.push_back({p.programa, g.nome, 0, 0});
				// Three students checked and one failure leave conferidos at 3 and falharam at 1.
				r[k].conferidos++;
				r[k].falharam += g.passou ? 0 : 1;
			}
		}
	// Na ordem dos programas, como os alunos os tem; dentro de um, na dos comportamentos.
	std::vector<comportamento_na_turma> ordenados;
	// The order in r depends on who was counted first. If the first student has A without verdicts
	// and B judged, and the second has A judged, r holds B before A; walking all programs again,
	// even those without verdicts, puts A first.
	for (const resultado_aluno &a : alunos)
		for (const resultado_programa &p : a.programas)
			for (const comportamento_na_turma &c : r)
				if (c.programa == p.programa) {
					// The same count is met again for each further student who has the program, so
					// one already placed is skipped.
					bool ja = false;
					for (const comportamento_na_turma &o : ordenados)
						ja = ja || (o.programa == c.programa &&
							    o.comportamento == c.comportamento);
					if (!ja)
						ordenados.push_back(c);
				}
	return ordenados;
}

std::string em_texto(const resultado_programa &r)
{
	return em_json(r, true);
}

bool de_texto(const std::string &texto, resultado_programa *r)
{
	// With the third argument false, bad syntax gives a discarded value instead of an exception.
	// Only that, or a root that is not an object, returns false; the reads below rely on the keys
	// and types that em_json writes.
	json j = json::parse(texto, nullptr, false);
	if (j.is_discarded() || !j.is_object())
		return false;
	r->programa = j["programa"].get<std::string>();
	r->estado = static_cast<situacao>(j["estado"].get<int>());
	r->arquivo = de_utf8(j["arquivo"].get<std::string>());
	r->aviso = de_utf8(j["aviso"].get<std::string>());
	r->problema = de_utf8(j["problema"].get<std::string>());
	// The lists are emptied before being filled, so an *r that already held a result does not end
	// up with both.
	r->casos.clear();
	for (const json &c : j["casos"]) {
		resultado_caso rc;
		rc.nome = de_utf8(c["nome"].get<std::string>());
		rc.grupo = de_utf8(c["grupo"].get<std::string>());
		rc.duracao_ms = c["duracao_ms"].get<long>();
		rc.passou = c["passou"].get<bool>();
		rc.passou_com_folga = c["passou_com_folga"].get<bool>();
		rc.rodou = c["rodou"].get<bool>();
		rc.travou = c["travou"].get<bool>();
		// value() falls back to false when the key is absent, unlike the operator[] reads around
		// it, which need the key.
		rc.texto_fixo_errado = c.value("texto_fixo_errado", false);
		rc.espacos_do_eco = c.value("espacos_do_eco", false);
		rc.escolhas = de_lista(c["escolhas"]);
		rc.falha = de_utf8(c["falha"].get<std::string>());
		rc.vista = vista_de(c["vista"]);
		r->casos.push_back(rc);
	}
	r->conversas.clear();
	for (const json &c : j["conversas"]) {
		resultado_conversa rc;
		rc.nome = de_utf8(c["nome"].get<std::string>());
		rc.terminal = c["terminal"].get<bool>();
		rc.rodou = c["rodou"].get<bool>();
		rc.passou = c["passou"].get<bool>();
		rc.falhas = de_lista(c["falhas"]);
		r->conversas.push_back(rc);
	}
	r->conversas_puladas = de_utf8(j["conversas_puladas"].get<std::string>());
	const json &m = j["modelo"];
	r->modelo.rodou = m["rodou"].get<bool>();
	r->modelo.falhou = m["falhou"].get<bool>();
	r->modelo.sorteios = m["sorteios"].get<int>();
	r->modelo.total = m["total"].get<int>();
	r->modelo.vista = vista_de(m["vista"]);
	r->modelo.sorteada = de_utf8(m["sorteada"].get<std::string>());
	r->grupos.clear();
	// The values fill the struct by position, so their order must follow the fields of
	// resultado_grupo; the same holds for falta_do_fonte below.
	for (const json &g : j["grupos"])
		r->grupos.push_back({de_utf8(g["nome"].get<std::string>()), g["peso"].get<int>(),
				     g["passou"].get<bool>()});
	r->duracao_ms = j["duracao_ms"].get<long>();
	r->fonte = de_utf8(j["fonte"].get<std::string>());
	r->avisos_do_compilador = de_utf8(j["avisos_do_compilador"].get<std::string>());
	r->faltas_do_fonte.clear();
	for (const json &f : j["faltas_do_fonte"])
		r->faltas_do_fonte.push_back({de_utf8(f["tipo"].get<std::string>()),
					      de_utf8(f["caso"].get<std::string>()),
					      de_utf8(f["linha"].get<std::string>()),
					      de_utf8(f["relato"].get<std::string>())});
	r->fonte_sem_conferir = de_utf8(j["fonte_sem_conferir"].get<std::string>());
	// Both limits may be absent from the text, and are then left empty.
	r->limites_do_sanitizador = de_utf8(j.value("limites_do_sanitizador", std::string()));
	r->limites_do_valgrind = de_utf8(j.value("limites_do_valgrind", std::string()));
	return true;
}
