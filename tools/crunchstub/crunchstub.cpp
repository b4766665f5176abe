// crunchstub - packs a C64 program file and has the dasm assembler build a
// self-extracting program from depack.s and the packed data.
//
// The packed stream goes to packed.bin in the current directory; dasm is
// started straight from the PATH with an argument vector (no shell), so no
// name is ever split or interpreted. dasm writes into a hidden temporary file
// beside the destination; only a whole program found there replaces the
// destination, through the same safe write as every other tool's output. The
// old destination is never moved or opened for writing before that, so
// whatever stops the run (a failing assembler, a full disk, Ctrl+C) leaves it
// as it was.
#include "crunchstub.h"

#include "fileio.h"
#include "packed.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/types.h>
#include <spawn.h>
#include <unistd.h>

// Where the installed depacker source lies, named when the current folder
// has none.
#ifndef CRUNCHSTUB_DEPACK_INSTALLED
#define CRUNCHSTUB_DEPACK_INSTALLED "/usr/local/share/crunchstub/depack.s"
#endif

extern char** environ;

// Hexadecimal number: leading blanks, an optional sign, an optional "0x",
// then digits up to the first non-digit; taken modulo 65536. Returns false
// when there is no digit at all.
static bool parsehex(const char* s, unsigned& value)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') s++;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && std::isxdigit((unsigned char)s[2])) s += 2;
    unsigned v = 0;
    bool any = false;
    for (; std::isxdigit((unsigned char)*s); s++) {
        int d = std::isdigit((unsigned char)*s) ? *s - '0' : std::tolower((unsigned char)*s) - 'a' + 10;
        v = (v * 16 + unsigned(d)) & 0xffff;
        any = true;
    }
    value = negative ? (0x10000 - v) & 0xffff : v;
    return any;
}

// "$" and lower-case hexadecimal of at least four digits.
static std::string hexarg(const char* name, unsigned long v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "-D%s=$%04lx", name, v);
    return buf;
}

//---------------------------------------------------------------------------
// Stop signals
//---------------------------------------------------------------------------

// Ctrl+C, a closed terminal or a kill only note the signal (and pass it on to
// a running assembler); the run then removes its temporary files at the next
// step and ends by that same signal, so the caller sees how it ended.
static volatile sig_atomic_t stopsignal = 0;
static volatile sig_atomic_t assemblerpid = 0;  // while it runs and is not reaped
static const int stopsignals[] = {SIGINT, SIGTERM, SIGHUP};

static void onstopsignal(int sig)
{
    int saved = errno;
    if (!stopsignal) stopsignal = sig;
    pid_t pid = assemblerpid;
    if (pid > 0) kill(pid, sig);
    errno = saved;
}

