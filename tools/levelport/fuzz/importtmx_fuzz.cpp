// Fuzzes import-tmx in memory: any bytes as a Tiled map read into a level,
// in the XML form or, when the bytes start with '{', the JSON form. A map
// that reads must write out as a map that reads back to the same level
// (map cells, actors, doors and zones), in both forms and every tile
// encoding.
#include "levelport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace levelport;
using namespace levelfile;

static bool samelevel(const level &a, const level &b)
{
    if (a.mapwidth != b.mapwidth || a.mapheight != b.mapheight) return false;
    for (int r = 0; r < a.mapheight; r++)
        if (std::memcmp(&a.map[r * mapstride], &b.map[r * mapstride], a.mapwidth)) return false;
    return !std::memcmp(a.zone, b.zone, sizeof a.zone) && !std::memcmp(a.actor, b.actor, sizeof a.actor) &&
           !std::memcmp(a.door, b.door, sizeof a.door);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto l = std::make_unique<level>();
    try {
        readtmx(reinterpret_cast<const char *>(data), size, *l);
    } catch (const failure &) {
        return 0;
    }
    for (auto write : {writetmx, writetmj})
        for (tileencoding e : {tileencoding::csv, tileencoding::base64, tileencoding::zlib, tileencoding::gzip,
                               tileencoding::zstd}) {
            std::string map = write(*l, nullptr, "blocks.png", e);
            auto back = std::make_unique<level>();
            try {
                readtmx(map.data(), map.size(), *back);
            } catch (const failure &) {
                std::abort();
            }
            if (!samelevel(*l, *back)) std::abort();
        }
    return 0;
}
