// levelsmith - the four editing modes and what they draw.
//
// Mode 1 (blockmode) paints chars and builds blocks, mode 2 (mapmode) paints
// the map, mode 3 (actormode) places actors and doors, mode 4 (zonemode) sets
// the zones. Each runs its own frame loop until it changes editmode.
// Shared data and the core operations are in level.h.
#ifndef LEVELSMITH_MODES_H
#define LEVELSMITH_MODES_H

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// The mode table (modetable.cpp)
// ---------------------------------------------------------------------------
// The values of editmode.
enum {
    MODE_QUIT = 0,              // no mode: the program ends
    MODE_BLOCKS = 1,            // chars and blocks, the mode at start
    MODE_MAP = 2,
    MODE_ACTORS = 3,            // actors and doors
    MODE_ZONES = 4,
    NUMMODES = 4
};

// One line of a help page.
struct helpline {
    const char *keys;           // drawn in yellow
    const char *does;           // after the keys; the two fit 19 characters
};

struct modeinfo {
    int number;                 // editmode while it runs
    const char *name;           // as its panel and its help page show it
    void (*run)();              // its frame loop, until it changes editmode
    void (*panel)();            // modes 2-4: what it shows over and under the
                                // map view; mode 1 draws a frame of its own
    const helpline *help;       // its help page, up to a line without keys
    int tab, f5, f6, f7;        // the modes these keys lead to
    int namex, namey, namechars; // where its panel shows the level name (at most
                                 // namechars; 0: the unsaved mark alone)
};
// Indexed by mode number; row MODE_QUIT has no frame loop.
extern const modeinfo modetable[NUMMODES + 1];
const modeinfo &modeof(int m);      // row MODE_QUIT for a number that names no mode
int nextmode(int m);                // the mode Tab leads to from mode m
// Tab, F5, F6, F7: sets editmode to the mode the key leads to from the
// current one; 1 when it did.
int modeswitchkey(int key);

// ---------------------------------------------------------------------------
// Sprites of "editor.spr" (slot 0; the id is the sprite number)
// ---------------------------------------------------------------------------
enum {
    SPR_SQUARE = 1,             // 1 + colour: 4x4 zoomed pixel
    SPR_BAR = 17,               // 17 + colour: 9x4 zoomed multicolour pixel
    SPR_POINTER = 33,           // mouse pointer
    SPR_FRAME = 34,             // 8x8 frame: selected char, actor marker
    SPR_BITONE = 35,            // info bit set
    SPR_BITZERO = 36            // info bit clear
};

enum {
    PRIVATEFIRST = 240,         // private chars of the block under edit: 240-255
    BGCOLOR = 17,               // the editor's screen background
    OUTSIDECOLOR = 12           // hatching of view cells beyond the map
};

// ---------------------------------------------------------------------------
// Screen regions (regions.cpp): drawing and mouse hit-tests read one table
// ---------------------------------------------------------------------------
struct screenregion {
    int x, y, w, h;             // top left corner and size in screen pixels
    int rowpitch, rowheight;    // rows of text or swatches: a row every rowpitch
                                // lines, rowheight lines high (0: no rows)
};
enum {
    RGN_MAPVIEW,
    RGN_ZOOM,
    RGN_PRIVATEZOOM,
    RGN_BLOCKVIEW,
    RGN_COLORPANEL,
    RGN_COLORSWATCH,
    RGN_STATUSLIST,
    RGN_CHARSHEET,
    RGN_PANEL,
    RGN_PANELBLOCK,
    RGN_CHOOSER,
    RGN_OVERVIEW,
    RGN_LEVELLIST,
    RGN_LEVELPICTURE,
    RGN_COUNT
};
extern const screenregion screenregions[RGN_COUNT];
int inregion(int region, int x, int y);     // 1 when (x, y) lies inside
int regionrow(int region, int n);           // top line of row n
int regionrowat(int region, int y);         // the row that line y is part of, -1 between rows
// The lines under the map view of modes 2-4 and of the screens over them.
inline int panelrow(int n) { return regionrow(RGN_PANEL, n); }

// A one-pixel outline of the rectangle w x h at (x, y).
void outline(int x, int y, int w, int h, int colour);

