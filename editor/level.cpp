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

levelfile::arrays editorarrays()
{
    return {mapdata, &mapsizex, &mapsizey, chardata, charcolor, charinfo, blockdata,
            {zonex1, zonex2, zoney1, zoney2, zonebg, zonemc1, zonemc2, zonemusic},
            {actx, acty, actfine, acttype, actparam, actflags, actweapon, actattr},
            {doorx, doory, doordest}};
}

void resetactors() { levelfile::setdefaults(editorarrays(), levelfile::actorfile); }
void resetdoors() { levelfile::setdefaults(editorarrays(), levelfile::doorfile); }
void resetzones() { levelfile::setdefaults(editorarrays(), levelfile::zonefile); }

int initlevel()
{
    if (!allocate(mapdata, MAPBYTES)) return 0;
    std::memset(mapdata, 0, MAPBYTES);
    if (!allocate(chardata, CHARBYTES)) return 0;
    std::memset(chardata, 0, CHARBYTES);
    std::memset(charinfo, 0, sizeof charinfo);
    if (!allocate(charsheet, CHARSHEETBYTES)) return 0;
    if (!allocate(blockdata, BLOCKBYTES)) return 0;
    std::memset(blockdata, 0, BLOCKBYTES);
    std::memset(charcolor, 9, sizeof charcolor);
    if (!allocate(blockimage, BLOCKIMAGEBYTES)) return 0;
    resetactors();
    resetdoors();
    resetzones();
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
    if (scrollx > mapsizex - VIEWBLOCKSX) scrollx = mapsizex - VIEWBLOCKSX;
    if (scrolly > mapsizey - VIEWBLOCKSY) scrolly = mapsizey - VIEWBLOCKSY;
    if (scrollx < 0) scrollx = 0;
    if (scrolly < 0) scrolly = 0;
}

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
