// A pagina dos seis programas: a escolha, o terminal (com a disciplina de linha de um
// terminal Unix no modo canonico), o status de saida e o codigo ao lado.
'use strict';

const programas = [
	{nome: 'maiusculas_simples', modulo: 'letras',
		descricao: 'Le dez caracteres nao brancos e os escreve com as minusculas em maiusculas.'},
	{nome: 'maiusculas_por_letra', modulo: 'letras',
		descricao: 'Pede dez letras, uma de cada vez, e as escreve em maiusculas.'},
	{nome: 'maiusculas_validadas', modulo: 'letras',
		descricao: 'Le uma linha de dez letras e a escreve em maiusculas, ou a recusa.'},
	{nome: 'minusculas_linha', modulo: 'letras',
		descricao: 'Le uma linha de ate vinte caracteres e a escreve em minusculas.'},
	{nome: 'ficha_pessoal', modulo: 'ficha',
		descricao: 'Pede idade, nome e peso e os imprime como uma ficha; le a resposta no main.'},
	{nome: 'ficha_pessoal_resp', modulo: 'ficha',
		descricao: 'Faz o mesmo que ficha_pessoal, lendo a resposta pela rotina le_resp.'},
];

// Status de quem parou com o Ctrl-C, como o shell mostra um programa morto pelo SIGINT.
const status_interrompido = 130;

const codificador = new TextEncoder();
let terminal = null;
let execucao = null;

function elemento(id) {
	return document.getElementById(id);
}

// O que os testes leem: a saida padrao com um caracter por byte e o status.
function nova_sessao(nome) {
	window.sessao = {
		programa: nome,
		saida: '',
		erro: '',
		status: null,
		esperando: false, // o programa esta parado num read da entrada
		primeira_saida_ms: null,
		tela: function () {
			const b = terminal.buffer.active;
			const linhas = [];
			for (let i = 0; i < b.length; i++)
				linhas.push(b.getLine(i).translateToString(true));
			return linhas.join('\n').replace(/\n+$/, '');
		},
	};
}

// A disciplina de linha: a linha em edicao, os blocos prontos para o read (um bloco vazio
// e o fim da entrada) e o read que espera.
function nova_disciplina() {
	return {linha: [], prontos: [], pedido: null};
}

// Um read devolve no maximo um bloco: a linha com o Enter, ou o que o Ctrl-D mandou.
function entrega(d) {
	if (d.pedido === null || d.prontos.length === 0)
		return;
	const {maximo, responde} = d.pedido;
	d.pedido = null;
	window.sessao.esperando = false;
	const bloco = d.prontos[0];
	if (bloco.length <= maximo) {
		d.prontos.shift();
		responde(bloco);
	} else {
		d.prontos[0] = bloco.subarray(maximo);
		responde(bloco.subarray(0, maximo));
	}
}

// O Backspace tira o ultimo caracter inteiro, mesmo de varios bytes.
function apaga(d) {
	if (d.linha.length === 0)
		return;
	while (d.linha.length > 1 && (d.linha[d.linha.length - 1] & 0xc0) === 0x80)
		d.linha.pop();
	d.linha.pop();
	terminal.write('\b \b');
}

function digita(ex, dados) {
	const d = ex.disciplina;
	if (ex.terminou || ex.parada || dados.startsWith('\x1b'))
		return; // depois do fim, ou setas e outras teclas especiais
	for (const ch of dados) {
		if (ch === '\r') {
			terminal.write('\r\n');
			d.prontos.push(Uint8Array.from([...d.linha, 10]));
			d.linha = [];
		} else if (ch === '\x7f' || ch === '\b') {
			apaga(d);
		} else if (ch === '\x04') {
			// Numa linha vazia e o fim da entrada; senao manda a linha sem o fim de linha.
			d.prontos.push(Uint8Array.from(d.linha));
			d.linha = [];
		} else if (ch === '\x03') {
			interrompe(ex);
			return;
		} else if (ch === '\t' || ch >= ' ') {
			d.linha.push(...codificador.encode(ch));
			terminal.write(ch);
		}
	}
	entrega(d);
}

function mostra_status(texto) {
	elemento('status').textContent = texto;
}

function termina(ex, status) {
	ex.terminou = true;
	window.sessao.status = status;
	mostra_status('status de saida: ' + status);
	elemento('de-novo').hidden = false;
	elemento('fim-da-entrada').disabled = true;
	elemento('interrompe').disabled = true;
}

// O programa para onde estiver: a sua leitura nunca volta e o que ainda escreveria se perde.
function interrompe(ex) {
	if (ex.terminou)
		return;
	ex.parada = true;
	terminal.write('^C\r\n');
	termina(ex, status_interrompido);
}

