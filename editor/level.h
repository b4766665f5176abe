// levelsmith - the editor's one shared header.
//
// The level in memory, the editor state that every mode shares, and the core
// operations: level reset, char and block images, start-up and names.txt,
// text and prompts, level files and the char optimiser.
// All data are plain globals read and written directly; there are no
// accessor functions. Modes are declared in modes.h.
#ifndef LEVELSMITH_LEVEL_H
#define LEVELSMITH_LEVEL_H

#include "levelfile.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------
enum {
    MAPSTRIDE = 255,            // bytes per map row in mapdata
    MAPMAXX = 255,              // widest map in blocks
    MAPMAXY = 255,              // highest map in blocks
    MAPBYTES = 65025,           // 255 x 255
    NUMCHARS = 256,
    CHARBYTES = 2048,           // 256 chars x 8 bytes
    NUMBLOCKS = 256,
    BLOCKBYTES = 4096,          // 256 blocks x 16 char numbers
    CHARSHEETBYTES = 16384,     // 256 x 64 pixels
    BLOCKIMAGEBYTES = 262144,   // 256 images of 32 x 32 pixels
    NUMZONES = 16,
    NUMACTORS = 128,
    NUMDOORS = 42,
    DOORFREE = 255,             // doordest of a free door slot
    VIEWBLOCKSX = 10,           // map view: 10 x 5 blocks of 32 x 32 pixels
    VIEWBLOCKSY = 5,
    TEXTBYTES = 80,             // levelname, textbuffer, name entries
    NAMEFIELDBYTES = 80,        // prompt field for a file name (79 characters)
    NUMBERFIELDBYTES = 5,       // prompt field for a number (4 characters)
    UNDODEPTH = 1000,           // steps kept; the oldest goes first (see undobudget too)
    MESSAGEFRAMES = 140         // a brief message stays two seconds
};

// Pixel sizes of chars and blocks, as the level file library draws them.
constexpr int CHARPIXELS = levelfile::charpixels;           // a char is 8 x 8
constexpr int BLOCKPIXELS = levelfile::blockpixels;         // a block is 32 x 32
constexpr int BLOCKSIDE = BLOCKPIXELS / CHARPIXELS;         // chars a block row and column
constexpr int BLOCKIMAGESIZE = BLOCKPIXELS * BLOCKPIXELS;   // bytes of one block image
constexpr int SHEETCOLUMNS = 32;                            // chars a row of the char sheet
constexpr int SHEETWIDTH = SHEETCOLUMNS * CHARPIXELS;       // 256
constexpr int SHEETHEIGHT = NUMCHARS / SHEETCOLUMNS * CHARPIXELS; // 64
static_assert(BLOCKSIDE * BLOCKSIDE == levelfile::blockchars);
static_assert(NUMBLOCKS * BLOCKIMAGESIZE == BLOCKIMAGEBYTES && SHEETWIDTH * SHEETHEIGHT == CHARSHEETBYTES);

// ---------------------------------------------------------------------------
// Map and graphics
// ---------------------------------------------------------------------------
extern unsigned char *mapdata;      // MAPBYTES; cell (c, r) is byte r * 255 + c
extern int mapsizex, mapsizey;      // map size in blocks (100 x 20 at start)
extern unsigned char *chardata;     // CHARBYTES; char c at c * 8, top line first
extern unsigned char charcolor[NUMCHARS]; // 0-7 single colour, 8-15 multicolour
extern unsigned char charinfo[NUMCHARS];
extern unsigned char *blockdata;    // BLOCKBYTES; block b at b * 16, 4 rows of 4

// Zones, 16 slots (file order)
extern unsigned char zonex1[NUMZONES], zonex2[NUMZONES];
extern unsigned char zoney1[NUMZONES], zoney2[NUMZONES];
extern unsigned char zonebg[NUMZONES], zonemc1[NUMZONES], zonemc2[NUMZONES];
extern unsigned char zonemusic[NUMZONES];

// Actors, 128 slots (file order); acttype 0 = free slot
extern unsigned char actx[NUMACTORS], acty[NUMACTORS], actfine[NUMACTORS];
extern unsigned char acttype[NUMACTORS], actparam[NUMACTORS], actflags[NUMACTORS];
extern unsigned char actweapon[NUMACTORS], actattr[NUMACTORS];

// Doors, 42 slots (file order); doordest 255 = free slot
extern unsigned char doorx[NUMDOORS], doory[NUMDOORS], doordest[NUMDOORS];

