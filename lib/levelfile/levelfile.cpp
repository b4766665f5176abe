// levelfile - layouts, readers and writers of the eight level files, and
// char decoding.
#include "levelfile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace levelfile {

// ---------------------------------------------------------------------------
// The file table
// ---------------------------------------------------------------------------
const filelayout files[numfiles] = {
    {".lvz", zonefields * numzones, zonefields * numzones},
    {".lva", actorfields * numactors, actorfields * numactors},
    {".lvd", doorfields * numdoors, doorfields * numdoors},
    {".chr", storedchars * 8, storedchars * 8},
    {".chi", numchars, numchars},
    {".blk", 0, blockheader + blockbytes},
    {".chc", numchars, numchars},
    {".map", 0, mapheader + mapbytes},
};

// ---------------------------------------------------------------------------
// A level record
// ---------------------------------------------------------------------------
level::level()
{
    arrays a = view();
    for (int f = 0; f < numfiles; f++) setdefaults(a, static_cast<fileid>(f));
}

arrays level::view()
{
    arrays a{map.data(), &mapwidth, &mapheight, chars.data(), colours.data(), info.data(), blocks.data(),
             {}, {}, {}};
    for (int i = 0; i < zonefields; i++) a.zone[i] = zone[i];
    for (int i = 0; i < actorfields; i++) a.actor[i] = actor[i];
    for (int i = 0; i < doorfields; i++) a.door[i] = door[i];
    return a;
}

// ---------------------------------------------------------------------------
// Parts
// ---------------------------------------------------------------------------
// A view is its parts' pointers and nothing else: a pointer added to it
// without a part number fails here.
static_assert(sizeof(arrays) == numparts * sizeof(unsigned char *));

unsigned char *partbytes(const arrays &a, int p)
{
    switch (p) {
    case part_map: return a.map;
    case part_mapwidth: return reinterpret_cast<unsigned char *>(a.mapwidth);
    case part_mapheight: return reinterpret_cast<unsigned char *>(a.mapheight);
    case part_chars: return a.chars;
    case part_colours: return a.colours;
    case part_info: return a.info;
    case part_blocks: return a.blocks;
    default: break;
    }
    if (p >= part_zone && p < part_actor) return a.zone[p - part_zone];
    if (p >= part_actor && p < part_door) return a.actor[p - part_actor];
    if (p >= part_door && p < numparts) return a.door[p - part_door];
    return nullptr;
}

void setpart(arrays &a, int p, void *where)
{
    unsigned char *bytes = static_cast<unsigned char *>(where);
    switch (p) {
    case part_map: a.map = bytes; return;
    case part_mapwidth: a.mapwidth = static_cast<int *>(where); return;
    case part_mapheight: a.mapheight = static_cast<int *>(where); return;
    case part_chars: a.chars = bytes; return;
    case part_colours: a.colours = bytes; return;
    case part_info: a.info = bytes; return;
    case part_blocks: a.blocks = bytes; return;
    default: break;
    }
    if (p >= part_zone && p < part_actor) a.zone[p - part_zone] = bytes;
    else if (p >= part_actor && p < part_door) a.actor[p - part_actor] = bytes;
    else if (p >= part_door && p < numparts) a.door[p - part_door] = bytes;
}

void copylevel(const arrays &from, const arrays &to)
{
    for (int p = 0; p < numparts; p++) std::memcpy(partbytes(to, p), partbytes(from, p), partsize(p));
}

