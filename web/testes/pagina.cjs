// Testes da pagina como as pessoas a usam: o que chega sem tecla, colar e copiar, Ctrl-U e
// Ctrl-W, a maquina de estados estado por estado, o fim da execucao, o exemplo e os links
// com a entrada.
// Uso: node pagina.cjs SITE NODE_MODULES
'use strict';

const fs = require('fs');
const path = require('path');

const {no_firefox, aperta, espera, sessao, abre_programa, esta_execucao, fim_da, roda_com, confere,
	grupo, roda_testes} = require('./apoio.cjs');

const [site, modulos] = process.argv.slice(2);

// A saida com um caracter por byte, como a pagina guarda.
const bytes = (texto) => Buffer.from(texto, 'utf8').toString('latin1');

const pedido_validadas = 'Digite 10 letras minusculas: ';
const validadas_ok = pedido_validadas + 'Os caracteres resultantes foram: ABCDEFGHIJ\n';
const ficha_exemplo = 'Digite sua idade, e tecle ENTER :' +
	'Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n' +
	'Digite seu peso, e tecle ENTER :\nDeseja imprimir os dados? (s-sim/n-nao): \n' +
	'Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n';
// A tela de uma ficha digitada linha por linha, cada resposta depois do seu pedido.
const ficha_na_tela = 'Digite sua idade, e tecle ENTER :25\n' +
	'Digite seu nome completo, ate 50 caracteres, e pressione ENTER:\nFulano de Tal\n' +
	'Digite seu peso, e tecle ENTER :60.5\n\nDeseja imprimir os dados? (s-sim/n-nao): s\n\n' +
	'Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n';

const fim_ok = '[o programa terminou com status 0 (sucesso). Enter roda de novo]';

const sem_brancos_no_fim = (t) => t.split('\n').map((l) => l.trimEnd()).join('\n');

const estado = (pagina) => pagina.$eval('#programa', (m) => m.dataset.estado);

const foco_no_terminal = (pagina) => pagina.evaluate(
	() => document.activeElement === document.querySelector('#terminal textarea'));

const area_de_transferencia = (pagina) => pagina.evaluate(() => navigator.clipboard.readText());

async function pre_cola(pagina, texto) {
	await pagina.evaluate((t) => navigator.clipboard.writeText(t), texto);
}

// Uma execucao normal do comeco ao fim: a prova de que a pagina nao ficou presa.
async function roda_normal(pagina, nome) {
	if (await estado(pagina) === 'terminado')
		await aperta(pagina, [{tecla: 'Enter'}]);
	await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
	const execucao = await esta_execucao(pagina);
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'abcdefghij'}, {tecla: 'Enter'}]);
	const s = await fim_da(pagina, execucao);
	confere(nome + ': depois, uma execucao normal', s.saida, validadas_ok);
}

// O que nao vem de teclas (teclados na tela, ditado, o sendCharacter) entra com o modo de
// leitor de tela ligado, e o que vem de teclas nao entra duas vezes.
async function entrada_sem_tecla(pagina, base) {
	const casos = [
		{nome: 'so insertText', acoes: [{sem_tecla: 'abcdefghij'}]},
		{nome: 'teclas e insertText na mesma linha',
			acoes: [{texto: 'ab'}, {sem_tecla: 'cDE'}, {texto: 'Fghij'}]},
		{nome: 'insertText de um caracter por vez',
			acoes: [...'abcdefghij'].map((c) => ({sem_tecla: c}))},
	];
	for (const c of casos) {
		const s = await roda_com(pagina, base, 'maiusculas_validadas', [...c.acoes, {tecla: 'Enter'}]);
		confere(c.nome + ': modo de leitor de tela ligado',
			await pagina.$('.xterm-accessibility-tree') !== null, true);
		confere(c.nome + ' (saida)', s.saida, validadas_ok);
		confere(c.nome + ' (status)', s.status, 0);
	}
}