// Every array above and the two map sizes, one entry each, in the order of
// the level file library's parts. Whatever walks the whole level walks this
// table: the undo history, the library's view (editorarrays), the picture's
// copy, resets and snapshots. A new array needs its global, its part in the
// library and its entry here; nothing else lists them.
struct levelarray {
    const char *name;               // the global's name
    unsigned char *const *buffer;   // a buffer initlevel allocates: where its pointer is kept
    void *fixed;                    // otherwise the array (or the int) itself
    int size;                       // bytes
    const char *undoword;           // what "UNDO:" and "REDO:" call it
    int part;                       // its number among the level file library's parts
};
extern const levelarray levelarrays[levelfile::numparts];
enum { LEVELBYTES = levelfile::wholelevelbytes };    // all entries together
// Where an entry's bytes are now (null for a buffer before initlevel).
inline unsigned char *arraybytes(const levelarray &a)
{
    return a.buffer ? *a.buffer : static_cast<unsigned char *>(a.fixed);
}

// Derived data (rebuilt by renderall and its siblings, never stored)
extern unsigned char *charsheet;    // CHARSHEETBYTES; 256 wide, 64 high
extern unsigned char *blockimage;   // BLOCKIMAGEBYTES; block b at b * 1024
extern int blocksinuse;             // 1 + highest block with a non-zero byte
extern unsigned char charinuse[NUMCHARS];

// Name lists from names.txt; every entry is the default " " or a text of
// at most 79 characters.
extern const char *actornames[256];
extern const char *weaponnames[256];
extern const char *lowfieldnames[8];
extern const char *attrnames[128];
extern const char *midfieldnames[4];
extern const char defaultname[];    // " "

// ---------------------------------------------------------------------------
// Editor state shared by the modes
// ---------------------------------------------------------------------------
extern int editmode;                // 0 quit, 1 chars/blocks, 2 map, 3 actors, 4 zones
extern unsigned char charnum;       // current char
extern int blocknum;                // current block, 0-255
extern int zonenum;                 // current zone, 0-15
extern unsigned char placetype;     // actor type placed in mode 3 (0 = none)
extern int paintcolor;              // 0 BACK, 1 MC 1, 2 MC 2, 3 CHAR
extern int scrollx, scrolly;        // top left map cell of the map view
extern int blinkcounter;            // 0-31
extern int selactor, selactorvalid, seldoor, seldoorvalid;
extern int privateedit;             // a block is edited through chars 240-255
extern unsigned char privateblock, privatesavedchar, privatefrommap;

// Per-frame input
extern int keycode;
extern unsigned char keyascii;
extern int mousex, mousey, mousebuttons, prevmousebuttons;
extern int mousewheel;              // wheel notches this frame, + down (towards the user)

// Letter, digit or punctuation key pressed with Ctrl this frame (0 if none);
// keycode and keyascii never carry a key pressed with Ctrl or Alt.
extern int ctrlkey;

extern char levelname[TEXTBYTES];   // base name of the whole-level commands
extern char textbuffer[TEXTBYTES];  // line buffer of the information panels

