// A pagina de um programa: o terminal, com a disciplina de linha de um terminal Unix no modo
// canonico, a maquina de estados das execucoes, o status de saida e os botoes.
import {Terminal} from './xterm/xterm.js';
import {FitAddon} from './xterm/addon-fit.js';

// Status de quem parou com o Ctrl-C e de quem abortou, como o shell mostra um programa
// morto pelo SIGINT e pelo SIGABRT.
const status_interrompido = 130;
const status_abortou = 134;

// Cada status que estes programas usam: poucas palavras para o terminal, uma frase para a
// linha de status.
const explicacoes = {
	0: ['sucesso', 'o programa fez tudo e terminou bem.'],
	1: ['fim da entrada', 'a entrada acabou antes da décima letra.'],
	10: ['caractere inválido', 'alguma das dez posições não tinha uma letra de A a Z.'],
	74: ['erro de escrita', 'a saída do programa não pôde ser escrita.'],
	130: ['interrompido', 'o programa foi parado pelo Ctrl-C.'],
	134: ['abortou', 'o programa abortou.'],
};

const linhas_guardadas = 10000;
// Abaixo disto a letra diminui, em vez de as colunas sairem da caixa do terminal.
const colunas_minimas = 40;
// Cabe cada linha destes programas e das mensagens da pagina, sem quebrar palavra.
const colunas_apresentacao = 80;
const letra_padrao = 16;
const letra_minima = 8;
const letra_maxima = 40;
const passo_da_letra = 2;
const fator_apresentacao = 1.5;
const largura_tab = 8;

const codificador = new TextEncoder();
const principal = document.getElementById('programa');
const programa = principal.dataset.programa;

// O estado da pagina, num objeto so: o estado da maquina, a execucao atual, a coluna do
// cursor e a letra escolhida.
const pagina = {estado: 'carregando', execucao: null, coluna: 0, letra: letra_padrao,
	escolhida: false, apresentacao: false, script: null, wasm: null, tab_sai: false,
	decodificador: new TextDecoder()};

const terminal = new Terminal({
	convertEol: true, // como o terminal do Unix, cada \n vai a tela como \r\n
	screenReaderMode: true,
	cursorBlink: true,
	scrollback: linhas_guardadas,
	fontSize: letra_padrao,
	fontFamily: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
	theme: {background: '#000000', foreground: '#f2f2f2', cursor: '#f2f2f2',
		selectionBackground: '#5a7fb0'},
});
const encaixe = new FitAddon();

// A maquina de estados da pagina, num lugar so. Cada execucao passa por:
//   carregando  o programa ainda nao partiu; o que se digita fica guardado para ele;
//   rodando     o main roda; o que se digita vai pela disciplina de linha;
//   terminado   o programa saiu; o Enter, ou o botao, roda de novo.
// Os eventos: tecla (o que se digitou, colou ou ditou; o Ctrl-D e o Enter inclusive),
// interrompe (o Ctrl-C, tecla ou botao), de_novo (o botao), partiu (o programa carregou),
// saiu (o main devolveu o status), sem_rede (o programa nao baixou: termina sem status) e
// falhou (abortou). Para cada estado, o que cada evento faz; um evento que o estado nao
// lista nao faz nada.
const maquina = {
	carregando: {tecla: digita, interrompe: interrompe, de_novo: roda_de_novo, partiu: parte,
		sem_rede: nao_baixou, falhou: aborta},
	rodando: {tecla: digita, interrompe: interrompe, de_novo: roda_de_novo, saiu: termina,
		falhou: aborta},
	terminado: {tecla: enter_roda_de_novo, de_novo: roda_de_novo},
};

function evento(nome, valor) {
	const acao = maquina[pagina.estado][nome];
	if (acao)
		acao(valor);
}

function muda_estado(estado) {
	pagina.estado = estado;
	principal.dataset.estado = estado;
}

function elemento(id) {
	return document.getElementById(id);
}

