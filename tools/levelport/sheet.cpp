// levelport - the mark on the blocks sheets tmx writes.
//
// A blocks sheet ends in a text chunk "levelport" holding a checksum of
// every chunk before it. A later tmx tells by it its own sheet, as it left
// it, from a picture someone made or changed (a program that saves the
// picture again drops the chunk or changes what it sums).
#include "levelport.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>

namespace levelport {

static const char sheetkeyword[] = "levelport";
static constexpr size_t pngsignature = 8, iendchunk = 12;

static std::string sheetmark(const unsigned char *chunks, size_t size)
{
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (size_t i = 0; i < size; i++) hash = (hash ^ chunks[i]) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", hash);
    return std::string("blocks sheet ") + hex;
}

bytes marksheet(const bytes &png)
{
    if (png.size() < pngsignature + iendchunk) return png;
    const auto end = png.end() - iendchunk;
    std::string text = sheetmark(png.data() + pngsignature, png.size() - pngsignature - iendchunk);
    bytes chunk = {0, 0, 0, 0, 't', 'E', 'X', 't'};
    chunk.insert(chunk.end(), sheetkeyword, sheetkeyword + sizeof sheetkeyword);  // with its zero
    chunk.insert(chunk.end(), text.begin(), text.end());
    size_t length = chunk.size() - 8;
    for (int k = 0; k < 4; k++) chunk[size_t(k)] = static_cast<unsigned char>(length >> (24 - 8 * k));
    unsigned long crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int k = 3; k >= 0; k--) chunk.push_back(static_cast<unsigned char>(crc >> (8 * k)));
    bytes out(png.begin(), end);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), end, png.end());
    return out;
}

// Made again from itself without the mark, a marked sheet is the same file.
bool ownsheet(const bytes &file)
{
    const size_t markchunk = 12 + sizeof sheetkeyword + sheetmark(nullptr, 0).size();  // with length, type, CRC
    if (file.size() < pngsignature + markchunk + iendchunk) return false;
    bytes unmarked(file.begin(), file.end() - static_cast<std::ptrdiff_t>(markchunk + iendchunk));
    unmarked.insert(unmarked.end(), file.end() - iendchunk, file.end());
    return marksheet(unmarked) == file;
}

}  // namespace levelport
