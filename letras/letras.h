// Regras de letras sobre os codigos ASCII: nao consultam locale nem pagina de codigo.
#ifndef LETRAS_H
#define LETRAS_H

// Verdadeiro so de A a Z e de a a z; os bytes de 128 a 255 nunca sao letras.
bool eh_letra(char c);

// Uma minuscula vira a sua maiuscula; qualquer outro valor volta igual.
char para_maiuscula(char c);

// Uma maiuscula vira a sua minuscula; qualquer outro valor volta igual.
char para_minuscula(char c);

#endif
