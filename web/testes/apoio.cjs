// Apoio dos testes e do benchmark no navegador: o servidor estatico do site, o Chromium, e
// os passos que todo teste da pagina usa (abrir um programa, digitar, esperar, conferir).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const tipos = {
	'.html': 'text/html; charset=utf-8',
	'.js': 'text/javascript',
	'.mjs': 'text/javascript',
	'.map': 'application/json',
	'.css': 'text/css',
	'.svg': 'image/svg+xml',
	'.webmanifest': 'application/manifest+json',
	'.wasm': 'application/wasm',
	'.cpp': 'text/plain; charset=utf-8',
	'.h': 'text/plain; charset=utf-8',
};

// Um servidor estatico minimo, so do site e so no 127.0.0.1. Comprime com o gzip, como
// qualquer hospedagem boa: e assim que o Lighthouse deve medir a carga.
function serve(raiz) {
	const servidor = http.createServer(function (pedido, resposta) {
		const caminho = decodeURIComponent(new URL(pedido.url, 'http://x').pathname);
		const arquivo = path.join(raiz, path.normalize(caminho === '/' ? '/index.html' : caminho));
		if (!arquivo.startsWith(raiz + path.sep) || !fs.existsSync(arquivo) ||
		    fs.statSync(arquivo).isDirectory()) {
			resposta.writeHead(404);
			resposta.end();
			return;
		}
		const cabecalho = {'Content-Type': tipos[path.extname(arquivo)] || 'application/octet-stream',
			'Vary': 'Accept-Encoding'};
		if (/\bgzip\b/.test(pedido.headers['accept-encoding'] || '')) {
			cabecalho['Content-Encoding'] = 'gzip';
			resposta.writeHead(200, cabecalho);
			fs.createReadStream(arquivo).pipe(zlib.createGzip()).pipe(resposta);
		} else {
			resposta.writeHead(200, cabecalho);
			fs.createReadStream(arquivo).pipe(resposta);
		}
	});
	return new Promise(function (pronto) {
		servidor.listen(0, '127.0.0.1', function () {
			pronto({servidor: servidor, base: 'http://127.0.0.1:' + servidor.address().port + '/'});
		});
	});
}

// O Chromium do usuario: o da variavel CHROMIUM ou o primeiro do PATH.
function acha_chromium() {
	if (process.env.CHROMIUM)
		return process.env.CHROMIUM;
	for (const pasta of (process.env.PATH || '').split(path.delimiter))
		for (const nome of ['chromium', 'chromium-browser', 'google-chrome'])
			if (fs.existsSync(path.join(pasta, nome)))
				return path.join(pasta, nome);
	throw new Error('nenhum chromium no PATH; diga qual na variavel CHROMIUM');
}

// O navegador dos testes: o Chromium, ou com NAVEGADOR=firefox o Firefox do sistema (o
// firefox-esr do Debian), guiado pelo WebDriver BiDi.
const no_firefox = process.env.NAVEGADOR === 'firefox';

function acha_firefox() {
	if (process.env.FIREFOX)
		return process.env.FIREFOX;
	for (const pasta of (process.env.PATH || '').split(path.delimiter))
		for (const nome of ['firefox-esr', 'firefox'])
			if (fs.existsSync(path.join(pasta, nome)))
				return path.join(pasta, nome);
	throw new Error('nenhum firefox no PATH; diga qual na variavel FIREFOX');
}

async function abre_navegador(modulos) {
	const puppeteer = require(path.resolve(modulos, 'puppeteer-core'));
	if (no_firefox) {
		return puppeteer.launch({
			browser: 'firefox',
			executablePath: acha_firefox(),
			headless: true,
			userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'navegador-')),
			// A area de transferencia sem o menu de "Colar" que o Firefox mostra a um
			// navigator.clipboard.readText, como a permissao que o CDP da no Chromium.
			extraPrefsFirefox: {'dom.events.testing.asyncClipboard': true},
		});
	}
	const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
		'--disable-background-networking', '--disable-component-update', '--disable-sync'];
	// Como root o Chromium so parte sem a sua caixa de areia; usuarios comuns a mantem.
	if (process.getuid && process.getuid() === 0)
		args.push('--no-sandbox');
	return puppeteer.launch({
		executablePath: acha_chromium(),
		headless: true,
		args: args,
		userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'navegador-')),
	});
}

