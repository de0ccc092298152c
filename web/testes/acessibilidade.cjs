// O axe-core (as regras A e AA da WCAG 2.1) na pagina servida: o indice, cada programa
// esperando a entrada e depois de uma execucao, a lista dos programas aberta, o modo
// apresentacao e um celular. Cada violacao aparece com a regra e os elementos. E o anel de
// foco, que o axe nao olha.
// Uso: node acessibilidade.cjs SITE NODE_MODULES
'use strict';

const path = require('path');

const {no_firefox, abre_programa, espera, esta_execucao, fim_da, sessao, confere, grupo,
	roda_testes} = require('./apoio.cjs');

const [site, modulos] = process.argv.slice(2);

const programas = ['maiusculas_simples', 'maiusculas_por_letra', 'maiusculas_validadas',
	'minusculas_linha', 'ficha_pessoal', 'ficha_pessoal_resp'];

const regras = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// As violacoes do axe na pagina como ela esta, uma linha por regra e elemento.
async function violacoes(pagina) {
	await pagina.addScriptTag({path: path.resolve(modulos, 'axe-core', 'axe.min.js')});
	const resultado = await pagina.evaluate((tags) => window.axe.run(document,
		{runOnly: {type: 'tag', values: tags}, resultTypes: ['violations']}), regras);
	const linhas = [];
	for (const v of resultado.violations)
		for (const n of v.nodes)
			linhas.push(v.id + ': ' + n.target.join(' ') + ' (' + n.failureSummary.replace(/\s+/g, ' ') + ')');
	return linhas.join('\n');
}

// O anel de foco de cada parada do Tab, do comeco da pagina ate depois do codigo: visivel,
// com pelo menos 2 px e 3:1 de contraste com o branco da pagina. O do terminal fica na caixa.
// Depois da ultima parada o Tab sai da pagina: no Chromium para o corpo, no Firefox para a
// barra do proprio navegador, e ali a pagina perde o foco e nenhum anel aparece; a conta
// para ai. A janela vem para a frente antes, com o foco na pagina.
async function aneis_de_foco(pagina) {
	const aneis = [];
	await pagina.bringToFront();
	for (let i = 0; i < 30 && (aneis.length === 0 || aneis[aneis.length - 1].nome !== 'fora da pagina'); i++) {
		await pagina.keyboard.press('Tab');
		aneis.push(await pagina.evaluate(function () {
			const luz = function (cor) {
				const [r, g, b] = cor.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map(function (c) {
					c /= 255;
					return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
				});
				return 0.2126 * r + 0.7152 * g + 0.0722 * b;
			};
			let alvo = document.activeElement;
			if (alvo === document.body || !document.hasFocus())
				return {nome: 'fora da pagina', ok: true};
			const nome = alvo.id || alvo.textContent.trim().slice(0, 20) || alvo.tagName;
			if (alvo.closest('#terminal'))
				alvo = document.getElementById('terminal');
			const estilo = getComputedStyle(alvo);
			const contraste = (1 + 0.05) / (luz(estilo.outlineColor) + 0.05);
			return {nome: nome, ok: estilo.outlineStyle !== 'none' &&
				parseFloat(estilo.outlineWidth) >= 2 && contraste >= 3};
		}));
	}
	return aneis.filter((a) => !a.ok).map((a) => a.nome).join(', ');
}

// No Firefox, cujo BiDi nao mostra a arvore de acessibilidade, o texto sai do que a forma no
// DOM: fora dela o que tem aria-hidden ou nao aparece; dentro, os textos, e o conteudo que o
// CSS gera, com o seu texto alternativo (o que vem depois da barra) quando o tem. Um
// conteudo gerado sem ele (um contador) o leitor de tela le; aqui ele aparece como esta no
// estilo, para a conferencia mostrar o que seria lido.
function texto_no_dom(elemento) {
	const gerado = function (e, onde) {
		const conteudo = getComputedStyle(e, onde).content;
		if (conteudo === 'none' || conteudo === 'normal')
			return '';
		const alternativo = conteudo.match(/\/\s*"((?:[^"\\]|\\.)*)"\s*$/);
		if (alternativo)
			return alternativo[1];
		const texto = conteudo.match(/^"((?:[^"\\]|\\.)*)"$/);
		return texto ? texto[1] : '{' + conteudo + '}';
	};
	const le = function (no) {
		if (no.nodeType === Node.TEXT_NODE)
			return no.textContent;
		if (no.nodeType !== Node.ELEMENT_NODE || no.getAttribute('aria-hidden') === 'true' ||
		    getComputedStyle(no).display === 'none')
			return '';
		return gerado(no, '::before') + [...no.childNodes].map(le).join('') + gerado(no, '::after');
	};
	if (elemento.closest('[aria-hidden="true"]') || getComputedStyle(elemento).display === 'none')
		return null;
	return le(elemento);
}