// A largura de um caracter na tela, a mesma do xterm: 0 para um acento que se combina, 2
// para um ideograma. Vem do seu servico de Unicode, que e interno: a API publica
// (terminal.unicode) so registra versoes e escolhe a ativa, sem dar a largura, e o addon
// unicode11 so exporta o addon, nao a sua tabela. Uma tabela da pagina poderia discordar da
// do xterm, e o cursor voltaria ao lugar errado; os testes do Backspace sobre caracteres
// largos e acentos pegam uma versao do xterm que mude isto.
function largura(codigo) {
	const unicode = terminal._core && terminal._core.unicodeService;
	return unicode ? unicode.wcwidth(codigo) : 1;
}

// A tela: toda escrita no terminal passa por aqui, que segue a coluna do cursor na linha
// logica (desde o ultimo fim de linha) para apagar o que se digitou onde foi escrito.
function proxima_coluna(coluna, codigo) {
	const colunas = terminal.cols;
	if (codigo === 10 || codigo === 13)
		return 0;
	if (codigo === 8)
		return Math.max(0, coluna - 1);
	if (codigo === 9) {
		const c = coluna % colunas;
		if (coluna > 0 && c === 0)
			return coluna; // no fim da linha o Tab nao anda
		return coluna + Math.min(largura_tab - c % largura_tab, colunas - 1 - c);
	}
	if (codigo < 32 || codigo === 127)
		return coluna;
	const w = largura(codigo);
	// Um caracter largo que nao cabe no fim da linha da tela vai inteiro para a seguinte.
	if (w === 2 && coluna % colunas === colunas - 1)
		return coluna + 3;
	return coluna + w;
}

function escreve_texto(texto) {
	for (const ch of texto)
		pagina.coluna = proxima_coluna(pagina.coluna, ch.codePointAt(0));
	terminal.write(texto);
}

// Os bytes do programa vao intactos; a coluna anda pelos caracteres que eles formam, mesmo
// um dividido entre duas escritas.
function escreve_bytes(bytes) {
	for (const ch of pagina.decodificador.decode(bytes, {stream: true}))
		pagina.coluna = proxima_coluna(pagina.coluna, ch.codePointAt(0));
	terminal.write(bytes);
}

// Sequencias de controle: mexem no cursor, nao escrevem.
function controla(sequencia) {
	terminal.write(sequencia);
}

function nova_linha_se_preciso() {
	if (pagina.coluna !== 0)
		escreve_texto('\r\n');
}

// O que os testes leem: a saida padrao com um caracter por byte e o status.
function nova_sessao() {
	window.sessao = {
		programa: programa,
		saida: '',
		erro: '',
		status: null,
		esperando: false, // o programa esta parado num read da entrada
		primeira_saida_ms: null,
		// O xterm escreve aos poucos; depois desta promessa, a tela tem tudo o que se mandou.
		escrita: () => new Promise((pronto) => terminal.write('', pronto)),
		// As colunas, as linhas que a tela quebrou e se o comeco ja saiu de vista.
		colunas: () => terminal.cols,
		quebradas: function () {
			const b = terminal.buffer.active;
			let n = 0;
			for (let i = 0; i < b.length; i++)
				n += b.getLine(i).isWrapped ? 1 : 0;
			return n;
		},
		rolou: () => terminal.buffer.active.baseY > 0,
		// O texto que "Copiar a sessao" copia.
		texto: () => texto_da_sessao(),
		tela: function () {
			const b = terminal.buffer.active;
			const linhas = [];
			for (let i = 0; i < b.length; i++)
				linhas.push(b.getLine(i).translateToString(true));
			return linhas.join('\n').replace(/\n+$/, '');
		},
	};
}

// A disciplina de linha: a linha em edicao (um caracter por posicao) e a coluna onde ela
// comecou na tela, os blocos prontos para o read (um bloco vazio e o fim da entrada), o
// read que espera, e o que foi colado e ainda nao digitado.
function nova_disciplina() {
	return {linha: [], inicio: 0, prontos: [], pedido: null, fila: []};
}