// Teclados de celular e ditado: cada palavra e composta e confirmada, e o espaco vem
// sozinho, sem tecla, ou dentro da confirmacao; um fim de linha no que chega sem tecla e o
// Enter. Cada caractere chega ao programa, e a tela mostra a linha como foi. Entre uma
// palavra e a seguinte a pagina roda o que deixou para depois, como quando uma pessoa fala
// ou tecla; um espaco pode vir logo na confirmacao, antes disso. No Chromium a composicao e
// a do CDP; no Firefox, cujo BiDi nao guia um IME, os mesmos eventos sao feitos na pagina
// (compoe_na_pagina, no apoio), e o texto sem tecla vem do execCommand.
async function composicao(pagina, base) {
	const confirma = (t) => [{confirma: t}, {pausa: true}];
	const palavra = (p) => [{compoe: p.slice(0, 2)}, {compoe: p}, ...confirma(p)];
	const nome = 'Digite 20 caracteres e, ENTER :';
	const nome_ok = nome + 'Os caracteres resultantes foram: fulano de tal\n';
	const casos = [
		{nome: 'a palavra, depois o espaco sozinho', programa: 'minusculas_linha',
			acoes: [...palavra('Fulano'), ...confirma(' '), ...palavra('de'), ...confirma(' '),
				...palavra('Tal'), {tecla: 'Enter'}], saida: nome_ok, linha: nome + 'Fulano de Tal'},
		{nome: 'o espaco sozinho logo depois da confirmacao', programa: 'minusculas_linha',
			acoes: [{compoe: 'Fulano'}, {confirma: 'Fulano'}, ...confirma(' '), {compoe: 'de'},
				{confirma: 'de'}, ...confirma(' '), {compoe: 'Tal'}, ...confirma('Tal'),
				{tecla: 'Enter'}], saida: nome_ok, linha: nome + 'Fulano de Tal'},
		{nome: 'o espaco dentro da confirmacao', programa: 'minusculas_linha',
			acoes: [{compoe: 'Fulano'}, ...confirma('Fulano '), {compoe: 'de'}, ...confirma('de '),
				{compoe: 'Tal'}, ...confirma('Tal'), {tecla: 'Enter'}], saida: nome_ok,
			linha: nome + 'Fulano de Tal'},
		{nome: 'o fim de linha dentro da confirmacao', programa: 'minusculas_linha',
			acoes: [{compoe: 'Fulano'}, ...confirma('Fulano '), {compoe: 'de Tal'},
				...confirma('de Tal\n')], saida: nome_ok, linha: nome + 'Fulano de Tal'},
		{nome: 'o fim de linha num texto sem tecla', programa: 'minusculas_linha',
			acoes: [{confirma: 'Fulano de Tal\n'}], saida: nome_ok, linha: nome + 'Fulano de Tal'},
		{nome: 'varias linhas sem tecla', programa: 'ficha_pessoal',
			acoes: [{confirma: '25\nFulano de Tal\n60.5\ns\n'}], saida: ficha_exemplo,
			linha: 'Digite sua idade, e tecle ENTER :25'},
		{nome: 'teclas entre composicoes', programa: 'minusculas_linha',
			acoes: [...palavra('Fulano'), {texto: ' '}, ...palavra('de'), ...confirma(' '),
				{texto: 'Tal'}, {tecla: 'Enter'}], saida: nome_ok, linha: nome + 'Fulano de Tal'},
	];
	for (const c of casos) {
		await grupo(c.nome, async function () {
			const s = await roda_com(pagina, base, c.programa, c.acoes);
			confere(c.nome + ' (saida)', s.saida, c.saida);
			confere(c.nome + ' (status)', s.status, 0);
			confere(c.nome + ' (tela)', s.tela.split('\n')[0], c.linha);
		});
	}
}

// A ordem do Tab pela pagina inteira, so com o teclado: o link de pular, o topo, os botoes
// de cima, o terminal, de onde o Esc e o Tab saem (e o leitor de tela ouve como), os botoes
// de baixo e o codigo. O Esc e o Tab de sair nao chegam ao programa, e o link de pular
// volta ao terminal.
async function ordem_do_tab(pagina, base) {
	await abre_programa(pagina, base, 'maiusculas_validadas');
	// O comeco do Tab: o link de pular, que e o primeiro que o Tab alcanca.
	confere('o link de pular e o primeiro', await pagina.evaluate(() => document.querySelector(
		'a[href], button, summary, textarea, [tabindex]:not([tabindex="-1"])').id), 'pula');
	const do_comeco = () => pagina.focus('#pula');
	await do_comeco();
	const onde = () => pagina.evaluate(function () {
		const a = document.activeElement;
		if (a === document.body)
			return 'fora';
		return a.closest('#terminal') ? 'terminal' : a.id || a.textContent.trim();
	});
	const ordem = [await onde()];
	for (let i = 0; i < 6; i++) {
		await aperta(pagina, [{tecla: 'Tab'}]);
		ordem.push(await onde());
	}
	await aperta(pagina, [{texto: 'abc'}, {tecla: 'Escape'}]);
	confere('Esc anuncia a saida', await pagina.$eval('#aviso', (a) => a.getAttribute('role') + ': ' +
		a.textContent), 'status: Tab sai do terminal; Shift-Tab volta aos botões.');
	confere('o terminal diz como sair', await pagina.$eval('#terminal textarea',
		(t) => document.getElementById(t.getAttribute('aria-describedby')).textContent.replace(/\s+/g, ' ')),
	'Esc e depois Tab sai do terminal; Shift-Tab volta aos botões.');
	for (let i = 0; i < 30 && ordem[ordem.length - 1] !== 'fora'; i++) {
		await aperta(pagina, [{tecla: 'Tab'}]);
		ordem.push(await onde());
	}
	confere('a ordem do Tab', ordem.join(' > '), ['pula', 'Início', 'Os seis programas',
		'fim-da-entrada', 'interrompe', 'de-novo', 'terminal', 'exemplo', 'copia-sessao', 'limpa',
		'menor', 'maior', 'apresentacao', 'maiusculas_validadas/main.cpp', 'Copiar o arquivo',
		'Baixar', 'letras.h', 'letras.cpp', 'saida.h', 'saida.cpp', 'fora'].join(' > '));
	confere('fora do terminal, o aviso se apaga', await pagina.$eval('#aviso', (a) => a.textContent), '');

	// Do comeco da pagina, o link de pular leva de volta ao terminal, com a linha como estava.
	// O Tab depois do fim leva o foco para fora do documento; um clique o traz de volta.
	const execucao = await esta_execucao(pagina);
	await pagina.mouse.click(2, 2);
	await do_comeco();
	await aperta(pagina, [{tecla: 'Enter'}]);
	confere('o link de pular leva ao terminal', await foco_no_terminal(pagina), true);
	await aperta(pagina, [{texto: 'defghij'}, {tecla: 'Enter'}]);
	confere('o Esc e o Tab de sair nao chegam ao programa', (await fim_da(pagina, execucao)).saida,
		validadas_ok);

	// Um Esc seguido de outra tecla desarma: o Tab volta a ser caracter da linha.
	const s = await roda_com(pagina, base, 'maiusculas_validadas', [{texto: 'abc'},
		{tecla: 'Escape'}, {texto: 'd'}, {tecla: 'Tab'}, {texto: 'efghij'}, {tecla: 'Enter'}]);
	confere('Esc e outra tecla: o Tab fica na linha (status)', s.status, 10);
}

