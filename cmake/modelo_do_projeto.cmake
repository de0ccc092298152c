# Escreve o modelo_do_projeto() do confere: para cada programa, o main dele, o seu modulo e o
# da saida, juntos, como o --semelhanca os usa quando o professor nao da um modelo.
# Uso: cmake -DRAIZ=... -DSAIDA=arquivo.cpp -DPARES="programa:modulo,..." -P este arquivo
set(texto "// Gerado pela construcao a partir dos fontes do projeto: nao edite.\n")
string(APPEND texto "#include \"semelhanca.h\"\n\n")
string(APPEND texto "std::string modelo_do_projeto(const std::string &programa)\n{\n")
string(REPLACE "," ";" PARES "${PARES}")
foreach(par ${PARES})
	string(REPLACE ":" ";" partes ${par})
	list(GET partes 0 programa)
	list(GET partes 1 modulo)
	set(fonte "")
	foreach(arquivo ${programa}/main.cpp ${modulo}/${modulo}.h ${modulo}/${modulo}.cpp
			saida/saida.h saida/saida.cpp)
		file(READ ${RAIZ}/${arquivo} conteudo)
		string(APPEND fonte "${conteudo}\n")
	endforeach()
	string(APPEND texto "\tif (programa == \"${programa}\")\n\t\treturn R\"modelo(${fonte})modelo\";\n")
endforeach()
string(APPEND texto "\treturn \"\";\n}\n")
file(WRITE ${SAIDA}.novo "${texto}")
file(COPY_FILE ${SAIDA}.novo ${SAIDA} ONLY_IF_DIFFERENT)