// Volta o cursor ate onde se escreveu o caracter k da linha em edicao e limpa dali para
// baixo: o mesmo que os Backspaces de um terminal, mesmo com Tabs e linhas quebradas.
function recua(d, k) {
	const colunas = terminal.cols;
	let destino = d.inicio;
	for (let i = 0; i < k; i++)
		destino = proxima_coluna(destino, d.linha[i].codePointAt(0));
	const fim = pagina.coluna;
	// Depois do ultimo caracter de uma linha da tela, o cursor ainda fica nela.
	const linha_do_fim = fim > 0 && fim % colunas === 0 ? fim / colunas - 1 :
		Math.floor(fim / colunas);
	const acima = linha_do_fim - Math.floor(destino / colunas);
	controla((acima > 0 ? '\x1b[' + acima + 'A' : '') + '\x1b[' + (destino % colunas + 1) +
		'G\x1b[J');
	pagina.coluna = destino;
}

// Um acento que se combina fica na casa do caracter antes dele: apaga-lo e reescrever esse
// caracter sem ele, para a tela seguir os bytes.
function apaga_desde(d, k) {
	if (k < 0 || k >= d.linha.length)
		return; // nada a apagar: a linha em edicao nunca recua sobre o pedido
	let base = k;
	if (largura(d.linha[k].codePointAt(0)) === 0) {
		while (base > 0 && largura(d.linha[base - 1].codePointAt(0)) === 0)
			base--;
		base = Math.max(0, base - 1);
	}
	recua(d, base);
	const refeitos = d.linha.slice(base, k);
	d.linha.length = base;
	for (const ch of refeitos)
		ecoa(d, ch);
}

// O Ctrl-W do Linux: pula o que nao e palavra, depois apaga a palavra.
function inicio_da_palavra(linha) {
	const de_palavra = (ch) => /[\p{L}\p{N}_]/u.test(ch);
	let k = linha.length;
	while (k > 0 && !de_palavra(linha[k - 1]))
		k--;
	while (k > 0 && de_palavra(linha[k - 1]))
		k--;
	return k;
}

function ecoa(d, ch) {
	if (d.linha.length === 0)
		d.inicio = pagina.coluna;
	d.linha.push(ch);
	escreve_texto(ch);
}

// Um pedaco do que se digitou, caracter por caracter, como o modo canonico do terminal.
function processa(d, texto) {
	for (const ch of texto) {
		if (ch === '\r') {
			escreve_texto('\r\n');
			d.prontos.push(Uint8Array.from([...codificador.encode(d.linha.join('')), 10]));
			d.linha = [];
		} else if (ch === '\x7f' || ch === '\b') {
			apaga_desde(d, d.linha.length - 1);
		} else if (ch === '\x15') {
			apaga_desde(d, 0);
		} else if (ch === '\x17') {
			apaga_desde(d, inicio_da_palavra(d.linha));
		} else if (ch === '\x04') {
			// Numa linha vazia e o fim da entrada; senao manda a linha sem o fim de linha.
			d.prontos.push(codificador.encode(d.linha.join('')));
			d.linha = [];
		} else if (ch === '\t' || ch >= ' ') {
			ecoa(d, ch);
		}
	}
}

// As linhas de uma colagem, cada uma com o seu Enter; o resto sem Enter fica por ultimo.
function em_linhas(texto) {
	return texto.match(/[^\r]*\r|[^\r]+$/g) || [];
}

// A fila do que foi colado anda: o que nao tem Enter vai ja para a linha em edicao; uma
// linha inteira espera o programa pedir com nada pronto, como alguem que digita a cada
// pedido.
function anda_a_fila(d) {
	while (d.fila.length > 0) {
		const espera_o_pedido = d.pedido === null || d.prontos.length > 0;
		if (d.fila[0].endsWith('\r') && espera_o_pedido)
			return;
		processa(d, d.fila.shift());
	}
}

