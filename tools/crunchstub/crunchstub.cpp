// crunchstub - packs a C64 program file and has the dasm assembler build a
// self-extracting program from depack.s and the packed data.
//
// The packed stream goes to packed.bin in the current directory; dasm is
// started straight from the PATH with an argument vector (no shell), so the
// destination name reaches it as one argument whatever it holds. dasm writes
// the destination itself; the old one is moved aside meanwhile and put back
// when the assembler fails or leaves no whole program.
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
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs the assembler and returns its exit status (1 when it could not be
// started or did not exit normally).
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

//---------------------------------------------------------------------------
// The old destination
//---------------------------------------------------------------------------

// A destination file moved aside while the assembler writes a new one.
struct keptfile {
    std::string target;  // the file itself (a link's target)
    std::string backup;  // where the old one waits; empty when there was none
};

// Moves an existing plain file out of the assembler's way, into a hidden
// file beside it. False when it exists but cannot be moved.
static bool keepold(const char* name, keptfile& kept)
{
    kept.target = name;
    kept.backup.clear();
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(name, nullptr)) {
            kept.target = real;
            std::free(real);
        }
    }
    if (stat(kept.target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    std::size_t slash = kept.target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : kept.target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? kept.target : kept.target.substr(slash + 1);
    if (base.size() > 200) base.resize(200);
    std::string backup = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    int fd = mkstemp(backup.data());
    if (fd < 0) return false;
    close(fd);
    if (rename(kept.target.c_str(), backup.c_str()) != 0) {
        unlink(backup.c_str());
        return false;
    }
    kept.backup = backup;
    return true;
}

// After a good run the old file goes; after a failed one it comes back (or
// the failed output is removed when there was no old file).
static void settle(const keptfile& kept, bool good)
{
    if (good) {
        if (!kept.backup.empty()) unlink(kept.backup.c_str());
    } else if (!kept.backup.empty()) {
        rename(kept.backup.c_str(), kept.target.c_str());
    } else {
        struct stat st;
        if (stat(kept.target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(kept.target.c_str());
    }
}

// The assembled program holds the packed data as they are, so a file that
// does not (none, an empty one, or one cut short by a full disk) is no
// program.
static bool outputcomplete(const char* name, const std::vector<unsigned char>& stream)
{
    struct stat st;
    if (stat(name, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;  // a device or pipe cannot be checked
    std::vector<unsigned char> program;
    // A program holding the stream is not much longer than a C64 program.
    if (fileio::readfile(name, 2 * packed::maxprogramfile, program) != fileio::read_ok) return false;
    if (program.size() < 2 + stream.size()) return false;
    return std::search(program.begin() + 2, program.end(),
                       std::boyer_moore_horspool_searcher(stream.begin(), stream.end())) != program.end();
}

//---------------------------------------------------------------------------
// Main
//---------------------------------------------------------------------------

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

    fileio::output out;
    if (!fileio::openoutput(out, "packed.bin")) {
        std::puts("Can't create packed data file!");
        return 1;
    }
    std::puts("Step 1: packing...");
    std::vector<unsigned char> stream;
    packed::pack(file.data() + 2, file.size() - 2, stream, stdout);
    fileio::writeoutput(out, stream.data(), stream.size());
    if (!fileio::commitoutput(out)) {
        std::puts("\nCan't write packed data file!");
        return 1;
    }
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
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    std::puts(line.c_str());

    keptfile kept;
    if (!keepold(argv[2], kept)) {
        std::puts("Can't write destination!");
        return 1;
    }
    int status = runassembler(args);
    bool good = status == 0 && outputcomplete(argv[2], stream);
    settle(kept, good);
    if (status == 0 && !good) {
        std::printf("Assembler left no whole program in %s!\n", argv[2]);
        return 1;
    }
    return status;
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
