// Benchmark da pagina: os bytes que a pagina de cada programa transfere na primeira carga,
// sem compressao e com o gzip do servidor de teste, e a mediana do tempo ate o primeiro
// pedido, no Chromium sem cache. Metas: no maximo 1,5 MB por pagina (sem compressao) e
// menos de 2 s ate o pedido.
// Uso: node bench/web.cjs SITE NODE_MODULES [RODADAS]
'use strict';

const path = require('path');

const {serve, abre_navegador} = require(path.join(__dirname, '..', 'web', 'testes', 'apoio.cjs'));

const [site, modulos, texto_rodadas] = process.argv.slice(2);
const rodadas = Number(texto_rodadas || 7);
const programas = ['maiusculas_simples', 'maiusculas_por_letra', 'maiusculas_validadas',
	'minusculas_linha', 'ficha_pessoal', 'ficha_pessoal_resp'];
const meta_bytes = 1.5e6;
const meta_ms = 2000;

// Uma carga num contexto novo, sem nada em cache: os bytes recebidos (os do corpo e os que
// passaram na rede, comprimidos) e o tempo, desde o inicio da navegacao, ate o programa
// escrever o primeiro pedido.
async function carga(navegador, base, programa) {
	const contexto = await navegador.createBrowserContext();
	const pagina = await contexto.newPage();
	const rede = await pagina.createCDPSession();
	await rede.send('Network.enable');
	let comprimidos = 0;
	rede.on('Network.loadingFinished', (e) => { comprimidos += e.encodedDataLength; });
	let bytes = 0;
	const corpos = [];
	pagina.on('response', function (r) {
		corpos.push(r.buffer().then((b) => { bytes += b.length; }, () => {}));
	});
	await pagina.goto(base + programa + '.html');
	await pagina.waitForFunction('window.sessao && window.sessao.esperando', {timeout: 20000});
	const ms = await pagina.evaluate('window.sessao.primeira_saida_ms');
	// O que chega depois do pedido tambem conta na carga da pagina.
	await pagina.waitForNetworkIdle({idleTime: 200});
	await Promise.all(corpos);
	await contexto.close();
	return {bytes, comprimidos, ms};
}

function mediana(valores) {
	const v = [...valores].sort((a, b) => a - b);
	return v[Math.floor(v.length / 2)];
}

async function principal() {
	const {servidor, base} = await serve(path.resolve(site));
	const navegador = await abre_navegador(modulos);
	let falhou = false;
	console.log('programa               bytes  com_gzip   mediana_ms   (metas: 1500000 bytes, 2000 ms)');
	try {
		for (const p of programas) {
			const medidas = [];
			for (let k = 0; k < rodadas; k++)
				medidas.push(await carga(navegador, base, p));
			const bytes = Math.max(...medidas.map((m) => m.bytes));
			const comprimidos = Math.max(...medidas.map((m) => m.comprimidos));
			const ms = mediana(medidas.map((m) => m.ms));
			console.log(p.padEnd(22) + String(bytes).padStart(8) + String(comprimidos).padStart(10) +
				ms.toFixed(0).padStart(13));
			falhou = falhou || bytes > meta_bytes || ms >= meta_ms;
		}
	} finally {
		await navegador.close();
		servidor.close();
	}
	if (falhou) {
		console.log('a pagina passou de uma meta');
		process.exit(1);
	}
}

principal().catch(function (erro) {
	console.log('erro: ' + (erro && erro.stack ? erro.stack : erro));
	process.exit(1);
});
