// Gera as paginas do site a partir dos modelos: o indice e uma pagina por programa, com o
// codigo ja realcado pelo highlight.js, para a pagina abrir pronta, sem nada mudar de lugar;
// e o service worker, com a lista do que o site tem e uma versao tirada do conteudo.
// Uso: node gera_site.cjs PROGRAMAS.json MODELOS FONTES NODE_MODULES SITE NOME...
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [arquivo_programas, modelos, fontes, modulos, site, ...nomes] = process.argv.slice(2);

const hljs = require(path.resolve(modulos, 'highlight.js/lib/core'));
hljs.registerLanguage('cpp', require(path.resolve(modulos, 'highlight.js/lib/languages/cpp')));

function escapa(texto) {
	return texto.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
		.replace(/"/g, '&quot;').replace(/\n/g, '&#10;');
}

// Troca cada {{chave}} do modelo pelo seu valor; uma chave sem valor e erro do modelo.
function preenche(modelo, valores) {
	return modelo.replace(/\{\{(\w+)\}\}/g, function (_, chave) {
		if (!(chave in valores))
			throw new Error('o modelo pede {{' + chave + '}}, que ninguem deu');
		return valores[chave];
	});
}

// O realce em linhas: cada linha fecha os spans abertos e os reabre na seguinte, para um
// comentario de varias linhas seguir colorido e cada linha levar o seu numero (no CSS). O
// fim de linha fica dentro da linha, e o texto do bloco e o arquivo tal como e.
function em_linhas(html) {
	const linhas = [];
	const abertos = [];
	let atual = '';
	for (const pedaco of html.split(/(<span[^>]*>|<\/span>|\n)/)) {
		if (pedaco === '\n') {
			linhas.push(atual + '</span>'.repeat(abertos.length));
			atual = abertos.join('');
		} else {
			if (pedaco.startsWith('<span'))
				abertos.push(pedaco);
			else if (pedaco === '</span>')
				abertos.pop();
			atual += pedaco;
		}
	}
	if (atual !== abertos.join(''))
		linhas.push(atual + '</span>'.repeat(abertos.length));
	return linhas.map((l) => '<span class="linha">' + l + '\n</span>').join('');
}

// Um arquivo de fonte: o nome, os botoes de copiar e baixar, e o codigo numerado. So o
// main.cpp vem aberto.
function bloco_de_fonte(arquivo, indice) {
	const texto = fs.readFileSync(path.join(fontes, arquivo), 'utf8');
	const id = 'fonte-' + indice;
	const realce = hljs.highlight(texto, {language: 'cpp', ignoreIllegals: true}).value;
	return '<details class="arquivo"' + (arquivo.endsWith('main.cpp') ? ' open' : '') + '>\n' +
		'<summary>' + escapa(arquivo) + '</summary>\n' +
		'<div class="barra-arquivo"><button type="button" class="copia-arquivo" data-fonte="' +
		id + '">Copiar o arquivo</button> <a href="fontes/' + escapa(arquivo) + '" download>Baixar</a></div>\n' +
		'<pre class="fonte"><code id="' + id + '" class="hljs language-cpp">' + em_linhas(realce) +
		'</code></pre>\n</details>';
}

function item_da_lista(p, atual) {
	return '<li><a href="' + p.nome + '.html"' + (p === atual ? ' aria-current="page"' : '') + '>' +
		escapa(p.titulo) + ' <code>' + p.nome + '</code></a></li>';
}

function cartao(p) {
	return '<li><a href="' + p.nome + '.html"><span class="titulo">' + escapa(p.titulo) +
		'</span> <code>' + p.nome + '</code><span class="resumo">' + escapa(p.descricao) +
		'</span></a></li>';
}

function principal() {
	const programas = JSON.parse(fs.readFileSync(arquivo_programas, 'utf8'));
	const da_lista = programas.map((p) => p.nome);
	if (da_lista.join(' ') !== nomes.join(' '))
		throw new Error('os programas de ' + arquivo_programas + ' (' + da_lista.join(' ') +
			') nao sao os da construcao (' + nomes.join(' ') + ')');
	const modelo_indice = fs.readFileSync(path.join(modelos, 'index.html'), 'utf8');
	const modelo_programa = fs.readFileSync(path.join(modelos, 'programa.html'), 'utf8');

	fs.writeFileSync(path.join(site, 'index.html'), preenche(modelo_indice, {
		nomes: JSON.stringify(da_lista),
		cartoes: programas.map(cartao).join('\n'),
	}));
	for (const p of programas) {
		const arquivos = [p.nome + '/main.cpp', p.modulo + '.h', p.modulo + '.cpp', 'saida.h',
			'saida.cpp'];
		fs.writeFileSync(path.join(site, p.nome + '.html'), preenche(modelo_programa, {
			nome: p.nome,
			modulo: p.modulo,
			titulo: escapa(p.titulo),
			descricao: escapa(p.descricao),
			dica: escapa(p.dica),
			exemplo: escapa(p.exemplo),
			lista: programas.map((q) => item_da_lista(q, p)).join('\n'),
			fontes: arquivos.map(bloco_de_fonte).join('\n'),
		}));
	}
}

// Os arquivos do site, com o caminho relativo a raiz: tudo o que a pagina usa, menos os
// mapas do codigo (so das ferramentas do navegador) e a marca da construcao.
function arquivos_do_site(pasta, relativo) {
	const lista = [];
	for (const nome of fs.readdirSync(pasta, {withFileTypes: true}).sort((a, b) => a.name < b.name ? -1 : 1)) {
		const caminho = relativo ? relativo + '/' + nome.name : nome.name;
		if (nome.isDirectory())
			lista.push(...arquivos_do_site(path.join(pasta, nome.name), caminho));
		else if (!nome.name.endsWith('.map') && nome.name !== 'montado' && caminho !== 'sw.js')
			lista.push(caminho);
	}
	return lista;
}

function service_worker() {
	const arquivos = arquivos_do_site(site, '');
	const resumo = crypto.createHash('sha256');
	for (const a of arquivos)
		resumo.update(a + '\0').update(fs.readFileSync(path.join(site, a)));
	fs.writeFileSync(path.join(site, 'sw.js'), preenche(fs.readFileSync(path.join(modelos, 'sw.js'), 'utf8'), {
		versao: resumo.digest('hex').slice(0, 16),
		// A raiz tambem: e o indice que a hospedagem da para ela.
		arquivos: JSON.stringify(['./', ...arquivos], null, '\t').replace(/\n/g, '\n'),
	}));
}

principal();
service_worker();
