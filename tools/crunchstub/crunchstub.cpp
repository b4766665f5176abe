// crunchstub - packs a C64 program file and has the dasm assembler build a
// self-extracting program from depack.s and the packed data.
//
// The packed stream goes to packed.bin in the current directory; dasm is
// started straight from the PATH with an argument vector (no shell), so the
// destination name reaches it as one argument whatever it holds.
#include "packed.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <spawn.h>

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
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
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

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::puts("Packs a .prg file and adds depacker");
        std::puts("Usage: crunchstub <inprg> <outprg> <startadr>");
        return 1;
    }
    std::vector<unsigned char> file;
    if (!packed::readfile(argv[1], file)) {
        std::puts("Can't open source!");
        return 1;
    }
    unsigned startadr;
    if (!parsehex(argv[3], startadr)) {
        std::puts("Start address must be a hexadecimal number!");
        return 1;
    }
    if (file.size() < 2) {
        std::puts("Out of memory!");
        return 1;
    }
    unsigned loadadr = file[0] | (file[1] << 8);

    std::FILE* out = std::fopen("packed.bin", "wb");
    if (!out) {
        std::puts("Can't create packed data file!");
        return 1;
    }
    std::puts("Step 1: packing...");
    std::vector<unsigned char> stream;
    packed::pack(file.data() + 2, file.size() - 2, stream, stdout);
    bool ok = stream.empty() || std::fwrite(stream.data(), 1, stream.size(), out) == stream.size();
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::puts("\nCan't write packed data file!");
        return 1;
    }
    std::printf("\nOriginal size:%d Packed size:%d\n", int(file.size() - 2), int(stream.size()));

    std::puts("Step 2: assembling...");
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
    return runassembler(args);
}
