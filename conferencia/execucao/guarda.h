// O confere guardado: a conferencia roda num filho, com o rascunho numa pasta so dela, e um
// Ctrl-C ou um SIGTERM nao deixa para tras nem processo nem pasta.
#ifndef GUARDA_H
#define GUARDA_H

// Roda a conferencia num processo filho, com o TMPDIR numa pasta nova so dela, e devolve o
// status com que ela saiu. Se chega um SIGINT, SIGTERM, SIGHUP ou SIGQUIT, mata o filho e
// tudo o que ele subiu, apaga a pasta e morre do mesmo sinal. Devolve -1 se nem deu para
// comecar.
int roda_guardado(int (*conferencia)(void *dados), void *dados);

#endif