// Um read devolve no maximo um bloco: a linha com o Enter, ou o que o Ctrl-D mandou.
function entrega(d) {
	anda_a_fila(d);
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

// O que se digita ou cola. O Ctrl-C para tudo na hora; de uma colagem de varias linhas, a
// primeira vai ja e as outras esperam a vez, cada uma quando o programa pedir.
function digita(texto) {
	const d = pagina.execucao.disciplina;
	if (texto.includes('\x03')) {
		evento('interrompe');
		return;
	}
	if (texto.startsWith('\x1b'))
		return; // setas e outras teclas especiais
	const linhas = em_linhas(texto);
	if (d.fila.length === 0 && linhas.length > 0)
		processa(d, linhas.shift());
	d.fila.push(...linhas);
	entrega(d);
}

// Digita como uma pessoa: cada linha quando o programa pedir, tambem a primeira.
function digita_devagar(texto) {
	if (pagina.estado === 'terminado')
		evento('de_novo');
	const d = pagina.execucao.disciplina;
	d.fila.push(...em_linhas(texto.replace(/\r?\n/g, '\r')));
	entrega(d);
}

function enter_roda_de_novo(texto) {
	const k = texto.indexOf('\r');
	if (k < 0)
		return; // depois do fim, so o Enter conta
	roda_de_novo();
	evento('tecla', texto.slice(k + 1)); // o resto de uma colagem vai para a execucao nova
}

function mostra_status(texto) {
	elemento('status').textContent = texto;
}

// Uma execucao nova, ja pronta para guardar o que se digita antes de o programa partir.
function nova_execucao() {
	const ex = {disciplina: nova_disciplina(), parada: false};
	pagina.execucao = ex;
	nova_sessao();
	muda_estado('carregando');
	mostra_status('Carregando o programa…');
	controla('\x1b[?25h');
	carrega(ex);
}

function roda_de_novo() {
	if (pagina.estado !== 'terminado')
		interrompe();
	nova_execucao();
}

// Uma falha da rede ao baixar o programa: nao e um status do programa, que nem partiu.
function falha_de_rede(detalhe) {
	return {rede: true, detalhe: detalhe};
}

// O script do programa, carregado uma vez; se falhar, a proxima execucao tenta de novo.
function script_do_programa() {
	if (pagina.script === null) {
		pagina.script = new Promise(function (pronto, falha) {
			const script = document.createElement('script');
			script.src = 'programas/' + programa + '.js';
			script.onload = () => pronto(window.cria_programa);
			script.onerror = function () {
				script.remove();
				pagina.script = null;
				falha(falha_de_rede('programas/' + programa + '.js'));
			};
			document.head.appendChild(script);
		});
	}
	return pagina.script;
}

// O .wasm baixado e compilado uma vez: cada "Rodar de novo" instancia o mesmo modulo, sem
// rede. Se o download falhar, a proxima execucao tenta de novo.
function modulo_do_programa() {
	if (pagina.wasm === null) {
		const arquivo = 'programas/' + programa + '.wasm';
		pagina.wasm = fetch(arquivo, {credentials: 'same-origin'}).then(function (resposta) {
			if (!resposta.ok)
				throw falha_de_rede(arquivo + ' (HTTP ' + resposta.status + ')');
			// Uma hospedagem que nao da o tipo certo ainda serve, sem compilar enquanto baixa.
			if (resposta.headers.get('Content-Type') === 'application/wasm')
				return WebAssembly.compileStreaming(resposta);
			return resposta.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
		}).catch(function (erro) {
			pagina.wasm = null;
			// So o que o compilador recusa nao e da rede.
			throw erro instanceof WebAssembly.CompileError || (erro && erro.rede) ? erro :
				falha_de_rede(arquivo);
		});
	}
	return pagina.wasm;
}

async function carrega(ex) {
	try {
		const [cria, compilado] = await Promise.all([script_do_programa(), modulo_do_programa()]);
		const modulo = await cria({
			terminal: ligacao(ex),
			instantiateWasm: function (importacoes, recebe) {
				WebAssembly.instantiate(compilado, importacoes).then(
					(instancia) => recebe(instancia, compilado),
					(erro) => { if (ex === pagina.execucao) evento('falhou', erro); });
				return {};
			},
		});
		if (ex === pagina.execucao)
			evento('partiu', modulo);
	} catch (erro) {
		if (ex === pagina.execucao)
			evento(erro && erro.rede ? 'sem_rede' : 'falhou', erro);
	}
}

async function parte(modulo) {
	const ex = pagina.execucao;
	muda_estado('rodando');
	mostra_status('Rodando: digite no terminal e tecle Enter.');
	try {
		const status = await modulo.ccall('main', 'number', [], [], {async: true});
		if (ex === pagina.execucao)
			evento('saiu', status);
	} catch (erro) {
		if (ex === pagina.execucao)
			evento('falhou', erro);
	}
}

// O fim de uma execucao, dito no terminal e na linha de status; o cursor some ate a proxima.
function termina(status) {
	pagina.execucao.parada = true;
	window.sessao.status = status;
	muda_estado('terminado');
	const [curta, longa] = explicacoes[status] || [null, null];
	nova_linha_se_preciso();
	escreve_texto('[o programa terminou com status ' + status + (curta ? ' (' + curta + ')' : '') +
		'. Enter roda de novo]\r\n');
	controla('\x1b[?25l');
	mostra_status('Terminou com status ' + status + (longa ? ': ' + longa : '.'));
}

// O programa para onde estiver: a sua leitura nunca volta e o que ainda escreveria se perde.
function interrompe() {
	pagina.execucao.parada = true;
	escreve_texto('^C\r\n');
	termina(status_interrompido);
}

// O programa nao chegou: a execucao acaba sem status, e o Enter ou o botao tentam de novo.
function nao_baixou() {
	pagina.execucao.parada = true;
	window.sessao.sem_rede = true;
	muda_estado('terminado');
	nova_linha_se_preciso();
	escreve_texto('[a rede falhou: o programa não foi baixado. Confira a conexão e tecle ' +
		'Enter]\r\n');
	controla('\x1b[?25l');
	mostra_status('O programa não foi baixado: a rede falhou. Confira a conexão (o Wi-Fi) e ' +
		'tecle Enter ou use “Rodar de novo”.');
}

function aborta(erro) {
	pagina.execucao.parada = true;
	nova_linha_se_preciso();
	escreve_texto('[o programa abortou: ' + erro + ']\r\n');
	termina(status_abortou);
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
			// Uma linha em edicao sai do caminho da saida e volta depois dela, como no
			// readline: o que se digitou antes do pedido fica depois dele.
			const d = ex.disciplina;
			const em_edicao = d.linha;
			if (em_edicao.length > 0) {
				recua(d, 0);
				d.linha = [];
			}
			escreve_bytes(bytes);
			for (const ch of em_edicao)
				ecoa(d, ch);
		},
	};
}

