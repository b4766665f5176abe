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

bytes encodepng(const picture &p, int scale, int strips, const c64palette &palette)
{
    std::string why;
    bytes png = levelpicture::encodepng(p, scale, strips, why, palette);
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
//
// Each pixel becomes the nearest colour of the target palette. When the
// palette is to be found, each colour is also weighed against every
// palette as it is read: how many pixels lie farther than the tolerance
// from all of a palette's colours, and the sum of the squared distances to
// the nearest. When the palette that fits best is not the one the picture
// was first matched in, its pixels are turned into that palette's colours,
// or (where two colours of the one became one of the other, or no palette
// fits) the picture is read again.
constexpr int maxside = mapmaxx * blockpixels;  // 8160
constexpr uint32_t tolerancesquared = colourtolerance * colourtolerance;

// One RGB colour against the palettes: the nearest colour of each and the
// squared distance to it.
struct colourmatch {
    unsigned char colour[numpalettes];
    uint32_t distance[numpalettes];
};

// The palettes' colours channel by channel, so that the distances to all
// 16 are worked out side by side.
struct palettechannels {
    int32_t r[16], g[16], b[16];
};

static const std::array<palettechannels, numpalettes> &channels()
{
    static const std::array<palettechannels, numpalettes> table = [] {
        std::array<palettechannels, numpalettes> t{};
        for (int p = 0; p < numpalettes; p++)
            for (int c = 0; c < 16; c++) {
                t[p].r[c] = c64palettes[p].rgb[c][0];
                t[p].g[c] = c64palettes[p].rgb[c][1];
                t[p].b[c] = c64palettes[p].rgb[c][2];
            }
        return t;
    }();
    return table;
}

// Matches the colour in palettes first to last - 1 (the others are left
// as they were). A squared distance (at most 3 x 255 x 255, 18 bits) above
// a colour's number makes one key a colour, so the nearest is the smallest
// key, and of equals the lowest colour.
static void matchcolour(unsigned r, unsigned g, unsigned b, int first, int last, colourmatch &m)
{
    const std::array<palettechannels, numpalettes> &table = channels();
    for (int p = first; p < last; p++) {
        const palettechannels &t = table[p];
        uint32_t best = UINT32_MAX;
        for (int c = 0; c < 16; c++) {
            int32_t dr = static_cast<int32_t>(r) - t.r[c], dg = static_cast<int32_t>(g) - t.g[c],
                    db = static_cast<int32_t>(b) - t.b[c];
            uint32_t key = static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 4 | static_cast<uint32_t>(c);
            best = std::min(best, key);
        }
        m.colour[p] = static_cast<unsigned char>(best & 15);
        m.distance[p] = best >> 4;
    }
}

static colourmatch matchcolour(unsigned r, unsigned g, unsigned b)
{
    colourmatch m;
    matchcolour(r, g, b, 0, numpalettes, m);
    return m;
}

// The matches of the colours seen last, by a hash of the colour: the few
// colours of a picture (and the shades around them) are matched once each,
// in palettes first to last - 1.
struct colourcache {
    static constexpr unsigned slots = 4096;
    int first = 0, last = numpalettes;
    std::vector<uint32_t> keys = std::vector<uint32_t>(slots, 0xffffffff);
    std::vector<colourmatch> matches = std::vector<colourmatch>(slots);
    const colourmatch &lookup(uint32_t rgb)
    {
        unsigned slot = (rgb * 2654435761u) >> 20;
        if (keys[slot] != rgb) {
            keys[slot] = rgb;
            matchcolour(rgb >> 16, rgb >> 8 & 255, rgb & 255, first, last, matches[slot]);
        }
        return matches[slot];
    }
};

struct farpixel {
    int x, y;
    uint32_t rgb;
};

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
    std::string why;             // why a callback stopped libpng; empty: libpng's own error
    bytes piece;

    int target = 0;              // the palette pixels are matched in (index in c64palettes)
    bool survey = false;         // weigh every colour against every palette
    uint64_t farcount[numpalettes] = {};     // pixels far from all of a palette's colours
    uint64_t distancesum[numpalettes] = {};  // squared distances to the nearest colours
    // What each colour of the target palette became in each palette: -1
    // none yet, -2 more than one (the picture must then be read again).
    int remap[numpalettes][16];
    std::vector<farpixel> far;   // the first pixels far from the target palette
    uint64_t farpixels = 0;      // all of them
    colourcache cache;           // RGB pictures
    // Palette pictures: each entry matched once, and counted.
    int entries = 0;
    colourmatch entrymatch[256];
    uint32_t entryrgb[256];
    uint64_t entrycount[256] = {};

    pngreader()
    {
        far.reserve(listedproblems);
        for (auto &row : remap) std::fill(std::begin(row), std::end(row), -1);
    }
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

static void tally(pngreader &r, const colourmatch &m, uint64_t pixels)
{
    if (pixels == 0) return;
    for (int p = 0; p < numpalettes; p++) {
        if (m.distance[p] > tolerancesquared) r.farcount[p] += pixels;
        r.distancesum[p] += m.distance[p] * pixels;
        int &to = r.remap[p][m.colour[r.target]];
        if (to == -1) to = m.colour[p];
        else if (to != m.colour[p]) to = -2;
    }
}

static void notefar(pngreader &r, int x, int y, uint32_t rgb)
{
    if (r.far.size() < listedproblems) r.far.push_back({x, y, rgb});
    r.farpixels++;
}

// Matches one row of RGB pixels, a run of one colour at a time (most
// pictures are made of runs).
static void matchrow(pngreader &r, const unsigned char *rgb, int y, unsigned char *out)
{
    const colourmatch *m = nullptr;
    uint32_t last = 0xffffffff;
    int runstart = 0, width = r.p.width;
    for (int x = 0; x < width; x++, rgb += 3) {
        uint32_t key = static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        if (key != last) {
            if (m && r.survey) tally(r, *m, static_cast<uint64_t>(x - runstart));
            m = &r.cache.lookup(key);
            last = key;
            runstart = x;
        }
        out[x] = m->colour[r.target];
        if (m->distance[r.target] > tolerancesquared) notefar(r, x, y, key);
    }
    if (m && r.survey) tally(r, *m, static_cast<uint64_t>(width - runstart));
}

// Palette entries were matched once; here they are only counted (and
// weighed against the palettes when the picture is done).
static void matchindexrow(pngreader &r, const unsigned char *indices, int y, unsigned char *out)
{
    for (int x = 0; x < r.p.width; x++) {
        int i = indices[x];
        if (i >= r.entries)
            fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses palette entry " +
                 std::to_string(i) + ", which the picture does not have");
        const colourmatch &m = r.entrymatch[i];
        r.entrycount[i]++;
        out[x] = m.colour[r.target];
        if (m.distance[r.target] > tolerancesquared) notefar(r, x, y, r.entryrgb[i]);
    }
}

