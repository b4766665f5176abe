// kestrin64: turns a grid of C64 hardware sprites drawn in an IFF ILBM or
// PBM picture into C64 sprite data, by default a program file loading at
// a000 hex.
//
//   kestrin64 <lbm> <prg> + switches

#include "kestrin64.h"

#include "fileio.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

enum {
    SPRITEWIDTH = KESTRIN64_SPRITEWIDTH,
    SPRITEHEIGHT = KESTRIN64_SPRITEHEIGHT,
    SPRITEBYTES = KESTRIN64_SPRITEBYTES,
    COLORBYTE = 63,
};

// A grid is refused as "out of memory" past this much sprite data: far
// more than a C64 can hold, and it keeps a mistyped count from asking
// for gigabytes.
static const long long MAXSPRITEDATA = 1LL << 24;

// Picture files are read up to this size: far beyond any sheet of
// sprites, and it keeps a mistaken file (or /dev/zero) from filling memory.
static const size_t MAXPICTUREFILE = 64u << 20;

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
void kestrin64_readarguments(int argc, char **argv, kestrin64_settings &settings)
{
    kestrin64_settings &k = settings;
    bool namesonly = false;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!namesonly && a[0] == '-' && a[1] == '-' && !a[2]) {
            namesonly = true;
            continue;
        }
        if (namesonly || (a[0] != '-' && a[0] != '/')) {
            if (!k.sourcegiven)
                k.sourcename = a, k.sourcegiven = true;
            else if (!k.destgiven)
                k.destname = a, k.destgiven = true;
            continue;
        }
        if (!a[1])
            continue;
        const char *value = a + 2;
        switch (std::tolower((unsigned char)a[1])) {
        case 'w': k.spritesacross = decimalvalue(value); break;
        case 'h': k.spritesdown = decimalvalue(value); break;
        case 'b': k.bgcolor = decimalvalue(value); break;
        case 'm': k.multicolor1 = decimalvalue(value); break;
        case 'n': k.multicolor2 = decimalvalue(value); break;
        case 's': k.startaddress = hexvalue(value); break;
        case 'r': k.rawsave = true; break;
        case '1': k.singlecolor = true; break;
        default: break;
        }
    }
}

//----------------------------------------------------------------------------
// Conversion
//----------------------------------------------------------------------------

// Pixels outside the picture count as background, so a grid larger than
// the picture gets empty sprite parts there. The kept part of the picture
// covers the whole grid where the picture reaches.
static long long pixelat(const picture &pic, const kestrin64_settings &k, long long x, long long y)
{
    if (x < 0 || y < 0 || x >= pic.keptwidth || y >= pic.keptheight)
        return k.bgcolor;
    return pic.pixels[(size_t)y * (size_t)pic.keptwidth + (size_t)x];
}

// Bit pairs: 11 multicolour 2, 01 multicolour 1, 00 background, 10 the
// sprite's own colour, tested in that order; the left pixel of each pair
// decides.
static void encodemulticolorline(const picture &pic, const kestrin64_settings &k, long long x0, long long y,
                                 unsigned char *sprite, int line)
{
    for (int n = 0; n < 12; n++) {
        long long p = pixelat(pic, k, x0 + 2 * n, y);
        unsigned bits;
        if (p == k.multicolor2)
            bits = 3;
        else if (p == k.multicolor1)
            bits = 1;
        else if (p == k.bgcolor)
            bits = 0;
        else {
            bits = 2;
            sprite[COLORBYTE] = (unsigned char)p;
        }
        sprite[3 * line + n / 4] |= (unsigned char)(bits << (6 - 2 * (n & 3)));
    }
}

// One bit per pixel: set unless background; the sprite colour is the
// pixel's index + 16.
static void encodesinglecolorline(const picture &pic, const kestrin64_settings &k, long long x0, long long y,
                                  unsigned char *sprite, int line)
{
    for (int n = 0; n < SPRITEWIDTH; n++) {
        long long p = pixelat(pic, k, x0 + n, y);
        if (p != k.bgcolor) {
            sprite[3 * line + n / 8] |= (unsigned char)(0x80 >> (n & 7));
            sprite[COLORBYTE] = (unsigned char)(p + 16);
        }
    }
}

