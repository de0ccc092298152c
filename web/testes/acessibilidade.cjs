// O axe-core (as regras A e AA da WCAG 2.1) na pagina servida: o indice, cada programa
// esperando a entrada e depois de uma execucao, a lista dos programas aberta, o modo
// apresentacao e um celular. Cada violacao aparece com a regra e os elementos.
// Uso: node acessibilidade.cjs SITE NODE_MODULES
'use strict';

const path = require('path');

const {abre_programa, esta_execucao, fim_da, sessao, confere, grupo,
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

	await grupo('celular', async function () {
		await pagina.setViewport({width: 390, height: 844});
		await abre_programa(pagina, base, 'ficha_pessoal');
		confere('celular', await violacoes(pagina), '');
	});
}

roda_testes(site, modulos, testes);