// O terminal enche a caixa. Sem uma letra escolhida (A- e A+), a letra diminui ate caberem
// as colunas minimas; no modo apresentacao, ate caber um terminal inteiro, sem ficar menor
// que a letra de fora dele. A escolhida vale como foi escolhida.
function ajusta() {
	const fator = pagina.apresentacao ? fator_apresentacao : 1;
	let tamanho = Math.round(pagina.letra * fator);
	terminal.options.fontSize = tamanho;
	if (!pagina.escolhida) {
		const colunas = pagina.apresentacao ? colunas_apresentacao : colunas_minimas;
		const menor = pagina.apresentacao ? pagina.letra : letra_minima;
		let dimensoes = encaixe.proposeDimensions();
		// A coluna cresce com a letra: a conta da a letra que cabe, e o laco so acerta o
		// arredondamento das medidas do xterm.
		if (dimensoes && dimensoes.cols < colunas) {
			tamanho = Math.max(menor, Math.floor(tamanho * dimensoes.cols / colunas));
			terminal.options.fontSize = tamanho;
			dimensoes = encaixe.proposeDimensions();
		}
		while (dimensoes && dimensoes.cols < colunas && tamanho > menor) {
			tamanho--;
			terminal.options.fontSize = tamanho;
			dimensoes = encaixe.proposeDimensions();
		}
	}
	encaixe.fit();
}

