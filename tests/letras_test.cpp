// As regras de letras conferidas em todos os 256 valores de byte.
#include <gtest/gtest.h>

#include "letras.h"

// Puts the byte values 0 to 255 through eh_letra, para_maiuscula and para_minuscula and compares
// the answers with plain integer arithmetic on the ASCII ranges.
constexpr int total_bytes = 256;

TEST(letras, regras_em_todos_os_bytes)
{
	for (int v = 0; v < total_bytes; v++) {
		SCOPED_TRACE("byte " + std::to_string(v));
		char c = static_cast<char>(v);
		bool maiuscula = v >= 65 && v <= 90;
		bool minuscula = v >= 97 && v <= 122;
		int esperada_maiuscula = minuscula ? v - 32 : v;
		int esperada_minuscula = maiuscula ? v + 32 : v;

		EXPECT_EQ(eh_letra(c), maiuscula || minuscula);
		// Without the cast, a byte above 127 would compare as negative where char is signed.
		EXPECT_EQ(static_cast<unsigned char>(para_maiuscula(c)), esperada_maiuscula);
		EXPECT_EQ(static_cast<unsigned char>(para_minuscula(c)), esperada_minuscula);
		EXPECT_EQ(para_maiuscula(para_maiuscula(c)), para_maiuscula(c));
		EXPECT_EQ(para_minuscula(para_minuscula(c)), para_minuscula(c));
	}
}
