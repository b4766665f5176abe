// headstrip: writes a file without its first bytes, by default the two-byte
// load address of a C64 program file, so that the rest can be used as plain
// data.
//
//   headstrip <prg> <bin> [amount of bytes to strip, default 2]
//
// The source is read whole (up to a limit) before the destination is
// touched, and the destination is replaced only by a completely written
// file: stripping a file onto itself works, and an error leaves the
// destination as it was.
#include "headstrip.h"

#include "fileio.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Sources are read up to this size: far beyond any C64 file, and it keeps
// a mistaken file (or /dev/zero) from filling memory.
static const std::size_t MAXSOURCE = 64u << 20;

// Blanks and a sign may come before the number. Numbers too large to hold
// are as good as "larger than the file"; negative ones mean nothing and
// are refused.
headstrip_amountresult headstrip_parseamount(const char *text, unsigned long long *amount)
{
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return HEADSTRIP_AMOUNT_OK;  // no number: keep the default
    if (value < 0)
        return HEADSTRIP_AMOUNT_NEGATIVE;
    *amount = (unsigned long long)value;
    return HEADSTRIP_AMOUNT_OK;
}

int headstrip_run(int argc, char **argv)
{
    if (argc < 3) {
        std::printf("Usage: headstrip <prg> <bin> [amount of bytes to strip, default 2]\n");
        return 1;
    }
    unsigned long long amount = 2;
    if (argc > 3 && headstrip_parseamount(argv[3], &amount) == HEADSTRIP_AMOUNT_NEGATIVE) {
        std::printf("Amount of bytes to strip must not be negative\n");
        return 1;
    }

    std::vector<unsigned char> data;
    switch (fileio::readfile(argv[1], MAXSOURCE, data)) {
    case fileio::read_ok: break;
    case fileio::read_noopen: std::printf("Source open error\n"); return 1;
    case fileio::read_toobig: std::printf("Source larger than 64 MB\n"); return 1;
    case fileio::read_nomemory: std::printf("out of memory\n"); return 1;
    case fileio::read_failed: std::printf("Source read error\n"); return 1;
    }
    if (amount > data.size()) {
        // The fixed message for an amount larger than the source.
        std::printf("out of memory\n");
        return 1;
    }

    fileio::output dst;
    if (!fileio::openoutput(dst, argv[2])) {
        std::printf("Destination open error\n");
        return 1;
    }
    fileio::writeoutput(dst, data.data() + amount, data.size() - (std::size_t)amount);
    if (!fileio::commitoutput(dst)) {
        std::printf("Destination write error\n");
        return 1;
    }
    return 0;
}
