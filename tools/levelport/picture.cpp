// levelport - PNG in, and cutting a picture into chars, blocks and a map.
// (Drawing and PNG out are the level picture library's.)
#include "levelport.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace levelport {

using namespace levelfile;

bytes encodepng(const picture &p, int scale, int strips)
{
    std::string why;
    bytes png = levelpicture::encodepng(p, scale, strips, why);
    if (png.empty()) fail(why);
    return png;
}

// libpng reports its errors here and must not return.
static void pngfailed(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

static void pngwarning(png_structp, png_const_charp) {}

// ---------------------------------------------------------------------------
// PNG in
// ---------------------------------------------------------------------------
// The file is walked chunk by chunk before libpng sees any of it: every
// chunk must lie wholly inside the file, and only the chunks the pixels
// come from (IHDR, PLTE, IDAT, IEND, and any other critical chunk, which
// libpng refuses) are handed on. Ancillary chunks (text, colour profiles,
// thumbnails, colour hints) are skipped unread: nothing in them changes the
// colour a pixel matches, and libpng would allocate, inflate or keep them.
// libpng then reads progressively, fed a piece at a time, and the feeding
// stops at the end of the chunk that holds the picture's last row: image
// data running on past the picture is never inflated.
constexpr int maxside = mapmaxx * blockpixels;  // 8160

struct pngreader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const unsigned char *data = nullptr;
    size_t end = 0;              // after IEND, or the file's end
    size_t imagebytes = 0;       // the IDAT chunks, with their length, name and CRC
    bool indexed = false, interlaced = false;
    bool done = false;           // the last row is in
    picture p;
    bytes rows;                  // interlaced pictures: all rows, filled pass by pass
    size_t rowbytes = 0;
    int indexmap[256];           // palette pictures: C64 colour of each entry, -1 far, -2 none
    png_colorp plte = nullptr;
    std::string why;             // why a callback stopped libpng; empty: libpng's own error
    bytes piece;
    ~pngreader() { png_destroy_read_struct(&png, &info, nullptr); }
};

static uint32_t chunklength(const unsigned char *at)
{
    return static_cast<uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

static bool ancillary(const unsigned char *chunk) { return chunk[4] & 0x20; }
static bool named(const unsigned char *chunk, const char *name) { return std::memcmp(chunk + 4, name, 4) == 0; }

static std::string chunkname(const unsigned char *chunk)
{
    for (int i = 4; i < 8; i++)
        if (!std::isalpha(chunk[i])) return "a chunk";
    return "the " + std::string(reinterpret_cast<const char *>(chunk + 4), 4) + " chunk";
}

// Walks the chunks once before libpng sees any: each must lie wholly inside
// the file (libpng would allocate what a text or profile chunk claims before
// finding the bytes missing), and the critical ones other than IDAT must be
// as small as their kind allows (IHDR 13 bytes, PLTE 768, IEND none; libpng
// would gather a longer one whole, piece by piece, before refusing it).
static void scanchunks(const unsigned char *data, size_t size, pngreader &r)
{
    size_t at = 8;
    while (at < size) {
        size_t left = size - at;
        if (left < 12) fail("damaged PNG picture: the file ends inside the chunk at byte " + std::to_string(at));
        const unsigned char *chunk = data + at;
        uint32_t length = chunklength(chunk);
        if (length > 0x7fffffffu || length > left - 12)
            fail("damaged PNG picture: " + chunkname(chunk) + " at byte " + std::to_string(at) + " claims " +
                 std::to_string(length) + " bytes, the file has room for " + std::to_string(left - 12));
        if (!ancillary(chunk) && named(chunk, "IDAT")) r.imagebytes += 12 + static_cast<size_t>(length);
        else if (!ancillary(chunk) && length > 768)
            fail("damaged PNG picture: " + chunkname(chunk) + " at byte " + std::to_string(at) + " is " +
                 std::to_string(length) + " bytes long");
        at += 12 + static_cast<size_t>(length);
        if (named(chunk, "IEND")) break;
    }
    r.end = at;
}

// The C64 colour of an RGB value, or -1 when none lies within the tolerance.
static int c64colour(unsigned r, unsigned g, unsigned b)
{
    int best = -1, bestdistance = colourtolerance * colourtolerance + 1;
    for (int c = 0; c < 16; c++) {
        int dr = static_cast<int>(r) - c64rgb[c][0], dg = static_cast<int>(g) - c64rgb[c][1],
            db = static_cast<int>(b) - c64rgb[c][2];
        int d = dr * dr + dg * dg + db * db;
        if (d < bestdistance) {
            best = c;
            bestdistance = d;
        }
    }
    return best;
}

[[noreturn]] static void farcolour(int x, int y, unsigned r, unsigned g, unsigned b)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", r & 255, g & 255, b & 255);
    fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " + hex + ", farther than " +
         std::to_string(colourtolerance) + " from every C64 colour");
}