void setdefaults(const arrays &a, fileid file)
{
    switch (file) {
    case zonefile: {
        static const unsigned char newzone[zonefields] = {0, 1, 0, 1, 0, 11, 12, 0};
        for (int i = 0; i < zonefields; i++) std::memset(a.zone[i], newzone[i], numzones);
        break;
    }
    case actorfile:
        for (int i = 0; i < actorfields; i++) std::memset(a.actor[i], 0, numactors);
        break;
    case doorfile:
        std::memset(a.door[door_x], 0, numdoors);
        std::memset(a.door[door_y], 0, numdoors);
        std::memset(a.door[door_dest], doorfree, numdoors);
        break;
    case charfile: std::memset(a.chars, 0, charbytes); break;
    case infofile: std::memset(a.info, 0, numchars); break;
    case blockfile: std::memset(a.blocks, 0, blockbytes); break;
    case colourfile: std::memset(a.colours, 9, numchars); break;  // multicolour, own colour white
    case mapfile:
        std::memset(a.map, 0, mapbytes);
        *a.mapwidth = 100;
        *a.mapheight = 20;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
static void append(std::vector<unsigned char> &out, const unsigned char *p, size_t n)
{
    out.insert(out.end(), p, p + n);
}

static int clampsize(int v, int most) { return v < 0 ? 0 : (v > most ? most : v); }

std::vector<unsigned char> writebytes(const arrays &a, fileid file)
{
    std::vector<unsigned char> out;
    switch (file) {
    case zonefile:
        for (unsigned char *z : a.zone) append(out, z, numzones);
        break;
    case actorfile:
        for (unsigned char *s : a.actor) append(out, s, numactors);
        break;
    case doorfile:
        for (unsigned char *d : a.door) append(out, d, numdoors);
        break;
    case charfile: append(out, a.chars, storedchars * 8); break;
    case infofile: append(out, a.info, numchars); break;
    case colourfile: append(out, a.colours, numchars); break;
    case blockfile: {
        int len = countblocks(a.blocks) * blockchars;
        out = {0, static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len & 255)};
        append(out, a.blocks, len);
        break;
    }
    case mapfile: {
        int w = clampsize(*a.mapwidth, mapmaxx), h = clampsize(*a.mapheight, mapmaxy);
        int len = w * h;
        out = {static_cast<unsigned char>(w), static_cast<unsigned char>(h), 0,
               static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len & 255)};
        for (int r = 0; r < h; r++) append(out, a.map + r * mapstride, w);
        break;
    }
    default: break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
// Copies up to count bytes from data[at] on; returns how many were copied.
static size_t takeupto(unsigned char *dest, size_t count, const unsigned char *data, size_t size, size_t at)
{
    if (at >= size) return 0;
    size_t n = size - at < count ? size - at : count;
    std::memcpy(dest, data + at, n);
    return n;
}

// Each array in turn takes count bytes; a short file fills what it can.
static void readarrays(unsigned char *const *targets, int n, size_t count, const unsigned char *data, size_t size)
{
    size_t at = 0;
    for (int i = 0; i < n; i++) {
        size_t got = takeupto(targets[i], count, data, size, at);
        at += got;
        if (got < count) return;
    }
}

// Map header and rows; cells outside the new size keep their contents.
static void readmap(const arrays &a, const unsigned char *data, size_t size)
{
    if (size > 0) *a.mapwidth = data[0];
    if (size > 1) *a.mapheight = data[1];
    if (size < 2) return;
    // Both sizes are bytes, so every cell lies inside the 255 x 255 buffer.
    size_t w = data[0], cells = w * data[1];
    size_t at = size < mapheader ? size : mapheader;
    size_t got = size - at < cells ? size - at : cells;
    // Row by row: a whole map is 64 KB and loads are many in the fuzzer.
    for (size_t done = 0, row = 0; done < got; done += w, row++)
        std::memcpy(a.map + row * mapstride, data + at + done, std::min(w, got - done));
}

void readblocks(const arrays &a, const unsigned char *data, size_t size)
{
    takeupto(a.blocks, blockbytes, data, size, blockheader);
}

void readbytes(const arrays &a, fileid file, const unsigned char *data, size_t size)
{
    switch (file) {
    case zonefile: readarrays(a.zone, zonefields, numzones, data, size); break;
    case actorfile: readarrays(a.actor, actorfields, numactors, data, size); break;
    case doorfile: readarrays(a.door, doorfields, numdoors, data, size); break;
    case charfile: takeupto(a.chars, storedchars * 8, data, size, 0); break;
    case infofile: takeupto(a.info, numchars, data, size, 0); break;
    case colourfile: takeupto(a.colours, numchars, data, size, 0); break;
    case blockfile:
        std::memset(a.blocks, 0, blockbytes);
        readblocks(a, data, size);
        break;
    case mapfile: readmap(a, data, size); break;
    default: break;
    }
}

static std::string sizeproblem(size_t size, size_t expected)
{
    return std::to_string(size) + " bytes, expected " + std::to_string(expected);
}

std::string checkbytes(fileid file, const unsigned char *data, size_t size)
{
    if (file < 0 || file >= numfiles) return "no such level file";
    if (files[file].size) {
        if (size != static_cast<size_t>(files[file].size)) return sizeproblem(size, files[file].size);
        return "";
    }
    if (file == blockfile) {
        if (size < blockheader) return sizeproblem(size, blockheader + blockchars);
        size_t len = data[1] * 256 + data[2];
        if (data[0] != 0) return "header byte 0 is " + std::to_string(data[0]) + ", expected 0";
        if (len == 0 || len % blockchars || len > blockbytes)
            return "block data of " + std::to_string(len) + " bytes (16 per block, 1 to 256 blocks)";
        if (size != blockheader + len) return sizeproblem(size, blockheader + len);
        return "";
    }
    if (size < mapheader) return sizeproblem(size, mapheader + 1);
    size_t w = data[0], h = data[1], len = data[3] * 256 + data[4];
    if (w == 0 || h == 0) return "map of " + std::to_string(w) + " x " + std::to_string(h) + " blocks";
    if (data[2] != 0) return "header byte 2 is " + std::to_string(data[2]) + ", expected 0";
    if (len != w * h)
        return "header gives " + std::to_string(len) + " map bytes for " + std::to_string(w) + " x " +
               std::to_string(h) + " blocks";
    if (size != mapheader + len) return sizeproblem(size, mapheader + len);
    return "";
}

int countblocks(const unsigned char *blocks)
{
    for (int b = numblocks - 1; b >= 1; b--) {
        uint64_t half[2];
        std::memcpy(half, blocks + b * blockchars, blockchars);
        if (half[0] | half[1]) return b + 1;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Char decoding
// ---------------------------------------------------------------------------
// A char row is decoded eight pixels at a time: its byte is expanded into
// 8-byte masks, one per colour source, and the colours are merged through
// them. hiresmask[b] has 0xff in byte x when bit (7 - x) of b is set;
// pairmask[p][b] has 0xff in byte x when the bit pair of pixel x holds p.
// Byte x of each mask is pixel x in memory.
struct masks {
    uint64_t hires[256];
    uint64_t pair[4][256];
};

static constexpr int byteshift(int x)
{
    return std::endian::native == std::endian::little ? 8 * x : 56 - 8 * x;
}

static constexpr masks makemasks()
{
    masks m{};
    for (int b = 0; b < 256; b++)
        for (int x = 0; x < 8; x++) {
            uint64_t full = uint64_t{0xff} << byteshift(x);
            if ((b >> (7 - x)) & 1) m.hires[b] |= full;
            m.pair[(b >> (6 - (x & 6))) & 3][b] |= full;
        }
    return m;
}

static constexpr masks rowmasks = makemasks();

static inline uint64_t spread(unsigned colour)
{
    return 0x0101010101010101ULL * (colour & 0xff);
}

zonecolours coloursofzone(const arrays &a, int zone)
{
    int z = zone & (numzones - 1);
    return {a.zone[zone_bg][z], a.zone[zone_mc1][z], a.zone[zone_mc2][z]};
}

void decodechar(const unsigned char *src, unsigned v, zonecolours zc, unsigned char *dest, int stride)
{
    uint64_t bg = spread(zc.bg);
    if (!ismulticolour(v)) {
        uint64_t fg = spread(v);
        for (int y = 0; y < 8; y++) {
            uint64_t m = rowmasks.hires[src[y]];
            uint64_t row = (fg & m) | (bg & ~m);
            std::memcpy(dest + y * stride, &row, 8);
        }
        return;
    }
    uint64_t mc1 = spread(zc.mc1), mc2 = spread(zc.mc2), own = spread(owncolour(v));
    for (int y = 0; y < 8; y++) {
        unsigned b = src[y];
        uint64_t row = (bg & rowmasks.pair[0][b]) | (mc1 & rowmasks.pair[1][b]) |
                       (mc2 & rowmasks.pair[2][b]) | (own & rowmasks.pair[3][b]);
        std::memcpy(dest + y * stride, &row, 8);
    }
}

void decodeblock(const arrays &a, int b, zonecolours zc, unsigned char *dest, int stride)
{
    const unsigned char *chars = a.blocks + (b & 255) * blockchars;
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) {
            int n = chars[r * 4 + k];
            decodechar(a.chars + n * 8, a.colours[n], zc, dest + r * charpixels * stride + k * charpixels, stride);
        }
}

// ---------------------------------------------------------------------------
// Zones
// ---------------------------------------------------------------------------
int zoneat(const arrays &a, int c, int r)
{
    for (int z = 0; z < numzones; z++)
        if (c >= a.zone[zone_x1][z] && c < a.zone[zone_x2][z] && r >= a.zone[zone_y1][z] && r < a.zone[zone_y2][z])
            return z;
    return 0;
}

// ---------------------------------------------------------------------------
// names.txt
// ---------------------------------------------------------------------------
bool takenameline(const unsigned char *&at, const unsigned char *end, char *line)
{
    const size_t most = namebytes - 1;
    size_t avail = (size_t)(end - at), room = avail < most ? avail : most;
    if (room == 0) return false;
    const unsigned char *p = at;
    size_t taken = room;   // bytes used up; the line keeps as many characters
    bool crlf = false;
    if (const void *lf = std::memchr(p, '\n', room)) {
        taken = (size_t)(static_cast<const unsigned char *>(lf) - p) + 1;
        crlf = taken >= 2 && p[taken - 2] == '\r';
    } else if (room == most && p[most - 1] == '\r' && avail > most && p[most] == '\n') {
        taken = most + 1;   // the CR is the line's last character
        crlf = true;
    }
    size_t n = crlf ? taken - 1 : taken;
    std::memcpy(line, p, n);
    if (crlf) line[n - 1] = '\n';
    line[n] = 0;
    at += taken;
    return true;
}

int takename(namereader &r, char *line, int &list, int &index)
{
    if (namesdone(r) || line[0] == ' ' || line[0] == ';') return -1;
    size_t n = std::strlen(line);   // a zero byte ends the name
    if (n > 1) line[--n] = 0;
    if (namelistends[r.list] && n == 3 && std::memcmp(line, "end", 3) == 0) {
        r.list++;
        r.index = 0;
        return -1;
    }
    list = r.list;
    index = r.index;
    if (++r.index == namelistsize[r.list]) {
        r.list++;
        r.index = 0;
    }
    return (int)n;
}

}  // namespace levelfile