// Bastante para uma maquina lenta; so pega uma pagina que travou.
const espera_ms = 20000;

async function espera(pagina, condicao) {
	await pagina.waitForFunction(condicao, {timeout: espera_ms});
}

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

// A sessao do CDP de uma pagina, aberta uma vez: a composicao de um IME so se faz por ela.
const sessoes_cdp = new WeakMap();

async function cdp(pagina) {
	if (!sessoes_cdp.has(pagina))
		sessoes_cdp.set(pagina, await pagina.createCDPSession());
	return sessoes_cdp.get(pagina);
}

// No Firefox, a composicao que o CDP faz no Chromium, feita na pagina: o BiDi nao guia um
// IME, e os eventos de composicao nao tem como vir do navegador. Sao os de um teclado de
// celular, no textarea com o foco: compositionstart, depois compositionupdate e o input de
// insertCompositionText a cada mudanca, no fim dela no textarea, e por ultimo o
// compositionend. Sem composicao em curso, o texto que confirma vem sem tecla, pelo
// execCommand, com um input de verdade.
function compoe_na_pagina(texto, confirma) {
	const area = document.activeElement;
	const em_curso = window.composicao_do_teste;
	if (confirma && !em_curso) {
		document.execCommand('insertText', false, texto);
		return;
	}
	const composicao = (tipo) => area.dispatchEvent(new CompositionEvent(tipo,
		{bubbles: true, cancelable: tipo === 'compositionstart', data: texto}));
	const inicio = em_curso ? em_curso.inicio : area.value.length;
	if (!em_curso) {
		area.dispatchEvent(new CompositionEvent('compositionstart', {bubbles: true, cancelable: true, data: ''}));
		window.composicao_do_teste = {inicio: inicio};
	}
	area.dispatchEvent(new InputEvent('beforeinput', {bubbles: true, cancelable: false,
		inputType: 'insertCompositionText', data: texto, isComposing: true}));
	area.value = area.value.slice(0, inicio) + texto;
	area.setSelectionRange(area.value.length, area.value.length);
	composicao('compositionupdate');
	area.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertCompositionText',
		data: texto, isComposing: true}));
	if (confirma) {
		window.composicao_do_teste = null;
		composicao('compositionend');
	}
}

// Cada acao: um texto digitado tecla por tecla, um texto que chega sem tecla (como o de um
// teclado na tela ou de um ditado), uma composicao em curso e o texto que a confirma (como
// os de um teclado de celular: Input.imeSetComposition, depois Input.insertText), uma tecla,
// uma tecla com o Ctrl, um clique num botao, ou uma pausa, em que a pagina roda o que
// deixou para depois (quem tecla depois de uma composicao o faz alguns milissegundos depois).
async function aperta(pagina, acoes) {
	for (const a of acoes) {
		if (a.texto)
			await pagina.keyboard.type(a.texto);
		else if (a.sem_tecla && no_firefox) {
			// O sendCharacter do BiDi e de um caracter so; o execCommand do textarea com o
			// foco insere o texto inteiro de uma vez, com um input de verdade, sem tecla.
			await pagina.evaluate((t) => document.execCommand('insertText', false, t), a.sem_tecla);
		} else if (a.sem_tecla)
			await pagina.keyboard.sendCharacter(a.sem_tecla);
		else if (a.compoe !== undefined && no_firefox)
			await pagina.evaluate(compoe_na_pagina, a.compoe, false);
		else if (a.confirma !== undefined && no_firefox)
			await pagina.evaluate(compoe_na_pagina, a.confirma, true);
		else if (a.compoe !== undefined)
			await (await cdp(pagina)).send('Input.imeSetComposition',
				{text: a.compoe, selectionStart: a.compoe.length, selectionEnd: a.compoe.length});
		else if (a.confirma !== undefined)
			await (await cdp(pagina)).send('Input.insertText', {text: a.confirma});
		else if (a.pausa)
			await pagina.evaluate(() => new Promise((pronto) => setTimeout(pronto, 0)));
		else if (a.botao)
			await pagina.click(a.botao);
		else if (a.tecla)
			await pagina.keyboard.press(a.tecla);
		else if (a.ctrl) {
			await pagina.keyboard.down('Control');
			await pagina.keyboard.press('Key' + a.ctrl.toUpperCase());
			await pagina.keyboard.up('Control');
		}
	}
}

