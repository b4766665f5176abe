// Test support shared by every tool's tests: running a built program with
// its standard output captured (standard error too, apart, when asked; input
// fed through a real pipe; limits set on it), a scratch folder per test, and
// whole files in and out.
//
// A program that dies of a signal or of a sanitizer report fails the test
// at once, whatever the test then checks: the sanitized build gives its
// reports exit codes of their own (86 for AddressSanitizer, 87 for
// UndefinedBehaviorSanitizer), so they cannot pass for the exit status 1
// of a refusal.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

constexpr int asan_exitcode = 86;
constexpr int ubsan_exitcode = 87;

struct runresult {
    int status;       // exit status, or 128 + signal
    std::string out;  // everything written to standard output
    std::string err = {};  // everything written to standard error, with runoptions::captureerror
};

struct runoptions {
    std::string cwd;               // folder to run in; empty: the current one
    const std::string *input = nullptr;  // fed to standard input through a pipe
    long long filesizelimit = -1;  // largest file it may write (ulimit -f), bytes
    long long memorylimit = -1;    // address space (ulimit -v), bytes
    long long cpulimit = -1;       // CPU time (ulimit -t), seconds; past it the program dies of SIGXCPU
    // Processes and threads its user may have (ulimit -u). The limit does not
    // bind root, so the program then runs as nobody (its folders must let
    // nobody in).
    long long processlimit = -1;
    bool signalexpected = false;   // a death by signal is what the test wants
    int runas = -1;                // user and group id to run as (root's override dropped)
    // Standard error captured apart into runresult::err; otherwise it goes
    // where the test's own goes.
    bool captureerror = false;
};

constexpr int runas_failed = 125;  // exit status of a child that could not change user

// Test data: bytes that differ from their neighbours and do not pack well.
inline std::string noise(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s[i] = char(seed >> 16);
    }
    return s;
}

// Sets the user and group of this process to `id`, with no extra groups.
inline bool becomeuser(int id)
{
    return setgroups(0, nullptr) == 0 && setgid(gid_t(id)) == 0 && setuid(uid_t(id)) == 0 &&
           getuid() == uid_t(id) && geteuid() == uid_t(id);
}

