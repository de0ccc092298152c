# Documentos que acompanham os programas. No Linux: o README e as paginas de docs, o
# copyright no formato do Debian (que ja traz a licenca) e o changelog. No Windows: um
# LEIA-ME curto e a LICENSE com CR LF, para o Bloco de Notas mostra-los direito, e um
# rodar_PROGRAMA.bat por programa, que deixa a janela aberta no fim de um duplo clique.
if(WIN32)
	configure_file(pacote/windows/LEIA-ME.txt LEIA-ME.txt @ONLY NEWLINE_STYLE CRLF)
	configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
	set(lancadores)
	foreach(PROGRAMA ${programas})
		configure_file(pacote/windows/rodar.bat.in rodar_${PROGRAMA}.bat @ONLY
			NEWLINE_STYLE CRLF)
		list(APPEND lancadores ${PROJECT_BINARY_DIR}/rodar_${PROGRAMA}.bat)
	endforeach()
	install(FILES ${PROJECT_BINARY_DIR}/LEIA-ME.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
		${lancadores} DESTINATION ${destino_documentos})
	return()
endif()

# No copyright, cada linha da licenca vem recuada de um espaco, e a vazia vira " .".
file(READ LICENSE TEXTO_LICENCA)
string(STRIP "${TEXTO_LICENCA}" TEXTO_LICENCA)
string(REPLACE "\n\n" "\n.\n" TEXTO_LICENCA "${TEXTO_LICENCA}")
string(REPLACE "\n" "\n " TEXTO_LICENCA " ${TEXTO_LICENCA}")
configure_file(pacote/copyright.in copyright @ONLY)
configure_file(pacote/changelog.in changelog @ONLY)

find_program(GZIP_PROGRAMA gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
	COMMAND ${GZIP_PROGRAMA} -9nkf ${PROJECT_BINARY_DIR}/changelog
	DEPENDS ${PROJECT_BINARY_DIR}/changelog
	VERBATIM)
add_custom_target(changelog_comprimido ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES README.md ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
	DESTINATION ${destino_documentos})
# As paginas de cada leitor, numa pasta docs ao lado, para os links do README valerem.
install(DIRECTORY docs/ DESTINATION ${destino_documentos}/docs FILES_MATCHING PATTERN "*.md")
