// levelsmith - the four editing modes and what they draw.
//
// Mode 1 (blockmode) paints chars and builds blocks, mode 2 (mapmode) paints
// the map, mode 3 (actormode) places actors and doors, mode 4 (zonemode) sets
// the zones. Each runs its own frame loop until it changes editmode.
// Shared data and the core operations are in level.h.
#ifndef LEVELSMITH_MODES_H
#define LEVELSMITH_MODES_H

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
void drawinfo();

// ---------------------------------------------------------------------------
// Map, actor/door and zone modes (mapmode.cpp, actormode.cpp, zonemode.cpp)
// ---------------------------------------------------------------------------
void mapmode();
void actormode();
void zonemode();

// Shared by modes 2-4: 1 when the mouse is over a cell of the 10 x 5-block
// map view that lies inside the map.
int mouseovermap();
// Escape, Tab, F5, F6 and F7 of modes 2-4: sets editmode and returns 1 when
// the mode must return; f6mode and f7mode are the modes those keys open.
int modeswitchkeys(int f6mode, int f7mode);
// One arrow key scrolls the view by a block, then the view is clamped.
void scrollkeys();
// F1, F2, F9, F10: the map and whole-level file commands of modes 2-4.
void mapfilekeys();
// The end of every frame of modes 2-4: background, drawinfo, pointer, show.
void drawmapframe();

#endif
