// Fuzzes palette files: loading, then setting and fading the palette. Values
// of any size must be taken without reading or writing outside the tables.
#include "enginefuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    int ok = gfx_loadpalette(enginefuzz_name);
    if (ok != (size >= 768)) std::abort();  // exactly the short files are refused
    if (!ok) return 0;
    gfx_setpalette();
    // Fade amounts from the file's own last bytes, so they range widely.
    int bright = size > 768 ? (int8_t)data[768] * 4 : 64;
    int add = size > 769 ? (int8_t)data[769] : 0;
    gfx_fadepalette(bright, add, -add, add * 3);
    gfx_fadepalette(-bright, 1000, -1000, 0);
    gfx_setmaxcolors(size > 770 ? data[770] + 1 : 256);
    gfx_setpalette();
    gfx_setmaxcolors(256);
    gfx_showscreen();
    return 0;
}
