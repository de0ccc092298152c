# Na construcao cruzada (o zip do Windows) o exportador dos casos nao roda nesta maquina:
# uma construcao para a propria maquina os gera, e o zip leva a pasta como ela sai.
if(NOT CMAKE_CROSSCOMPILING OR NOT CONSTRUIR_CASOS)
	return()
endif()
include(ExternalProject)
set(anfitriao ${PROJECT_BINARY_DIR}/anfitriao)
ExternalProject_Add(casos_do_anfitriao
	SOURCE_DIR ${PROJECT_SOURCE_DIR}
	BINARY_DIR ${anfitriao}
	CMAKE_ARGS -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release
	BUILD_COMMAND ${CMAKE_COMMAND} --build ${anfitriao} --target casos_para_corretores
	INSTALL_COMMAND ""
	BUILD_ALWAYS ON)
install(DIRECTORY ${anfitriao}/casos/vpl ${anfitriao}/casos/pares ${anfitriao}/casos/boca
	${anfitriao}/casos/kattis ${anfitriao}/casos/classroom ${anfitriao}/casos/coderunner
	DESTINATION ${destino_casos})
