// kestrin64: turns a grid of C64 hardware sprites drawn in an IFF ILBM or
// PBM picture into C64 sprite data, by default a program file loading at
// a000 hex.
//
//   kestrin64 <lbm> <prg> + switches

#include "picture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Settings
//----------------------------------------------------------------------------

static long long spritesacross = 4;
static long long spritesdown = 3;
static long long bgcolor = 0;
static long long multicolor1 = 0;
static long long multicolor2 = 0;
static unsigned long startaddress = 0xa000;
static bool rawsave = false;
static bool singlecolor = false;
static std::string sourcename;
static std::string destname;
static bool sourcegiven = false;
static bool destgiven = false;

enum {
    SPRITEWIDTH = 24,
    SPRITEHEIGHT = 21,
    SPRITEBYTES = 64,  // 21 lines of 3 bytes, then the colour byte
    COLORBYTE = 63,
};

// A grid is refused as "out of memory" past this much sprite data: far
// more than a C64 can hold, and it keeps a mistyped count from asking
// for gigabytes.
static const long long MAXSPRITEDATA = 1LL << 24;

static const char *const usagetext[] = {
    "Usage: KESTRIN64 <lbm> <prg> + switches",
    "",
    "Switches are:",
    "/hXX Clip picture height to XX sprites",
    "/wXX Clip picture width to XX sprites",
    "/bXX Set background color to XX. Default 0.",
    "/mXX Set sprite multicolor 1 to XX.",
    "/nXX Set sprite multicolor 2 to XX.",
    "/sXX Set data start address in hex (default a000)",
    "/r   Raw save (no .PRG start address included)",
    "/1   Singlecolor",
};

static void say(const char *line)
{
    std::printf("%s\n", line);
}

//----------------------------------------------------------------------------
// Command line
//----------------------------------------------------------------------------

// Switch values are read like numbers at the start of the text; text
// without a number gives 0.
static long long decimalvalue(const char *text)
{
    return std::strtoll(text, nullptr, 10);
}

static unsigned long hexvalue(const char *text)
{
    return std::strtoul(text, nullptr, 16);
}

// "-" or "/" starts a switch; its second character picks it, upper or
// lower case, and a value follows from the third character on. The first
// two other arguments name the source and the destination. After "--"
// every argument is a name, so that absolute paths can be given.
static void readarguments(int argc, char **argv)
{
    bool namesonly = false;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!namesonly && a[0] == '-' && a[1] == '-' && !a[2]) {
            namesonly = true;
            continue;
        }
        if (namesonly || (a[0] != '-' && a[0] != '/')) {
            if (!sourcegiven)
                sourcename = a, sourcegiven = true;
            else if (!destgiven)
                destname = a, destgiven = true;
            continue;
        }
        if (!a[1])
            continue;
        const char *value = a + 2;
        switch (std::tolower((unsigned char)a[1])) {
        case 'w': spritesacross = decimalvalue(value); break;
        case 'h': spritesdown = decimalvalue(value); break;
        case 'b': bgcolor = decimalvalue(value); break;
        case 'm': multicolor1 = decimalvalue(value); break;
        case 'n': multicolor2 = decimalvalue(value); break;
        case 's': startaddress = hexvalue(value); break;
        case 'r': rawsave = true; break;
        case '1': singlecolor = true; break;
        default: break;
        }
    }
}

//----------------------------------------------------------------------------
// Conversion
//----------------------------------------------------------------------------

// Pixels outside the picture count as background, so a grid larger than
// the picture gets empty sprite parts there.
static long long pixelat(const picture &pic, long long x, long long y)
{
    if (x < 0 || y < 0 || x >= pic.width || y >= pic.height)
        return bgcolor;
    return pic.pixels[(size_t)y * (size_t)pic.width + (size_t)x];
}

