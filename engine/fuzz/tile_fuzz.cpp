// Fuzzes tile files: loading, then drawing the first tiles, the last one and
// numbers beyond them at places that take every clipping path. The clip
// rectangle is kept small, so each draw writes few pixels however large
// the tiles claim to be.
#include "enginefuzz.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen();
    return 0;
}

// The tile size the file gives (a 32-bit number each).
static long long tilesize(const uint8_t *p)
{
    return (long long)(p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24);
}

static void drawall(unsigned number, long long w, long long h)
{
    const EnginefuzzClip &c = enginefuzz_clip;
    // Top-left corners: inside, cut left and top, one pixel showing at
    // either corner, just outside, and at the ends of the int range.
    const long long corners[][2] = {
        {c.left + 1, c.top + 1},   {c.left - w / 2, c.top - h / 2}, {c.right - 1, c.bottom - 1},
        {c.left - w + 1, c.top - h + 1}, {c.right, c.top}, {c.left, c.top - h},
        {-2147483647LL - 1, -2147483647LL - 1}, {2147483647, 2147483647},
    };
    for (const auto &k : corners) {
        // Corners that do not fit an int stand for far outside.
        int x = (int)std::clamp<long long>(k[0], -2147483647LL - 1, 2147483647);
        int y = (int)std::clamp<long long>(k[1], -2147483647LL - 1, 2147483647);
        gfx_drawtile(x, y, number);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    if (!gfx_loadtiles(enginefuzz_name)) {
        if (rux_error == RUX_OK) std::abort();
        return 0;
    }
    enginefuzz_setclip();
    // A loaded file holds at least its 12-byte head.
    unsigned count = (unsigned)tilesize(data);
    long long w = tilesize(data + 4), h = tilesize(data + 8);
    for (unsigned n = 1; n <= 4 && n <= count; n++) drawall(n, w, h);
    if (count > 4) drawall(count, w, h);   // the last tile
    // Numbers naming no tile draw nothing.
    for (unsigned n : {0u, count + 1, 0xffffffffu}) gfx_drawtile(enginefuzz_clip.left, enginefuzz_clip.top, n);
    enginefuzz_checkaround();
    return 0;
}