// O texto que o leitor de tela le de um elemento, pela arvore de acessibilidade do
// navegador: os textos dos seus nos, na ordem; null se ele esta fora da arvore.
async function texto_lido(pagina, elemento) {
	if (no_firefox)
		return elemento.evaluate(texto_no_dom);
	const junta = (no) => no.role === 'StaticText' ? no.name :
		(no.children || []).map(junta).join('');
	const raiz = await pagina.accessibility.snapshot({root: elemento, interestingOnly: false});
	return raiz ? junta(raiz) : null;
}

// O xterm refaz a sua arvore de acessibilidade aos poucos: espera que ela tenha o texto.
const arvore_com = (pagina, seletor, texto) => espera(pagina,
	`(document.querySelector('${seletor}') || {}).textContent.includes('${texto}')`);

// O que o leitor de tela ouve: as linhas do terminal sem as vazias, o codigo sem os numeros
// das linhas, e o fim de uma execucao uma vez so, numa so regiao viva.
async function leitor_de_tela(pagina, base) {
	await abre_programa(pagina, base, 'maiusculas_validadas');
	await arvore_com(pagina, '#terminal .xterm-accessibility-tree', 'Digite');
	const linhas = await pagina.$$('#terminal .xterm-accessibility-tree > *');
	const lidas = [];
	for (const l of linhas)
		lidas.push(await texto_lido(pagina, l));
	confere('o terminal le so as linhas com texto', lidas.filter((t) => t !== null).join(' | '),
		'Digite 10 letras minusculas: ');

	const codigo = await pagina.$$('#fonte-0 .linha');
	for (const l of codigo.slice(0, 3))
		confere('a linha do codigo, sem o numero', await texto_lido(pagina, l),
			await l.evaluate((e) => e.textContent));

	const execucao = await esta_execucao(pagina);
	await pagina.focus('#terminal textarea');
	await pagina.keyboard.type('abcdefghij');
	await pagina.keyboard.press('Enter');
	await fim_da(pagina, execucao);
	await sessao(pagina);
	await arvore_com(pagina, '#terminal .live-region', 'Enter roda de novo');
	const vivas = await pagina.$$('[aria-live]:not([aria-live="off"]), [role="status"], [role="alert"], [role="log"]');
	const avisam = [];
	for (const v of vivas) {
		const t = await texto_lido(pagina, v);
		if (/terminou/i.test(t))
			avisam.push(t);
	}
	confere('o fim anunciado uma vez', avisam.map((t) => t.replace(/^[^[]*(?=\[)/, '').trim()).join(' | '),
		'[o programa terminou com status 0 (sucesso). Enter roda de novo]');
}

async function testes(navegador, base) {
	const pagina = await navegador.newPage();
	await pagina.setViewport({width: 1280, height: 800});

	await pagina.goto(base + 'index.html');
	confere('indice', await violacoes(pagina), '');

	for (const p of programas) {
		await grupo(p, async function () {
			await abre_programa(pagina, base, p);
			confere(p + ' esperando a entrada', await violacoes(pagina), '');
			const execucao = await esta_execucao(pagina);
			await pagina.click('#exemplo');
			await fim_da(pagina, execucao);
			await sessao(pagina);
			confere(p + ' depois de uma execucao', await violacoes(pagina), '');
		});
	}

	await grupo('lista aberta e modo apresentacao', async function () {
		await abre_programa(pagina, base, 'maiusculas_validadas');
		await pagina.click('.outros summary');
		await pagina.click('#copia-sessao');
		confere('lista dos programas aberta', await violacoes(pagina), '');
		await pagina.click('#apresentacao');
		confere('modo apresentacao', await violacoes(pagina), '');
	});

	await grupo('anel de foco', async function () {
		await pagina.goto(base + 'index.html');
		confere('anel de foco no indice', await aneis_de_foco(pagina), '');
		await abre_programa(pagina, base, 'ficha_pessoal');
		await pagina.evaluate(() => document.activeElement.blur());
		confere('anel de foco na pagina de um programa', await aneis_de_foco(pagina), '');
	});

	await grupo('leitor de tela', () => leitor_de_tela(pagina, base));

	await grupo('celular', async function () {
		await pagina.setViewport({width: 390, height: 844});
		await abre_programa(pagina, base, 'ficha_pessoal');
		confere('celular', await violacoes(pagina), '');
	});
}

roda_testes(site, modulos, testes);