// Ctrl+V e Ctrl+Shift+V colam; varias linhas vao uma a uma, cada uma quando o programa
// pede. Ctrl+C com selecao copia e nao para o programa; sem selecao, para.
async function colar_e_copiar(pagina, base) {
	const casos = [
		{nome: 'Ctrl+V', shift: false, programa: 'maiusculas_validadas',
			texto: 'abcdefghij\n', saida: validadas_ok,
			tela: pedido_validadas + 'abcdefghij\nOs caracteres resultantes foram: ABCDEFGHIJ\n'},
		{nome: 'Ctrl+Shift+V de varias linhas', shift: true, programa: 'ficha_pessoal',
			texto: '25\nFulano de Tal\n60.5\ns\n', saida: ficha_exemplo, tela: ficha_na_tela},
	];
	for (const c of casos) {
		await abre_programa(pagina, base, c.programa);
		await pre_cola(pagina, c.texto);
		const execucao = await esta_execucao(pagina);
		await pagina.focus('#terminal textarea');
		await pagina.keyboard.down('Control');
		if (c.shift)
			await pagina.keyboard.down('Shift');
		await pagina.keyboard.press('KeyV');
		if (c.shift)
			await pagina.keyboard.up('Shift');
		await pagina.keyboard.up('Control');
		const s = await fim_da(pagina, execucao);
		confere(c.nome + ' (saida)', s.saida, c.saida);
		confere(c.nome + ' (tela)', sem_brancos_no_fim((await sessao(pagina)).tela),
			sem_brancos_no_fim(c.tela + fim_ok));
	}

	// Dois cliques na primeira palavra da tela a selecionam; o Ctrl+C a copia.
	await abre_programa(pagina, base, 'maiusculas_validadas');
	const tela = await pagina.$('#terminal .xterm-screen');
	const caixa = await tela.boundingBox();
	await pagina.mouse.click(caixa.x + 3, caixa.y + 5, {count: 2});
	await pre_cola(pagina, 'nada copiado');
	await aperta(pagina, [{ctrl: 'c'}]);
	confere('Ctrl+C com selecao copia', await area_de_transferencia(pagina), 'Digite');
	confere('Ctrl+C com selecao nao para o programa', await estado(pagina), 'rodando');
	// Um clique desfaz a selecao; o Ctrl+C volta a parar o programa.
	await pagina.mouse.click(caixa.x + caixa.width - 5, caixa.y + caixa.height - 5);
	await aperta(pagina, [{ctrl: 'c'}]);
	const s = await sessao(pagina);
	confere('Ctrl+C sem selecao para o programa', s.status, 130);
}

// Enquanto o programa carrega, uma colagem sem Enter no fim e o que se digita depois dela
// ficam na ordem, e tudo chega ao programa quando ele parte.
async function colar_enquanto_carrega(navegador, base) {
	const contexto = await navegador.createBrowserContext();
	await permite_a_area(contexto, base);
	const pagina = await contexto.newPage();
	const solta = await segura_o_programa(pagina);
	await pagina.goto(base + 'ficha_pessoal.html');
	await pagina.waitForSelector('#terminal textarea');
	const execucao = await esta_execucao(pagina);
	await pre_cola(pagina, '25\nFulano');
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{ctrl: 'v'}, {texto: ' de Tal'}, {tecla: 'Enter'}, {texto: '60.5'},
		{tecla: 'Enter'}, {texto: 's'}, {tecla: 'Enter'}]);
	confere('colar enquanto carrega: ainda carregando', await estado(pagina), 'carregando');
	await solta();
	confere('colar enquanto carrega: a ficha inteira', (await fim_da(pagina, execucao)).saida,
		ficha_exemplo);
	await contexto.close();
}

