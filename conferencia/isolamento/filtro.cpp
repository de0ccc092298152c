// O filtro seccomp das execucoes isoladas: as chamadas que um programa de console e o
// compilador nunca fazem, negadas.
#include "isolamento.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <poll.h>
#include <sched.h>
#if TEM_SECCOMP
#include <seccomp.h>
#endif
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descritores.h"
#include "porteiro.h"
#include "interno.h"

// Chamadas que um programa de console e o compilador nunca fazem.
static const char *const chamadas_negadas[] = {
	"keyctl",
	"add_key",
	"request_key",
	"bpf",
	"perf_event_open",
	"userfaultfd",
	"io_uring_setup",
	"io_uring_enter",
	"io_uring_register",
	"mount",
	"umount2",
	"pivot_root",
	"move_mount",
	"open_tree",
	"fsopen",
	"fsconfig",
	"fsmount",
	"fspick",
	"mount_setattr",
	"unshare",
	"setns",
	"kexec_load",
	"kexec_file_load",
	"init_module",
	"finit_module",
	"delete_module",
	"reboot",
	"swapon",
	"swapoff",
	"syslog",
	"acct",
	"quotactl",
	"open_by_handle_at",
	"name_to_handle_at",
	"lookup_dcookie",
	"iopl",
	"ioperm",
	"vhangup",
	"fanotify_init",
	"shmget",
	"shmat",
	"shmdt",
	"shmctl",
	"msgget",
	"msgsnd",
	"msgrcv",
	"msgctl",
	"semget",
	"semop",
	"semtimedop",
	"semctl",
	"memfd_create",
	"memfd_secret",
	"mq_open",
	"mq_unlink",
	"mq_timedsend",
	"mq_timedreceive",
	"mq_notify",
	"mq_getsetattr",
};

// Os espacos de nomes novos que um clone nao pode pedir.
static const unsigned long espacos_novos[] = {CLONE_NEWNS,    CLONE_NEWUSER, CLONE_NEWPID,
					      CLONE_NEWNET,   CLONE_NEWIPC,  CLONE_NEWUTS,
					      CLONE_NEWCGROUP};

// O filtro em BPF, feito uma vez por processo; vazio sem a libseccomp.
const std::string &filtro_seccomp()
{
	static std::string bpf = []() {
		std::string r;
#if TEM_SECCOMP
		scmp_filter_ctx c = seccomp_init(SCMP_ACT_ALLOW);
		if (c == nullptr)
			return r;
		bool ok = true;
		for (const char *nome : chamadas_negadas) {
			int nr = seccomp_syscall_resolve_name(nome);
			if (nr != __NR_SCMP_ERROR)
				ok = ok && seccomp_rule_add(c, SCMP_ACT_ERRNO(EPERM), nr, 0) == 0;
		}
		// Sockets, so os de casa (AF_UNIX): o vsock, por exemplo, nao passa pelo espaco de
		// rede e alcanca o anfitriao de uma maquina virtual.
		for (int chamada : {SCMP_SYS(socket), SCMP_SYS(socketpair)})
			ok = ok && seccomp_rule_add(c, SCMP_ACT_ERRNO(EAFNOSUPPORT), chamada, 1,
						    SCMP_A0(SCMP_CMP_NE, AF_UNIX)) == 0;
		// Sem o clone3 a glibc volta ao clone, cujas flags o filtro ve.
		ok = ok && seccomp_rule_add(c, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
		for (unsigned long espaco : espacos_novos)
			ok = ok &&
			     seccomp_rule_add(c, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
					      SCMP_A0(SCMP_CMP_MASKED_EQ, espaco, espaco)) == 0;
		int fd = memfd_create("seccomp", MFD_CLOEXEC);
		if (ok && fd != -1 && seccomp_export_bpf(c, fd) == 0 && lseek(fd, 0, SEEK_SET) == 0)
			le_ate_o_fim(fd, &r, 1U << 20);
		else if (fd != -1)
			close(fd);
		seccomp_release(c);
#endif
		return r;
	}();
	return bpf;
}
