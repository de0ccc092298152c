// Conversas passo a passo num pseudo-terminal e por dois tubos: cada pedido aparece antes
// de o programa esperar, e nada mais aparece ate a resposta ser digitada.
#include "conversa.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include "casos.h"
#include "processo.h"

struct ligacao {
	pid_t pid = -1;
	int escrita = -1; // o teclado do programa
	int leitura = -1; // a tela do programa
	int erro = -1;
	bool terminal = false;
	bool transbordou = false; // escreveu mais que o maximo de um passo e foi morto
};

// Bastante para uma maquina lenta; so pega um programa que nunca chega. O confere, com o
// seu limite curto, espera menos.
constexpr int espera_maxima_ms = 20000;

static int espera_ms(const configuracao &c)
{
	return std::min(espera_maxima_ms, c.limite_ms);
}
// Entre duas olhadas no estado do programa enquanto a tela nada mostra.
constexpr int olhada_ms = 50;
// Basta para ver que houve erro; um programa descontrolado nao enche a memoria.
constexpr size_t maximo_erro = 65536;
// O que se guarda da tela num passo: nenhum dialogo chega perto; quem passa disto e morto.
constexpr size_t maximo_tela = 1U << 20;
// Bytes mostrados de uma tela ou de um erro numa falha; o resto so se conta.
constexpr size_t bytes_mostrados = 600;

static size_t maximo_do_passo(const configuracao &c)
{
	return std::min(maximo_tela, c.maximo_saida);
}

static std::string mostra(const std::string &bytes)
{
	if (bytes.size() <= bytes_mostrados)
		return visivel(bytes);
	return visivel(bytes.substr(0, bytes_mostrados)) + "... (" + std::to_string(bytes.size()) +
	       " bytes)";
}

// O terminal troca cada \n por \r\n; os programas nunca escrevem \r, entao basta tira-lo.
static std::string normaliza(const std::string &bruto)
{
	std::string r;
	for (size_t k = 0; k < bruto.size(); k++) {
		if (bruto[k] == '\r' && k + 1 < bruto.size() && bruto[k + 1] == '\n')
			continue;
		r += bruto[k];
	}
	return r;
}

// Le tudo o que ja chegou, sem esperar; falso quando a tela se fechou: EIO no terminal, o
// fim no tubo, quando ninguem mais segura a outra ponta. No terminal, o read sem espera faz o
// nucleo entregar antes o que o programa ja escreveu, que pode estar a caminho: o que ele
// escreveu antes de parar ou de sair vem todo, por mais ocupada que esteja a maquina.
static bool le_o_que_chegou(int fd, std::string *bruto, size_t maximo)
{
	char buf[4096];
	for (;;) {
		ssize_t n = read(fd, buf, sizeof buf);
		if (n > 0) {
			bruto->append(buf, static_cast<size_t>(n));
			if (bruto->size() > maximo)
				return true;
		} else if (n < 0 && errno == EINTR) {
			continue;
		} else {
			return n < 0 && errno == EAGAIN;
		}
	}
}

// Espera ate o limite que algo chegue (ou a tela se feche) e le o que chegou, ate o maximo.
static bool le_tela(int fd, int limite_ms, size_t maximo, std::string *bruto)
{
	struct pollfd p = {fd, POLLIN, 0};
	poll(&p, 1, limite_ms);
	return le_o_que_chegou(fd, bruto, maximo);
}

// O processo e os seus descendentes: um programa pode ser um script que chama outro.
static std::vector<pid_t> arvore(pid_t raiz)
{
	std::vector<pid_t> r = {raiz};
	for (size_t k = 0; k < r.size(); k++) {
		std::string p = std::to_string(r[k]);
		std::ifstream f("/proc/" + p + "/task/" + p + "/children");
		pid_t filho;
		while (f >> filho)
			r.push_back(filho);
	}
	return r;
}

// O programa (ou um processo seu) esta parado num read da entrada padrao?
static bool lendo_entrada(const execucoes_isoladas &em, pid_t pid)
{
	for (pid_t p : arvore(processo_do_programa(em, pid))) {
		std::ifstream f("/proc/" + std::to_string(p) + "/syscall");
		long numero = -1;
		std::string fd;

		f >> numero >> fd;
		if (numero == SYS_read && fd == "0x0")
			return true;
	}
	return false;
}

// Por tubos: o programa parou para ler e nada do que se digitou esta a caminho? Entao nao
// escreve mais nada antes da proxima resposta.
static bool parado_sem_nada_a_ler(const sessao &ses, const ligacao *l)
{
	int pendentes = 0;
	if (l->terminal || l->escrita == -1 || !lendo_entrada(ses.isoladas, l->pid))
		return false;
	return ioctl(l->escrita, FIONREAD, &pendentes) == 0 && pendentes == 0;
}