static void convert(const picture &pic, const kestrin64_settings &k, unsigned char *sprites)
{
    for (long long r = 0; r < k.spritesdown; r++)
        for (long long s = 0; s < k.spritesacross; s++) {
            unsigned char *sprite = sprites + (size_t)(r * k.spritesacross + s) * SPRITEBYTES;
            for (int line = 0; line < SPRITEHEIGHT; line++) {
                long long y = SPRITEHEIGHT * r + line;
                if (k.singlecolor)
                    encodesinglecolorline(pic, k, SPRITEWIDTH * s, y, sprite, line);
                else
                    encodemulticolorline(pic, k, SPRITEWIDTH * s, y, sprite, line);
            }
        }
}

// Negative counts and grids past the size limit cannot be given memory.
static bool gridfits(const kestrin64_settings &k)
{
    if (k.spritesacross < 0 || k.spritesdown < 0)
        return false;
    long long limit = MAXSPRITEDATA / SPRITEBYTES;
    return k.spritesacross <= limit && k.spritesdown <= limit && k.spritesacross * k.spritesdown <= limit;
}

bool kestrin64_loadpicture(const std::vector<unsigned char> &file, const kestrin64_settings &k, picture &pic)
{
    // Only the grid's pixels are kept; a grid that cannot be made keeps none.
    bool fits = gridfits(k);
    long long width = fits ? k.spritesacross * SPRITEWIDTH : 0;
    long long height = fits ? k.spritesdown * SPRITEHEIGHT : 0;
    return loadpicture(file, pic, width, height);
}

bool kestrin64_makesprites(const picture &pic, const kestrin64_settings &k, std::vector<unsigned char> &out)
{
    if (!gridfits(k))
        return false;
    size_t header = k.rawsave ? 0 : 2;
    try {
        out.assign(header + (size_t)(k.spritesacross * k.spritesdown * SPRITEBYTES), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!k.rawsave) {
        out[0] = (unsigned char)(k.startaddress & 0xff);
        out[1] = (unsigned char)(k.startaddress >> 8 & 0xff);
    }
    convert(pic, k, out.data() + header);
    return true;
}

//----------------------------------------------------------------------------
// Main
//----------------------------------------------------------------------------

static int failure(const char *message)
{
    say(message);
    return 1;
}

static int kestrin64(int argc, char **argv)
{
    say("KESTRIN64 - IFF picture to C64 sprite converter");
    if (argc < 2) {
        for (const char *line : usagetext)
            say(line);
        return 1;
    }

    say("* PROCESSING COMMAND LINE");
    kestrin64_settings settings;
    kestrin64_readarguments(argc, argv, settings);
    if (!settings.sourcegiven || !settings.destgiven)
        return failure("  Source & destination filenames needed!");

    say("* LOADING PICTURE");
    std::vector<unsigned char> file;
    fileio::readresult read = fileio::readfile(settings.sourcename.c_str(), MAXPICTUREFILE, file);
    if (read == fileio::read_toobig)
        say("  Picture file is larger than 64 MB.");
    picture pic;
    if (read != fileio::read_ok || !kestrin64_loadpicture(file, settings, pic))
        return failure("Shit happened!");

    // The sprite data is made before the destination is opened, and the
    // destination is replaced only by a whole file, so a failure never
    // leaves an old destination emptied.
    say("* CREATING DESTINATION FILE");
    std::vector<unsigned char> data;
    if (!kestrin64_makesprites(pic, settings, data))
        return failure("Out of memory while processing!");

    fileio::output dest;
    if (!fileio::openoutput(dest, settings.destname.c_str()))
        return failure("Shit happened!");
    fileio::writeoutput(dest, data.data(), data.size());
    say("* CLOSING DESTINATION & EXITING");
    if (!fileio::commitoutput(dest))
        return failure("Shit happened!");
    return 0;
}

int kestrin64_run(int argc, char **argv)
{
    try {
        return kestrin64(argc, argv);
    } catch (const std::bad_alloc &) {
        return failure("Out of memory while processing!");
    }
}