// ---------------------------------------------------------------------------
// Screens over the modes (screenloop.cpp runs them). None changes the level
// while it shows (the value panel writes its fields once it has closed).
// ---------------------------------------------------------------------------
// A screen over a mode: it draws whole frames and takes one frame's input at
// a time until that input ends it. runscreen owns the loop: it waits for
// each frame (idle until input), reads the input as the modes do, and
// consumes what is held when the screen opens and when it closes, so that
// no key or button held then reaches the screen or the mode below until it
// is released.
struct screendef {
    void (*draw)();             // one whole frame, gfx_showscreen included
    int (*input)();             // one frame's input: 1 when the screen ends
    int undokeys;               // Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z act on the level while it shows
    int takeclose;              // the window's close button reaches it (as Escape, closerequested set)
};
void runscreen(const screendef &screen);

// Block chooser (chooser.cpp): every block up to the highest one in use and
// one free block beyond (at least up to the current one), the current one
// framed. A click picks; Escape or a right click leave it. key is the key
// that opened it: with hold set its release closes the chooser (a pick then
// takes effect), else pressing it again does. Returns the block picked or -1.
int chooseblock(int key, int hold);
void openchooser();                 // the chooser's layout, as it opens
void drawchooserframe();            // one frame of the chooser as shown
// The map overview (overview.cpp): the whole map scaled down, the view's
// rectangle on it; a click centres the view there. Ends on a click, Escape,
// a right click or v.
void mapoverview();
void openoverview();                // the picture, as the overview opens
void drawoverviewframe();
// The help page of a mode (helppage.cpp): every line of its help table,
// until the next key or click.
void helppage(const modeinfo &mode);
void drawhelpframe(const modeinfo &mode);
// The level workshop (workshop.cpp): Ctrl+O the level list of the current
// folder, Ctrl+N a new level, Ctrl+S a save under the level's name. Every
// mode's frameinput hands them over; each opens its screen from there.
void workshopkeys();
// Every base name with a map file in folder, sorted ignoring case, with the
// map size read from the map file's first bytes (-1 when it has none). A map
// that is no plain file is left out, and so is a name the font cannot show.
struct levelentry {
    std::string base;
    int width = -1, height = -1;
};
std::vector<levelentry> listlevels(const char *folder);
void levellist();                   // Return loads as F9, Ctrl+T takes the tile set
// Set when the folder's files changed under the editor (in the browser:
// another tab of the page saved, or files were uploaded); a level list that
// shows reads the folder again.
extern int folderchanged;
void asknewlevel();                 // Y keeps chars and blocks, N clears all
void quicksave();                   // under levelname, else F10's prompt
// Before a whole-level save under base: 1 when it may go ahead (no other
// level's files there, or the answer was Y).
int mayreplace(const char *base);

// ---------------------------------------------------------------------------
// Char editing operations (charedit.cpp); all work on charnum
// ---------------------------------------------------------------------------
extern unsigned char charclip[8];   // char clipboard, no info byte
extern unsigned char charclipcolor;

void drawzoom();                    // zoom grid and info-bit row
void paintpixel();                  // one frame of mouse painting in the grid
void shiftleft();
void shiftright();
void rollup();
void rolldown();
void invertchar();
void swappairs(int a, int b);       // exchange bit-pair values a and b
void clearchar();                   // bytes and info byte to 0
void togglemulti();                 // colour byte ^ 8
void flipleftright();               // by pixels, or by pairs when multicolour
void fliptopbottom();
int rotatechar();                   // quarter turn clockwise; 0 (and a message) for multicolour
void copychartoclip();
void pasteclipchar();
void toggleinfobit(int bit);
void copychar(int from, int to);    // bytes, info and colour byte

// ---------------------------------------------------------------------------
// Char and block editor, mode 1 (blockmode.cpp)
// ---------------------------------------------------------------------------
extern unsigned char blockclip[16]; // block clipboard
extern int colorrepeat;             // frames since the last colour step, 0-10

void blockmode();
int beginprivateedit();             // 1 when block blocknum now uses chars 240-255
void endprivateedit();
void drawcharinfo();                // zoom grid, status list, colour panel
void colorpanel();                  // mouse handling of the colour panel
// The end of every frame of mode 1: background, panels, block view, char
// sheet, pointer, show.
void drawblockframe();

