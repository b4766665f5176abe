// levelport - PNG in, and cutting a picture into chars, blocks and a map.
// (Drawing and PNG out are the level picture library's.)
#include "levelport.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <array>
#include <csetjmp>
#include <cstring>
#include <string>
#include <new>
#include <thread>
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
constexpr int maxside = mapmaxx * blockpixels;  // 8160

struct pngsource {
    const unsigned char *data;
    size_t size, at;
};

static void pngread(png_structp png, png_bytep out, png_size_t size)
{
    pngsource *src = static_cast<pngsource *>(png_get_io_ptr(png));
    if (size > src->size - src->at) png_error(png, "cut off");
    std::memcpy(out, src->data + src->at, size);
    src->at += size;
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

struct pngreadguard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~pngreadguard() { png_destroy_read_struct(&png, &info, nullptr); }
};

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

picture decodepng(const unsigned char *data, size_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8)) fail("not a PNG picture");
    picture p;
    bytes rows;         // interlaced pictures: all rows at once
    int indexmap[256];  // palette pictures: C64 colour of each entry, -1 far, -2 none
    png_colorp plte = nullptr;
    int entries = 0;
    pngsource src{data, size, 0};
    pngreadguard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfailed, pngwarning);
    if (!g.png) fail("out of memory");
    g.info = png_create_info_struct(g.png);
    if (!g.info) fail("out of memory");
    if (setjmp(png_jmpbuf(g.png))) fail("damaged PNG picture");
    png_structp png = g.png;
    png_infop info = g.info;
    png_set_read_fn(png, &src, pngread);
    png_set_user_limits(png, 1000000, 1000000);
    png_set_chunk_malloc_max(png, 8 << 20);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    if (width % blockpixels || height % blockpixels)
        fail("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; both sides must be multiples of 32");
    if (width > maxside || height > maxside)
        fail("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; at most 8160 x 8160 (255 x 255 blocks)");
    bool indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        if (!png_get_PLTE(png, info, &plte, &entries)) entries = 0;
        for (int i = 0; i < 256; i++)
            indexmap[i] = i < entries ? c64colour(plte[i].red, plte[i].green, plte[i].blue) : -2;
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
    }
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    if (rowbytes != static_cast<size_t>(width) * (indexed ? 1 : 3)) fail("unsupported PNG picture");
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.pixels.resize(static_cast<size_t>(width) * height);
    rows.resize(passes > 1 ? rowbytes * height : rowbytes);
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < height; y++) {
            unsigned char *row = rows.data() + (passes > 1 ? y * rowbytes : 0);
            png_read_row(png, row, nullptr);
            if (pass < passes - 1) continue;
            unsigned char *out = p.pixels.data() + static_cast<size_t>(y) * width;
            if (indexed)
                matchindexrow(row, indexmap, plte, p.width, static_cast<int>(y), out);
            else
                matchrow(row, p.width, static_cast<int>(y), out);
        }
    return p;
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