// O programa fala com a pagina por estas duas funcoes, chamadas pelo seu read e write.
function ligacao(ex) {
	return {
		le: function (maximo, responde) {
			if (ex.parada)
				return;
			ex.disciplina.pedido = {maximo: maximo, responde: responde};
			window.sessao.esperando = true;
			entrega(ex.disciplina);
		},
		escreve: function (fd, bytes) {
			if (ex.parada)
				return;
			if (window.sessao.primeira_saida_ms === null)
				window.sessao.primeira_saida_ms = performance.now();
			let texto = '';
			for (const b of bytes)
				texto += String.fromCharCode(b);
			if (fd === 1)
				window.sessao.saida += texto;
			else
				window.sessao.erro += texto;
			terminal.write(bytes);
		},
	};
}

// Uma execucao nova, ja pronta para guardar o que se digita antes de o programa partir.
function nova_execucao(programa) {
	nova_sessao(programa.nome);
	execucao = {disciplina: nova_disciplina(), parada: false, terminou: false};
	return execucao;
}

async function roda(programa, ex) {
	mostra_status('rodando...');
	elemento('de-novo').hidden = true;
	elemento('fim-da-entrada').disabled = false;
	elemento('interrompe').disabled = false;
	terminal.focus();
	try {
		const modulo = await window.cria_programa({
			terminal: ligacao(ex),
			locateFile: function (arquivo) {
				return 'programas/' + arquivo;
			},
		});
		const status = await modulo.ccall('main', 'number', [], [], {async: true});
		if (!ex.parada)
			termina(ex, status);
	} catch (erro) {
		if (!ex.parada) {
			terminal.write('\r\n[o programa abortou: ' + erro + ']\r\n');
			termina(ex, 134);
		}
	}
}

async function mostra_fontes(programa) {
	const arquivos = [programa.nome + '/main.cpp', programa.modulo + '.h', programa.modulo + '.cpp',
		'saida.h', 'saida.cpp'];
	const lugar = elemento('fontes');
	for (const arquivo of arquivos) {
		const detalhe = document.createElement('details');
		detalhe.open = arquivo.endsWith('main.cpp');
		const titulo = document.createElement('summary');
		titulo.textContent = arquivo;
		const pre = document.createElement('pre');
		const codigo = document.createElement('code');
		try {
			const r = await fetch('fontes/' + arquivo);
			codigo.textContent = r.ok ? await r.text() : 'nao achei ' + arquivo;
		} catch (erro) {
			codigo.textContent = 'nao deu para ler ' + arquivo + ': ' + erro;
		}
		pre.appendChild(codigo);
		detalhe.appendChild(titulo);
		detalhe.appendChild(pre);
		lugar.appendChild(detalhe);
	}
}

function monta_escolha(atual) {
	const lista = elemento('escolha');
	for (const p of programas) {
		const item = document.createElement('li');
		const link = document.createElement('a');
		link.href = '?programa=' + p.nome;
		link.textContent = p.nome;
		const resumo = document.createElement('small');
		resumo.textContent = p.descricao;
		link.appendChild(resumo);
		if (atual !== null && p.nome === atual.nome)
			link.setAttribute('aria-current', 'page');
		item.appendChild(link);
		lista.appendChild(item);
	}
}

function inicia() {
	const nome = new URLSearchParams(window.location.search).get('programa');
	const programa = programas.find(function (p) {
		return p.nome === nome;
	}) || null;
	monta_escolha(programa);
	if (programa === null)
		return;

	elemento('principal').hidden = false;
	elemento('titulo-programa').textContent = programa.nome;
	elemento('descricao').textContent = programa.descricao;
	document.title = programa.nome + ' - programas de console';
	terminal = new window.Terminal({
		convertEol: true, // como o terminal do Unix, cada \n vai a tela como \r\n
		screenReaderMode: true,
		cursorBlink: true,
		rows: 20,
		cols: 80,
	});
	terminal.open(elemento('terminal'));
	// O Tab e um caracter como num terminal de verdade; o Shift-Tab sai do terminal para os
	// botoes logo acima, e quem usa so o teclado nao fica preso nele.
	terminal.attachCustomKeyEventHandler(function (evento) {
		return !(evento.key === 'Tab' && evento.shiftKey);
	});
	terminal.onData(function (dados) {
		if (execucao !== null)
			digita(execucao, dados);
	});
	elemento('fim-da-entrada').addEventListener('click', function () {
		digita(execucao, '\x04');
		terminal.focus();
	});
	elemento('interrompe').addEventListener('click', function () {
		interrompe(execucao);
	});
	elemento('de-novo').addEventListener('click', function () {
		terminal.reset();
		roda(programa, nova_execucao(programa));
	});
	mostra_fontes(programa);

	// O que se digita enquanto o programa carrega fica guardado para ele.
	const primeira = nova_execucao(programa);
	mostra_status('carregando...');
	terminal.focus();
	const script = document.createElement('script');
	script.src = 'programas/' + programa.nome + '.js';
	script.onload = function () {
		roda(programa, primeira);
	};
	document.body.appendChild(script);
}

inicia();
