// A pagina da turma do confere no Chromium, aberta do disco como o professor a abre: nada
// sai do arquivo, o axe-core nao acha violacao, o clique e o teclado numa celula abrem os
// detalhes daquele programa (entrada, esperado e obtido alinhados, a diferenca marcada), e os
// pares semelhantes estao la. A turma e conferida na hora, com fontes de tests/.
// Uso: node pagina_da_turma.cjs CONFERE FONTES_DO_PROJETO NODE_MODULES
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {confere, grupo, roda_testes} = require('./apoio.cjs');

const [programa_confere, fontes, modulos] = process.argv.slice(2);

const regras = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// A pasta do Moodle desempacotada: um par identico, um que falha (e escreve HTML) com um nome
// que e marcacao, e um com dois programas, um deles errado.
const turma = [
	{nome: 'José da Silva', participante: 101, fontes: [
		['semelhantes/original.cpp', 'maiusculas_simples.cpp'],
		['alunos/por_letra_sem_pedido.cpp', 'maiusculas_por_letra.cpp']]},
	{nome: 'Ana Maria', participante: 7, fontes: [
		['semelhantes/original.cpp', 'maiusculas_simples.cpp']]},
	{nome: 'Eva <b>&amp;"x"', participante: 99, fontes: [
		['semelhantes/escreve_html.cpp', 'maiusculas_simples.cpp']]},
];

function prepara() {
	const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'pagina-da-turma-'));
	fs.chmodSync(raiz, 0o755);
	const moodle = path.join(raiz, 'moodle');
	fs.mkdirSync(moodle);
	for (const a of turma) {
		const pasta = path.join(moodle, a.nome + '_' + a.participante + '_assignsubmission_file');
		fs.mkdirSync(pasta);
		for (const [de, para] of a.fontes)
			fs.copyFileSync(path.join(fontes, 'tests', de), path.join(pasta, para));
	}
	const html = path.join(raiz, 'turma.html');
	const r = childProcess.spawnSync(programa_confere, ['--semelhanca', '--html', html, moodle],
		{encoding: 'utf8', env: Object.assign({}, process.env,
			{XDG_CACHE_HOME: path.join(raiz, 'cache')})});
	// 1: algum aluno falhou, como devia.
	if (r.status !== 1 || !fs.existsSync(html))
		throw new Error('o confere saiu com ' + r.status + ':\n' + r.stdout + r.stderr);
	return {raiz, html};
}

async function violacoes(pagina) {
	const axe = fs.readFileSync(path.resolve(modulos, 'axe-core', 'axe.min.js'), 'utf8');
	await pagina.evaluate(axe);
	const resultado = await pagina.evaluate((tags) => window.axe.run(document,
		{runOnly: {type: 'tag', values: tags}, resultTypes: ['violations']}), regras);
	const linhas = [];
	for (const v of resultado.violations)
		for (const n of v.nodes)
			linhas.push(v.id + ': ' + n.target.join(' ') + ' (' + n.failureSummary.replace(/\s+/g, ' ') + ')');
	return linhas.join('\n');
}

// O que os detalhes abertos mostram: se estao visiveis, o titulo, os rotulos dos casos, a
// marca da diferenca e se esperado e obtido comecam na mesma coluna.
const detalhes = (pagina, id) => pagina.$eval(id, function (s) {
	const pres = s.querySelectorAll('table.caso pre');
	const esquerda = (e) => e.getBoundingClientRect().left;
	return {
		visivel: getComputedStyle(s).display !== 'none' && s.getBoundingClientRect().height > 0,
		titulo: s.querySelector('h3').textContent,
		rotulos: Array.from(s.querySelector('table.caso').querySelectorAll('th'))
			.map((t) => t.textContent).slice(0, 3).join(','),
		marca: s.querySelector('mark') ? s.querySelector('mark').textContent : null,
		alinhados: pres.length >= 3 && esquerda(pres[1]) === esquerda(pres[2]),
		obtido: pres.length >= 3 ? pres[2].textContent : '',
	};
});

async function testes(navegador) {
	const {raiz, html} = prepara();
	const pagina = await navegador.newPage();
	await pagina.setViewport({width: 1280, height: 800});
	// O arquivo basta: qualquer outro pedido seria algo de fora.
	const pedidos = [];
	await pagina.setRequestInterception(true);
	pagina.on('request', function (pedido) {
		if (pedido.url() !== 'file://' + html && !pedido.url().startsWith('file://' + html + '#'))
			pedidos.push(pedido.url());
		pedido.continue();
	});
	await pagina.goto('file://' + html);

	await grupo('a pagina sozinha', async function () {
		confere('pedidos alem do arquivo', pedidos.join(' '), '');
		confere('scripts', await pagina.$$eval('script', (s) => s.length), 0);
		confere('axe na grade', await violacoes(pagina), '');
		confere('nome escapado na grade',
			await pagina.$eval('#grade tbody tr:nth-child(2) th', (t) => t.textContent),
			'Eva <b>&amp;"x"');
	});

	await grupo('clique numa celula', async function () {
		// A turma vem na ordem dos nomes: Ana, Eva, José.
		const celula = '#grade a[href="#d-1-0"]';
		confere('texto da celula', await pagina.$eval(celula, (a) => a.textContent),
			'Eva <b>&amp;"x", maiusculas_simples: FALHOU 0,9');
		confere('fechados antes', (await detalhes(pagina, '#d-1-0')).visivel, false);
		await pagina.click(celula);
		const d = await detalhes(pagina, '#d-1-0');
		confere('abertos', d.visivel, true);
		confere('titulo', d.titulo, 'Eva <b>&amp;"x": maiusculas_simples — FALHOU, nota 0,9');
		confere('rotulos', d.rotulos, 'entrada,esperado,obtido');
		confere('esperado e obtido alinhados', d.alinhados, true);
		confere('diferenca marcada', d.marca, '<');
		confere('saida escapada', d.obtido.includes('<script>alert(1)</script>'), true);
		confere('axe com os detalhes', await violacoes(pagina), '');
	});

	await grupo('teclado numa celula', async function () {
		await pagina.goto('file://' + html);
		const alvo = '#d-2-1';
		let achou = false;
		for (let i = 0; i < 40 && !achou; i++) {
			await pagina.keyboard.press('Tab');
			achou = await pagina.evaluate(
				(a) => document.activeElement.getAttribute('href') === a, alvo);
		}
		confere('o Tab chega a celula', achou, true);
		await pagina.keyboard.press('Enter');
		await pagina.waitForFunction((a) => location.hash === a, {timeout: 5000}, alvo);
		const d = await detalhes(pagina, alvo);
		confere('abertos pelo Enter', d.visivel, true);
		confere('titulo pelo Enter', d.titulo,
			'José da Silva: maiusculas_por_letra — FALHOU, nota 5,5');
		confere('o outro fechou', (await detalhes(pagina, '#d-1-0')).visivel, false);
	});

	await grupo('semelhantes', async function () {
		const pares = await pagina.$$eval('#semelhantes ~ table tbody tr', (ls) =>
			ls.map((l) => Array.from(l.children).map((c) => c.textContent).join('|')));
		confere('pares', pares.join('\n'), 'maiusculas_simples|Ana Maria|100%|' +
			'maiusculas_simples.cpp|José da Silva|100%|maiusculas_simples.cpp');
	});

	fs.rmSync(raiz, {recursive: true, force: true});
}

roda_testes(os.tmpdir(), modulos, testes);
