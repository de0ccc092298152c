// Aluno: o original com outros nomes, outra arrumacao das linhas e comentarios (o formato
// do projeto nao vale aqui: a arrumacao diferente e o que o teste mostra).
// clang-format off
#include <iostream>
using namespace std;

int main() {
    char v[10];   // o vetor
    for (int k = 0; k < 10; k++) v[k] = ' ';
    cout << "Digite 10 caracteres e, ENTER :";
    for (int k = 0; k < 10; k++) cin >> v[k];
    for (int k = 0; k < 10; k++)
        if (v[k] >= 'a' && v[k] <= 'z') v[k] = v[k] - 'a' + 'A';
    cout << "Os caracteres resultantes foram: ";
    for (int k = 0; k < 10; k++) cout << v[k];
    cout << endl;
    return 0;
}