// Matches one row of RGB pixels; a cache of the last colour serves the runs
// that make most pictures.
static void matchrow(const unsigned char *rgb, int width, int y, unsigned char *out)
{
    unsigned last = 0xffffffff;
    int lastcolour = 0;
    for (int x = 0; x < width; x++, rgb += 3) {
        unsigned key = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        if (key != last) {
            lastcolour = c64colour(rgb[0], rgb[1], rgb[2]);
            if (lastcolour < 0) farcolour(x, y, rgb[0], rgb[1], rgb[2]);
            last = key;
        }
        out[x] = static_cast<unsigned char>(lastcolour);
    }
}

// Palette entries become C64 colours once; a pixel of an entry far from
// every C64 colour fails where it is used.
static void matchindexrow(const unsigned char *indices, const int *indexmap, const png_color *plte, int width,
                          int y, unsigned char *out)
{
    for (int x = 0; x < width; x++) {
        int c = indexmap[indices[x]];
        if (c == -2) fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses palette entry " +
                          std::to_string(indices[x]) + ", which the picture does not have");
        if (c < 0) farcolour(x, y, plte[indices[x]].red, plte[indices[x]].green, plte[indices[x]].blue);
        out[x] = static_cast<unsigned char>(c);
    }
}

static void matchrows(pngreader &r, const unsigned char *row, int y)
{
    unsigned char *out = r.p.pixels.data() + static_cast<size_t>(y) * r.p.width;
    if (r.indexed) matchindexrow(row, r.indexmap, r.plte, r.p.width, y, out);
    else matchrow(row, r.p.width, y, out);
}

// Why a picture of this size cannot be read, or empty. rawrow is the bytes
// of a row as stored, before any conversion.
static std::string sizeproblem(png_uint_32 width, png_uint_32 height, size_t rawrow, size_t imagebytes)
{
    if (width % blockpixels || height % blockpixels)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; both sides must be multiples of 32";
    if (width > maxside || height > maxside)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; at most 8160 x 8160 (255 x 255 blocks)";
    // The image data inflates to each row after a filter byte (an interlaced
    // picture's seven passes add a few bytes a row). Deflate stores data
    // that does not compress with 5 bytes of framing per 64 KB, and no
    // encoder's codes take more than 9 bits a byte, so twice the raw size
    // (plus room for small pictures and the 12 bytes around each IDAT chunk)
    // holds any honest encoder's output; more is padding that would only
    // cost time to read.
    size_t raw = static_cast<size_t>(height) * (rawrow + 8);
    size_t most = 2 * raw + (1u << 20);
    if (imagebytes > most)
        return "the picture has " + std::to_string(imagebytes) + " bytes of image data, more than a " +
               std::to_string(width) + " x " + std::to_string(height) + " picture can need (" +
               std::to_string(most) + ")";
    return "";
}

// Runs inside libpng, which is not made to be thrown through: each step
// reports a failure as false with the reason in r.why, and the callback then
// stops libpng with png_error.
static bool allocatepicture(pngreader &r, png_uint_32 width, png_uint_32 height)
{
    try {
        r.p.width = static_cast<int>(width);
        r.p.height = static_cast<int>(height);
        r.p.pixels.resize(static_cast<size_t>(width) * height);
        if (r.interlaced) r.rows.resize(r.rowbytes * height);
    } catch (const std::bad_alloc &) {
        r.why = "out of memory";
        return false;
    }
    return true;
}