// O A- e o A+ partem da letra que se ve.
function muda_letra(passo) {
	const fator = pagina.apresentacao ? fator_apresentacao : 1;
	const atual = Math.round(terminal.options.fontSize / fator);
	pagina.letra = Math.min(letra_maxima, Math.max(letra_minima, atual + passo));
	pagina.escolhida = true;
	document.documentElement.style.setProperty('--letra', pagina.letra + 'px');
	ajusta();
}

// Para o Ctrl+C com selecao e os botoes de copiar. Fora de um contexto seguro (http de
// outra maquina) nao ha navigator.clipboard, e o execCommand ainda copia.
async function copia(texto) {
	if (navigator.clipboard && window.isSecureContext) {
		try {
			await navigator.clipboard.writeText(texto);
			return true;
		} catch (erro) {
			// segue para o execCommand
		}
	}
	const foco = document.activeElement;
	const area = document.createElement('textarea');
	area.value = texto;
	area.setAttribute('readonly', '');
	area.className = 'para-copiar';
	document.body.appendChild(area);
	area.select();
	const copiou = document.execCommand('copy');
	area.remove();
	if (foco)
		foco.focus();
	return copiou;
}

async function copia_e_avisa(texto, aviso) {
	elemento('aviso').textContent = (await copia(texto)) ? aviso : 'Não deu para copiar.';
}

// O texto da sessao inteira, com as linhas que a tela quebrou juntas de novo.
function texto_da_sessao() {
	const b = terminal.buffer.active;
	const linhas = [];
	for (let i = 0; i < b.length; i++) {
		const linha = b.getLine(i);
		const texto = linha.translateToString(true);
		if (linha.isWrapped && linhas.length > 0)
			linhas[linhas.length - 1] += texto;
		else
			linhas.push(texto);
	}
	return linhas.join('\n').replace(/\n+$/, '') + '\n';
}

// O que se digitou, do xterm ou sem tecla. O fim de linha de um ditado ou de uma composicao
// e o Enter, como o Ctrl-J num terminal no modo canonico.
function tecla(texto) {
	evento('tecla', texto.replace(/\r?\n/g, '\r'));
}

// O que uma tecla poe no textarea depois de o xterm ja o mandar no seu keydown: o seu
// caracter, ou a quebra de linha do Enter e o apagar do Backspace.
function a_tecla_ja_mandou(tecla_apertada, e) {
	if (tecla_apertada === null)
		return false;
	if (e.inputType === 'insertText')
		return e.data === tecla_apertada;
	if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph')
		return tecla_apertada === 'Enter';
	return e.inputType === 'deleteContentBackward' && tecla_apertada === 'Backspace';
}

