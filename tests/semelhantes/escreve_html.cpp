// Aluno: escreve marcacao de HTML em vez das letras, para ver a pagina escapar a saida.
#include <iostream>

int main()
{
	std::cout << "Digite 10 caracteres e, ENTER :<script>alert(1)</script>\n";
	return 0;
}