// No SA_RESTART: a blocking open or write is cut short so the run can stop.
// A signal the caller ignores (nohup) stays ignored.
static void catchstopsignals()
{
    for (int sig : stopsignals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onstopsignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

[[noreturn]] static void endbysignal(int sig)
{
    std::fflush(stdout);
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

//---------------------------------------------------------------------------
// The assembler
//---------------------------------------------------------------------------

// Runs the assembler and returns its exit status (1 when it could not be
// started or did not exit normally). A stop signal is passed on to it, and it
// is always waited for, so no file is removed under its feet.
static int runassembler(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The printed lines must come before the assembler's own in a pipe.
    std::fflush(stdout);
    // The assembler gets the default action for a file size limit (this
    // program ignores the signal to report its own writes), so that it stops
    // there instead of leaving a cut program behind.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        std::printf("Can't start assembler %s: %s\n", argv[0], std::strerror(err));
        return 1;
    }
    assemblerpid = pid;
    // A signal that came while it was being started has not reached it.
    if (stopsignal) kill(pid, stopsignal);
    // Waited for without reaping first: until the pid is forgotten it cannot
    // be given to another process that the handler would then signal.
    siginfo_t info;
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    assemblerpid = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::puts("Lost the assembler process!");
            return 1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::puts("Assembler did not finish!");
    return 1;
}

// The hidden file the assembler writes, beside the file the destination
// names (in the current folder when that is a device or pipe, whose folder
// takes no new files). Empty when it cannot be made.
static std::string makeassemblerfile(const char* destination)
{
    std::string target = fileio::resolvedestination(destination);
    if (target.empty()) return {};
    struct stat st;
    bool special = stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    std::size_t slash = target.find_last_of('/');
    std::string folder = special || slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 200) base.resize(200);  // room for the suffix in a name
    std::string temp = folder + "." + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return {};
    close(fd);
    return temp;
}

// The assembled program holds the packed data as they are, so a file that
// does not (an empty one, or one cut short by a full disk) is no program.
static bool wholeprogram(const std::vector<unsigned char>& program, const std::vector<unsigned char>& stream)
{
    if (program.size() < 2 + stream.size()) return false;
    return std::search(program.begin() + 2, program.end(),
                       std::boyer_moore_horspool_searcher(stream.begin(), stream.end())) != program.end();
}

//---------------------------------------------------------------------------
// Main
//---------------------------------------------------------------------------

// What a run has made so far, removed when it is stopped.
struct runfiles {
    fileio::output packedbin;
    fileio::output destination;
    std::string assemblerfile;
    bool madepackedbin = false;  // packed.bin is this run's own, not an older one
};

static void dropassemblerfile(runfiles& files)
{
    if (!files.assemblerfile.empty()) unlink(files.assemblerfile.c_str());
    files.assemblerfile.clear();
}

// Ends the run by the stop signal that came, if one did, leaving the
// destination and the folders as they were before it.
static void stopifsignalled(runfiles& files)
{
    if (!stopsignal) return;
    fileio::discardoutput(files.packedbin);
    fileio::discardoutput(files.destination);
    dropassemblerfile(files);
    if (files.madepackedbin) unlink("packed.bin");
    endbysignal(stopsignal);
}

static int crunch(int argc, char** argv)
{
    if (argc < 4) {
        std::puts("Packs a .prg file and adds depacker");
        std::puts("Usage: crunchstub <inprg> <outprg> <startadr>");
        return 1;
    }
    std::vector<unsigned char> file;
    switch (fileio::readfile(argv[1], packed::maxprogramfile, file)) {
    case fileio::read_ok: break;
    case fileio::read_noopen: std::puts("Can't open source!"); return 1;
    case fileio::read_toobig:
        std::printf("Source is longer than %d bytes!\n", int(packed::maxprogramfile));
        return 1;
    case fileio::read_nomemory: std::puts("Out of memory!"); return 1;
    case fileio::read_failed: std::puts("Can't read source!"); return 1;
    }
    unsigned startadr;
    if (!parsehex(argv[3], startadr)) {
        std::puts("Start address must be a hexadecimal number!");
        return 1;
    }
    if (file.size() < 2) {
        // The fixed message for a source too short to hold a load address.
        std::puts("Out of memory!");
        return 1;
    }
    unsigned loadadr = file[0] | (file[1] << 8);
    // The depacker writes upward from the load address and cannot wrap.
    if (!packed::programfits(loadadr, file.size() - 2)) {
        std::printf("Program at $%04x of %d bytes ends beyond $ffff!\n", loadadr, int(file.size() - 2));
        return 1;
    }

    // From here on files are made; a stop signal removes them again.
    catchstopsignals();
    runfiles files;
    struct stat st;
    bool hadpackedbin = lstat("packed.bin", &st) == 0;
    if (!fileio::openoutput(files.packedbin, "packed.bin")) {
        stopifsignalled(files);
        std::puts("Can't create packed data file!");
        return 1;
    }
    std::puts("Step 1: packing...");
    std::vector<unsigned char> stream;
    packed::pack(file.data() + 2, file.size() - 2, stream, stdout);
    fileio::writeoutput(files.packedbin, stream.data(), stream.size());
    stopifsignalled(files);
    if (!fileio::commitoutput(files.packedbin)) {
        std::puts("\nCan't write packed data file!");
        return 1;
    }
    files.madepackedbin = !hadpackedbin;
    std::printf("\nOriginal size:%d Packed size:%d\n", int(file.size() - 2), int(stream.size()));

    std::puts("Step 2: assembling...");
    // dasm reads depack.s from the current folder and only warns when it is
    // not there, so its absence is caught here.
    if (access("depack.s", R_OK) != 0) {
        std::printf("Can't find depack.s in the current folder (installed copy: %s)\n",
                    CRUNCHSTUB_DEPACK_INSTALLED);
        return 1;
    }
    std::vector<std::string> args = {
        "dasm",
        "depack.s",
        std::string("-o") + argv[2],
        "-v3",
        "-p3",
        hexarg("PACKLEN", stream.size()),
        hexarg("LOADADR", loadadr),
        hexarg("STARTADR", startadr),
    };
    // The line shows the command as it would be typed by hand; the program
    // itself is written to a temporary name first.
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    std::puts(line.c_str());

    // A destination the user may not write (or a missing folder) is refused
    // before the assembler runs, as every tool refuses it.
    bool opened = fileio::openoutput(files.destination, argv[2]);
    stopifsignalled(files);
    if (opened) files.assemblerfile = makeassemblerfile(argv[2]);
    stopifsignalled(files);
    if (!opened || files.assemblerfile.empty()) {
        std::puts("Can't open destination!");
        return 1;
    }
    args[2] = "-o" + files.assemblerfile;
    int status = runassembler(args);
    stopifsignalled(files);
    if (status != 0) {
        dropassemblerfile(files);
        return status;
    }
    std::vector<unsigned char> program;
    // A program holding the stream is not much longer than a C64 program.
    fileio::readresult read = fileio::readfile(files.assemblerfile.c_str(), 2 * packed::maxprogramfile, program);
    dropassemblerfile(files);
    if (read != fileio::read_ok || !wholeprogram(program, stream)) {
        std::printf("Assembler left no whole program in %s!\n", argv[2]);
        return 1;
    }
    fileio::writeoutput(files.destination, program.data(), program.size());
    stopifsignalled(files);
    if (!fileio::commitoutput(files.destination)) {
        std::puts("Can't write destination!");
        return 1;
    }
    // The new program is in place; a signal that came during the last step
    // still ends the run as interrupted.
    stopifsignalled(files);
    return 0;
}

int crunchstub_run(int argc, char** argv)
{
    try {
        return crunch(argc, argv);
    } catch (const std::bad_alloc&) {
        std::puts("Out of memory!");
        return 1;
    }
}
