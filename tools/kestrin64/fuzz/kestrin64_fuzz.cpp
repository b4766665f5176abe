// Fuzzes kestrin64's picture loading and sprite conversion in memory: IFF
// ILBM and PBM pictures with the grid and colour switches taken from the
// input. Input: four control bytes, then the picture file.
//   byte 0, 1  sprites across and down (0-7; bit 7 makes the count negative)
//   byte 2     bit 0 raw save, bit 1 single colour, bits 4-7 background colour
//   byte 3     multicolour 1 (low nybble) and 2 (high nybble)
// A converted grid must have exactly the grid's size, and decoding only the
// part of the picture the grid covers must give the same sprites as
// decoding the whole picture.
#include "kestrin64.h"

#include <cstdint>
#include <cstdlib>

static long long count(uint8_t b)
{
    return (b & 0x80) ? -(long long)(b & 7) - 1 : (long long)(b & 7);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    kestrin64_settings k;  // the program's defaults, then the switches
    k.spritesacross = count(data[0]);
    k.spritesdown = count(data[1]);
    k.bgcolor = data[2] >> 4;
    k.multicolor1 = data[3] & 15;
    k.multicolor2 = data[3] >> 4;
    k.startaddress = 0x0801;
    k.rawsave = data[2] & 1;
    k.singlecolor = data[2] & 2;

    static std::vector<unsigned char> file, sprites, whole;
    file.assign(data + 4, data + size);
    picture pic;
    bool loaded = kestrin64_loadpicture(file, k, pic);
    picture full;
    if (loadpicture(file, full) != loaded) std::abort();  // the same pictures are refused
    if (!loaded) return 0;
    if (pic.keptwidth > pic.width || pic.keptheight > pic.height ||
        pic.pixels.size() != size_t(pic.keptwidth) * size_t(pic.keptheight))
        std::abort();

    bool made = kestrin64_makesprites(pic, k, sprites);
    if (made != (k.spritesacross >= 0 && k.spritesdown >= 0)) std::abort();
    if (!made) return 0;
    size_t expect = size_t(k.spritesacross * k.spritesdown * KESTRIN64_SPRITEBYTES) + (k.rawsave ? 0 : 2);
    if (sprites.size() != expect) std::abort();
    if (!kestrin64_makesprites(full, k, whole) || whole != sprites) std::abort();
    return 0;
}
