// Testes da pagina em cada tamanho de tela, do celular ao monitor grande, com zoom de 200 %,
// no modo apresentacao e com a letra aumentada: nenhuma rolagem para o lado, cada coluna do
// terminal dentro da sua caixa, e nada mudando de lugar enquanto a pagina carrega.
// Uso: node tamanhos.cjs SITE NODE_MODULES
'use strict';

const {aperta, espera, sessao, abre_programa, esta_execucao, fim_da, roda_com, confere, grupo,
	roda_testes} = require('./apoio.cjs');

const [site, modulos] = process.argv.slice(2);

// O zoom de 400 %: um celular de 360 x 780 fica com uns 90 x 195 pixels do CSS, com quatro
// pixels da tela em cada um; uma tela de 1280 x 1024, com 320 x 256 (o caso da WCAG).
const zoom_de_400 = [
	{nome: 'celular de 360 com zoom de 400 %', largura: 90, altura: 195, escala: 4},
	{nome: '1280 x 1024 com zoom de 400 %', largura: 320, altura: 256, escala: 4},
];

// O zoom de 200 % numa tela de 1280 x 800 e uma janela de 640 x 400 pixels do CSS com dois
// pixels da tela em cada um.
const telas = [
	{nome: '320', largura: 320, altura: 640},
	{nome: '390', largura: 390, altura: 844},
	{nome: '768', largura: 768, altura: 1024},
	{nome: '1024', largura: 1024, altura: 768},
	{nome: '1280', largura: 1280, altura: 800},
	{nome: '1920', largura: 1920, altura: 1080},
	{nome: '1280 com zoom de 200 %', largura: 640, altura: 400, escala: 2},
	...zoom_de_400,
];

// As medidas que importam: a pagina mais larga que a parte da janela que ela ocupa (sem a
// barra de rolagem, que o Firefox mostra), e a tela do xterm (todas as colunas) passando da
// parte de dentro da caixa preta ou da janela.
const medidas = (pagina) => pagina.evaluate(function () {
	const caixa = document.getElementById('terminal');
	const medidas = {largura_da_pagina: document.documentElement.scrollWidth,
		largura_da_janela: document.documentElement.clientWidth};
	if (caixa) {
		const estilo = getComputedStyle(caixa);
		const dentro = caixa.getBoundingClientRect();
		const colunas = caixa.querySelector('.xterm-screen').getBoundingClientRect();
		medidas.colunas_fora_da_caixa = colunas.left < dentro.left + parseFloat(estilo.paddingLeft) - 0.5 ||
			colunas.right > dentro.right - parseFloat(estilo.paddingRight) + 0.5 ||
			colunas.right > document.documentElement.clientWidth;
		medidas.codigo_rola = [...document.querySelectorAll('.fonte')].some(
			(f) => f.scrollWidth > f.clientWidth + 1);
	}
	return medidas;
});

// A soma dos deslocamentos da carga que ninguem causou (o que vem logo depois de uma tecla
// ou clique nao conta, como no Lighthouse).
const deslocamento = (pagina) => pagina.evaluate(() => new Promise(function (pronto) {
	new PerformanceObserver(function (lista) {
		pronto(lista.getEntries().filter((e) => !e.hadRecentInput)
			.reduce((soma, e) => soma + e.value, 0));
	}).observe({type: 'layout-shift', buffered: true});
	setTimeout(() => pronto(0), 500);
}));

// Os alvos do toque e do clique menores que 24 x 24 px. O terminal e a caixa inteira; o que
// esta fechado num details nao aparece.
const alvos_pequenos = (pagina) => pagina.evaluate(function () {
	const pequenos = [];
	for (const e of document.querySelectorAll('a, button, summary, input, [tabindex]')) {
		const r = e.getBoundingClientRect();
		if (e.closest('#terminal') || (r.width === 0 && r.height === 0))
			continue;
		if (r.width < 24 || r.height < 24)
			pequenos.push((e.id || e.textContent.trim()) + ' ' + Math.round(r.width) + 'x' + Math.round(r.height));
	}
	return pequenos.join(', ');
});

// O que os botoes do Ctrl-D e do Ctrl-C mostram: a tecla e o que ela faz.
const legendas = (pagina) => pagina.$$eval('#fim-da-entrada, #interrompe',
	(b) => b.map((e) => e.innerText.replace(/\s+/g, ' ').trim()));

function confere_medidas(nome, m) {
	confere(nome + ': sem rolagem para o lado', m.largura_da_pagina <= m.largura_da_janela, true);
	if ('colunas_fora_da_caixa' in m) {
		confere(nome + ': colunas do terminal dentro da caixa', m.colunas_fora_da_caixa, false);
		confere(nome + ': codigo sem rolagem para o lado', m.codigo_rola, false);
	}
}

