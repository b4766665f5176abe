// rux_spr: run-length coded sprites and tiles, drawn into the virtual screen.
//
// A sprite file is: sprite count N (32-bit), N headers of 12 bytes (width,
// height, x hot spot, y hot spot as signed 16-bit, offset of the coded data
// from the start of the data area as 32-bit), then the data area. All
// numbers little-endian.
//
// Coded data, row after row, each row a sequence of codes:
//   0..127    literal run: that many palette indices follow, all drawn
//   128..254  transparent run of (code & 127) pixels
//   255       end of row; a following 0 ends the sprite, anything else is
//             the first code of the next row
//
// A tile file is: count N, tile width, tile height (32-bit each), N pairs of
// kind and offset (32-bit each; kind 0 = coded as sprites are, else raw
// width x height bytes), then the data area.
//
// Files are checked when they are loaded (a file shorter than its own
// headers is refused) and coded data is checked while it is drawn (a sprite
// whose codes run past the end of its file stops drawing there), so no file
// can make the drawing read or write outside a buffer.
#include "rux_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

int spr_xsize, spr_ysize, spr_xhotspot, spr_yhotspot;

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

enum { SPR_DEFAULTSLOTS = 256, SPR_HEADERSIZE = 12, TILE_ENTRYSIZE = 8 };

struct SprHeader {
    int xsize, ysize, xhotspot, yhotspot;  // sign-extended from 16 bits
    unsigned offset;                       // into the slot's data area
};

struct SprSlot {
    std::vector<SprHeader> headers;        // empty: nothing loaded
    std::vector<unsigned char> data;
};

struct TileEntry {
    unsigned kind;                         // 0 = coded, else raw
    unsigned offset;                       // into tile_data
};

static std::vector<SprSlot> spr_slots;     // created once, never resized
static bool spr_slotscreated = false;

static std::vector<TileEntry> tile_entries;
static std::vector<unsigned char> tile_data;
static long long tile_xsize = 16, tile_ysize = 16;

//-----------------------------------------------------------------------------
// [SECTION] Decoding
//-----------------------------------------------------------------------------

// One coded image placed on the virtual screen: its codes, where its
// top-left corner lands, and how each literal pixel is written.
enum SprMode { SPR_PLAIN, SPR_TABLE, SPR_SOLID };

struct SprDraw {
    const unsigned char *code, *end;       // codes left; end = end of file data
    long long x0, y0;
    SprMode mode;
    const unsigned char *table;
    unsigned char colour;
};

static void spr_writerun(const SprDraw &d, unsigned char *dest, const unsigned char *src, long long count)
{
    switch (d.mode) {
    case SPR_PLAIN: memcpy(dest, src, (size_t)count); break;
    case SPR_TABLE: for (long long i = 0; i < count; i++) dest[i] = d.table[src[i]]; break;
    case SPR_SOLID: memset(dest, d.colour, (size_t)count); break;
    }
}

// Steps over one coded row without drawing. Returns 1 when another row
// follows (p is then at its first code), 0 when the sprite ended, -1 when
// the codes ran past the data.
static int spr_skiprow(const unsigned char *&p, const unsigned char *end)
{
    while (p < end) {
        unsigned c = *p++;
        if (c == 255) {
            if (p >= end) return -1;
            if (*p == 0) return 0;
            return 1;
        }
        if (c < 128) {
            if ((size_t)(end - p) < c) return -1;
            p += c;
        }
    }
    return -1;
}

// Draws one coded row at screen row y, cutting literal runs to the clip
// columns. Same results as spr_skiprow.
static int spr_drawrow(const unsigned char *&p, const unsigned char *end, const SprDraw &d, long long y)
{
    unsigned char *line = gfx_vbuffer + (size_t)y * (size_t)gfx_virtualxsize;
    long long left = gfx_clipleft, right = gfx_clipright;
    long long x = d.x0;
    while (p < end) {
        unsigned c = *p++;
        if (c == 255) {
            if (p >= end) return -1;
            if (*p == 0) return 0;
            return 1;
        }
        if (c >= 128) {
            x += c & 127;
            continue;
        }
        if ((size_t)(end - p) < c) return -1;
        long long from = std::max(x, left), to = std::min(x + c, right);
        if (from < to) spr_writerun(d, line + from, p + (from - x), to - from);
        p += c;
        x += c;
    }
    return -1;
}

// Draws coded data whose bounding box (x0, y0, width, height) has already
// passed the quick rejection test. Rows above the clip rectangle are only
// scanned; drawing stops at clip bottom, at the end of the sprite, or where
// the codes run past the end of the data.
static void spr_drawcoded(SprDraw d)
{
    long long top = gfx_cliptop, bottom = gfx_clipbottom;
    long long y = d.y0;
    const unsigned char *p = d.code;
    for (; y < top; y++)
        if (spr_skiprow(p, d.end) != 1) return;
    for (; y < bottom; y++)
        if (spr_drawrow(p, d.end, d, y) != 1) return;
}

