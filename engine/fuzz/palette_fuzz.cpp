// Fuzzes palette files: loading, then fading and setting the palette. Values
// of any size must be taken without reading or writing outside the tables.
// Showing a frame is left out, and the screen is tiny: the window system
// converts every pixel when the colours change, the same work whatever the
// palette holds.
#include "enginefuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen(16, 8);
    return 0;
}

// A signed 32-bit number from the bytes past the 768 of the palette, or a
// default when the input ends first.
static int extra(const uint8_t *data, size_t size, size_t at, int otherwise)
{
    if (size < at + 4) return otherwise;
    const uint8_t *p = data + at;
    return (int)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    int ok = gfx_loadpalette(enginefuzz_name);
    if (ok != (size >= 768)) std::abort();  // exactly the short files are refused
    if (!ok) return 0;
    // The fade's brightness and additions come from the input's bytes after
    // the palette, over the whole range of an int.
    gfx_fadepalette(extra(data, size, 768, 64), extra(data, size, 772, 0), extra(data, size, 776, 0),
                    extra(data, size, 780, 0));
    gfx_setmaxcolors(size > 784 ? data[784] + 1 : 256);
    gfx_setpalette();
    gfx_setmaxcolors(256);
    return 0;
}