// Quantas chamadas read o programa e os seus processos ja fizeram; -1 se nao da para ver.
static long leituras(const execucoes_isoladas &em, pid_t pid)
{
	long total = -1;
	for (pid_t p : arvore(processo_do_programa(em, pid))) {
		std::ifstream f("/proc/" + std::to_string(p) + "/io");
		std::string campo;
		long valor = -1;

		while (f >> campo >> valor)
			if (campo == "syscr:")
				total = (total < 0 ? 0 : total) + valor;
	}
	return total;
}

// O programa ja saiu (e um zumbi a espera do wait)? Um filho dele pode manter a tela aberta.
static bool saiu(pid_t pid)
{
	std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
	std::string comeco;
	std::string estado;

	// O nome vem entre parenteses: o estado segue o ")".
	std::getline(f, comeco, ')');
	f >> estado;
	return !f || estado == "Z" || estado == "X";
}

bool pode_ver_chamadas()
{
	std::ifstream f("/proc/self/syscall");
	// Nenhuma execucao isolada em curso: o pid e o do proprio processo.
	return f.good() && leituras(execucoes_isoladas(), getpid()) >= 0;
}

// As leituras nunca esperam: quem espera e o poll, com prazo.
static void sem_espera(int fd)
{
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

static bool abre_terminal(sessao *ses, const char *programa, ligacao *l)
{
	int mestre;
	int escravo;
	int erro[2];
	struct termios modo;

	if (openpty(&mestre, &escravo, nullptr, nullptr, nullptr) != 0)
		return false;
	// Sem eco, a tela mostra so o que o programa escreve.
	tcgetattr(escravo, &modo);
	modo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
	tcsetattr(escravo, TCSANOW, &modo);
	fcntl(mestre, F_SETFD, FD_CLOEXEC);
	fcntl(escravo, F_SETFD, FD_CLOEXEC);
	if (pipe2(erro, O_CLOEXEC) != 0)
		return false;
	l->pid = inicia(ses, programa, escravo, escravo, erro[1]);
	close(escravo);
	close(erro[1]);
	sem_espera(mestre);
	sem_espera(erro[0]);
	l->escrita = mestre;
	l->leitura = mestre;
	l->erro = erro[0];
	l->terminal = true;
	return true;
}

static bool abre_tubos(sessao *ses, const char *programa, ligacao *l)
{
	int entrada[2];
	int saida[2];
	int erro[2];

	if (pipe2(entrada, O_CLOEXEC) != 0 || pipe2(saida, O_CLOEXEC) != 0 ||
	    pipe2(erro, O_CLOEXEC) != 0)
		return false;
	l->pid = inicia(ses, programa, entrada[0], saida[1], erro[1]);
	close(entrada[0]);
	close(saida[1]);
	close(erro[1]);
	sem_espera(saida[0]);
	sem_espera(erro[0]);
	l->escrita = entrada[1];
	l->leitura = saida[0];
	l->erro = erro[0];
	return true;
}

// Escreve tudo, esperando a vez quando o terminal (sem espera) esta cheio. Um programa que
// ja saiu nao le mais: o que se digita depois so se perde.
static void escreve(const configuracao &c, int fd, const std::string &bytes)
{
	long fim = agora_ms() + espera_ms(c);
	size_t feito = 0;
	while (feito < bytes.size() && agora_ms() < fim) {
		ssize_t n = write(fd, bytes.data() + feito, bytes.size() - feito);
		if (n > 0) {
			feito += static_cast<size_t>(n);
		} else if (n < 0 && errno == EAGAIN) {
			struct pollfd p = {fd, POLLOUT, 0};
			poll(&p, 1, olhada_ms);
		} else if (!(n < 0 && errno == EINTR)) {
			return;
		}
	}
}

static void digita(const configuracao &c, ligacao *l, const passo &p)
{
	if (p.fecha && l->terminal) {
		escreve(c, l->escrita, "\x04");
	} else if (p.fecha) {
		close(l->escrita);
		l->escrita = -1;
	} else {
		escreve(c, l->escrita, p.digita);
	}
}

// A tela mostrou o que o passo pede. O confere so cobra ali que cada pedido apareca antes
// da espera: um espaco a mais ou a menos num texto fixo pesa nos pedidos e rotulos, nao aqui.
static bool mostrou(const configuracao &c, const passo &p, const std::string &tela)
{
	if (!c.so_regras)
		return tela == p.mostra;
	return p.livre || encaixa(exato(p.mostra), tela, folga::brancos).cabe;
}

// Saido o programa, a tela e lida ate o fim dos dados (EIO no terminal, o fim do tubo), nunca
// ate uma pausa: numa maquina ocupada, o resto pode tardar. Solto, os processos que o programa
// deixou no seu grupo sao mortos antes, para nao segurarem a tela; isolado, o porteiro ja
// matou todos. O prazo do passo so pesa se um processo de fora do grupo a segurar.
static bool le_ate_o_fim(const sessao &ses, ligacao *l, long fim, std::string *bruto)
{
	mata(ses, l->pid);
	size_t maximo = maximo_do_passo(ses.config);
	bool aberta = true;
	while (aberta && bruto->size() <= maximo && agora_ms() < fim)
		aberta = le_tela(l->leitura,
				 static_cast<int>(std::min<long>(fim - agora_ms(), olhada_ms)),
				 maximo, bruto);
	return aberta;
}

// Le a tela ate ter o que o passo mostra; se nao for o ultimo, confere que o programa
// parou para ler e que nada mais apareceu. O terminal entrega o que se digita com atraso:
// antes de olhar a espera, o programa tem de ter feito um read depois de "antes". Por
// tubos, um programa que ja parou para ler sem mostrar o pedido nao o mostrara mais.
static void confere_passo(const sessao &ses, ligacao *l, const passo &p, bool ultimo, long antes,
			  std::string *tela, std::vector<std::string> *falhas)
{
	std::string bruto;
	long fim = agora_ms() + espera_ms(ses.config);
	size_t maximo = maximo_do_passo(ses.config);
	bool aberta = true;

	while (!ultimo && !p.digita.empty() && leituras(ses.isoladas, l->pid) <= antes &&
	       agora_ms() < fim)
		usleep(1000);
	bool saido = false;
	while (aberta && !saido && (ultimo || normaliza(bruto).size() < p.mostra.size()) &&
	       agora_ms() < fim) {
		saido = saiu(l->pid);
		aberta = saido ? le_ate_o_fim(ses, l, fim, &bruto)
			       : le_tela(l->leitura, olhada_ms, maximo, &bruto);
		if (bruto.size() > maximo) {
			bruto.resize(maximo);
			l->transbordou = true;
			mata(ses, l->pid);
			falhas->push_back("escreveu mais de " + std::to_string(maximo >> 20) +
					  " MiB sem parar e foi morto");
			*tela += normaliza(bruto);
			return;
		}
		if (!ultimo && aberta && !saido && parado_sem_nada_a_ler(ses, l)) {
			aberta = le_o_que_chegou(l->leitura, &bruto, maximo);
			break;
		}
	}
	if (ultimo) {
		if (!saido && aberta)
			falhas->push_back("o programa não terminou");
	} else if (!aberta || saido) {
		falhas->push_back("o programa terminou antes da hora");
	} else {
		while (!lendo_entrada(ses.isoladas, l->pid) && !saiu(l->pid) && agora_ms() < fim)
			usleep(1000);
		if (!lendo_entrada(ses.isoladas, l->pid))
			falhas->push_back("o programa não parou para ler");
		// Parado na leitura, o programa ja escreveu o que escreveria antes dela: o read
		// sem espera o traz todo, do tubo ou do terminal.
		le_o_que_chegou(l->leitura, &bruto, maximo);
	}
	*tela += normaliza(bruto);
	if (!mostrou(ses.config, p, normaliza(bruto)))
		falhas->push_back("devia mostrar " + mostra(p.mostra) + ", mostrou " +
				  mostra(normaliza(bruto)));
}

std::vector<std::string> conversa(sessao *ses, const dialogo &d, bool terminal)
{
	const configuracao &c = ses->config;
	std::vector<std::string> falhas;
	ligacao l;
	std::string tela;
	bool morto = false;
	long comeco = agora_ms();

	if (orcamento_esgotado(*ses, d.programa)) {
		falhas.push_back("não rodou: o programa ou a pasta já gastou o seu tempo total");
		return falhas;
	}
	if (!(terminal ? abre_terminal(ses, d.programa, &l) : abre_tubos(ses, d.programa, &l)) ||
	    l.pid == -1) {
		falhas.push_back("não deu para iniciar o programa");
		return falhas;
	}
	for (size_t k = 0; k < d.passos.size(); k++) {
		long antes = leituras(ses->isoladas, l.pid);
		std::vector<std::string> do_passo;
		digita(c, &l, d.passos[k]);
		confere_passo(*ses, &l, d.passos[k], k + 1 == d.passos.size(), antes, &tela,
			      &do_passo);
		for (const std::string &f : do_passo)
			falhas.push_back("passo " + std::to_string(k + 1) + " (depois de digitar " +
					 visivel(d.passos[k].digita) + "): " + f);
		// Depois da primeira falha, os passos seguintes so repetiriam a mesma noticia, e
		// esperar pelo programa so atrasaria o relatorio.
		if (!do_passo.empty()) {
			mata(*ses, l.pid);
			morto = true;
			break;
		}
	}

	execucao e;
	std::string erro;
	espera_fim(ses, l.pid, espera_ms(c), &e);
	mata_os_que_sobraram(ses, l.pid);
	// O programa saiu: o que escreveu na saida de erro ja esta todo no tubo, mesmo que um
	// filho dele ainda o segure aberto.
	le_o_que_chegou(l.erro, &erro, maximo_erro);
	if (erro.size() > maximo_erro)
		erro.resize(maximo_erro);
	if (morto)
		; // ja se sabe o que falhou
	else if (e.estourou)
		falhas.push_back("o programa não terminou e foi morto");
	else if (e.sinal != 0)
		falhas.push_back("o programa morreu pelo sinal " + std::to_string(e.sinal));
	else if (e.status != d.status && !(d.status_livre && c.so_regras))
		falhas.push_back("status " + std::to_string(e.status) + ", devia ser " +
				 std::to_string(d.status));
	if (!erro.empty())
		falhas.push_back("escreveu na saida de erro: " + mostra(erro));
	if (!e.violacao.empty())
		falhas.push_back(e.violacao);
	if (l.escrita != -1 && l.escrita != l.leitura)
		close(l.escrita);
	close(l.leitura);
	close(l.erro);
	e.relogio_ms = agora_ms() - comeco;
	desconta(ses, d.programa, e);
	return falhas;
}

static std::vector<dialogo> dialogos()
{
	const std::string h = "Digite 10 letras minusculas \n";
	const std::vector<passo> ficha = {
		{"", "Digite sua idade, e tecle ENTER :"},
		{"25\n", "Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n"},
		{"Fulano de Tal\n", "Digite seu peso, e tecle ENTER :"},
		{"60.5\n", "\nDeseja imprimir os dados? (s-sim/n-nao): "},
		{"\n", ""},
		{"s\n", "\nIdade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n"},
	};
	return {
		{"espera a decima",
		 "maiusculas_simples",
		 {{"", "Digite 10 caracteres e, ENTER :"},
		  {"abcde\n", ""},
		  {"fghij\n", resultado + "ABCDEFGHIJ\n"}},
		 0},
		{"x1 pede a segunda duas vezes",
		 "maiusculas_por_letra",
		 {{"", h + pedidos_de_letra(1, 1)},
		  {"x1\n", pedidos_de_letra(2, 2) + pedidos_de_letra(2, 2)},
		  {"\n", ""},
		  {"bcdefghij\n", pedidos_de_letra(3, 10) + resultado + "XBCDEFGHIJ\n"}},
		 0},
		// Depois do Ctrl-D, so parar de pedir e regra.
		{"Ctrl-D encerra",
		 "maiusculas_por_letra",
		 {{"", h + pedidos_de_letra(1, 1)},
		  {"ab\n", pedidos_de_letra(2, 3)},
		  {"", "\n", true, true}},
		 1,
		 true},
		{"uma linha",
		 "maiusculas_validadas",
		 {{"", "Digite 10 letras minusculas: "},
		  {"abcdefghij\n", resultado + "ABCDEFGHIJ\n"}},
		 0},
		{"uma linha recusada",
		 "maiusculas_validadas",
		 {{"", "Digite 10 letras minusculas: "}, {"abc\n", "Existe caracter invalido\n"}},
		 10},
		{"uma linha",
		 "minusculas_linha",
		 {{"", "Digite 20 caracteres e, ENTER :"},
		  {"Ola MUNDO\n", resultado + "ola mundo\n"}},
		 0},
		{"quatro pedidos", "ficha_pessoal", ficha, 0},
		{"quatro pedidos", "ficha_pessoal_resp", ficha, 0},
	};
}

std::vector<dialogo> dialogos_de(const std::string &programa)
{
	std::vector<dialogo> r;
	for (const dialogo &d : dialogos())
		if (programa == d.programa)
			r.push_back(d);
	return r;
}

bool tem_pseudo_terminal()
{
	int mestre;
	int escravo;

	if (openpty(&mestre, &escravo, nullptr, nullptr, nullptr) != 0)
		return false;
	close(mestre);
	close(escravo);
	return true;
}
