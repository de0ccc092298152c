// Testes no navegador: a pagina servida no 127.0.0.1, o Chromium do sistema guiado pelo
// puppeteer-core, e os casos das tabelas que uma pessoa pode digitar, tecla por tecla.
// Uso: node navegador.cjs SITE CASOS.json NODE_MODULES
'use strict';

const fs = require('fs');

const {aperta, espera, teclas, sessao, abre_programa, terminou, esta_execucao, fim_da, roda_com,
	confere, roda_testes} = require('./apoio.cjs');

const [site, arquivo_casos, modulos] = process.argv.slice(2);

// Cada caso digitavel das tabelas, comparado byte a byte e no status. No navegador a
// biblioteca e a libc++, com as suas diferencas ja fixadas nas tabelas.
async function casos_das_tabelas(pagina, base, casos) {
	let programa = null;
	for (const c of casos) {
		const acoes = teclas(c.entrada);
		if (acoes === null)
			continue;
		if (c.programa !== programa) {
			programa = c.programa;
			await abre_programa(pagina, base, programa);
		} else {
			await pagina.click('#de-novo');
			await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
		}
		const execucao = await esta_execucao(pagina);
		await pagina.focus('#terminal textarea');
		await aperta(pagina, acoes);
		const s = await fim_da(pagina, execucao);
		confere(c.programa + ': ' + c.nome + ' (saida)', s.saida, c.saida_libcxx);
		confere(c.programa + ': ' + c.nome + ' (status)', s.status, c.status);
	}
}

// O primeiro pedido de cada programa ja esta na tela quando ele para para ler.
const primeiros_pedidos = {
	maiusculas_simples: 'Digite 10 caracteres e, ENTER :',
	maiusculas_por_letra: 'Digite 10 letras minusculas \n1.a letra: ',
	maiusculas_validadas: 'Digite 10 letras minusculas: ',
	minusculas_linha: 'Digite 20 caracteres e, ENTER :',
	ficha_pessoal: 'Digite sua idade, e tecle ENTER :',
	ficha_pessoal_resp: 'Digite sua idade, e tecle ENTER :',
};

async function pedidos_antes_da_espera(pagina, base) {
	for (const [programa, pedido] of Object.entries(primeiros_pedidos)) {
		await abre_programa(pagina, base, programa);
		const s = await sessao(pagina);
		confere(programa + ': pedido escrito antes da espera', s.saida, pedido);
		// A tela guarda as linhas com os espacos do fim ou sem eles, conforme o cursor.
		const sem_brancos_no_fim = (t) => t.split('\n').map((l) => l.trimEnd()).join('\n');
		confere(programa + ': pedido na tela', sem_brancos_no_fim(s.tela),
			sem_brancos_no_fim(pedido));
	}
}

async function teclas_de_controle(pagina, base) {
	// O Ctrl-D numa linha vazia e o fim da entrada: maiusculas_por_letra para de pedir.
	await abre_programa(pagina, base, 'maiusculas_por_letra');
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'ab'}, {tecla: 'Enter'}]);
	await espera(pagina, 'window.sessao.esperando && window.sessao.saida.endsWith("3.a letra: ")');
	await aperta(pagina, [{ctrl: 'd'}]);
	await espera(pagina, terminou);
	let s = await sessao(pagina);
	confere('Ctrl-D encerra maiusculas_por_letra (saida)', s.saida,
		'Digite 10 letras minusculas \n1.a letra: 2.a letra: 3.a letra: \n');
	confere('Ctrl-D encerra maiusculas_por_letra (status)', s.status, 1);

	// O botao do Ctrl-D faz o mesmo, para as telas de toque.
	await pagina.click('#de-novo');
	await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
	await pagina.click('#fim-da-entrada');
	await espera(pagina, terminou);
	s = await sessao(pagina);
	confere('botao do Ctrl-D (status)', s.status, 1);

	// So com o teclado: o Shift-Tab sai do terminal para os botoes (Rodar de novo, Ctrl-C,
	// Ctrl-D), e o Enter aperta o do Ctrl-D.
	await abre_programa(pagina, base, 'maiusculas_simples');
	await pagina.focus('#terminal textarea');
	await pagina.keyboard.down('Shift');
	await aperta(pagina, [{tecla: 'Tab'}, {tecla: 'Tab'}, {tecla: 'Tab'}]);
	await pagina.keyboard.up('Shift');
	confere('Shift-Tab sai do terminal', await pagina.evaluate('document.activeElement.id'),
		'fim-da-entrada');
	await aperta(pagina, [{tecla: 'Enter'}]);
	await espera(pagina, terminou);
	s = await sessao(pagina);
	confere('botao do Ctrl-D pelo teclado', s.saida,
		'Digite 10 caracteres e, ENTER :Os caracteres resultantes foram:           \n');

	// O Ctrl-C para um programa que espera.
	s = await roda_com(pagina, base, 'maiusculas_simples', [{texto: 'abc'}, {ctrl: 'c'}]);
	confere('Ctrl-C para o programa', s.status, 130);
	confere('status de saida na pagina', s.texto_status,
		'Terminou com status 130: o programa foi parado pelo Ctrl-C.');

	// O Tab, como num terminal, e um caracter da linha: maiusculas_validadas o recusa.
	s = await roda_com(pagina, base, 'maiusculas_validadas',
		[{texto: 'abc'}, {tecla: 'Tab'}, {texto: 'defghi'}, {tecla: 'Enter'}]);
	confere('Tab na linha (status)', s.status, 10);

	// O que se digita antes de o programa ler fica guardado: digita-se logo que a pagina
	// abre, sem esperar o pedido.
	await pagina.goto(base + 'index.html?programa=maiusculas_validadas');
	await pagina.waitForSelector('#terminal textarea');
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'abcdefghij'}, {tecla: 'Enter'}]);
	await espera(pagina, terminou);
	s = await sessao(pagina);
	confere('digitado antes da leitura', s.saida,
		'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\n');

	// O Backspace edita a linha antes do Enter.
	s = await roda_com(pagina, base, 'maiusculas_validadas',
		[{texto: 'abcdefghiX'}, {tecla: 'Backspace'}, {texto: 'j'}, {tecla: 'Enter'}]);
	confere('Backspace edita a linha', s.saida,
		'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\n');
}

roda_testes(site, modulos, async function (navegador, base) {
	const casos = JSON.parse(fs.readFileSync(arquivo_casos, 'latin1'));
	const pagina = await navegador.newPage();
	await pedidos_antes_da_espera(pagina, base);
	await teclas_de_controle(pagina, base);
	await casos_das_tabelas(pagina, base, casos);
});
