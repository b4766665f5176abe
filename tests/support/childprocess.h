// Test support: a check run in a child process, under conditions a test
// cannot set up in its own process: without root's override of file
// permissions (tests run as root here), and with the system refusing every
// fsync (a seccomp filter, so the real system call is what is observed).
// Needs nothing but the C library and Linux headers.
#ifndef RUX_CHILDPROCESS_H
#define RUX_CHILDPROCESS_H

#include <cerrno>
#include <cstddef>
#include <functional>

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childprocess {

constexpr int unprivileged = 65534;  // nobody / nogroup

// Runs check in a child; its result is the child's exit status, 128 plus
// the signal when it died of one.
inline int run(const std::function<int()> &check)
{
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(check());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a child: gives up root for user and group 65534, so that file
// permissions count. False when that cannot be done here. A process that is
// not root has no override to give up.
inline bool droproot()
{
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(unprivileged) == 0 && setuid(unprivileged) == 0 && geteuid() != 0;
}

// In a child: from now on every fsync and fdatasync fails with EIO. False
// when the system has no seccomp filters (or this architecture is not
// known here).
inline bool failfsync()
{
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}

// A process id that no running process has: that of a child that has ended.
inline long goneprocess()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status;
    waitpid(pid, &status, 0);
    return pid;
}

}  // namespace childprocess

#endif
