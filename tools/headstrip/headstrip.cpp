// headstrip: writes a file without its first bytes, by default the two-byte
// load address of a C64 program file, so that the rest can be used as plain
// data.
//
//   headstrip <prg> <bin> [amount of bytes to strip, default 2]

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

//----------------------------------------------------------------------------
// Command line
//----------------------------------------------------------------------------

enum amountresult { AMOUNT_OK, AMOUNT_NEGATIVE };

// The amount is read like a decimal number at the start of the argument
// (blanks and a sign allowed before it). An argument without a number keeps
// the default of 2. Numbers too large to hold are as good as "larger than
// the file"; negative ones mean nothing and are refused.
static amountresult parseamount(const char *text, unsigned long long *amount)
{
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return AMOUNT_OK;  // no number: keep the default
    if (value < 0)
        return AMOUNT_NEGATIVE;
    *amount = (unsigned long long)value;
    return AMOUNT_OK;
}

//----------------------------------------------------------------------------
// Files
//----------------------------------------------------------------------------

// Reads a whole file. The length comes from what can really be read, never
// from a seek, so a source that is not a plain file cannot ask for a
// buffer it does not fill.
static bool readwhole(std::FILE *f, std::vector<unsigned char> *data)
{
    unsigned char chunk[65536];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, f);
        data->insert(data->end(), chunk, chunk + got);
        if (got < sizeof chunk)
            return !std::ferror(f);
    }
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::printf("Usage: headstrip <prg> <bin> [amount of bytes to strip, default 2]\n");
        return 1;
    }
    unsigned long long amount = 2;
    if (argc > 3 && parseamount(argv[3], &amount) == AMOUNT_NEGATIVE) {
        std::printf("Amount of bytes to strip must not be negative\n");
        return 1;
    }

    std::FILE *src = std::fopen(argv[1], "rb");
    if (!src) {
        std::printf("Source open error\n");
        return 1;
    }
    std::vector<unsigned char> data;
    bool readok;
    try {
        readok = readwhole(src, &data);
    } catch (const std::bad_alloc &) {
        std::fclose(src);
        std::printf("out of memory\n");
        return 1;
    }
    std::fclose(src);
    if (!readok) {
        std::printf("Source read error\n");
        return 1;
    }
    if (amount > data.size()) {
        std::printf("out of memory\n");
        return 1;
    }

    // The destination is only created once everything has been read, so
    // stripping a file onto itself works and an error above leaves the
    // destination as it was.
    std::FILE *dst = std::fopen(argv[2], "wb");
    if (!dst) {
        std::printf("Destination open error\n");
        return 1;
    }
    size_t length = data.size() - (size_t)amount;
    bool writeok = length == 0 || std::fwrite(data.data() + amount, 1, length, dst) == length;
    if (std::fclose(dst) != 0)
        writeok = false;
    if (!writeok) {
        std::printf("Destination write error\n");
        return 1;
    }
    return 0;
}