// Uma execucao com linhas longas, que a tela quebra, e o codigo aberto inteiro.
async function pagina_rodada(pagina, base) {
	await abre_programa(pagina, base, 'maiusculas_por_letra');
	const execucao = await esta_execucao(pagina);
	await pagina.click('#exemplo');
	await fim_da(pagina, execucao);
	await pagina.$$eval('details', (d) => d.forEach((e) => { e.open = true; }));
	await sessao(pagina);
}

async function cada_tela(pagina, base) {
	for (const t of telas) {
		await pagina.setViewport({width: t.largura, height: t.altura, deviceScaleFactor: t.escala || 1});
		await pagina.goto(base + 'index.html');
		confere_medidas(t.nome + ', indice', await medidas(pagina));
		confere(t.nome + ', indice: alvos de 24 px', await alvos_pequenos(pagina), '');
		await abre_programa(pagina, base, 'ficha_pessoal');
		await sessao(pagina);
		confere(t.nome + ': nada muda de lugar na carga', await deslocamento(pagina), 0);
		await pagina_rodada(pagina, base);
		confere_medidas(t.nome + ', programa rodado', await medidas(pagina));
		confere(t.nome + ', programa: alvos de 24 px', await alvos_pequenos(pagina), '');
		for (const l of await legendas(pagina))
			confere(t.nome + ': ' + l + ' diz o que faz', /^Ctrl-[DC] \p{L}{3,}/u.test(l), true);
		await pagina.click('#apresentacao');
		await espera(pagina, 'document.body.classList.contains("apresentacao")');
		await sessao(pagina);
		confere_medidas(t.nome + ', modo apresentacao', await medidas(pagina));
	}
}

// Numa tela de 320 a letra diminui para o pedido e as dez letras caberem numa linha; a
// letra que a pessoa aumenta vale, e as colunas continuam dentro da caixa.
async function letra(pagina, base) {
	await pagina.setViewport({width: 320, height: 640});
	await abre_programa(pagina, base, 'maiusculas_validadas');
	await pagina.focus('#terminal textarea');
	await aperta(pagina, [{texto: 'abcdefghij'}]);
	const s = await sessao(pagina);
	confere('320: pedido e dez letras numa linha', s.tela, 'Digite 10 letras minusculas: abcdefghij');
	for (let i = 0; i < 12; i++)
		await pagina.click('#maior');
	await sessao(pagina);
	confere_medidas('320 com a letra no maximo', await medidas(pagina));
	const tamanho = await pagina.$eval('#terminal .xterm-rows',
		(e) => parseFloat(getComputedStyle(e).fontSize));
	confere('320: a letra escolhida vale', tamanho >= 30, true);
}

// Com o zoom de 400 % o programa ainda se usa: a ficha digitada tecla por tecla, cada
// resposta depois do seu pedido, chega inteira ao programa, e o registro que ele escreve se
// le na tela, com a pagina ainda sem rolar para o lado.
async function dialogo_com_zoom(pagina, base) {
	const ficha = 'Digite sua idade, e tecle ENTER :' +
		'Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n' +
		'Digite seu peso, e tecle ENTER :\nDeseja imprimir os dados? (s-sim/n-nao): \n' +
		'Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n';
	for (const t of zoom_de_400) {
		await grupo(t.nome, async function () {
			await pagina.setViewport({width: t.largura, height: t.altura, deviceScaleFactor: t.escala});
			const s = await roda_com(pagina, base, 'ficha_pessoal', [{texto: '25'}, {tecla: 'Enter'},
				{texto: 'Fulano de Tal'}, {tecla: 'Enter'}, {texto: '60.5'}, {tecla: 'Enter'},
				{texto: 's'}, {tecla: 'Enter'}]);
			confere(t.nome + ': a ficha digitada (saida)', s.saida, ficha);
			confere(t.nome + ': a ficha digitada (status)', s.status, 0);
			confere(t.nome + ': o registro na tela', await pagina.evaluate(() => window.sessao.texto()).then(
				(texto) => texto.includes('Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n')), true);
			confere_medidas(t.nome + ', depois da ficha', await medidas(pagina));
		});
	}
}

// No celular o terminal vem logo, na primeira tela, antes da lista dos programas aberta.
async function celular(pagina, base) {
	await pagina.setViewport({width: 390, height: 844});
	await abre_programa(pagina, base, 'ficha_pessoal');
	const terminal = await (await pagina.$('#terminal')).boundingBox();
	confere('390: o terminal comeca na primeira metade da tela', terminal.y < 844 / 2, true);
	confere('390: a lista dos programas vem fechada',
		await pagina.$eval('.outros', (d) => d.open), false);
}

roda_testes(site, modulos, async function (navegador, base) {
	const pagina = await navegador.newPage();
	await grupo('cada tela', () => cada_tela(pagina, base));
	await grupo('letra', () => letra(pagina, base));
	await grupo('celular', () => celular(pagina, base));
	await dialogo_com_zoom(pagina, base);
});