// A edicao da linha como num terminal do Linux, conferida nos bytes que o programa recebe
// e na tela: o que se apagou some dela, mesmo um Tab ou uma linha que a tela quebrou.
async function edicao_da_linha(pagina, base) {
	const ctrl = (letra) => ({ctrl: letra});
	const validadas = (linha) => ({programa: 'maiusculas_validadas', pedido: pedido_validadas,
		saida: validadas_ok, linha: linha});
	const linha = (linha, saida) => ({programa: 'minusculas_linha',
		pedido: 'Digite 20 caracteres e, ENTER :', linha: linha,
		saida: 'Digite 20 caracteres e, ENTER :Os caracteres resultantes foram: ' + bytes(saida) + '\n'});
	const casos = [
		{nome: 'Ctrl-U apaga a linha', acoes: [{texto: 'xyz 123'}, ctrl('u'), {texto: 'abcdefghij'}],
			...validadas('abcdefghij')},
		{nome: 'Ctrl-W apaga a ultima palavra', acoes: [{texto: 'Ola MUNDO'}, ctrl('w'),
			{texto: 'Gente'}], ...linha('Ola Gente', 'ola gente')},
		{nome: 'Ctrl-W pula brancos e sinais antes da palavra', acoes: [{texto: 'um dois,, '},
			ctrl('w'), {texto: 'TRES'}], ...linha('um TRES', 'um tres')},
		{nome: 'Ctrl-W leva a palavra acentuada inteira', acoes: [{texto: 'pao '},
			{sem_tecla: 'AÇÃO'}, ctrl('w'), {texto: 'X'}], ...linha('pao X', 'pao x')},
		{nome: 'Backspace apaga o Tab inteiro', acoes: [{texto: 'abc'}, {tecla: 'Tab'},
			{tecla: 'Backspace'}, {texto: 'defghij'}], ...validadas('abcdefghij')},
		{nome: 'Backspace apaga uma letra acentuada inteira', acoes: [{texto: 'Ol'},
			{sem_tecla: 'á'}, {tecla: 'Backspace'}, {texto: 'a'}], ...linha('Ola', 'ola')},
		{nome: 'Backspace apaga um caractere largo inteiro', acoes: [{texto: 'ab'},
			{sem_tecla: '世界'}, {tecla: 'Backspace'}, {texto: 'c'}], ...linha('ab世c', 'ab世c')},
		{nome: 'Backspace duas vezes sobre caracteres largos', acoes: [{sem_tecla: '一二三'},
			{tecla: 'Backspace'}, {tecla: 'Backspace'}, {texto: 'ab'}], ...linha('一ab', '一ab')},
		{nome: 'Backspace apaga o acento que se combina, e a letra fica', acoes: [
			{texto: 'cafe'}, {sem_tecla: '\u0301'}, {tecla: 'Backspace'}, {texto: 's'}],
			...linha('cafes', 'cafes')},
		{nome: 'Backspace apaga o acento e depois a letra', acoes: [{texto: 'ab'},
			{sem_tecla: 'e\u0301'}, {tecla: 'Backspace'}, {tecla: 'Backspace'}, {texto: 'c'}],
			...linha('abc', 'abc')},
		{nome: 'Backspace e Ctrl-W numa linha vazia nao apagam o pedido', acoes: [
			{tecla: 'Backspace'}, {tecla: 'Backspace'}, ctrl('w'), ctrl('u'), {texto: 'abcdefghij'}],
			...validadas('abcdefghij')},
	];
	for (const c of casos) {
		const s = await roda_com(pagina, base, c.programa, [...c.acoes, {tecla: 'Enter'}]);
		confere(c.nome + ' (saida)', s.saida, c.saida);
		confere(c.nome + ' (tela)', s.tela.split('\n')[0], c.pedido + c.linha);
	}

	// Numa tela estreita a linha digitada quebra; o Ctrl-U a apaga das duas linhas da tela.
	await pagina.setViewport({width: 320, height: 640});
	await abre_programa(pagina, base, 'minusculas_linha');
	const execucao = await esta_execucao(pagina);
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'QUEBRA DE LINHA NA TELA'}, ctrl('u'), {texto: 'ABC'},
		{tecla: 'Enter'}]);
	const s = await fim_da(pagina, execucao);
	confere('Ctrl-U numa linha quebrada (saida)', s.saida,
		'Digite 20 caracteres e, ENTER :Os caracteres resultantes foram: abc\n');
	confere('Ctrl-U numa linha quebrada (tela)',
		sem_brancos_no_fim((await sessao(pagina)).tela).split('\n').slice(0, 2).join('\n'),
		'Digite 20 caracteres e, ENTER :ABC\nOs caracteres resultantes foram: abc');
	await pagina.setViewport({width: 1280, height: 800});
}

// Segura o .wasm do programa na rede: a pagina fica carregando ate soltar.
async function segura_o_programa(pagina) {
	const presos = [];
	let segurando = true;
	await pagina.setRequestInterception(true);
	pagina.on('request', function (pedido) {
		if (segurando && pedido.url().endsWith('.wasm'))
			presos.push(pedido);
		else
			pedido.continue();
	});
	return async function solta() {
		segurando = false;
		for (const p of presos.splice(0))
			await p.continue();
	};
}

