// Apoio dos testes e do benchmark no navegador: o servidor estatico do site e o Chromium.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const tipos = {
	'.html': 'text/html; charset=utf-8',
	'.js': 'text/javascript',
	'.css': 'text/css',
	'.wasm': 'application/wasm',
	'.cpp': 'text/plain; charset=utf-8',
	'.h': 'text/plain; charset=utf-8',
};

// Um servidor estatico minimo, so do site e so no 127.0.0.1.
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
		resposta.writeHead(200, {'Content-Type': tipos[path.extname(arquivo)] || 'application/octet-stream'});
		fs.createReadStream(arquivo).pipe(resposta);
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

async function abre_navegador(modulos) {
	const puppeteer = require(path.resolve(modulos, 'puppeteer-core'));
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

module.exports = {serve, abre_navegador};
