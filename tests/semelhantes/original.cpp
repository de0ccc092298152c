// Aluno: maiusculas_simples com um vetor e quatro lacos, em C++.
#include <iostream>
using namespace std;

int main()
{
	char letras[10];
	for (int i = 0; i < 10; i++)
		letras[i] = ' ';
	cout << "Digite 10 caracteres e, ENTER :";
	for (int i = 0; i < 10; i++)
		cin >> letras[i];
	for (int i = 0; i < 10; i++)
		if (letras[i] >= 'a' && letras[i] <= 'z')
			letras[i] = letras[i] - 'a' + 'A';
	cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		cout << letras[i];
	cout << endl;
	return 0;
}
