// O Lighthouse do lock no indice e numa pagina de programa, nos perfis de celular e de
// computador, com o Chromium do sistema: Acessibilidade, Boas praticas e SEO em 100 em
// toda rodada, e Desempenho de pelo menos 95.
// O desempenho numa maquina dividida varia de uma rodada para outra (as tarefas longas
// que o Lighthouse ve dependem do que mais roda nela): vale a melhor de ate tres rodadas,
// com a mesma meta. Cada rodada abre um Chromium novo, frio como o da primeira visita e o
// do Lighthouse de linha de comando. As outras tres notas nao variam e contam em todas.
// Uso: node lighthouse.cjs SITE NODE_MODULES
'use strict';

const path = require('path');
const {pathToFileURL} = require('url');

const {abre_navegador, confere, grupo, roda_testes} = require('./apoio.cjs');

const [site, modulos] = process.argv.slice(2);

const paginas = ['index.html', 'maiusculas_validadas.html'];
const categorias = ['performance', 'accessibility', 'best-practices', 'seo'];
const meta_desempenho = 0.95;
const rodadas_de_desempenho = 3;

// O que explica uma nota abaixo de 100: as auditorias da categoria que nao passaram.
function falhas(relatorio, categoria) {
	return relatorio.categories[categoria].auditRefs
		.filter((r) => r.weight > 0 && relatorio.audits[r.id].score !== null &&
			relatorio.audits[r.id].score < 1)
		.map((r) => r.id + ' ' + relatorio.audits[r.id].score);
}

function nota(relatorio, categoria) {
	return Math.round(relatorio.categories[categoria].score * 100);
}

function metricas(relatorio) {
	const a = relatorio.audits;
	return ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
		'cumulative-layout-shift', 'speed-index'].map((id) => id + ' ' + a[id].displayValue).join(', ');
}

roda_testes(site, modulos, async function (_, base) {
	const lh = await import(pathToFileURL(path.resolve(modulos, 'lighthouse', 'core', 'index.js')));
	const perfis = {celular: lh.defaultConfig, computador: lh.desktopConfig};
	for (const endereco of paginas) {
		for (const [perfil, configuracao] of Object.entries(perfis)) {
			const nome = endereco + ' (' + perfil + ')';
			await grupo(nome, async function () {
				let melhor = 0;
				for (let rodada = 1; rodada <= rodadas_de_desempenho && melhor < meta_desempenho * 100;
					rodada++) {
					const navegador = await abre_navegador(modulos);
					const resultado = await lh.default(base + endereco,
						{output: 'json', logLevel: 'error', onlyCategories: categorias},
						configuracao, await navegador.newPage());
					await navegador.close();
					const r = resultado.lhr;
					console.log(nome + ', rodada ' + rodada + ': ' +
						categorias.map((c) => c + ' ' + nota(r, c)).join(', ') + '; ' + metricas(r));
					for (const c of categorias.slice(1))
						confere(nome + ', rodada ' + rodada + ': ' + c + ' ' + falhas(r, c).join(' '),
							nota(r, c), 100);
					melhor = Math.max(melhor, nota(r, 'performance'));
					if (nota(r, 'performance') < meta_desempenho * 100)
						console.log('  desempenho abaixo da meta: ' + falhas(r, 'performance').join(' '));
				}
				confere(nome + ': performance (a melhor rodada) de pelo menos ' + meta_desempenho * 100,
					melhor >= meta_desempenho * 100, true);
			});
		}
	}
});
