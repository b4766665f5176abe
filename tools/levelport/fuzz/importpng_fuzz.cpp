// Fuzzes import-png in memory: any bytes as a PNG picture, matched to the
// C64 colours and cut into chars, blocks and a map. Input: one control byte
// (bit 0 multicolour; bits 1-3 give the background, multicolour 1 and 2 as
// found from the picture or as the next three bytes), then the PNG file.
// A picture that cuts must draw back to itself, pixel for pixel (padded
// with background to whole blocks), and write level files that read back
// as the editor writes them. The palette is found from the picture.
#include "levelport.h"

#include <cstdint>
#include <cstdlib>

using namespace levelport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    cutoptions o;
    o.multicolour = data[0] & 1;
    int *colours[3] = {&o.background, &o.mc1, &o.mc2};
    for (int i = 0; i < 3; i++)
        if (data[0] >> (i + 1) & 1) *colours[i] = data[1 + i] & 15;
    picture p;
    std::unique_ptr<levelfile::level> l;
    try {
        p = decodepng(data + 4, size - 4);
        l = cutpicture(p, o);
    } catch (const failure &) {
        return 0;
    }
    // The picture at the top left, background cells padding it to blocks.
    picture drawn = drawmap(*l, -1);
    int bg = l->zone[levelfile::zone_bg][0];
    if (drawn.width != l->mapwidth * 32 || drawn.height != l->mapheight * 32 || drawn.width < p.width ||
        drawn.width - p.width >= 32 || drawn.height < p.height || drawn.height - p.height >= 32)
        std::abort();
    for (int y = 0; y < drawn.height; y++)
        for (int x = 0; x < drawn.width; x++) {
            int want = x < p.width && y < p.height ? p.pixels[static_cast<size_t>(y) * p.width + x] : bg;
            if (drawn.pixels[static_cast<size_t>(y) * drawn.width + x] != want) std::abort();
        }
    for (int f = 0; f < levelfile::numfiles; f++) {
        bytes b = levelfile::writebytes(l->view(), static_cast<levelfile::fileid>(f));
        if (!levelfile::checkbytes(static_cast<levelfile::fileid>(f), b.data(), b.size()).empty()) std::abort();
    }
    return 0;
}