// O xterm nao le o que chega como evento de entrada sem tecla (teclados na tela, ditado,
// alguns IMEs) no modo de leitor de tela. A pagina le todo insertText que nao e o caracter
// da tecla apertada, e cancela o evento para o xterm nao ler de novo. Uma composicao o
// proprio xterm manda, num setTimeout depois do seu fim, com tudo o que o textarea ganhou
// desde o seu comeco: o que chega sem tecla antes disso fica no textarea e vai junto, na
// ordem. Se o xterm nao mandou nada (uma composicao vazia), a pagina manda o que ficou.
// O que chega sem beforeinput (o execCommand do Firefox, de ferramentas de ditado e
// extensoes, da so o input, que nao se cancela) e lido no input, e o texto fica no textarea,
// como o de uma composicao.
function liga_entrada_sem_tecla(caixa) {
	let tecla_apertada = null;
	let compondo = false;
	let deixados = null; // com uma composicao por mandar, o que ficou no textarea desde o fim dela
	let previo = false; // o input que vem e o de um beforeinput ja visto
	// Na captura da caixa, antes dos ouvintes do proprio xterm no seu textarea.
	caixa.addEventListener('keydown', (e) => { tecla_apertada = e.key; }, true);
	caixa.addEventListener('keyup', () => { tecla_apertada = null; }, true);
	caixa.addEventListener('compositionstart', () => { compondo = true; }, true);
	// Na bolha, depois do ouvinte do xterm: o setTimeout daqui vem depois do dele.
	caixa.addEventListener('compositionend', function () {
		compondo = false;
		if (deixados === null)
			deixados = [];
		const estes = deixados;
		setTimeout(function () {
			if (deixados !== estes)
				return;
			deixados = null;
			for (const texto of estes)
				tecla(texto);
		}, 0);
	});
	// O xterm mandou: leu o textarea, com o que ficou nele.
	terminal.onData(() => { deixados = null; });
	const textos = {insertLineBreak: '\r', insertParagraph: '\r', deleteContentBackward: '\x7f'};
	// O que um evento de entrada poe na linha, ou null se nao e com a pagina.
	const texto_do = function (e) {
		if (e.inputType === 'insertText' || e.inputType === 'insertReplacementText')
			return e.data !== null ? e.data : (e.dataTransfer ? e.dataTransfer.getData('text/plain') : null);
		return e.inputType in textos ? textos[e.inputType] : null;
	};
	const le = function (e, cancela) {
		const apertada = tecla_apertada;
		tecla_apertada = null;
		const texto = texto_do(e);
		if (texto === null || a_tecla_ja_mandou(apertada, e))
			return;
		if (texto !== '\x7f' && (compondo || deixados !== null)) {
			if (deixados !== null)
				deixados.push(texto);
			return;
		}
		cancela();
		tecla(texto);
	};
	caixa.addEventListener('beforeinput', function (e) {
		if (!e.cancelable)
			return; // o input que vem le
		le(e, () => e.preventDefault());
		// O input vem logo, no mesmo evento do navegador, se o beforeinput nao foi cancelado.
		previo = !e.defaultPrevented;
		setTimeout(() => { previo = false; }, 0);
	}, true);
	caixa.addEventListener('input', function (e) {
		if (previo) {
			previo = false;
			return;
		}
		le(e, () => {});
	}, true);
}

// O Tab e um caracter da linha, como num terminal; quem usa so o teclado sai com o Esc e
// depois o Tab (para a frente) ou com o Shift-Tab (para os botoes de cima), como nos
// editores com terminal. O Esc nao vai ao programa: so arma a saida, e o leitor de tela a
// anuncia.
function saida_do_terminal(e) {
	if (e.key === 'Tab' && e.shiftKey)
		return true;
	if (e.type !== 'keydown' || ['Shift', 'Control', 'Alt', 'Meta'].includes(e.key))
		return e.key === 'Tab' && pagina.tab_sai;
	if (e.key === 'Escape') {
		pagina.tab_sai = true;
		elemento('aviso').textContent = 'Tab sai do terminal; Shift-Tab volta aos botões.';
		return true;
	}
	const sai = e.key === 'Tab' && pagina.tab_sai;
	if (pagina.tab_sai) {
		pagina.tab_sai = false;
		elemento('aviso').textContent = '';
	}
	return sai;
}

// Ctrl+V e Ctrl+Shift+V colam pelo navegador (o xterm recebe o evento paste); Ctrl+C com
// selecao copia. O resto das teclas e do xterm.
function teclas_do_navegador(e) {
	const letra = e.key.length === 1 ? e.key.toLowerCase() : '';
	const ctrl = e.ctrlKey && !e.altKey && !e.metaKey;
	if (saida_do_terminal(e))
		return false;
	if (ctrl && (letra === 'v' || e.code === 'KeyV'))
		return false;
	if (ctrl && (letra === 'c' || e.code === 'KeyC') && (e.shiftKey || terminal.hasSelection())) {
		if (e.type === 'keydown' && terminal.hasSelection())
			copia_e_avisa(terminal.getSelection(), 'Seleção copiada.');
		return false;
	}
	return true;
}

