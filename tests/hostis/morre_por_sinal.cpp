// Versao errada de um programa: morre de um sinal logo ao partir.
int main()
{
	__builtin_trap();
}
