// Fuzzes import-png in memory: any bytes as a PNG picture, matched to the
// C64 colours and cut into chars, blocks and a map. Input: one control byte
// (bit 0 multicolour; bits 1-3 give the background, multicolour 1 and 2 as
// found from the picture or as the next three bytes), then the PNG file.
// A picture that cuts must draw back to itself, pixel for pixel, and write
// level files that read back as the editor writes them.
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
    if (drawmap(*l, -1).pixels != p.pixels) std::abort();
    for (int f = 0; f < levelfile::numfiles; f++) {
        bytes b = levelfile::writebytes(l->view(), static_cast<levelfile::fileid>(f));
        if (!levelfile::checkbytes(static_cast<levelfile::fileid>(f), b.data(), b.size()).empty()) std::abort();
    }
    return 0;
}
