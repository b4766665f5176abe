// bankgrab: cuts one 16 KB video bank out of a C64 memory dump and stamps a
// colour into its sprite slots, so that sprites found in a running program
// can be loaded into a sprite editor.
//
//   bankgrab <ramdump file> <banknumber> <destination file> [spritecolor]
//
// The dump is read front to back, never sought, so it may come from a pipe;
// only the bytes up to the end of the bank are read. The destination is
// replaced only by a whole bank, so the dump itself may be the destination.
#include "bankgrab.h"

#include "fileio.h"

#include <cstdio>

//----------------------------------------------------------------------------
// Command line
//----------------------------------------------------------------------------

// Numbers of any length fold correctly because only the low bits are kept
// while reading, as a two's-complement byte or bank field would hold them.
bool bankgrab_parsenumber(const char *text, unsigned modulus, unsigned *value)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text == '\0')
        return false;
    unsigned v = 0;
    for (; *text; text++) {
        if (*text < '0' || *text > '9')
            return false;
        v = (v * 10 + (unsigned)(*text - '0')) & (modulus - 1);
    }
    *value = negative ? (modulus - v) & (modulus - 1) : v;
    return true;
}

long bankgrab_offset(unsigned bank)
{
    return (long)((3 - bank) & 3) * BANKGRAB_BANKSIZE;
}

//----------------------------------------------------------------------------
// The bank
//----------------------------------------------------------------------------

bool bankgrab_read(std::FILE *dump, unsigned bank, bankgrab_bank &data)
{
    data.fill(0);
    std::size_t skipped = 0;
    if (!fileio::skipstream(dump, (std::size_t)bankgrab_offset(bank), skipped))
        return false;
    if (skipped < (std::size_t)bankgrab_offset(bank))
        return true;  // the dump ends before the bank
    std::size_t got = 0;
    while (got < data.size()) {
        std::size_t n = std::fread(data.data() + got, 1, data.size() - got, dump);
        if (n == 0)
            break;
        got += n;
    }
    return !std::ferror(dump);
}

void bankgrab_stamp(bankgrab_bank &data, unsigned color)
{
    for (int slot = 0; slot < BANKGRAB_STAMPEDSLOTS; slot++)
        data[slot * BANKGRAB_SLOTSIZE + 63] = (unsigned char)color;
}

//----------------------------------------------------------------------------
// Main
//----------------------------------------------------------------------------

int bankgrab_run(int argc, char **argv)
{
    if (argc < 4) {
        std::printf("Usage: bankgrab <ramdump file> <banknumber> <destination file> [spritecolor]\n");
        return 1;
    }
    unsigned bank = 0, color = 8;
    if (!bankgrab_parsenumber(argv[2], 4, &bank)) {
        std::printf("Bank number is not a decimal number!\n");
        return 1;
    }
    if (argc > 4 && !bankgrab_parsenumber(argv[4], 256, &color)) {
        std::printf("Sprite color is not a decimal number!\n");
        return 1;
    }

    std::FILE *src = std::fopen(argv[1], "rb");
    if (!src) {
        std::printf("Error opening source!\n");
        return 1;
    }
    fileio::output dst;
    if (!fileio::openoutput(dst, argv[3])) {
        std::fclose(src);
        // The fixed message for either file, the destination too.
        std::printf("Error opening source!\n");
        return 1;
    }
    static bankgrab_bank data;
    bool readok = bankgrab_read(src, bank, data);
    std::fclose(src);
    if (!readok) {
        std::printf("Error reading source!\n");
        return 1;
    }
    bankgrab_stamp(data, color);
    fileio::writeoutput(dst, data.data(), data.size());
    if (!fileio::commitoutput(dst)) {
        std::printf("Error writing destination!\n");
        return 1;
    }
    return 0;
}
