// Testes no navegador: a pagina servida no 127.0.0.1, o Chromium do sistema guiado pelo
// puppeteer-core, e os casos das tabelas que uma pessoa pode digitar, tecla por tecla.
// Uso: node navegador.cjs SITE CASOS.json NODE_MODULES
'use strict';

const fs = require('fs');
const path = require('path');

const {serve, abre_navegador} = require('./apoio.cjs');

const [site, arquivo_casos, modulos] = process.argv.slice(2);

// Bastante para uma maquina lenta; so pega uma pagina que travou.
const espera_ms = 20000;

// As teclas de uma entrada, ou null se ela tiver o que nao se digita (o Tab se digita):
// cada linha e o Enter;
// um resto sem fim de linha vai com um Ctrl-D; no fim, o Ctrl-D do fim da entrada.
function teclas(entrada) {
	for (const c of entrada) {
		const n = c.charCodeAt(0);
		if (c !== '\n' && c !== '\t' && (n < 32 || n > 126))
			return null;
	}
	const acoes = [];
	const linhas = entrada.split('\n');
	const resto = linhas.pop();
	for (const l of linhas)
		acoes.push({texto: l}, {tecla: 'Enter'});
	if (resto !== '')
		acoes.push({texto: resto}, {ctrl: 'd'});
	acoes.push({ctrl: 'd'});
	return acoes;
}

async function aperta(pagina, acoes) {
	for (const a of acoes) {
		if (a.texto)
			await pagina.keyboard.type(a.texto);
		else if (a.tecla)
			await pagina.keyboard.press(a.tecla);
		else if (a.ctrl) {
			await pagina.keyboard.down('Control');
			await pagina.keyboard.press(a.ctrl === 'd' ? 'KeyD' : 'KeyC');
			await pagina.keyboard.up('Control');
		}
	}
}

async function espera(pagina, condicao) {
	await pagina.waitForFunction(condicao, {timeout: espera_ms});
}

const sessao = (pagina) => pagina.evaluate(() => ({saida: window.sessao.saida,
	status: window.sessao.status, tela: window.sessao.tela(),
	texto_status: document.getElementById('status').textContent}));

async function abre_programa(pagina, base, programa) {
	await pagina.goto(base + 'index.html?programa=' + programa);
	await espera(pagina, 'window.sessao && window.sessao.esperando');
}

// Os bytes como o gtest os mostraria: os invisiveis a mostra.
function visivel(texto) {
	return JSON.stringify(texto);
}

let passaram = 0;
let falharam = 0;

function confere(nome, obtido, esperado) {
	if (obtido === esperado) {
		passaram++;
		return;
	}
	falharam++;
	console.log('FALHOU ' + nome + '\n  esperado: ' + visivel(esperado) + '\n  obtido:   ' +
		visivel(obtido));
}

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
		await pagina.focus('#terminal textarea');
		await aperta(pagina, acoes);
		await espera(pagina, 'window.sessao.status !== null');
		const s = await sessao(pagina);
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

// Abre o programa, aperta as teclas e espera o fim; devolve a sessao.
async function roda_com(pagina, base, programa, acoes) {
	await abre_programa(pagina, base, programa);
	await pagina.focus('#terminal textarea');
	await aperta(pagina, acoes);
	await espera(pagina, 'window.sessao.status !== null');
	return sessao(pagina);
}

async function teclas_de_controle(pagina, base) {
	// O Ctrl-D numa linha vazia e o fim da entrada: maiusculas_por_letra para de pedir.
	await abre_programa(pagina, base, 'maiusculas_por_letra');
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'ab'}, {tecla: 'Enter'}]);
	await espera(pagina, 'window.sessao.esperando && window.sessao.saida.endsWith("3.a letra: ")');
	await aperta(pagina, [{ctrl: 'd'}]);
	await espera(pagina, 'window.sessao.status !== null');
	let s = await sessao(pagina);
	confere('Ctrl-D encerra maiusculas_por_letra (saida)', s.saida,
		'Digite 10 letras minusculas \n1.a letra: 2.a letra: 3.a letra: \n');
	confere('Ctrl-D encerra maiusculas_por_letra (status)', s.status, 1);

	// O botao do Ctrl-D faz o mesmo, para as telas de toque.
	await pagina.click('#de-novo');
	await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
	await pagina.click('#fim-da-entrada');
	await espera(pagina, 'window.sessao.status !== null');
	s = await sessao(pagina);
	confere('botao do Ctrl-D (status)', s.status, 1);

	// So com o teclado: o Shift-Tab sai do terminal para os botoes, e o Enter aperta o do
	// Ctrl-D.
	await abre_programa(pagina, base, 'maiusculas_simples');
	await pagina.focus('#terminal textarea');
	await pagina.keyboard.down('Shift');
	await aperta(pagina, [{tecla: 'Tab'}, {tecla: 'Tab'}]);
	await pagina.keyboard.up('Shift');
	confere('Shift-Tab sai do terminal', await pagina.evaluate('document.activeElement.id'),
		'fim-da-entrada');
	await aperta(pagina, [{tecla: 'Enter'}]);
	await espera(pagina, 'window.sessao.status !== null');
	s = await sessao(pagina);
	confere('botao do Ctrl-D pelo teclado', s.saida,
		'Digite 10 caracteres e, ENTER :Os caracteres resultantes foram:           \n');

	// O Ctrl-C para um programa que espera.
	s = await roda_com(pagina, base, 'maiusculas_simples', [{texto: 'abc'}, {ctrl: 'c'}]);
	confere('Ctrl-C para o programa', s.status, 130);
	confere('status de saida na pagina', s.texto_status, 'status de saida: 130');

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
	await espera(pagina, 'window.sessao.status !== null');
	s = await sessao(pagina);
	confere('digitado antes da leitura', s.saida,
		'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\n');

	// O Backspace edita a linha antes do Enter.
	s = await roda_com(pagina, base, 'maiusculas_validadas',
		[{texto: 'abcdefghiX'}, {tecla: 'Backspace'}, {texto: 'j'}, {tecla: 'Enter'}]);
	confere('Backspace edita a linha', s.saida,
		'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\n');
}

async function principal() {
	const casos = JSON.parse(fs.readFileSync(arquivo_casos, 'latin1'));
	const {servidor, base} = await serve(path.resolve(site));
	const navegador = await abre_navegador(modulos);
	try {
		const pagina = await navegador.newPage();
		await pedidos_antes_da_espera(pagina, base);
		await teclas_de_controle(pagina, base);
		await casos_das_tabelas(pagina, base, casos);
	} finally {
		await navegador.close();
		servidor.close();
	}
	console.log(passaram + ' passed, ' + falharam + ' failed');
	process.exit(falharam === 0 ? 0 : 1);
}

principal().catch(function (erro) {
	console.log('erro: ' + (erro && erro.stack ? erro.stack : erro));
	process.exit(1);
});