static bool startrows(pngreader &r)
{
    png_structp png = r.png;
    png_infop info = r.info;
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    try {
        r.why = sizeproblem(width, height, png_get_rowbytes(png, info), r.imagebytes);
    } catch (const std::bad_alloc &) {
        r.why = "out of memory";
    }
    if (!r.why.empty()) return false;
    r.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (r.indexed) {
        int entries = 0;
        if (!png_get_PLTE(png, info, &r.plte, &entries)) entries = 0;
        for (int i = 0; i < 256; i++)
            r.indexmap[i] = i < entries ? c64colour(r.plte[i].red, r.plte[i].green, r.plte[i].blue) : -2;
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
    }
    r.interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    r.rowbytes = png_get_rowbytes(png, info);
    if (r.rowbytes != static_cast<size_t>(width) * (r.indexed ? 1 : 3)) {
        r.why = "unsupported PNG picture";
        return false;
    }
    return allocatepicture(r, width, height);
}

static void pnginfo(png_structp png, png_infop)
{
    if (!startrows(*static_cast<pngreader *>(png_get_progressive_ptr(png)))) png_error(png, "refused");
}

// A row of an interlaced picture is combined into the whole (and matched
// once all passes are in); a row of a plain one is matched at once.
static bool takerow(pngreader &r, png_bytep row, png_uint_32 y, int pass)
{
    if (y >= static_cast<png_uint_32>(r.p.height)) return true;
    if (r.interlaced) {
        png_progressive_combine_row(r.png, r.rows.data() + y * r.rowbytes, row);
    } else {
        try {
            matchrows(r, row, static_cast<int>(y));
        } catch (const failure &f) {
            r.why = f.message;
            return false;
        } catch (const std::bad_alloc &) {
            r.why = "out of memory";
            return false;
        }
    }
    if (pass == (r.interlaced ? 6 : 0) && y + 1 == static_cast<png_uint_32>(r.p.height)) r.done = true;
    return true;
}

static void pngrow(png_structp png, png_bytep row, png_uint_32 y, int pass)
{
    if (!takerow(*static_cast<pngreader *>(png_get_progressive_ptr(png)), row, y, pass)) png_error(png, "refused");
}

// Feeds libpng the signature and the critical chunks, up to the end of the
// one that holds the last row (libpng checks its CRC without inflating the
// rest); false when libpng or a callback stopped. Nothing but r, which
// lives outside, is kept across setjmp.
static bool feedpng(pngreader &r)
{
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_progressive_read_fn(r.png, &r, pnginfo, pngrow, nullptr);
    for (size_t at = 0, next = 8; at < r.end && !r.done; at = next) {
        if (at > 0) {
            next = at + 12 + chunklength(r.data + at);
            if (ancillary(r.data + at)) continue;
        }
        while (at < next) {
            // A copy: png_process_data takes a buffer it may write to.
            size_t n = std::min(r.piece.size(), next - at);
            std::memcpy(r.piece.data(), r.data + at, n);
            png_process_data(r.png, r.info, r.piece.data(), n);
            at += n;
        }
    }
    return true;
}

picture decodepng(const unsigned char *data, size_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8)) fail("not a PNG picture");
    pngreader r;
    r.data = data;
    scanchunks(data, size, r);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfailed, pngwarning);
    if (!r.png) fail("out of memory");
    r.info = png_create_info_struct(r.png);
    if (!r.info) fail("out of memory");
    png_set_user_limits(r.png, 1000000, 1000000);
    png_set_chunk_malloc_max(r.png, 8 << 20);
    r.piece.resize(1 << 16);
    if (!feedpng(r)) fail(r.why.empty() ? "damaged PNG picture" : r.why);
    if (!r.done) fail("damaged PNG picture: the image data ends before the last row");
    if (r.interlaced)
        for (int y = 0; y < r.p.height; y++) matchrows(r, r.rows.data() + y * r.rowbytes, y);
    return std::move(r.p);
}

// ---------------------------------------------------------------------------
// Cutting a picture into chars, blocks and a map
// ---------------------------------------------------------------------------
static std::string cellname(int x, int y)
{
    return "cell (" + std::to_string(x / charpixels) + ", " + std::to_string(y / charpixels) + ") at pixel (" +
           std::to_string(x) + ", " + std::to_string(y) + ")";
}