// A maquina de estados, estado por estado: cada evento em cada estado, o estado que vem
// depois e o status da execucao de antes; e depois uma execucao normal, porque nenhum
// caminho pode deixar a pagina presa.
async function maquina_de_estados(navegador, base) {
	const botao = (id) => ({botao: id});
	const casos = [
		{de: 'carregando', evento: 'tecla Ctrl-C', acoes: [{ctrl: 'c'}], vai: 'terminado',
			status: 130},
		{de: 'carregando', evento: 'botao Ctrl-C', acoes: [botao('#interrompe')],
			vai: 'terminado', status: 130},
		{de: 'carregando', evento: 'tecla Ctrl-D', acoes: [{ctrl: 'd'}], vai: 'carregando',
			status: 10},
		{de: 'carregando', evento: 'botao Ctrl-D', acoes: [botao('#fim-da-entrada')],
			vai: 'carregando', status: 10},
		{de: 'carregando', evento: 'linha digitada', acoes: [{texto: 'abcdefghij'},
			{tecla: 'Enter'}], vai: 'carregando', status: 0, saida: validadas_ok},
		{de: 'carregando', evento: 'Rodar de novo', acoes: [botao('#de-novo')],
			vai: 'carregando', status: 130},
		{de: 'rodando', evento: 'tecla Ctrl-C', acoes: [{ctrl: 'c'}], vai: 'terminado',
			status: 130},
		{de: 'rodando', evento: 'botao Ctrl-C', acoes: [botao('#interrompe')],
			vai: 'terminado', status: 130},
		{de: 'rodando', evento: 'tecla Ctrl-D', acoes: [{ctrl: 'd'}], vai: 'terminado',
			status: 10},
		{de: 'rodando', evento: 'botao Ctrl-D', acoes: [botao('#fim-da-entrada')],
			vai: 'terminado', status: 10},
		{de: 'rodando', evento: 'Rodar de novo', acoes: [botao('#de-novo')], vai: 'rodando',
			status: 130},
		{de: 'terminado', evento: 'Enter', acoes: [{tecla: 'Enter'}], vai: 'rodando',
			status: 10},
		{de: 'terminado', evento: 'Rodar de novo', acoes: [botao('#de-novo')], vai: 'rodando',
			status: 10},
		{de: 'terminado', evento: 'tecla Ctrl-C', acoes: [{ctrl: 'c'}], vai: 'terminado',
			status: 10},
		{de: 'terminado', evento: 'botao Ctrl-C', acoes: [botao('#interrompe')],
			vai: 'terminado', status: 10},
		{de: 'terminado', evento: 'tecla Ctrl-D', acoes: [{ctrl: 'd'}], vai: 'terminado',
			status: 10},
		{de: 'terminado', evento: 'letras', acoes: [{texto: 'abc'}], vai: 'terminado',
			status: 10},
	];
	for (const c of casos) {
		const nome = c.de + ' + ' + c.evento;
		const contexto = await navegador.createBrowserContext();
		await grupo(nome, () => um_caso_da_maquina(contexto, base, c, nome));
		await contexto.close();
	}
}

// Um caso da maquina, numa janela sua: parte do estado, faz o evento e confere.
async function um_caso_da_maquina(contexto, base, c, nome) {
	const pagina = await contexto.newPage();
	const solta = await segura_o_programa(pagina);
	await pagina.goto(base + 'maiusculas_validadas.html');
	await pagina.waitForSelector('#terminal textarea');
	if (c.de === 'carregando') {
		// Carregando de verdade, e por bastante tempo, sem o pedido na tela.
		await new Promise((pronto) => setTimeout(pronto, 300));
	} else {
		await solta();
		await espera(pagina, 'window.sessao.esperando');
	}
	if (c.de === 'terminado') {
		await pagina.focus('#terminal textarea');
		await aperta(pagina, [{texto: 'abc'}, {tecla: 'Enter'}]);
		await espera(pagina, 'window.sessao.status !== null');
	}
	confere(nome + ': estado de partida', await estado(pagina), c.de);
	const execucao = await esta_execucao(pagina);
	const tela_antes = (await sessao(pagina)).tela;
	await pagina.focus('#terminal textarea');
	await aperta(pagina, c.acoes);
	await espera(pagina, `document.getElementById('programa').dataset.estado === '${c.vai}'`);
	confere(nome + ': estado depois', await estado(pagina), c.vai);
	if (c.acoes[0].botao)
		confere(nome + ': o foco volta ao terminal', await foco_no_terminal(pagina), true);
	if (c.de === 'terminado' && c.vai === 'terminado')
		confere(nome + ': nada muda na tela', (await sessao(pagina)).tela, tela_antes);
	await solta();
	const s = await fim_da(pagina, execucao);
	confere(nome + ': status da execucao', s.status, c.status);
	if (c.saida)
		confere(nome + ': saida da execucao', s.saida, c.saida);
	await roda_normal(pagina, nome);
}

