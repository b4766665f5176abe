// levelpicture - drawing a level as a picture, shared by the editor's key p
// and levelport. Needs nothing but the level file library (the browser build
// of the editor links this part alone); the PNG writer is in pngout.cpp.
#include "levelpicture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace levelpicture {

using namespace levelfile;

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
std::string checkcolours(const level &l)
{
    for (int c = 0; c < numchars; c++)
        if (owncolour(l.colours[c]) > 15)
            return "char " + std::to_string(c) + " has colour byte " + std::to_string(l.colours[c]) +
                   " (0-15 allowed)";
    static const char *const fieldnames[3] = {"background", "multicolour 1", "multicolour 2"};
    for (int z = 0; z < numzones; z++)
        for (int f = 0; f < 3; f++)
            if (l.zone[zone_bg + f][z] > 15)
                return "zone " + std::to_string(z) + " has " + fieldnames[f] + " colour " +
                       std::to_string(l.zone[zone_bg + f][z]) + " (0-15 allowed)";
    return "";
}

// The 256 block images of one zone's colours, made when first asked for.
struct blockimages {
    const level &l;
    std::array<bytes, numzones> images;
    const unsigned char *block(int zone, int b)
    {
        bytes &img = images[zone];
        if (img.empty()) {
            img.resize(numblocks * blockpixels * blockpixels);
            zonecolours zc = coloursofzone(l.view(), zone);
            for (int n = 0; n < numblocks; n++)
                decodeblock(l.view(), n, zc, img.data() + n * blockpixels * blockpixels, blockpixels);
        }
        return img.data() + b * blockpixels * blockpixels;
    }
};

static void putblock(picture &p, int x, int y, const unsigned char *image)
{
    for (int row = 0; row < blockpixels; row++)
        std::memcpy(p.pixels.data() + static_cast<size_t>(y + row) * p.width + x, image + row * blockpixels,
                    blockpixels);
}

static picture blankpicture(int width, int height)
{
    picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, 0);
    return p;
}

picture drawmap(const level &l, int zone)
{
    int w = std::clamp(l.mapwidth, 0, mapmaxx), h = std::clamp(l.mapheight, 0, mapmaxy);
    picture p = blankpicture(w * blockpixels, h * blockpixels);
    blockimages cache{l, {}};
    arrays a = l.view();
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            int z = zone >= 0 ? zone & 15 : zoneat(a, c, r);
            putblock(p, c * blockpixels, r * blockpixels, cache.block(z, l.map[r * mapstride + c]));
        }
    return p;
}

picture drawchars(const level &l, int zone)
{
    picture p = blankpicture(16 * charpixels, 16 * charpixels);
    zonecolours zc = coloursofzone(l.view(), zone);
    for (int n = 0; n < numchars; n++)
        decodechar(l.chars.data() + n * 8, l.colours[n], zc,
                   p.pixels.data() + (n / 16) * charpixels * p.width + (n % 16) * charpixels, p.width);
    return p;
}

picture drawblocks(const level &l, int zone)
{
    picture p = blankpicture(16 * blockpixels, 16 * blockpixels);
    blockimages cache{l, {}};
    for (int b = 0; b < numblocks; b++)
        putblock(p, (b % 16) * blockpixels, (b / 16) * blockpixels, cache.block(zone & 15, b));
    return p;
}

}  // namespace levelpicture