function liga_botoes() {
	const volta_ao_terminal = (acao) => function () {
		acao();
		terminal.focus();
	};
	elemento('pula').addEventListener('click', function (e) {
		e.preventDefault();
		terminal.focus();
	});
	elemento('fim-da-entrada').addEventListener('click', volta_ao_terminal(() => evento('tecla', '\x04')));
	elemento('interrompe').addEventListener('click', volta_ao_terminal(() => evento('interrompe')));
	elemento('de-novo').addEventListener('click', volta_ao_terminal(() => evento('de_novo')));
	elemento('exemplo').addEventListener('click',
		volta_ao_terminal(() => digita_devagar(principal.dataset.exemplo)));
	elemento('limpa').addEventListener('click', volta_ao_terminal(() => terminal.clear()));
	elemento('copia-sessao').addEventListener('click',
		() => copia_e_avisa(texto_da_sessao(), 'Sessão copiada.'));
	elemento('menor').addEventListener('click', () => muda_letra(-passo_da_letra));
	elemento('maior').addEventListener('click', () => muda_letra(passo_da_letra));
	elemento('apresentacao').addEventListener('click', function () {
		pagina.apresentacao = !pagina.apresentacao;
		document.body.classList.toggle('apresentacao', pagina.apresentacao);
		elemento('apresentacao').setAttribute('aria-pressed', String(pagina.apresentacao));
		// No modo apresentacao o codigo rola sozinho ao lado: quem usa o teclado o alcanca.
		if (pagina.apresentacao)
			elemento('codigo').setAttribute('tabindex', '0');
		else
			elemento('codigo').removeAttribute('tabindex');
		ajusta();
	});
	for (const botao of document.querySelectorAll('.copia-arquivo')) {
		botao.addEventListener('click', () => copia_e_avisa(
			elemento(botao.dataset.fonte).textContent, 'Arquivo copiado.'));
	}
}

// O leitor de tela le as linhas do terminal pela arvore de acessibilidade do xterm, que tem
// uma linha para cada linha da tela; as vazias ficam de fora, para nao ouvir "em branco"
// vinte vezes.
function esconde_linhas_vazias() {
	const arvore = document.querySelector('#terminal .xterm-accessibility-tree');
	if (!arvore)
		return;
	const marca = function () {
		for (const linha of arvore.children) {
			if (linha.textContent.trim() === '')
				linha.setAttribute('aria-hidden', 'true');
			else
				linha.removeAttribute('aria-hidden');
		}
	};
	new MutationObserver(marca).observe(arvore, {childList: true, characterData: true, subtree: true});
	marca();
}

function inicia() {
	terminal.loadAddon(encaixe);
	terminal.open(elemento('terminal'));
	terminal.textarea.setAttribute('aria-label', 'Entrada do programa');
	terminal.textarea.setAttribute('aria-describedby', 'como-sair');
	// O Firefox poe no Tab toda caixa que rola: no terminal, so o textarea recebe o foco.
	for (const rola of elemento('terminal').querySelectorAll('.xterm-viewport, .xterm-scrollable-element'))
		rola.tabIndex = -1;
	terminal.textarea.addEventListener('blur', () => { pagina.tab_sai = false; });
	ajusta();
	new ResizeObserver(() => requestAnimationFrame(ajusta)).observe(elemento('terminal'));
	terminal.attachCustomKeyEventHandler(teclas_do_navegador);
	terminal.onData(tecla);
	liga_entrada_sem_tecla(elemento('terminal'));
	esconde_linhas_vazias();
	liga_botoes();

	nova_execucao();
	// Depois da carga, o service worker guarda o site para quando faltar rede.
	if ('serviceWorker' in navigator)
		window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
	// Um link pode trazer a entrada, digitada como se a colassem.
	const entrada = new URLSearchParams(window.location.search).get('entrada');
	if (entrada)
		digita_devagar(entrada);
	terminal.focus();
}

inicia();
