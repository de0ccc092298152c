// Quantos trabalhos ao mesmo tempo esta maquina aguenta.
#include "maquina.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include "descritores.h"

// Works out how many jobs to run at once from the CPUs this process may use and the memory the
// kernel reports as available, and separately lists the children of all its threads. Both the
// memory figure and the child lists are parsed from /proc text, where an unreadable file comes
// back as empty text.
long nucleos_disponiveis()
{
	cpu_set_t meus;
	if (sched_getaffinity(0, sizeof meus, &meus) == 0)
		return CPU_COUNT(&meus);
	return sysconf(_SC_NPROCESSORS_ONLN);
}

long memoria_livre_kib()
{
	static const char chave[] = "MemAvailable:";
	std::string meminfo = le_arquivo_pequeno("/proc/meminfo");
	size_t k = meminfo.find(chave);
	return k == std::string::npos ? -1 : std::atol(meminfo.c_str() + k + sizeof chave - 1);
}

size_t quantos_ao_mesmo_tempo(long por_nucleo, long kib_de_cada)
{
	long nucleos = std::max(1L, nucleos_disponiveis());
	long livre_kib = memoria_livre_kib();
	// With 2 per core, 4 cores, 8000000 KiB available and 1000000 each, 6 fit and the core limit
	// is 8, so the answer is 6.
	long cabem = livre_kib > 0 && kib_de_cada > 0 ? livre_kib / 4 * 3 / kib_de_cada
						      : por_nucleo * nucleos;
	return static_cast<size_t>(std::max(1L, std::min(por_nucleo * nucleos, cabem)));
}

std::vector<pid_t> filhos_deste_processo()
{
	std::vector<pid_t> r;
	DIR *d = opendir("/proc/self/task");
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d)) {
		if (e->d_name[0] == '.')
			continue;
		std::istringstream filhos(le_arquivo_pequeno(std::string("/proc/self/task/") +
							     e->d_name + "/children"));
		pid_t p;
		while (filhos >> p)
			r.push_back(p);
	}
	closedir(d);
	return r;
}
