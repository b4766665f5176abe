// Fuzzes sprite files: loading, then drawing the first sprite, the last
// one and ids beyond them in all three ways, at places that take every
// clipping path (inside, cut on each side, rejected, coordinates at the ends
// of their range). The clip rectangle is kept small, so each draw writes
// few pixels however large the sprite claims to be: the time goes into
// decoding, where the file can do harm.
#include "enginefuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    enginefuzz_startscreen();
    return 0;
}

static const unsigned char table[256] = {1, 2, 3, 4, 5, 6, 7, 8};

// Draws a sprite at every place, taking the three ways in turn.
static void drawall(unsigned id)
{
    gfx_getspriteinfo(id);
    const EnginefuzzClip &c = enginefuzz_clip;
    const int w = spr_xsize, h = spr_ysize, hx = spr_xhotspot, hy = spr_yhotspot;
    // Top-left corners (the hot spot is added back below).
    const int corners[][2] = {
        {c.left + 1, c.top + 1},                    // inside, cut right and bottom when large
        {c.left - w / 2, c.top - h / 2},            // cut left and top
        {c.right - 1, c.bottom - 1},                // one pixel shows
        {c.left - w + 1, c.top - h + 1},            // only the last pixel shows
        {c.right, c.top},                           // just right of the rectangle
        {c.left, c.top - h},                        // just above it
    };
    int way = 0;
    for (const auto &k : corners) {
        int x = k[0] + hx, y = k[1] + hy;
        switch (way++ % 3) {
        case 0: gfx_drawsprite(x, y, id); break;
        case 1: gfx_drawspritex(x, y, id, table); break;
        default: gfx_drawspritesolid(x, y, id, 7); break;
        }
    }
    // Positions at the ends of the int range meet hot spots of either sign.
    gfx_drawsprite(-2147483647 - 1, 2147483647, id);
    gfx_drawspritex(2147483647, -2147483647 - 1, id, table);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<unsigned char> image;
    enginefuzz_linkone(image, data, size);
    if (!gfx_loadsprites(3, enginefuzz_name)) {
        if (rux_error == RUX_OK) std::abort();  // a failure must give its reason
        return 0;
    }
    enginefuzz_setclip();
    unsigned count = size >= 4 ? (unsigned)(data[0] | data[1] << 8 | data[2] << 16 | (unsigned)data[3] << 24) : 0;
    if (count >= 1) drawall((3u << 16) | 1);
    if (count > 1 && count <= 0xffff) drawall((3u << 16) | count);  // the last sprite
    // Ids naming no sprite draw nothing: number 0, beyond the file's
    // sprites, beyond the slots.
    for (unsigned id : {3u << 16, (3u << 16) | 0xffff, 0xffffffffu}) gfx_drawsprite(0, 0, id);
    enginefuzz_checkaround();
    gfx_unloadsprites(3);
    return 0;
}