static void matchrows(pngreader &r, const unsigned char *row, int y)
{
    unsigned char *out = r.p.pixels.data() + static_cast<size_t>(y) * r.p.width;
    if (r.indexed) matchindexrow(r, row, y, out);
    else matchrow(r, row, y, out);
}

// Why a picture of this size cannot be read, or empty. rawrow is the bytes
// of a row as stored, before any conversion.
static std::string sizeproblem(png_uint_32 width, png_uint_32 height, size_t rawrow, size_t imagebytes)
{
    if (width % charpixels || height % charpixels)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; both sides must be multiples of 8";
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
        png_colorp plte = nullptr;
        int entries = 0;
        if (!png_get_PLTE(png, info, &plte, &entries)) entries = 0;
        r.entries = std::clamp(entries, 0, 256);
        for (int i = 0; i < r.entries; i++) {
            r.entrymatch[i] = matchcolour(plte[i].red, plte[i].green, plte[i].blue);
            r.entryrgb[i] = static_cast<uint32_t>(plte[i].red) << 16 | plte[i].green << 8 | plte[i].blue;
        }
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

// Reads the picture into r.p, each pixel matched in palette r.target (and
// with r.survey weighed against every palette).
static void readpixels(const unsigned char *data, size_t size, pngreader &r)
{
    r.data = data;
    if (!r.survey) r.cache.first = r.target, r.cache.last = r.target + 1;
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
    if (r.survey && r.indexed)
        for (int i = 0; i < r.entries; i++) tally(r, r.entrymatch[i], r.entrycount[i]);
}

// The palette with the fewest pixels far from all its colours, and of
// those the one nearest overall; the first in the table of equals.
static int closestpalette(const pngreader &r)
{
    int best = 0;
    for (int p = 1; p < numpalettes; p++)
        if (r.farcount[p] < r.farcount[best] ||
            (r.farcount[p] == r.farcount[best] && r.distancesum[p] < r.distancesum[best]))
            best = p;
    return best;
}

// A picture read in one palette that fits another wholly is turned into
// that one's colours without reading it again, when each colour of the
// first became just one colour of the other; false when not.
static bool remapped(pngreader &r, int palette)
{
    const int *to = r.remap[palette];
    for (int c = 0; c < 16; c++)
        if (to[c] == -2) return false;
    // Every colour in the picture was tallied, so has its one colour.
    for (unsigned char &px : r.p.pixels)
        if (to[px] >= 0) px = static_cast<unsigned char>(to[px]);
    r.target = palette;
    r.far.clear();
    r.farpixels = 0;
    return true;
}

static std::string hexcolour(uint32_t rgb)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
    return hex;
}