static std::string colourlist(unsigned used)
{
    std::string s;
    for (int c = 0; c < 16; c++)
        if (used >> c & 1) s += (s.empty() ? "" : ", ") + std::to_string(c);
    return s;
}

// The shared colours: those given, the others found from the picture. A
// colour of 8 or more can only be a shared one, so such colours are taken
// first; among the chosen, the most common becomes the background.
static zonecolours sharedcolours(const picture &p, const cutoptions &o)
{
    int slots = o.multicolour ? 3 : 1;
    int given[3] = {o.background, o.multicolour ? o.mc1 : 11, o.multicolour ? o.mc2 : 12};
    if (given[0] >= 0 && given[1] >= 0 && given[2] >= 0)
        return {static_cast<unsigned char>(given[0]), static_cast<unsigned char>(given[1]),
                static_cast<unsigned char>(given[2])};
    // Four tallies side by side keep the counting loop from waiting on
    // itself when neighbouring pixels have one colour.
    std::array<std::array<size_t, 16>, 4> tally{};
    size_t n = p.pixels.size(), i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; k++) tally[k][p.pixels[i + k] & 15]++;
    for (; i < n; i++) tally[0][p.pixels[i] & 15]++;
    std::array<size_t, 16> count{};
    for (int c = 0; c < 16; c++) count[c] = tally[0][c] + tally[1][c] + tally[2][c] + tally[3][c];
    auto isgiven = [&](int c) {
        for (int i = 0; i < slots; i++)
            if (given[i] == c) return true;
        return false;
    };
    // Candidates: colours 8-15 first, each group by falling count.
    std::vector<int> candidates;
    for (int c = 0; c < 16; c++)
        if (count[c] && !isgiven(c)) candidates.push_back(c);
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
        if ((a >= 8) != (b >= 8)) return a >= 8;
        return count[a] > count[b];
    });
    std::vector<int> open, chosen;
    for (int i = 0; i < slots; i++)
        if (given[i] < 0) open.push_back(i);
    for (size_t i = 0; i < open.size() && i < candidates.size(); i++) chosen.push_back(candidates[i]);
    std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) { return count[a] > count[b]; });
    static const int fallback[3] = {0, 11, 12};
    for (size_t i = 0; i < open.size(); i++) given[open[i]] = i < chosen.size() ? chosen[i] : fallback[open[i]];
    return {static_cast<unsigned char>(given[0]), static_cast<unsigned char>(given[1]),
            static_cast<unsigned char>(given[2])};
}

struct charcode {
    unsigned char bytes[8];
    unsigned char colour;
};

// One 8x8 cell as a char: multicolour when allowed and the cell's pixels
// come in equal pairs of the shared colours and one colour 0-7; otherwise
// single colour, the background and one colour 0-7.
static charcode cutcell(const unsigned char *px, int stride, zonecolours zc, bool multicolour, int x, int y)
{
    charcode code{};
    unsigned used = 0;
    bool pairs = true;
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++) {
            used |= 1u << px[row * stride + col];
            if (col & 1 && px[row * stride + col] != px[row * stride + col - 1]) pairs = false;
        }
    unsigned shared = 1u << zc.bg | (multicolour ? (1u << zc.mc1 | 1u << zc.mc2) : 0);
    unsigned own = used & ~shared;
    if (multicolour && pairs && (own & (own - 1)) == 0 && own < 0x100) {
        int owncol = own ? std::countr_zero(own) : 0;
        for (int row = 0; row < 8; row++) {
            unsigned b = 0;
            for (int k = 0; k < 4; k++) {
                int c = px[row * stride + 2 * k];
                unsigned pair = c == zc.bg ? 0 : c == zc.mc1 ? 1 : c == zc.mc2 ? 2 : 3;
                b |= pair << (6 - 2 * k);
            }
            code.bytes[row] = static_cast<unsigned char>(b);
        }
        code.colour = static_cast<unsigned char>(owncol + 8);
        return code;
    }
    unsigned fg = used & ~(1u << zc.bg);
    if ((fg & (fg - 1)) == 0 && fg < 0x100) {
        int fgcol = fg ? std::countr_zero(fg) : 0;
        for (int row = 0; row < 8; row++) {
            unsigned b = 0;
            for (int col = 0; col < 8; col++)
                if (px[row * stride + col] != zc.bg) b |= 0x80u >> col;
            code.bytes[row] = static_cast<unsigned char>(b);
        }
        code.colour = static_cast<unsigned char>(fgcol);
        return code;
    }
    std::string rule = multicolour ? "a char shows the background and one colour 0-7, or in pixels two wide the "
                                     "three shared colours (" + colourlist(shared) + ") and one colour 0-7"
                                   : "a single-colour char shows the background (" + std::to_string(zc.bg) +
                                         ") and one colour 0-7";
    fail(cellname(x, y) + " has colours " + colourlist(used) + "; " + rule);
}