// O fim de cada execucao fica no terminal, com o status e a sua explicacao tambem na linha
// de status; o Enter roda de novo, com o pedido novo na linha seguinte.
async function fim_da_execucao(pagina, base) {
	const casos = [
		{programa: 'maiusculas_validadas', acoes: [{texto: 'abcdefghij'}, {tecla: 'Enter'}],
			linha: fim_ok, pedido: pedido_validadas,
			status: 'Terminou com status 0: o programa fez tudo e terminou bem.'},
		{programa: 'maiusculas_validadas', acoes: [{texto: 'abc'}, {tecla: 'Enter'}],
			linha: '[o programa terminou com status 10 (caractere inválido). Enter roda de novo]',
			pedido: pedido_validadas,
			status: 'Terminou com status 10: alguma das dez posições não tinha uma letra de A a Z.'},
		{programa: 'maiusculas_por_letra', acoes: [{texto: 'ab'}, {tecla: 'Enter'}, {ctrl: 'd'}],
			linha: '[o programa terminou com status 1 (fim da entrada). Enter roda de novo]',
			pedido: 'Digite 10 letras minusculas \n1.a letra: ',
			status: 'Terminou com status 1: a entrada acabou antes da décima letra.'},
		{programa: 'minusculas_linha', acoes: [{texto: 'abc'}, {ctrl: 'c'}],
			linha: '[o programa terminou com status 130 (interrompido). Enter roda de novo]',
			pedido: 'Digite 20 caracteres e, ENTER :',
			status: 'Terminou com status 130: o programa foi parado pelo Ctrl-C.'},
	];
	for (const c of casos) {
		await abre_programa(pagina, base, c.programa);
		const execucao = await esta_execucao(pagina);
		await pagina.focus('#terminal textarea');
		await aperta(pagina, c.acoes);
		await fim_da(pagina, execucao);
		const s = await sessao(pagina);
		const linhas = s.tela.split('\n');
		confere(c.programa + ' ' + c.linha + ': no terminal', linhas[linhas.length - 1], c.linha);
		confere(c.programa + ' ' + c.linha + ': na linha de status', s.texto_status, c.status);
		await aperta(pagina, [{tecla: 'Enter'}]);
		await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
		const depois = sem_brancos_no_fim((await sessao(pagina)).tela);
		confere(c.programa + ' ' + c.linha + ': o Enter roda de novo', depois.endsWith(
			sem_brancos_no_fim(c.linha + '\n' + c.pedido)), true);
	}

	// O status fica ao lado do botao de rodar de novo, na primeira tela.
	const status = await (await pagina.$('#status')).boundingBox();
	const botao = await (await pagina.$('#de-novo')).boundingBox();
	confere('status ao lado do botao', Math.abs(status.y + status.height / 2 -
		(botao.y + botao.height / 2)) < botao.height / 2, true);
	confere('status na primeira tela de 1280 x 800', status.y + status.height <= 800, true);
}

// O exemplo de cada programa, colado de uma vez, roda do comeco ao fim; depois do fim, o
// botao roda de novo e cola outra vez.
const casos_dos_exemplos = [
	{programa: 'maiusculas_simples',
		saida: 'Digite 10 caracteres e, ENTER :Os caracteres resultantes foram: ABCDE1FGHI\n'},
	{programa: 'maiusculas_por_letra', saida: 'Digite 10 letras minusculas \n1.a letra: ' +
		'2.a letra: 2.a letra: 3.a letra: 4.a letra: 5.a letra: 6.a letra: 7.a letra: ' +
		'8.a letra: 9.a letra: 10.a letra: Os caracteres resultantes foram: XBCDEFGHIJ\n'},
	{programa: 'maiusculas_validadas', saida: validadas_ok},
	{programa: 'minusculas_linha',
		saida: 'Digite 20 caracteres e, ENTER :Os caracteres resultantes foram: ola mundo 123\n'},
	{programa: 'ficha_pessoal', saida: ficha_exemplo, tela: ficha_na_tela},
	{programa: 'ficha_pessoal_resp', saida: ficha_exemplo, tela: ficha_na_tela},
];

async function exemplos(pagina, base) {
	for (const c of casos_dos_exemplos) {
		await abre_programa(pagina, base, c.programa);
		for (const vez of ['primeira', 'segunda']) {
			const execucao = await esta_execucao(pagina);
			await pagina.click('#exemplo');
			const s = await fim_da(pagina, execucao);
			confere(c.programa + ': exemplo, ' + vez + ' vez (saida)', s.saida, c.saida);
			confere(c.programa + ': exemplo, ' + vez + ' vez (status)', s.status, 0);
			await espera(pagina, 'window.sessao.status !== null || window.sessao.esperando');
			if (vez === 'primeira')
				await espera(pagina, `document.getElementById('programa').dataset.estado === 'terminado'`);
		}
		if (c.tela) {
			const tela = sem_brancos_no_fim((await sessao(pagina)).tela);
			confere(c.programa + ': exemplo digitado pedido a pedido', tela.endsWith(
				sem_brancos_no_fim(fim_ok + '\n' + c.tela + fim_ok)), true);
		}
	}
}

// Sem rede depois da primeira visita: o service worker guardou o site, e os seis programas
// rodam, cada um na sua pagina, tambem as nunca visitadas; "Rodar de novo" usa o modulo ja
// compilado, sem baixar o .wasm outra vez.
async function sem_rede(navegador, base) {
	const contexto = await navegador.createBrowserContext();
	const pagina = await contexto.newPage();
	const baixados = [];
	pagina.on('request', function (pedido) {
		if (pedido.url().endsWith('.wasm'))
			baixados.push(new URL(pedido.url()).pathname);
	});
	await pagina.goto(base + 'maiusculas_validadas.html');
	await espera(pagina, 'window.sessao && window.sessao.esperando');
	for (let i = 0; i < 2; i++) {
		const execucao = await esta_execucao(pagina);
		await pagina.click('#exemplo');
		confere('rodar de novo, vez ' + (i + 1), (await fim_da(pagina, execucao)).saida, validadas_ok);
		await pagina.click('#de-novo');
		await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
	}
	confere('rodar de novo nao baixa o .wasm outra vez', baixados.join(' '),
		'/programas/maiusculas_validadas.wasm');
	confere('o service worker instalado', await pagina.evaluate(
		async () => (await navigator.serviceWorker.ready).active !== null), true);

	await pagina.setOfflineMode(true);
	for (const c of casos_dos_exemplos) {
		await grupo('sem rede: ' + c.programa, async function () {
			await pagina.goto(base + c.programa + '.html');
			await espera(pagina, 'window.sessao && window.sessao.esperando');
			const execucao = await esta_execucao(pagina);
			await pagina.click('#exemplo');
			const s = await fim_da(pagina, execucao);
			confere('sem rede: ' + c.programa + ' (saida)', s.saida, c.saida);
			confere('sem rede: ' + c.programa + ' (status)', s.status, 0);
		});
	}
	await grupo('sem rede: o indice, nunca visitado', async function () {
		await pagina.goto(base + 'index.html');
		confere('sem rede: o indice, nunca visitado', await pagina.$$eval('.cartoes a', (a) => a.length), 6);
	});
	await contexto.close();
}

