# Opcoes comuns dos alvos do projeto e a funcao que declara cada programa.

add_library(avisos INTERFACE)
target_compile_options(avisos INTERFACE
	$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:
		-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
		-Wcast-qual -Wold-style-cast -Wformat=2 -Wundef>
	$<$<CXX_COMPILER_ID:GNU>:-Wuseless-cast>
	$<$<CXX_COMPILER_ID:MSVC>:/W4>)

# Um modulo: biblioteca estatica com o cabecalho na sua propria pasta.
function(adiciona_modulo alvo)
	add_library(${alvo} STATIC ${alvo}.cpp ${alvo}.h)
	target_include_directories(${alvo} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
	target_compile_features(${alvo} PUBLIC cxx_std_17)
	target_link_libraries(${alvo} PRIVATE avisos)
endfunction()

# Um programa: o main da pasta, ligado ao modulo do seu subsistema e a conferencia da saida.
function(adiciona_programa alvo modulo)
	add_executable(${alvo} main.cpp)
	target_link_libraries(${alvo} PRIVATE ${modulo} saida avisos)
	if(LIGACAO_ESTATICA AND MSVC)
		set_property(TARGET ${alvo} PROPERTY
			MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
	elseif(LIGACAO_ESTATICA)
		target_link_options(${alvo} PRIVATE -static)
	endif()
	if(EMSCRIPTEN)
		liga_para_o_navegador(${alvo})
	endif()
	install(TARGETS ${alvo} RUNTIME DESTINATION ${destino_programas})
endfunction()

# No navegador: o read espera o terminal da pagina pelo Asyncify, sem threads, e o write
# passa os bytes intactos (web/terminal.js); o main roda quando a pagina chama, e a sua
# promessa da o status de saida.
function(liga_para_o_navegador alvo)
	set(biblioteca ${PROJECT_SOURCE_DIR}/web/terminal.js)
	set_target_properties(${alvo} PROPERTIES SUFFIX ".js" LINK_DEPENDS ${biblioteca})
	target_link_options(${alvo} PRIVATE
		-sENVIRONMENT=web
		-sASYNCIFY
		"-sASYNCIFY_IMPORTS=[\"fd_read\"]"
		-sINVOKE_RUN=0
		-sMODULARIZE=1
		-sEXPORT_NAME=cria_programa
		"-sEXPORTED_FUNCTIONS=[\"_main\"]"
		"-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]"
		--js-library ${biblioteca})
endfunction()