std::unique_ptr<level> cutpicture(const picture &p, const cutoptions &o)
{
    if (p.width <= 0 || p.height <= 0 || p.width % blockpixels || p.height % blockpixels ||
        p.width > maxside || p.height > maxside)
        fail("the picture is " + std::to_string(p.width) + " x " + std::to_string(p.height) +
             " pixels; both sides must be multiples of 32, at most 8160");
    for (int v : {o.background, o.mc1, o.mc2})
        if (v > 15) fail("colour " + std::to_string(v) + " is not a C64 colour (0-15)");
    zonecolours zc = sharedcolours(p, o);
    auto l = std::make_unique<level>();
    int bw = p.width / blockpixels, bh = p.height / blockpixels;
    std::unordered_map<std::string, int> charids, blockids;
    int firstcharover = -1, firstblockover = -1;  // pixel offsets
    std::string blockkey(blockchars * 2, '\0');
    for (int br = 0; br < bh; br++)
        for (int bc = 0; bc < bw; bc++) {
            for (int k = 0; k < blockchars; k++) {
                int x = bc * blockpixels + (k % 4) * charpixels, y = br * blockpixels + (k / 4) * charpixels;
                charcode code = cutcell(p.pixels.data() + static_cast<size_t>(y) * p.width + x, p.width, zc,
                                        o.multicolour, x, y);
                std::string key(reinterpret_cast<const char *>(code.bytes), 8);
                key += static_cast<char>(code.colour);
                auto [it, added] = charids.emplace(key, static_cast<int>(charids.size()));
                int id = it->second;
                if (added && id < storedchars) {
                    std::memcpy(l->chars.data() + id * 8, code.bytes, 8);
                    l->colours[id] = code.colour;
                }
                if (added && id == storedchars) firstcharover = y * p.width + x;
                blockkey[2 * k] = static_cast<char>(id & 255);
                blockkey[2 * k + 1] = static_cast<char>(id >> 8);
            }
            auto [it, added] = blockids.emplace(blockkey, static_cast<int>(blockids.size()));
            int id = it->second;
            if (added && id < numblocks)
                for (int k = 0; k < blockchars; k++)
                    l->blocks[id * blockchars + k] = static_cast<unsigned char>(blockkey[2 * k]);
            if (added && id == numblocks) firstblockover = br * blockpixels * p.width + bc * blockpixels;
            l->map[br * mapstride + bc] = static_cast<unsigned char>(id);
        }
    // Char 255 is not kept in the level's char file, so 255 chars fit.
    if (firstcharover >= 0)
        fail("the picture needs " + std::to_string(charids.size()) + " different chars, at most " +
             std::to_string(storedchars) + " fit; the first over the limit is " +
             cellname(firstcharover % p.width, firstcharover / p.width));
    if (firstblockover >= 0) {
        int x = firstblockover % p.width, y = firstblockover / p.width;
        fail("the picture needs " + std::to_string(blockids.size()) + " different blocks, at most 256 fit; the first "
             "over the limit is block (" + std::to_string(x / blockpixels) + ", " + std::to_string(y / blockpixels) +
             ") at pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    }
    l->mapwidth = bw;
    l->mapheight = bh;
    l->zone[zone_x1][0] = 0;
    l->zone[zone_y1][0] = 0;
    l->zone[zone_x2][0] = static_cast<unsigned char>(bw);
    l->zone[zone_y2][0] = static_cast<unsigned char>(bh);
    l->zone[zone_bg][0] = zc.bg;
    l->zone[zone_mc1][0] = zc.mc1;
    l->zone[zone_mc2][0] = zc.mc2;
    return l;
}

}  // namespace levelport
