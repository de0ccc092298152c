// O resultado de um programa em JSON, para o processo que o conferiu passa-lo adiante.
#include "resultado.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// Turns the result of one program into a single line of JSON text with em_texto and rebuilds it
// from that text with de_texto. Byte strings pass through em_utf8 on the way out and de_utf8 on
// the way back, because JSON text has to be valid UTF-8 and a program may print anything. Both
// directions spell out the same keys by hand, so a field added to one must be added to the other.
// Stored output is cut to bytes_guardados bytes with its full size kept beside it, which lets a
// reader notice a missing tail.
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
			// A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 =
			// 0xA9, the UTF-8 form of U+00E9.
			r += static_cast<char>(0xc0 | (b >> 6));
			r += static_cast<char>(0x80 | (b & 0x3f));
		}
	}
	return r;
}

// Undoes em_utf8 and is exact for text made by it: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9 again.
// The mask 0x03 leaves room for codes up to 0xFF and no higher. A lead byte at the very end has no
// partner and is copied as it is.
static std::string de_utf8(const std::string &texto)
{
	std::string r;
	for (size_t k = 0; k < texto.size(); k++) {
		auto b = static_cast<unsigned char>(texto[k]);
		if (b >= 0xc0 && k + 1 < texto.size()) {
			auto c = static_cast<unsigned char>(texto[++k]);
			r += static_cast<char>(((b & 0x03) << 6) | (c & 0x3f));
		} else {
			r += texto[k];
		}
	}
	return r;
}

static json lista(const std::vector<std::string> &v)
{
	json r = json::array();
	for (const std::string &s : v)
		r.push_back(em_utf8(s));
	return r;
}

static std::vector<std::string> de_lista(const json &j)
{
	std::vector<std::string> r;
	for (const json &s : j)
		r.push_back(de_utf8(s.get<std::string>()));
	return r;
}

static json da_vista(const execucao_vista &v)
{
	return {{"entrada", em_utf8(v.entrada)},        {"esperada", em_utf8(v.esperada)},
		{"status_esperado", v.status_esperado}, {"saida", em_utf8(v.saida.bytes)},
		{"tamanho_saida", v.saida.tamanho},     {"erro", em_utf8(v.erro.bytes)},
		{"tamanho_erro", v.erro.tamanho},       {"status", v.status},
		{"anomalia", em_utf8(v.anomalia)}};
}

static execucao_vista vista_de(const json &j)
{
	execucao_vista v;
	v.entrada = de_utf8(j["entrada"].get<std::string>());
	v.esperada = de_utf8(j["esperada"].get<std::string>());
	v.status_esperado = j["status_esperado"].get<std::string>();
	// The size is read from its own key and not taken from the bytes, which may be just the
	// beginning of a longer output.
	v.saida = {de_utf8(j["saida"].get<std::string>()), j["tamanho_saida"].get<size_t>()};
	v.erro = {de_utf8(j["erro"].get<std::string>()), j["tamanho_erro"].get<size_t>()};
	v.status = j["status"].get<int>();
	v.anomalia = de_utf8(j["anomalia"].get<std::string>());
	return v;
}

std::string em_texto(const resultado_programa &r)
{
	json casos = json::array();
	for (const resultado_caso &c : r.casos)
		casos.push_back({{"nome", em_utf8(c.nome)},
				 {"passou", c.passou},
				 {"rodou", c.rodou},
				 {"travou", c.travou},
				 {"escolhas", lista(c.escolhas)},
				 {"falha", em_utf8(c.falha)},
				 {"vista", da_vista(c.vista)}});
	json conversas = json::array();
	for (const resultado_conversa &c : r.conversas)
		conversas.push_back({{"nome", em_utf8(c.nome)},
				     {"terminal", c.terminal},
				     {"rodou", c.rodou},
				     {"passou", c.passou},
				     {"falhas", lista(c.falhas)}});
	json j = {{"programa", r.programa},
		  {"estado", static_cast<int>(r.estado)},
		  {"arquivo", em_utf8(r.arquivo)},
		  {"aviso", em_utf8(r.aviso)},
		  {"problema", em_utf8(r.problema)},
		  {"casos", casos},
		  {"conversas", conversas},
		  {"conversas_puladas", em_utf8(r.conversas_puladas)},
		  {"modelo",
		   {{"rodou", r.modelo.rodou},
		    {"falhou", r.modelo.falhou},
		    {"sorteios", r.modelo.sorteios},
		    {"total", r.modelo.total},
		    {"vista", da_vista(r.modelo.vista)}}}};
	// dump() throws on invalid UTF-8, and programa and status_esperado go in without em_utf8, so
	// those two must already be valid.
	return j.dump();
}

// Returns false with *r untouched when the text is not JSON or its top value is not an object.
// After that test the keys are expected as em_texto writes them. Members of *r that are not read
// here, such as grupos, keep what they held.
bool de_texto(const std::string &texto, resultado_programa *r)
{
	json j = json::parse(texto, nullptr, false);
	if (j.is_discarded() || !j.is_object())
		return false;
	r->programa = j["programa"].get<std::string>();
	// The state travels as its number, so both processes need the same order of values in
	// situacao.
	r->estado = static_cast<situacao>(j["estado"].get<int>());
	r->arquivo = de_utf8(j["arquivo"].get<std::string>());
	r->aviso = de_utf8(j["aviso"].get<std::string>());
	r->problema = de_utf8(j["problema"].get<std::string>());
	// The caller may pass a result already in use; without clearing, the cases read here would be
	// added after the old ones.
	r->casos.clear();
	for (const json &c : j["casos"]) {
		resultado_caso rc;
		rc.nome = de_utf8(c["nome"].get<std::string>());
		rc.passou = c["passou"].get<bool>();
		rc.rodou = c["rodou"].get<bool>();
		rc.travou = c["travou"].get<bool>();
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
	return true;
}
