// bankgrab: cuts one 16 KB video bank out of a C64 memory dump and stamps a
// colour into its sprite slots, so that sprites found in a running program
// can be loaded into a sprite editor.
//
//   bankgrab <ramdump file> <banknumber> <destination file> [spritecolor]

#include <array>
#include <cstdio>

enum {
    BANKSIZE = 16384,
    SLOTSIZE = 64,         // 63 bitmap bytes and one colour byte
    STAMPEDSLOTS = 255,    // the last slot of the bank keeps what was read
};

//----------------------------------------------------------------------------
// Command line
//----------------------------------------------------------------------------

// Reads a decimal number (optional sign, then digits, nothing else) and
// gives it modulo the power of two `modulus`, as a two's-complement byte or
// bank field would hold it. Numbers of any length fold correctly because
// only the low bits are kept while reading.
static bool parsefolded(const char *text, unsigned modulus, unsigned *value)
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

// Bank 3 is at the start of memory, bank 0 at the end; any other number
// folds onto these four.
static long bankoffset(unsigned bank)
{
    return (long)((3 - bank) & 3) * BANKSIZE;
}

//----------------------------------------------------------------------------
// Main
//----------------------------------------------------------------------------

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::printf("Usage: bankgrab <ramdump file> <banknumber> <destination file> [spritecolor]\n");
        return 1;
    }
    unsigned bank = 0, color = 8;
    if (!parsefolded(argv[2], 4, &bank)) {
        std::printf("Bank number is not a decimal number!\n");
        return 1;
    }
    if (argc > 4 && !parsefolded(argv[4], 256, &color)) {
        std::printf("Sprite color is not a decimal number!\n");
        return 1;
    }

    std::FILE *src = std::fopen(argv[1], "rb");
    if (!src) {
        std::printf("Error opening source!\n");
        return 1;
    }
    // A dump shorter than the bank leaves the rest of the buffer zero.
    static std::array<unsigned char, BANKSIZE> bankdata{};
    bool readok = std::fseek(src, bankoffset(bank), SEEK_SET) == 0;
    if (readok) {
        std::fread(bankdata.data(), 1, bankdata.size(), src);
        readok = !std::ferror(src);
    }
    std::fclose(src);
    if (!readok) {
        std::printf("Error reading source!\n");
        return 1;
    }

    for (int slot = 0; slot < STAMPEDSLOTS; slot++)
        bankdata[slot * SLOTSIZE + 63] = (unsigned char)color;

    // The destination is created only after the dump has been read: a
    // failure before this point leaves it untouched, and the dump itself
    // may be the destination.
    std::FILE *dst = std::fopen(argv[3], "wb");
    if (!dst) {
        std::printf("Error opening source!\n");
        return 1;
    }
    bool writeok = std::fwrite(bankdata.data(), 1, bankdata.size(), dst) == bankdata.size();
    if (std::fclose(dst) != 0)
        writeok = false;
    if (!writeok) {
        std::printf("Error writing destination!\n");
        return 1;
    }
    return 0;
}
