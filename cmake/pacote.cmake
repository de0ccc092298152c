# Pacotes com o CPack: o .deb no Linux, o zip no Windows. Os dois levam a versao do projeto.
set(CPACK_PACKAGE_NAME ${nome_pacote})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MANTENEDOR_PACOTE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programas de console em portugues para aulas de programacao")
set(CPACK_STRIP_FILES ON)

if(WIN32)
	set(CPACK_GENERATOR ZIP)
	set(CPACK_PACKAGE_FILE_NAME ${nome_pacote}-${PROJECT_VERSION}-win64)
	include(CPack)
	return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MANTENEDOR_PACOTE})
# O CPack poe o resumo na primeira linha e recua cada linha do texto longo.
set(CPACK_PACKAGE_DESCRIPTION "Seis programas interativos pequenos: quatro mudam a caixa das letras
digitadas (maiusculas_simples, maiusculas_por_letra, maiusculas_validadas
e minusculas_linha) e dois pedem idade, nome e peso e os imprimem como uma
ficha (ficha_pessoal e ficha_pessoal_resp). Servem de exemplo em aulas e
para scripts e corretores automaticos que comparam a saida byte a byte.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# As dependencias saem do dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
