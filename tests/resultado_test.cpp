// O resultado de um programa passa do processo que o conferiu ao que escreve tudo como texto:
// nenhum byte que um programa hostil escreva se perde ou muda no caminho.
#include <gtest/gtest.h>

#include <string>

#include "resultado.h"
#include "texto.h"

struct texto_hostil {
	const char *nome;
	std::string bytes;
};

// Todos os bytes, de 0 a 255, na ordem.
static std::string todos_os_bytes()
{
	std::string r;
	for (int b = 0; b < 256; b++)
		r += static_cast<char>(b);
	return r;
}

static const texto_hostil hostis[] = {
	{"vazio", ""},
	{"todos os bytes", todos_os_bytes()},
	{"zero no meio", std::string("a\0b", 3)},
	{"utf-8 valido", "não é ção"},
	{"utf-8 cortado no fim", "ab\xc3"},
	{"continuacao solta", "\x80\xbf"},
	{"forma longa", "\xc0\x80\xc1\xbf"},
	{"latin-1", "caf\xe9 \xe0 \xff"},
	{"aspas e barras", "\"\\\"\\\\\"\n\t"},
	{"json dentro", "{\"programa\": \"x\", \"estado\": 9}"},
	{"controles unicode", "\xe2\x80\xae\xef\xbb\xbf"},
	{"grande", std::string(100000, '\xfe')},
};

// Todo texto do resultado com os mesmos bytes.
static resultado_programa cheio_de(const std::string &s)
{
	resultado_programa r;
	r.programa = "maiusculas_simples";
	r.estado = situacao::falhou;
	r.arquivo = r.aviso = r.problema = r.conversas_puladas = s;
	r.fonte = r.avisos_do_compilador = r.fonte_sem_conferir = s;
	resultado_caso c;
	c.nome = c.grupo = c.falha = s;
	c.escolhas = {s, s};
	c.vista.entrada = c.vista.esperada = c.vista.anomalia = s;
	c.vista.saida = guarda(s);
	c.vista.erro = guarda(s);
	r.casos = {c};
	r.conversas = {{s, true, true, false, {s}}};
	r.modelo.vista = c.vista;
	r.modelo.sorteada = s;
	r.grupos = {{s, 3, false}};
	r.faltas_do_fonte = {{s, s, s, s}};
	return r;
}

TEST(resultado, em_texto_e_de_volta_sem_perder_um_byte)
{
	for (const texto_hostil &h : hostis) {
		SCOPED_TRACE(h.nome);
		resultado_programa r = cheio_de(h.bytes);
		std::string texto = em_texto(r);
		resultado_programa volta;
		ASSERT_TRUE(de_texto(texto, &volta));
		EXPECT_EQ(visivel(volta.arquivo), visivel(h.bytes));
		EXPECT_EQ(visivel(volta.casos.at(0).vista.entrada), visivel(h.bytes));
		EXPECT_EQ(visivel(volta.casos.at(0).vista.saida.bytes),
			  visivel(guarda(h.bytes).bytes));
		EXPECT_EQ(volta.casos.at(0).vista.saida.tamanho, h.bytes.size());
		EXPECT_EQ(visivel(volta.faltas_do_fonte.at(0).relato), visivel(h.bytes));
		EXPECT_EQ(visivel(volta.modelo.sorteada), visivel(h.bytes));
		// E o resto inteiro: escrito de novo, o texto e o mesmo.
		EXPECT_EQ(em_texto(volta), texto);
	}
}

TEST(resultado, texto_que_nao_e_resultado_e_recusado)
{
	const char *const lixos[] = {"", "{", "[]", "nulo", "{\"programa\": "};
	for (const char *lixo : lixos) {
		SCOPED_TRACE(lixo);
		resultado_programa r;
		EXPECT_FALSE(de_texto(lixo, &r));
	}
}