// Bit pairs: 11 multicolour 2, 01 multicolour 1, 00 background, 10 the
// sprite's own colour, tested in that order; the left pixel of each pair
// decides.
static void encodemulticolorline(const picture &pic, long long x0, long long y, unsigned char *sprite,
                                 int line)
{
    for (int k = 0; k < 12; k++) {
        long long p = pixelat(pic, x0 + 2 * k, y);
        unsigned bits;
        if (p == multicolor2)
            bits = 3;
        else if (p == multicolor1)
            bits = 1;
        else if (p == bgcolor)
            bits = 0;
        else {
            bits = 2;
            sprite[COLORBYTE] = (unsigned char)p;
        }
        sprite[3 * line + k / 4] |= (unsigned char)(bits << (6 - 2 * (k & 3)));
    }
}

// One bit per pixel: set unless background; the sprite colour is the
// pixel's index + 16.
static void encodesinglecolorline(const picture &pic, long long x0, long long y, unsigned char *sprite,
                                  int line)
{
    for (int k = 0; k < SPRITEWIDTH; k++) {
        long long p = pixelat(pic, x0 + k, y);
        if (p != bgcolor) {
            sprite[3 * line + k / 8] |= (unsigned char)(0x80 >> (k & 7));
            sprite[COLORBYTE] = (unsigned char)(p + 16);
        }
    }
}

static void convert(const picture &pic, std::vector<unsigned char> &sprites)
{
    for (long long r = 0; r < spritesdown; r++)
        for (long long s = 0; s < spritesacross; s++) {
            unsigned char *sprite = &sprites[(size_t)(r * spritesacross + s) * SPRITEBYTES];
            for (int line = 0; line < SPRITEHEIGHT; line++) {
                long long y = SPRITEHEIGHT * r + line;
                if (singlecolor)
                    encodesinglecolorline(pic, SPRITEWIDTH * s, y, sprite, line);
                else
                    encodemulticolorline(pic, SPRITEWIDTH * s, y, sprite, line);
            }
        }
}

// Negative counts and grids past the size limit cannot be given memory.
static bool gridfits()
{
    if (spritesacross < 0 || spritesdown < 0)
        return false;
    long long limit = MAXSPRITEDATA / SPRITEBYTES;
    return spritesacross <= limit && spritesdown <= limit &&
           spritesacross * spritesdown <= limit;
}

//----------------------------------------------------------------------------
// Main
//----------------------------------------------------------------------------

static int failure(const char *message)
{
    say(message);
    return 1;
}

int main(int argc, char **argv)
{
    say("KESTRIN64 - IFF picture to C64 sprite converter");
    if (argc < 2) {
        for (const char *line : usagetext)
            say(line);
        return 1;
    }

    say("* PROCESSING COMMAND LINE");
    readarguments(argc, argv);
    if (!sourcegiven || !destgiven)
        return failure("  Source & destination filenames needed!");

    say("* LOADING PICTURE");
    std::vector<unsigned char> file;
    picture pic;
    if (!readfile(sourcename, file) || !loadpicture(file, pic))
        return failure("Shit happened!");

    // The sprite data is made before the destination is opened, so a
    // failure never leaves an old destination emptied.
    say("* CREATING DESTINATION FILE");
    std::vector<unsigned char> sprites;
    try {
        if (!gridfits())
            throw std::bad_alloc();
        sprites.assign((size_t)(spritesacross * spritesdown * SPRITEBYTES), 0);
    } catch (const std::bad_alloc &) {
        return failure("Out of memory while processing!");
    }
    convert(pic, sprites);

    std::FILE *dest = std::fopen(destname.c_str(), "wb");
    if (!dest)
        return failure("Shit happened!");
    bool ok = true;
    if (!rawsave) {
        unsigned char address[2] = {(unsigned char)(startaddress & 0xff),
                                    (unsigned char)(startaddress >> 8 & 0xff)};
        ok = std::fwrite(address, 1, 2, dest) == 2;
    }
    if (!sprites.empty())
        ok = ok && std::fwrite(sprites.data(), 1, sprites.size(), dest) == sprites.size();
    say("* CLOSING DESTINATION & EXITING");
    if (std::fclose(dest) != 0)
        ok = false;
    if (!ok)
        return failure("Shit happened!");
    return 0;
}