// O programa que nao baixa (a rede caiu na primeira visita) diz isso em portugues, sem
// status inventado; o Enter tenta de novo, e com a rede de volta o programa roda.
async function download_falhou(navegador, base) {
	const contexto = await navegador.createBrowserContext();
	const pagina = await contexto.newPage();
	let sem_rede = true;
	await pagina.setRequestInterception(true);
	pagina.on('request', function (pedido) {
		if (sem_rede && pedido.url().endsWith('.wasm'))
			pedido.abort('internetdisconnected');
		else
			pedido.continue();
	});
	await pagina.goto(base + 'maiusculas_validadas.html');
	await espera(pagina, `document.getElementById('programa').dataset.estado === 'terminado'`);
	const s = await sessao(pagina);
	confere('sem download: no terminal', s.tela.replace(/\n/g, ''),
		'[a rede falhou: o programa não foi baixado. Confira a conexão e tecle Enter]');
	confere('sem download: na linha de status', s.texto_status, 'O programa não foi baixado: a ' +
		'rede falhou. Confira a conexão (o Wi-Fi) e tecle Enter ou use “Rodar de novo”.');
	confere('sem download: nenhum status', s.status, null);
	sem_rede = false;
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{tecla: 'Enter'}]);
	await espera(pagina, 'window.sessao.status === null && window.sessao.esperando');
	const execucao = await esta_execucao(pagina);
	await aperta(pagina, [{texto: 'abcdefghij'}, {tecla: 'Enter'}]);
	await fim_da(pagina, execucao);
	const de_novo = await sessao(pagina);
	confere('com a rede de volta, o Enter tenta de novo', de_novo.saida, validadas_ok);
	await contexto.close();
}

// Os links dos professores: ?programa= leva a pagina do programa, e &entrada= digita.
async function links(pagina, base) {
	await pagina.goto(base + 'index.html?programa=ficha_pessoal&entrada=' +
		encodeURIComponent('25\nFulano de Tal\n60.5\ns\n'));
	await espera(pagina, 'window.sessao && window.sessao.status !== null');
	let s = await sessao(pagina);
	confere('&entrada= leva a pagina do programa', new URL(pagina.url()).pathname,
		'/ficha_pessoal.html');
	confere('&entrada= digita a ficha (saida)', s.saida, ficha_exemplo);
	confere('&entrada= digita a ficha (tela)', sem_brancos_no_fim(s.tela),
		sem_brancos_no_fim(ficha_na_tela + fim_ok));

	// Sem o %0A no fim, a linha fica digitada, esperando o Enter de quem abriu o link.
	await pagina.goto(base + 'maiusculas_validadas.html?entrada=abcdefghij');
	await espera(pagina, 'window.sessao && window.sessao.esperando');
	s = await sessao(pagina);
	confere('&entrada= sem Enter fica na linha', s.tela, pedido_validadas + 'abcdefghij');
	const execucao = await esta_execucao(pagina);
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{tecla: 'Enter'}]);
	confere('&entrada= sem Enter, depois o Enter', (await fim_da(pagina, execucao)).saida,
		validadas_ok);

	// Um programa que nao existe deixa o indice no lugar; o indice nao tem terminal e nao
	// carrega o xterm.js.
	const pedidos = [];
	const anota = (pedido) => pedidos.push(new URL(pedido.url()).pathname);
	pagina.on('request', anota);
	await pagina.goto(base + 'index.html?programa=nao_existe', {waitUntil: 'networkidle0'});
	pagina.off('request', anota);
	confere('o indice nao carrega o xterm', pedidos.filter((p) => p.includes('xterm')).join(' '), '');
	confere('?programa= desconhecido fica no indice', new URL(pagina.url()).pathname,
		'/index.html');
	confere('o indice mostra os seis programas', await pagina.$$eval('.cartoes a', (a) => a.length), 6);
}

