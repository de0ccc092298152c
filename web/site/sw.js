// O service worker do site: na primeira visita guarda as paginas, o terminal e cada
// programa com o seu .wasm; dali em diante o site abre e roda sem rede, tambem uma pagina
// nunca visitada. A versao muda com o conteudo de cada arquivo: um site novo instala um
// cache novo e apaga o velho.
'use strict';

const versao = 'programas-{{versao}}';
const arquivos = {{arquivos}};

self.addEventListener('install', function (e) {
	e.waitUntil(caches.open(versao).then((cache) => cache.addAll(arquivos))
		.then(() => self.skipWaiting()));
});

self.addEventListener('activate', function (e) {
	e.waitUntil(caches.keys().then((nomes) => Promise.all(
		nomes.filter((n) => n !== versao).map((n) => caches.delete(n))))
		.then(() => self.clients.claim()));
});

// Primeiro o cache, depois a rede. A busca (?entrada=, ?programa=) fica de fora da chave: a
// pagina a le sozinha.
self.addEventListener('fetch', function (e) {
	if (e.request.method !== 'GET' || new URL(e.request.url).origin !== self.location.origin)
		return;
	e.respondWith(caches.open(versao)
		.then((cache) => cache.match(e.request, {ignoreSearch: true}))
		.then((guardada) => guardada || fetch(e.request)));
});
