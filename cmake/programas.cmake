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
	install(TARGETS ${alvo} RUNTIME DESTINATION ${destino_programas})
endfunction()
