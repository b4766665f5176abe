// levelsmith - the level in memory and the editor state the modes share.
#include "level.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Level data
// ---------------------------------------------------------------------------
unsigned char *mapdata = nullptr;
int mapsizex = 100, mapsizey = 20;
unsigned char *chardata = nullptr;
unsigned char charcolor[NUMCHARS];
unsigned char charinfo[NUMCHARS];
unsigned char *blockdata = nullptr;

unsigned char zonex1[NUMZONES], zonex2[NUMZONES];
unsigned char zoney1[NUMZONES], zoney2[NUMZONES];
unsigned char zonebg[NUMZONES], zonemc1[NUMZONES], zonemc2[NUMZONES];
unsigned char zonemusic[NUMZONES];

unsigned char actx[NUMACTORS], acty[NUMACTORS], actfine[NUMACTORS];
unsigned char acttype[NUMACTORS], actparam[NUMACTORS], actflags[NUMACTORS];
unsigned char actweapon[NUMACTORS], actattr[NUMACTORS];

unsigned char doorx[NUMDOORS], doory[NUMDOORS], doordest[NUMDOORS];

// ---------------------------------------------------------------------------
// The table of the level's arrays
// ---------------------------------------------------------------------------
using namespace levelfile;

constexpr levelarray levelarrays[numparts] = {
    {"mapdata", &mapdata, nullptr, MAPBYTES, "MAP", part_map},
    {"mapsizex", nullptr, &mapsizex, sizeof mapsizex, "MAP SIZE", part_mapwidth},
    {"mapsizey", nullptr, &mapsizey, sizeof mapsizey, "MAP SIZE", part_mapheight},
    {"chardata", &chardata, nullptr, CHARBYTES, "CHARS", part_chars},
    {"charcolor", nullptr, charcolor, NUMCHARS, "CHAR COLORS", part_colours},
    {"charinfo", nullptr, charinfo, NUMCHARS, "CHAR INFO", part_info},
    {"blockdata", &blockdata, nullptr, BLOCKBYTES, "BLOCKS", part_blocks},
    {"zonex1", nullptr, zonex1, NUMZONES, "ZONES", zonepart(zone_x1)},
    {"zonex2", nullptr, zonex2, NUMZONES, "ZONES", zonepart(zone_x2)},
    {"zoney1", nullptr, zoney1, NUMZONES, "ZONES", zonepart(zone_y1)},
    {"zoney2", nullptr, zoney2, NUMZONES, "ZONES", zonepart(zone_y2)},
    {"zonebg", nullptr, zonebg, NUMZONES, "ZONES", zonepart(zone_bg)},
    {"zonemc1", nullptr, zonemc1, NUMZONES, "ZONES", zonepart(zone_mc1)},
    {"zonemc2", nullptr, zonemc2, NUMZONES, "ZONES", zonepart(zone_mc2)},
    {"zonemusic", nullptr, zonemusic, NUMZONES, "ZONES", zonepart(zone_music)},
    {"actx", nullptr, actx, NUMACTORS, "ACTORS", actorpart(actor_x)},
    {"acty", nullptr, acty, NUMACTORS, "ACTORS", actorpart(actor_y)},
    {"actfine", nullptr, actfine, NUMACTORS, "ACTORS", actorpart(actor_fine)},
    {"acttype", nullptr, acttype, NUMACTORS, "ACTORS", actorpart(actor_type)},
    {"actparam", nullptr, actparam, NUMACTORS, "ACTORS", actorpart(actor_param)},
    {"actflags", nullptr, actflags, NUMACTORS, "ACTORS", actorpart(actor_flags)},
    {"actweapon", nullptr, actweapon, NUMACTORS, "ACTORS", actorpart(actor_weapon)},
    {"actattr", nullptr, actattr, NUMACTORS, "ACTORS", actorpart(actor_attr)},
    {"doorx", nullptr, doorx, NUMDOORS, "DOORS", doorpart(door_x)},
    {"doory", nullptr, doory, NUMDOORS, "DOORS", doorpart(door_y)},
    {"doordest", nullptr, doordest, NUMDOORS, "DOORS", doorpart(door_dest)},
};

// Entry p is part p, with the part's size, and each is either a buffer or
// a fixed array.
static constexpr bool tablematchesparts()
{
    for (int p = 0; p < numparts; p++) {
        const levelarray &a = levelarrays[p];
        if (a.part != p || a.size != partsize(p) || !a.buffer == !a.fixed) return false;
    }
    return true;
}
static_assert(tablematchesparts(), "levelarrays: one entry per level file part, in part order");