// O que a pagina mostra de uma execucao: a saida padrao, o status, a tela, a linha de
// status e o estado da pagina.
const sessao = (pagina) => pagina.evaluate(async function () {
	await window.sessao.escrita();
	return {saida: window.sessao.saida, erro: window.sessao.erro, status: window.sessao.status,
		tela: window.sessao.tela(), texto_status: document.getElementById('status').textContent,
		estado: document.getElementById('programa').dataset.estado};
});

async function abre_programa(pagina, base, programa) {
	await pagina.goto(base + 'index.html?programa=' + programa);
	await espera(pagina, 'window.sessao && window.sessao.esperando');
}

const terminou = 'window.sessao.status !== null';

// A execucao que esta na pagina agora. O Enter depois do fim roda outra, e o que se digitou
// alem do que o programa leu pode comecar uma: quem quer o fim desta segura a sua sessao.
const esta_execucao = (pagina) => pagina.evaluateHandle(() => window.sessao);

async function fim_da(pagina, execucao) {
	await pagina.waitForFunction((s) => s.status !== null, {timeout: espera_ms}, execucao);
	return execucao.evaluate((s) => ({saida: s.saida, erro: s.erro, status: s.status}));
}

// Abre o programa, aperta as teclas e espera o fim desta execucao; devolve a sessao, com a
// saida e o status desta execucao.
async function roda_com(pagina, base, programa, acoes) {
	await abre_programa(pagina, base, programa);
	const execucao = await esta_execucao(pagina);
	await pagina.focus('#terminal textarea');
	await aperta(pagina, acoes);
	const fim = await fim_da(pagina, execucao);
	return Object.assign(await sessao(pagina), fim);
}

// Os bytes como o gtest os mostraria: os invisiveis a mostra.
function visivel(texto) {
	return JSON.stringify(texto);
}

// A contagem de um arquivo de testes: cada conferencia passa ou mostra o esperado e o
// obtido; no fim, a linha de sempre e o status.
const contagem = {passaram: 0, falharam: 0};

function confere(nome, obtido, esperado) {
	if (obtido === esperado) {
		contagem.passaram++;
		return true;
	}
	contagem.falharam++;
	console.log('FALHOU ' + nome + '\n  esperado: ' + visivel(esperado) + '\n  obtido:   ' +
		visivel(obtido));
	return false;
}

// Um grupo de testes que para no meio (uma espera que estourou) conta como uma falha com o
// seu nome, e os outros grupos rodam assim mesmo.
async function grupo(nome, testes) {
	try {
		await testes();
	} catch (erro) {
		confere(nome, 'parou: ' + (erro && erro.message ? erro.message : erro), 'chegou ao fim');
	}
}

// Roda os testes com o site servido e o navegador aberto, e sai com o status da contagem.
function roda_testes(site, modulos, testes) {
	(async function () {
		const {servidor, base} = await serve(path.resolve(site));
		const navegador = await abre_navegador(modulos);
		try {
			await testes(navegador, base);
		} finally {
			await navegador.close();
			servidor.close();
		}
		console.log(contagem.passaram + ' passed, ' + contagem.falharam + ' failed');
		process.exit(contagem.falharam === 0 ? 0 : 1);
	})().catch(function (erro) {
		console.log('erro: ' + (erro && erro.stack ? erro.stack : erro));
		process.exit(1);
	});
}

module.exports = {no_firefox, serve, abre_navegador, espera, teclas, aperta, sessao, abre_programa, terminou,
	esta_execucao, fim_da, roda_com, confere, grupo, roda_testes};