// ---------------------------------------------------------------------------
// Level reset and safe map access (level.cpp)
// ---------------------------------------------------------------------------
int initlevel();                    // 1 ready, 0 out of memory; ends with renderall
void resetactors();                 // all actor slots free
void resetzones();                  // 16 zones at (0,0)-(1,1), colours 0, 11, 12
void resetdoors();                  // all door slots free
// Every level array and the map size with a new level's contents (100 x 20
// blocks); initlevel must have run. Images and undo history are left as
// they are.
void clearlevel();
// Every byte of the level (LEVELBYTES, the table's entries back to back),
// and the level set back from such bytes.
void copylevelbytes(unsigned char *to);
void setlevelbytes(const unsigned char *from);
// Clamp scrollx/scrolly to the map view: never beyond the map's last
// column/row, never negative (maps narrower than 10 or lower than 5 blocks
// keep the view at 0).
void clampscroll();
// The map view of mode 2 at full size (0: 10 x 5 blocks), half size (1:
// 20 x 10 blocks of 16 pixels) or quarter size (2: 40 x 20 blocks of 8);
// modes 3 and 4 always show it at full size.
enum { ZOOM_FULL = 0, ZOOM_HALF = 1, ZOOM_QUARTER = 2 };
extern int mapzoom;
int viewzoom();                     // mapzoom in mode 2, else ZOOM_FULL
int viewblocksx();                  // map cells across and down the view
int viewblocksy();
int viewcellpixels();               // the side of one view cell in pixels
// The level's arrays as the level file readers and writers take them.
levelfile::arrays editorarrays();
// Block number in map cell (c, r); 0 for a cell outside the 255 x 255 buffer.
int mapblock(int c, int r);
// v limited to lo .. hi.
int clampto(int v, int lo, int hi);
// printf into textbuffer, cutting the text to fit its 80 bytes.
void formattext(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Char and block images (render.cpp)
// ---------------------------------------------------------------------------
void renderchar(int n);
void renderallchars();
void renderblock(int b);            // countblocks first, then block b's image
void renderallblocks();             // all images, countblocks, markcharsinuse
void renderall();                   // renderallchars + renderallblocks
void countblocks();
void markcharsinuse();
void drawcharsheet();               // whole sheet to (32, 128) of gfx_vbuffer
void drawblockimage(int x, int y, int b);
void drawblockhalf(int x, int y, int b); // 16 x 16: every other pixel and line
// Block b's image at the size of a view cell at zoom (32, 16 or 8 pixels),
// from caches of scaled images rebuilt with the full-size ones.
void drawblockzoomed(int x, int y, int b, int zoom);

// ---------------------------------------------------------------------------
// Start-up and mode loop (startup.cpp)
// ---------------------------------------------------------------------------
void resetnames();                  // every name entry to " ", levelname empty
void readnames();                   // fill the name lists from "names.txt"
void readnamesfrom(const void *text, size_t size);   // the same from text in memory
void initeditor();                  // level, keyboard, screen, sprites, palette; exits 1 on failure
void modeloop();                    // run the mode named by editmode until it is 0
int runeditor();                    // the whole program; returns its exit code

// ---------------------------------------------------------------------------
// Text, line editing and per-frame input (screen.cpp)
// ---------------------------------------------------------------------------
extern unsigned char textcolortables[3][256]; // 0 normal, 1 highlight, 2 keys (yellow)
int glyphsprite(int c);             // font sprite number of character code c
void printtext(const char *text, int x, int y, int table);
int textwidth(const char *text);
void printtextcentered(const char *text, int y, int table);
int inputtext(char *buffer, int limit); // -1 Escape, 1 Return, 0 otherwise
int edittext(char *buffer, int limit, unsigned char c); // the same with the character c
// Mouse position, buttons and wheel; a button consumed by a closing screen
// shows as up until it has been released.
void pollinput();
// One frame's keycode, keyascii and pollinput, without the repeats of a key
// consumed by a closing screen (nor their characters).
void readinput();
// Every key and button held now is consumed: unseen until released. The
// frame's keycode, keyascii, ctrlkey and wheel are cleared, and mousebuttons
// loses the held buttons.
void consumeheldinput();
void clearconsumedinput();          // nothing consumed: for a fresh start of the input
int shiftheld();                    // 1 while a Shift key is held
int ctrlheld();                     // 1 while a Ctrl key is held
int altheld();                      // 1 while an Alt key is held
int modifierkey(int key);           // 1 for Shift, Ctrl, Alt, the lock keys ...
// After a mode has shown its frame: nothing on screen changes without input
// until the blink turns (blink set) or at all (blink clear), so the engine may
// sleep until then.
void idleafterframe(int blink);
int readnumber(const char *text);   // "%d" reading; 0 for no number

// ---------------------------------------------------------------------------
// Frame input (screenloop.cpp)
// ---------------------------------------------------------------------------
// Frame start of the editing modes: win_waitframe(70) (its result advances
// blinkcounter when blink is set), keycode, keyascii, pollinput; then the
// previous frame's change goes into the undo history, the message line
// counts down, and Ctrl and Alt combinations are taken out of the keys
// (Ctrl+Z undo, Ctrl+Y and Ctrl+Shift+Z redo). The window's close button
// arrives as a typed Escape.
void frameinput(int blink);
// 1 in a frame whose Escape came from the window's close button.
extern int closerequested;

// ---------------------------------------------------------------------------
// Load and save commands (commands.cpp)
// ---------------------------------------------------------------------------
// The prompt screen of the load and save commands: 1 to 3 fields, each a
// caption and a buffer of limit bytes (initial text as given). Returns 1 when
// the last field was confirmed with Return, 0 when Escape cancelled.
int textprompt(int fields, const char *const captions[], char *const buffers[],
               const int limits[]);
// Each command: its prompt, then the file work below.
void saveall();                     // "SAVE ALL LEVELDATA:"
void loadall();                     // "LOAD ALL LEVELDATA:"
// Their work after the prompt: the whole level under name, one undo step
// for a load; the name becomes the level's when it worked.
void savenamedlevel(const char *name);
void loadnamedlevel(const char *name);
void savemap();                     // "SAVE MAPFILE:"
void loadmap();                     // "LOAD MAPFILE:"
void saveblocks();                  // "SAVE BLOCKFILE:"
void loadblocks();                  // "LOAD BLOCKFILE:"
void savechars();                   // "SAVE CHARFILE:", "SAVE FROM CHARNUM:", "SAVE HOW MANY:"
void loadchars();                   // "LOAD CHARFILE:", "LOAD AT CHARNUM:"

// ---------------------------------------------------------------------------
// Level files (files.cpp)
// ---------------------------------------------------------------------------
// The file work behind them, without prompts. Savers return 1 when the file
// was written; loaders return 1 when the file was read. Each puts its result
// on the message line: a failure names the file and the reason.
int savelevel(const char *base);    // 1 when every file was written
// 1 when loaded (renderall); 0 changes nothing. A base name that matches no
// file exactly but exactly one level's files ignoring case (in the file
// part) loads that level; loaded (optional) gets the base name loaded.
int loadlevel(const char *base, std::string *loaded = nullptr);
int savemapfile(const char *name);
int loadmapfile(const char *name);  // renderall when opened
int saveblockfile(const char *name);
int loadblockfile(const char *name); // no clearing; renderall when opened
int savecharfile(const char *name, int first, int count); // clamps as the command
int loadcharfile(const char *name, int at);                 // clamps as the command
// The loaders' work on bytes already read: the eight files of a level in
// file table order (null for a missing file; no renderall), and a char file
// placed from char `at` on (clamped, as many chars as fit).
void loadlevelbytes(const std::vector<unsigned char> *const bytes[levelfile::numfiles]);
void placechars(const unsigned char *data, size_t size, int at);
// The first bytes of a file, at most limit, as the loaders read them (only a
// plain file is read, so nothing blocks): 1 when read, 0 when the file is
// missing, 0 with missing 0 when it is there but cannot be read.
int readfilestart(const std::string &name, size_t limit, std::vector<unsigned char> &bytes, int *missing = nullptr);

// ---------------------------------------------------------------------------
// Undo history, unsaved changes and messages (undo.cpp)
// ---------------------------------------------------------------------------
// Every change of the level (all arrays and the map size) is one step: the
// changes of one frame, of one mouse stroke (a button held from frame to
// frame) or of one command. Steps keep only the bytes that changed. The
// history holds at most UNDODEPTH steps and undobudget bytes (a whole-level
// load is about 144 KB); the oldest steps go first, the newest always stays.
inline constexpr size_t UNDOBUDGET = size_t(64) << 20;
extern size_t undobudget;           // UNDOBUDGET; tests set a smaller one
void undoreset();                   // no history; the level as it is counts as saved
void undoframe();                   // once a frame, after the input is read
void undocommit();                  // the change so far becomes a step now
void undolabel(const char *label);  // name of the next step (else its arrays)
int undo();                         // 1 when a step was taken back
int redo();                         // 1 when a step was done again
int undosteps();                    // steps that can be undone
int redosteps();                    // steps that can be redone
size_t undomemory();                // bytes held by the history
int levelunsaved();                 // 1 when the level differs from the last save or whole load
void marksaved();                   // the level as it is now was saved or loaded
// The level name is part of the history (rule in undo.cpp). A load names
// the level with the change it makes: one step, whose undo gives back the
// name from before it. A save names the level as it is now: no step.
void setloadedname(const char *name);
void setsavedname(const char *name);

// One line at the foot of the screen: for the given number of frames, or
// with 0 frames until the next key.
extern char messagetext[TEXTBYTES];
void showmessage(const char *text, int frames);
void clearmessage();
int messageframesleft();            // frames until a brief message goes; 0 if none or until a key
void messageframe(int frames, int key); // counts down; a key ends the message
void drawmessage();                 // into gfx_vbuffer, before the pointer

// ---------------------------------------------------------------------------
// Quitting (guard.cpp, quitquestion.cpp)
// ---------------------------------------------------------------------------
// Escape or the close button: 1 when the editor may quit (nothing unsaved,
// or the question was answered with a fresh Escape or a save with F10).
int askquit();
void installquitsignals();          // SIGINT, SIGTERM, SIGHUP end the editor
// After such a signal: unsaved work goes to the first free autosave-N base
// name, which is printed on standard output, and the program ends with 0.
void checkquitsignal();
// Unsaved work saved under the first free autosave-N of the start folder,
// else of $HOME, else of $TMPDIR (or /tmp). Returns the full base name it
// went to, or "" when no folder took it (each failure told on stderr).
std::string autosave();
// Out of memory anywhere: a reserve block is given back, unsaved work is
// autosaved, a line on stderr says where (the full base name also goes to
// standard output) and the program ends with exit code 1.
void installmemoryguard();          // std::set_new_handler, and the reserve
[[noreturn]] void outofmemory();

// ---------------------------------------------------------------------------
// Char optimiser (optimize.cpp)
// ---------------------------------------------------------------------------
int charsequal(int j, int i);       // later char j may be merged into earlier i
void movechar(int j, int k);        // move char j to k, rewriting all 4096 block bytes
void optimizechars();               // merge, pack, renderall
void removeunusedchars();           // blank unreferenced chars, then optimise

#endif