static std::string farmessage(const pngreader &r, bool nonefits)
{
    std::string s = std::to_string(r.farpixels) + (r.farpixels == 1 ? " pixel is" : " pixels are") +
                    " farther than " + std::to_string(colourtolerance) + " from every colour of the " +
                    c64palettes[r.target].name + " palette";
    if (nonefits) s += ", the closest (no palette holds every colour of the picture)";
    s += ":";
    for (const farpixel &f : r.far)
        s += "\n  pixel (" + std::to_string(f.x) + ", " + std::to_string(f.y) + ") has colour " + hexcolour(f.rgb);
    if (r.farpixels > r.far.size()) s += "\n  and " + std::to_string(r.farpixels - r.far.size()) + " more";
    return s;
}

picture decodepng(const unsigned char *data, size_t size, const c64palette *palette, const c64palette **used)
{
    if (size < 8 || png_sig_cmp(data, 0, 8)) fail("not a PNG picture");
    int target = 0;
    if (palette) {
        target = -1;
        for (int p = 0; p < numpalettes; p++)
            if (palette == &c64palettes[p]) target = p;
        if (target < 0) fail("not a palette of the table");
    }
    auto r = std::make_unique<pngreader>();
    r->target = target;
    r->survey = !palette;
    readpixels(data, size, *r);
    bool nonefits = false;
    if (!palette) {
        int best = closestpalette(*r);
        nonefits = r->farcount[best] > 0;
        if (best != target && (nonefits || !remapped(*r, best))) {
            r.reset();  // its picture, before the next is made
            r = std::make_unique<pngreader>();
            r->target = best;
            readpixels(data, size, *r);
        }
    }
    if (r->farpixels) fail(farmessage(*r, nonefits));
    if (used) *used = &c64palettes[r->target];
    return std::move(r->p);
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

static unsigned sharedset(zonecolours zc, bool multicolour)
{
    return 1u << zc.bg | (multicolour ? (1u << zc.mc1 | 1u << zc.mc2) : 0);
}

// One 8x8 cell as a char: multicolour when allowed and the cell's pixels
// come in equal pairs of the shared colours and one colour 0-7; otherwise
// single colour, the background and one colour 0-7. False when neither
// fits; used is the set of colours the cell shows.
static bool cutcell(const unsigned char *px, int stride, zonecolours zc, bool multicolour, charcode &code,
                    unsigned &used)
{
    code = {};
    used = 0;
    bool pairs = true;
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++) {
            used |= 1u << px[row * stride + col];
            if (col & 1 && px[row * stride + col] != px[row * stride + col - 1]) pairs = false;
        }
    unsigned own = used & ~sharedset(zc, multicolour);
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
        return true;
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
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Cells that make no char
// ---------------------------------------------------------------------------
struct badcell {
    int y, x;  // top-left pixel
    unsigned used;
};

// Why a cell's colours make no char, in a few words.
static std::string cellproblem(unsigned used, zonecolours zc, bool multicolour)
{
    unsigned others = used & ~sharedset(zc, multicolour);
    unsigned high = others & 0xff00;
    if (high)
        return colourlist(high) + (std::has_single_bit(high) ? " is" : " are") + " above 7" +
               (multicolour ? " and not shared" : "");
    if (!std::has_single_bit(others) && others)
        return std::to_string(std::popcount(others)) + " colours besides the " +
               (multicolour ? "shared ones" : "background");
    return "the shared colours in pixels not in pairs";
}

// The rule, then the first cells in reading order, each with its colours.
static std::string badcellmessage(std::vector<badcell> &bad, zonecolours zc, bool multicolour)
{
    size_t listed = std::min(bad.size(), listedproblems);
    std::partial_sort(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(listed), bad.end(),
                      [](const badcell &a, const badcell &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::string rule = multicolour ? "a char shows the background and one colour 0-7, or in pixels two wide the "
                                     "three shared colours (" + colourlist(sharedset(zc, true)) + ") and one colour 0-7"
                                   : "a single-colour char shows the background (" + std::to_string(zc.bg) +
                                         ") and one colour 0-7";
    std::string s = std::to_string(bad.size()) + (bad.size() == 1 ? " cell breaks" : " cells break") +
                    " the rule that " + rule + ":";
    for (size_t i = 0; i < listed; i++)
        s += "\n  " + cellname(bad[i].x, bad[i].y) + " has colours " + colourlist(bad[i].used) + ": " +
             cellproblem(bad[i].used, zc, multicolour);
    if (bad.size() > listed) s += "\n  and " + std::to_string(bad.size() - listed) + " more";
    return s;
}

// ---------------------------------------------------------------------------
// The cut
// ---------------------------------------------------------------------------
std::unique_ptr<level> cutpicture(const picture &p, const cutoptions &o)
{
    if (p.width <= 0 || p.height <= 0 || p.width % charpixels || p.height % charpixels || p.width > maxside ||
        p.height > maxside)
        fail("the picture is " + std::to_string(p.width) + " x " + std::to_string(p.height) +
             " pixels; both sides must be multiples of 8, at most 8160");
    for (int v : {o.background, o.mc1, o.mc2})
        if (v > 15) fail("colour " + std::to_string(v) + " is not a C64 colour (0-15)");
    zonecolours zc = sharedcolours(p, o);
    auto l = std::make_unique<level>();
    // Cells past the picture's right and bottom edges are background.
    int bw = (p.width + blockpixels - 1) / blockpixels, bh = (p.height + blockpixels - 1) / blockpixels;
    unsigned char padding[charpixels * charpixels];
    std::memset(padding, zc.bg, sizeof padding);
    std::unordered_map<std::string, int> charids, blockids;
    std::vector<badcell> bad;
    int charoverx = -1, charovery = -1, blockoverx = -1, blockovery = -1;  // the first over the limits
    std::string blockkey(blockchars * 2, '\0');
    for (int br = 0; br < bh; br++)
        for (int bc = 0; bc < bw; bc++) {
            for (int k = 0; k < blockchars; k++) {
                int x = bc * blockpixels + (k % 4) * charpixels, y = br * blockpixels + (k / 4) * charpixels;
                bool inside = x < p.width && y < p.height;
                const unsigned char *px = inside ? p.pixels.data() + static_cast<size_t>(y) * p.width + x : padding;
                charcode code;
                unsigned used;
                if (!cutcell(px, inside ? p.width : charpixels, zc, o.multicolour, code, used)) {
                    bad.push_back({y, x, used});
                    continue;
                }
                if (!bad.empty()) continue;  // the cut fails; only the cells are still checked
                std::string key(reinterpret_cast<const char *>(code.bytes), 8);
                key += static_cast<char>(code.colour);
                auto [it, added] = charids.emplace(key, static_cast<int>(charids.size()));
                int id = it->second;
                if (added && id < storedchars) {
                    std::memcpy(l->chars.data() + id * 8, code.bytes, 8);
                    l->colours[id] = code.colour;
                }
                if (added && id == storedchars) charoverx = x, charovery = y;
                blockkey[2 * k] = static_cast<char>(id & 255);
                blockkey[2 * k + 1] = static_cast<char>(id >> 8);
            }
            if (!bad.empty()) continue;
            auto [it, added] = blockids.emplace(blockkey, static_cast<int>(blockids.size()));
            int id = it->second;
            if (added && id < numblocks)
                for (int k = 0; k < blockchars; k++)
                    l->blocks[id * blockchars + k] = static_cast<unsigned char>(blockkey[2 * k]);
            if (added && id == numblocks) blockoverx = bc * blockpixels, blockovery = br * blockpixels;
            l->map[br * mapstride + bc] = static_cast<unsigned char>(id);
        }
    if (!bad.empty()) fail(badcellmessage(bad, zc, o.multicolour));
    // Char 255 is not kept in the level's char file, so 255 chars fit.
    if (charoverx >= 0)
        fail("the picture needs " + std::to_string(charids.size()) + " different chars, at most " +
             std::to_string(storedchars) + " fit; the first over the limit is " + cellname(charoverx, charovery));
    if (blockoverx >= 0) {
        int x = blockoverx, y = blockovery;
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