// ---------------------------------------------------------------------------
// Map view and level information panel, modes 2-4 (info.cpp)
// ---------------------------------------------------------------------------
// The map view, then the current mode's panel.
void drawinfo();
void drawmappanel();                // mode 2: its lines and the selection or stamp
void drawactorpanel();              // mode 3: markers, doors and the actor lines
void drawzonepanel();               // mode 4: the zone's corners and lines
// The level name (its end when long) with "*" when unsaved, where the
// current mode has room for it.
void drawlevelstatus();

// ---------------------------------------------------------------------------
// Map, actor/door and zone modes (mapmode.cpp, actormode.cpp, zonemode.cpp)
// ---------------------------------------------------------------------------
void mapmode();
void actormode();
void zonemode();
// Mode 3's actor copy (Ctrl+C, Ctrl+V) lasts until the editor ends; this
// drops it.
void forgetactorcopy();

// Return in mode 3 (valuepanel.cpp): the fields of actor slot actor and the
// destination of door slot door (-1: none) typed in as numbers. Return
// writes the changes as one undo step, Escape drops them.
void valuepanel(int actor, int door);
// A panel opens on the field last picked in one of its kind (with an actor,
// or a door alone); this sends both kinds back to their first field.
void resetpanelfields();

// Map selections, clipboard, stamp and flood fill of mode 2 (selection.cpp).
// The selection holds the cells selx1..selx2 x sely1..sely2 (corners
// included) while selvalid is set; stamping is set while a stamp follows
// the mouse. The clipboard lasts until the editor ends.
extern int selvalid, selx1, sely1, selx2, sely2;
extern int stamping;
// One frame of the selection keys and mouse; 1 when it took the mouse (no
// painting then). Runs before the mode keys: a stamp consumes Escape.
int mapselectioninput();
void drawmapselection();            // over the map view, before the pointer
void dropselection();               // no selection, no stamp, no drag
void forgetclipboard();
void fillcells(int x1, int y1, int x2, int y2, int block); // corners included, no checks
void floodfill(int c, int r, int block); // the 4-connected area like cell (c, r)

// Shared by modes 2-4: 1 when the mouse is over a cell of the 10 x 5-block
// map view that lies inside the map.
int mouseovermap();
// The map column and row under the pointer (also beyond the view).
int mousecolumn();
int mouserow();
// Screen position of map column c and row r in the map view.
int viewcellx(int c);
int viewcelly(int r);
// Escape, Tab, F5, F6 and F7 of modes 2-4 (and h, the help page): sets
// editmode and returns 1 when the mode must return.
int modeswitchkeys();
// One arrow key scrolls the view by a block, then the view is clamped.
void scrollkeys();
// F1, F2, F9, F10: the map and whole-level file commands of modes 2-4.
void mapfilekeys();
// The end of every frame of modes 2-4: background, drawinfo, pointer, show.
void drawmapframe();
// Map zoom of mode 2 (see mapzoom): to zoom z, the cell under the pointer
// kept in place.
void setmapzoom(int z);
// editmode becomes mode `to` (2, 3 or 4, from one of them) with the block
// at the pointer kept in place when the view's zoom changes with it.
void switchmapmode(int to);

// ---------------------------------------------------------------------------
// Viewing aids (viewaids.cpp): grid, hover read-out, map layers
// ---------------------------------------------------------------------------
extern int showgrid;                // Ctrl+G: lines between blocks, chars and pixels
// Ctrl+L in mode 2: what the map view shows over the blocks.
enum { LAYER_ACTORS = 1, LAYER_ZONES = 2 };
extern int maplayers;               // LAYER_ACTORS | LAYER_ZONES bits
void viewaidkeys();                 // Ctrl+G, in every mode
// A dotted line of black and white, visible on every colour: across from
// (x, y) w pixels, or down h pixels (the other size 1).
void dottedline(int x, int y, int w, int h);
void drawmapgrid();                 // between the cells of the map view
void drawblockgrid();               // mode 1: block view and char zoom
// The foot line: what lies under the pointer (map cell, block, actor, door,
// zone; in mode 1 char and colour byte). Not while a message shows.
void drawreadout();
// Overlays of modes 3 and 4, also the layers of mode 2.
void drawactorsanddoors(int *actors, int *doors, int blink);
void drawzonecorners(int z);

// Key p of mode 2: NAME.png of the level beside its files (levelpicture.cpp).
int savelevelpicture(const char *name); // 1 when written
void writepicture();                    // levelname + ".png", with a message

#endif
