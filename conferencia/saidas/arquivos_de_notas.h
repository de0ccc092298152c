// As notas em arquivos para outras ferramentas: uma planilha CSV e tudo em JSON.
#ifndef ARQUIVOS_DE_NOTAS_H
#define ARQUIVOS_DE_NOTAS_H

#include <string>
#include <vector>

#include "resultado.h"
#include "semelhanca.h"

// Uma linha por aluno: nome, participante, nota, a nota e o veredito de cada programa. Aspas
// como no RFC 4180, UTF-8, fim de linha CR LF.
std::string csv_das_notas(const std::vector<resultado_aluno> &alunos, double maxima);

// Tudo o que o relatorio sabe: alunos, programas, comportamentos, casos, vereditos, notas
// e tempos, quantos alunos falharam em cada comportamento, e os pares de fontes semelhantes,
// quando se compararam. O esquema esta na documentacao.
std::string json_dos_resultados(const std::vector<resultado_aluno> &alunos, double maxima,
				const semelhanca_da_turma *semelhanca = nullptr);

#endif