// The quick rejection test shared by sprites and tiles.
static bool spr_outsideclip(long long x0, long long y0, long long xsize, long long ysize)
{
    return x0 >= gfx_clipright || y0 >= gfx_clipbottom ||
           x0 + xsize <= gfx_clipleft || y0 + ysize <= gfx_cliptop;
}

//-----------------------------------------------------------------------------
// [SECTION] Sprite slots and loading
//-----------------------------------------------------------------------------

static bool spr_createslots(int n)
{
    if (spr_slotscreated) return true;
    try {
        spr_slots.resize((size_t)n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    spr_slotscreated = true;
    return true;
}

void gfx_setspriteslots(int n)
{
    if (n > 0 && !spr_slotscreated) spr_createslots(n);
}

void gfx_unloadsprites(int slot)
{
    if (slot < 0 || (size_t)slot >= spr_slots.size()) return;
    // Swap with empty vectors so the memory is really given back.
    std::vector<SprHeader>().swap(spr_slots[slot].headers);
    std::vector<unsigned char>().swap(spr_slots[slot].data);
}

static int spr_getshort(const unsigned char *p)
{
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

static unsigned spr_getlong(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

// Reads the open sprite file into the slot. Returns an rux_error value.
static int spr_readfile(int handle, SprSlot &slot)
{
    int filesize = io_filesize(handle);
    IoLayout layout;
    if (filesize < 4) return RUX_SHORTFILE;
    unsigned count = io_readlong(handle);
    // The headers must fit in the file: this also refuses a count that is
    // negative or enormous before anything is allocated for it.
    if (!io_checklayout(filesize, 4, count, SPR_HEADERSIZE, layout)) return RUX_SHORTFILE;
    int headerbytes = (int)layout.tablebytes, datasize = (int)layout.databytes;
    std::vector<unsigned char> raw;
    try {
        raw.resize((size_t)headerbytes);
        slot.headers.resize(count);
        slot.data.resize((size_t)datasize);
    } catch (const std::bad_alloc &) {
        return RUX_OUTOFMEMORY;
    }
    if (io_read(handle, raw.data(), (int)headerbytes) != (int)headerbytes) return RUX_SHORTFILE;
    if (io_read(handle, slot.data.data(), datasize) != datasize) return RUX_SHORTFILE;
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *r = raw.data() + (size_t)i * SPR_HEADERSIZE;
        slot.headers[i] = SprHeader{spr_getshort(r), spr_getshort(r + 2), spr_getshort(r + 4),
                                    spr_getshort(r + 6), spr_getlong(r + 8)};
    }
    return RUX_OK;
}

int gfx_loadsprites(int slot, const char *name)
{
    if (!spr_slotscreated && !spr_createslots(SPR_DEFAULTSLOTS)) {
        rux_error = RUX_OUTOFMEMORY;
        return 0;
    }
    rux_error = RUX_CANTOPEN;
    if (slot < 0 || (size_t)slot >= spr_slots.size()) return 0;
    gfx_unloadsprites(slot);
    int handle = io_open(name);
    if (handle < 0) return 0;
    int result = spr_readfile(handle, spr_slots[slot]);
    io_close(handle);
    if (result != RUX_OK) gfx_unloadsprites(slot);
    rux_error = result;
    return result == RUX_OK;
}

//-----------------------------------------------------------------------------
// [SECTION] Sprite drawing
//-----------------------------------------------------------------------------

// Looks up a sprite id and sets the size globals (all 0 for a bad id).
static const SprHeader *spr_find(unsigned id, const SprSlot **slotout)
{
    unsigned slot = id >> 16, number = id & 0xffff;
    const SprHeader *h = nullptr;
    if (slot < spr_slots.size() && number > 0 && number <= spr_slots[slot].headers.size()) {
        h = &spr_slots[slot].headers[number - 1];
        *slotout = &spr_slots[slot];
    }
    spr_xsize = h ? h->xsize : 0;
    spr_ysize = h ? h->ysize : 0;
    spr_xhotspot = h ? h->xhotspot : 0;
    spr_yhotspot = h ? h->yhotspot : 0;
    return h;
}

void gfx_getspriteinfo(unsigned id)
{
    const SprSlot *slot;
    spr_find(id, &slot);
}

static void spr_draw(int x, int y, unsigned id, SprMode mode, const unsigned char *table, int colour)
{
    const SprSlot *slot = nullptr;
    const SprHeader *h = spr_find(id, &slot);
    if (!h || !gfx_initted || !gfx_vbuffer) return;
    long long x0 = (long long)x - h->xhotspot, y0 = (long long)y - h->yhotspot;
    if (spr_outsideclip(x0, y0, h->xsize, h->ysize)) return;
    // An offset beyond the data area leaves no codes to draw.
    size_t offset = std::min<size_t>(h->offset, slot->data.size());
    const unsigned char *base = slot->data.data();
    spr_drawcoded(SprDraw{base + offset, base + slot->data.size(), x0, y0, mode, table, (unsigned char)colour});
}

void gfx_drawsprite(int x, int y, unsigned id)
{
    spr_draw(x, y, id, SPR_PLAIN, nullptr, 0);
}

void gfx_drawspritex(int x, int y, unsigned id, const unsigned char *table)
{
    spr_draw(x, y, id, table ? SPR_TABLE : SPR_PLAIN, table, 0);
}

void gfx_drawspritesolid(int x, int y, unsigned id, int colour)
{
    spr_draw(x, y, id, SPR_SOLID, nullptr, colour);
}

//-----------------------------------------------------------------------------
// [SECTION] Tiles
//-----------------------------------------------------------------------------

static void tile_free()
{
    std::vector<TileEntry>().swap(tile_entries);
    std::vector<unsigned char>().swap(tile_data);
}

// Reads the open tile file. Returns an rux_error value.
static int tile_readfile(int handle)
{
    int filesize = io_filesize(handle);
    IoLayout layout;
    if (filesize < 12) return RUX_SHORTFILE;
    unsigned count = io_readlong(handle);
    unsigned xsize = io_readlong(handle), ysize = io_readlong(handle);
    if (!io_checklayout(filesize, 12, count, TILE_ENTRYSIZE, layout)) return RUX_SHORTFILE;
    int tablebytes = (int)layout.tablebytes, datasize = (int)layout.databytes;
    std::vector<unsigned char> raw;
    try {
        raw.resize((size_t)tablebytes);
        tile_entries.resize(count);
        tile_data.resize((size_t)datasize);
    } catch (const std::bad_alloc &) {
        return RUX_OUTOFMEMORY;
    }
    if (io_read(handle, raw.data(), (int)tablebytes) != (int)tablebytes) return RUX_SHORTFILE;
    if (io_read(handle, tile_data.data(), datasize) != datasize) return RUX_SHORTFILE;
    for (unsigned i = 0; i < count; i++)
        tile_entries[i] = TileEntry{spr_getlong(raw.data() + (size_t)i * 8), spr_getlong(raw.data() + (size_t)i * 8 + 4)};
    tile_xsize = xsize;
    tile_ysize = ysize;
    return RUX_OK;
}

int gfx_loadtiles(const char *name)
{
    int handle = io_open(name);
    if (handle < 0) {
        rux_error = RUX_CANTOPEN;
        return 0;
    }
    tile_free();
    int result = tile_readfile(handle);
    io_close(handle);
    if (result != RUX_OK) tile_free();
    rux_error = result;
    return result == RUX_OK;
}

// Copies the visible part of a raw tile; a tile whose bytes are not all in
// the data area is not drawn.
static void tile_drawraw(long long x0, long long y0, unsigned offset)
{
    unsigned long long bytes = (unsigned long long)tile_xsize * (unsigned long long)tile_ysize;
    if (offset > tile_data.size() || bytes > tile_data.size() - offset) return;
    long long left = std::max<long long>(x0, gfx_clipleft), right = std::min<long long>(x0 + tile_xsize, gfx_clipright);
    long long top = std::max<long long>(y0, gfx_cliptop), bottom = std::min<long long>(y0 + tile_ysize, gfx_clipbottom);
    // A tile zero pixels wide has no bytes to copy (and may have no data at all).
    if (left >= right) return;
    for (long long y = top; y < bottom; y++) {
        const unsigned char *src = tile_data.data() + offset + (y - y0) * tile_xsize + (left - x0);
        memcpy(gfx_vbuffer + (size_t)y * (size_t)gfx_virtualxsize + left, src, (size_t)(right - left));
    }
}

void gfx_drawtile(int x, int y, unsigned number)
{
    if (!gfx_initted || !gfx_vbuffer || number == 0 || number > tile_entries.size()) return;
    if (spr_outsideclip(x, y, tile_xsize, tile_ysize)) return;
    const TileEntry &t = tile_entries[number - 1];
    if (t.kind != 0) {
        tile_drawraw(x, y, t.offset);
        return;
    }
    size_t offset = std::min<size_t>(t.offset, tile_data.size());
    const unsigned char *base = tile_data.data();
    spr_drawcoded(SprDraw{base + offset, base + tile_data.size(), x, y, SPR_PLAIN, nullptr, 0});
}