// The buffers never move once allocated, so the view is made once, when
// they all exist (renderall asks for it 512 times).
levelfile::arrays editorarrays()
{
    static levelfile::arrays view{};
    static bool complete = false;
    if (!complete) {
        complete = true;
        for (const levelarray &a : levelarrays) {
            setpart(view, a.part, arraybytes(a));
            if (!arraybytes(a)) complete = false;
        }
    }
    return view;
}

void copylevelbytes(unsigned char *to)
{
    for (const levelarray &a : levelarrays) {
        std::memcpy(to, arraybytes(a), a.size);
        to += a.size;
    }
}

void setlevelbytes(const unsigned char *from)
{
    for (const levelarray &a : levelarrays) {
        std::memcpy(arraybytes(a), from, a.size);
        from += a.size;
    }
}

// ---------------------------------------------------------------------------
// Derived data
// ---------------------------------------------------------------------------
unsigned char *charsheet = nullptr;
unsigned char *blockimage = nullptr;
int blocksinuse = 1;
unsigned char charinuse[NUMCHARS];

// ---------------------------------------------------------------------------
// Editor state
// ---------------------------------------------------------------------------
int editmode = 1;
unsigned char charnum = 0;
int blocknum = 0;
int zonenum = 0;
unsigned char placetype = 1;
int paintcolor = 3;
int scrollx = 0, scrolly = 0;
int blinkcounter = 0;
int selactor = 0, selactorvalid = 0, seldoor = 0, seldoorvalid = 0;
int privateedit = 0;
unsigned char privateblock = 0, privatesavedchar = 0, privatefrommap = 0;

int keycode = 0;
unsigned char keyascii = 0;
int mousex = 0, mousey = 0, mousebuttons = 0, prevmousebuttons = 0;
int mousewheel = 0;

char levelname[TEXTBYTES];
char textbuffer[TEXTBYTES];

// ---------------------------------------------------------------------------
// New-level contents
// ---------------------------------------------------------------------------
// The buffers are had once and kept for the program's life; a second call
// (tests) reuses them and only resets the contents.
static unsigned char *allocate(unsigned char *&buffer, size_t size)
{
    if (!buffer) buffer = static_cast<unsigned char *>(std::malloc(size));
    return buffer;
}

void resetactors() { setdefaults(editorarrays(), actorfile); }
void resetdoors() { setdefaults(editorarrays(), doorfile); }
void resetzones() { setdefaults(editorarrays(), zonefile); }

// Every array with a new level's contents, file by file; the map size too
// unless keepsize is set.
static void newcontents(bool keepsize)
{
    levelfile::arrays view = editorarrays();
    int width, height;
    if (keepsize) {
        view.mapwidth = &width;
        view.mapheight = &height;
    }
    for (int f = 0; f < numfiles; f++) setdefaults(view, fileid(f));
}

void clearlevel() { newcontents(false); }

int initlevel()
{
    if (!allocate(mapdata, MAPBYTES)) return 0;
    if (!allocate(chardata, CHARBYTES)) return 0;
    if (!allocate(charsheet, CHARSHEETBYTES)) return 0;
    if (!allocate(blockdata, BLOCKBYTES)) return 0;
    if (!allocate(blockimage, BLOCKIMAGEBYTES)) return 0;
    // The map size keeps its start value (or what a test gave it).
    newcontents(true);
    renderall();
    undoreset();
    return 1;
}

// ---------------------------------------------------------------------------
// Map view and text helpers
// ---------------------------------------------------------------------------
void clampscroll()
{
    // The upper bound goes first so that a map smaller than the view, whose
    // bound is negative, still ends with the view at 0.
    if (scrollx > mapsizex - viewblocksx()) scrollx = mapsizex - viewblocksx();
    if (scrolly > mapsizey - viewblocksy()) scrolly = mapsizey - viewblocksy();
    if (scrollx < 0) scrollx = 0;
    if (scrolly < 0) scrolly = 0;
}

int mapzoom = ZOOM_FULL;
int viewzoom() { return editmode == 2 && mapzoom >= ZOOM_FULL && mapzoom <= ZOOM_QUARTER ? mapzoom : ZOOM_FULL; }
int viewblocksx() { return VIEWBLOCKSX << viewzoom(); }
int viewblocksy() { return VIEWBLOCKSY << viewzoom(); }
int viewcellpixels() { return BLOCKPIXELS >> viewzoom(); }

int clampto(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int mapblock(int c, int r)
{
    if (c < 0 || c >= MAPMAXX || r < 0 || r >= MAPMAXY || !mapdata) return 0;
    return mapdata[r * MAPSTRIDE + c];
}

void formattext(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(textbuffer, sizeof textbuffer, format, args);
    va_end(args);
    if (n < 0) textbuffer[0] = 0;
}