// Copiar a sessao junta as linhas que a tela quebrou; copiar um arquivo da o arquivo tal
// como e, sem os numeros das linhas; limpar a tela a deixa vazia.
async function copiar_e_limpar(pagina, base) {
	await pagina.setViewport({width: 390, height: 844});
	await abre_programa(pagina, base, 'maiusculas_por_letra');
	const execucao = await esta_execucao(pagina);
	await pagina.click('#exemplo');
	await fim_da(pagina, execucao);
	await pagina.click('#copia-sessao');
	await espera(pagina, `document.getElementById('aviso').textContent !== ''`);
	confere('copiar a sessao', await area_de_transferencia(pagina),
		'Digite 10 letras minusculas \n1.a letra: x1\n2.a letra: 2.a letra: bcdefghij\n' +
		'3.a letra: 4.a letra: 5.a letra: 6.a letra: 7.a letra: 8.a letra: 9.a letra: ' +
		'10.a letra: Os caracteres resultantes foram: XBCDEFGHIJ\n' +
		'[o programa terminou com status 0 (sucesso). Enter roda de novo]\n');
	await pagina.click('#limpa');
	await espera(pagina, 'window.sessao.tela() === ""');
	confere('limpar a tela', (await sessao(pagina)).tela, '');
	await pagina.setViewport({width: 1280, height: 800});

	await pagina.click('.copia-arquivo');
	await espera(pagina, `document.getElementById('aviso').textContent === 'Arquivo copiado.'`);
	confere('copiar o arquivo', await area_de_transferencia(pagina),
		fs.readFileSync(path.join(site, 'fontes', 'maiusculas_por_letra', 'main.cpp'), 'utf8'));
}

// O modo apresentacao num projetor de 1024 x 768: letra maior, pelo menos 60 colunas (um
// terminal inteiro, de 80), a ficha inteira sem nenhuma linha quebrada nem o primeiro pedido
// fora de vista, e o codigo comecando na primeira tela; numa tela de 1920 x 1080, terminal e
// codigo lado a lado.
async function apresentacao(pagina, base) {
	await pagina.setViewport({width: 1024, height: 768});
	await abre_programa(pagina, base, 'ficha_pessoal');
	const letra = () => pagina.$eval('#terminal .xterm-rows', (e) => parseFloat(getComputedStyle(e).fontSize));
	const antes = await letra();
	await pagina.click('#apresentacao');
	await espera(pagina, `document.body.classList.contains('apresentacao')`);
	const execucao = await esta_execucao(pagina);
	await pagina.click('#exemplo');
	await fim_da(pagina, execucao);
	await sessao(pagina);
	const medida = await pagina.evaluate(() => ({colunas: window.sessao.colunas(),
		quebradas: window.sessao.quebradas(), rolou: window.sessao.rolou()}));
	confere('apresentacao: pelo menos 60 colunas', medida.colunas >= 60, true);
	confere('apresentacao: nenhuma linha quebrada', medida.quebradas, 0);
	confere('apresentacao: o primeiro pedido a vista', medida.rolou, false);
	confere('apresentacao: letra maior', await letra() > antes, true);
	const terminal = await (await pagina.$('#terminal')).boundingBox();
	const codigo = await (await pagina.$('#codigo')).boundingBox();
	confere('apresentacao: terminal e codigo na primeira tela', terminal.y + terminal.height <= 768 &&
		codigo.y < 768, true);
	confere('apresentacao: botao apertado',
		await pagina.$eval('#apresentacao', (b) => b.getAttribute('aria-pressed')), 'true');
	await pagina.click('#maior');
	await pagina.click('#maior');
	confere('A+ aumenta a letra', await letra() > antes * 1.5, true);

	await pagina.setViewport({width: 1920, height: 1080});
	await abre_programa(pagina, base, 'maiusculas_validadas');
	await pagina.click('#apresentacao');
	await espera(pagina, `document.body.classList.contains('apresentacao')`);
	await sessao(pagina);
	const largo = await (await pagina.$('#terminal')).boundingBox();
	const ao_lado = await (await pagina.$('#codigo')).boundingBox();
	confere('apresentacao larga: lado a lado', largo.x + largo.width <= ao_lado.x, true);
	confere('apresentacao larga: 80 colunas', await pagina.evaluate(() => window.sessao.colunas()) >= 80, true);
	await pagina.setViewport({width: 1280, height: 800});
}

// Os testes leem e escrevem a area de transferencia sem um clique antes. No Chromium, com a
// permissao dada pelo CDP; no Firefox, que nao tem essa permissao, pela preferencia de
// testes que o navegador abre com (dom.events.testing.asyncClipboard).
async function permite_a_area(contexto, base) {
	if (!no_firefox)
		await contexto.overridePermissions(new URL(base).origin,
			['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
}

roda_testes(site, modulos, async function (navegador, base) {
	await permite_a_area(navegador.defaultBrowserContext(), base);
	const pagina = await navegador.newPage();
	for (const [nome, testes] of [['entrada sem tecla', entrada_sem_tecla],
		['composicao', composicao], ['ordem do Tab', ordem_do_tab],
		['colar e copiar', colar_e_copiar], ['edicao da linha', edicao_da_linha],
		['fim da execucao', fim_da_execucao], ['exemplos', exemplos], ['links', links],
		['copiar e limpar', copiar_e_limpar], ['apresentacao', apresentacao]]) {
		await pagina.setViewport({width: 1280, height: 800});
		await grupo(nome, () => testes(pagina, base));
	}
	await grupo('colar enquanto carrega', () => colar_enquanto_carrega(navegador, base));
	await grupo('sem rede', () => sem_rede(navegador, base));
	await grupo('download que falhou', () => download_falhou(navegador, base));
	await maquina_de_estados(navegador, base);
});