// Whether a child of this process can run as `id` (as root it can; a
// permission test skips where it cannot).
inline bool canrunas(int id)
{
    pid_t pid = fork();
    if (pid == 0) _exit(becomeuser(id) ? 0 : 1);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Adds `extra` to a sanitizer options variable, keeping what the caller set.
inline void addsanitizeroption(const char *name, const std::string &extra)
{
    const char *old = std::getenv(name);
    std::string value = old && *old ? std::string(old) + ":" + extra : extra;
    setenv(name, value.c_str(), 1);
}

// In the child: limits, folder, sanitizer exit codes, then the program.
[[noreturn]] inline void execchild(const std::vector<std::string> &args, const runoptions &o)
{
    if (o.filesizelimit >= 0) {
        rlimit r{rlim_t(o.filesizelimit), rlim_t(o.filesizelimit)};
        setrlimit(RLIMIT_FSIZE, &r);
    }
    if (o.memorylimit >= 0) {
        rlimit r{rlim_t(o.memorylimit), rlim_t(o.memorylimit)};
        setrlimit(RLIMIT_AS, &r);
    }
    if (o.runas >= 0 && !becomeuser(o.runas))
        _exit(runas_failed);
    if (o.cpulimit >= 0) {
        rlimit r{rlim_t(o.cpulimit), rlim_t(o.cpulimit)};
        setrlimit(RLIMIT_CPU, &r);
    }
    if (o.processlimit >= 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(126);
        // Set after the change of user: set before, it would mark the new
        // user as over the limit and make the exec fail.
        rlimit r{rlim_t(o.processlimit), rlim_t(o.processlimit)};
        setrlimit(RLIMIT_NPROC, &r);
        // LeakSanitizer's check at exit needs a process of its own.
        addsanitizeroption("ASAN_OPTIONS", "detect_leaks=0");
    }
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
        _exit(126);
    addsanitizeroption("ASAN_OPTIONS", "exitcode=" + std::to_string(asan_exitcode));
    addsanitizeroption("UBSAN_OPTIONS", "exitcode=" + std::to_string(ubsan_exitcode));
    signal(SIGPIPE, SIG_DFL);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Runs a program (a path, or a name looked up on the PATH) and waits for it.
inline runresult run(const std::vector<std::string> &args, const runoptions &o)
{
    int outpipe[2], errpipe[2] = {-1, -1}, inpipe[2] = {-1, -1};
    if (pipe(outpipe) != 0 || (o.captureerror && pipe(errpipe) != 0) || (o.input && pipe(inpipe) != 0)) {
        ADD_FAILURE() << "no pipe for " << args[0];
        return {-1, ""};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outpipe[1], 1);
        close(outpipe[0]);
        close(outpipe[1]);
        if (o.captureerror) {
            dup2(errpipe[1], 2);
            close(errpipe[0]);
            close(errpipe[1]);
        }
        if (o.input) {
            dup2(inpipe[0], 0);
            close(inpipe[0]);
            close(inpipe[1]);
        }
        execchild(args, o);
    }
    close(outpipe[1]);
    if (o.captureerror) close(errpipe[1]);
    if (o.input) {
        close(inpipe[0]);
        fcntl(inpipe[1], F_SETFL, O_NONBLOCK);
    }
    // Output is read while input is written, so neither side can block the
    // other on a full pipe. A program that stops reading early closes its
    // end; the rest of the input is dropped.
    std::string out, err;
    size_t fed = 0;
    int infd = o.input ? inpipe[1] : -1;
    if (infd >= 0 && o.input->empty()) {
        close(infd);
        infd = -1;
    }
    // What is read from each output pipe; a pipe at its end is closed.
    struct reading {
        int fd;
        std::string *into;
    } readings[2] = {{outpipe[0], &out}, {errpipe[0], &err}};
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        pollfd fds[3] = {{readings[0].fd, POLLIN, 0}, {readings[1].fd, POLLIN, 0}, {infd, POLLOUT, 0}};
        if (fds[0].fd < 0 && fds[1].fd < 0) break;
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (infd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(infd, o.input->data() + fed, o.input->size() - fed);
            if (n > 0) fed += size_t(n);
            if (n < 0 && errno != EAGAIN) fed = o.input->size();
            if (fed == o.input->size()) {
                close(infd);
                infd = -1;
            }
        }
        for (int k = 0; k < 2; k++)
            if (readings[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
                char buf[4096];
                ssize_t got = read(readings[k].fd, buf, sizeof buf);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    close(readings[k].fd);
                    readings[k].fd = -1;
                    continue;
                }
                readings[k].into->append(buf, size_t(got));
            }
    }
    if (infd >= 0) close(infd);
    for (const reading &r : readings)
        if (r.fd >= 0) close(r.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runresult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out, err};
    if (WIFSIGNALED(status) && !o.signalexpected)
        ADD_FAILURE() << args[0] << " died of signal " << WTERMSIG(status);
    if (WIFEXITED(status) && (r.status == asan_exitcode || r.status == ubsan_exitcode))
        ADD_FAILURE() << args[0] << " ended with a sanitizer report (exit " << r.status << ")";
    return r;
}

inline runresult run(const std::vector<std::string> &args, const std::string &cwd = "")
{
    runoptions o;
    o.cwd = cwd;
    return run(args, o);
}

//----------------------------------------------------------------------------
// Files and folders
//----------------------------------------------------------------------------

inline std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path &p, const std::string &data)
{
    std::ofstream(p, std::ios::binary) << data;
}

// A new folder under the system's temporary folder, its name made of
// `prefix`, the process id and a unique tail, so that two test runs on one
// machine never meet.
inline fs::path maketempfolder(const std::string &prefix)
{
    std::string pattern =
        (fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp " << pattern;
        return {};
    }
    return pattern;
}

// A scratch folder per test, removed after it.
class scratchtest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = maketempfolder("tooltest");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
};

// True in a build with AddressSanitizer, whose shadow memory makes an
// address space limit meaningless.
constexpr bool addresssanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
