// rux - a small multimedia engine on SDL 1.2
//
// One header for the whole library: every exported function and global.
// Conventions:
//   - plain procedural API over global state, names carry a module prefix;
//   - calls that load or allocate return 1 for success and 0 for failure and
//     leave the reason in rux_error;
//   - file handles are small integers, -1 on failure;
//   - drawing never fails and draws nothing out of range.
#ifndef RUX_H
#define RUX_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Result codes (rux_error)
// ---------------------------------------------------------------------------
enum {
    RUX_OK = 1,              // success
    RUX_CANTOPEN = -1,       // file cannot be opened (also: sprite slot out of range)
    RUX_SHORTFILE = -2,      // file shorter than its format requires
    RUX_NODATAFILE = -3,     // data file does not begin with "DAT!"
    RUX_OUTOFMEMORY = -4,    // out of memory
    RUX_ZEROSIZE = -6        // a screen size of zero was asked for
};
extern int rux_error;

// ---------------------------------------------------------------------------
// Window, events and frame pacing (rux_win)
// ---------------------------------------------------------------------------
extern unsigned char win_keytable[512];   // 1 = key went down, not consumed yet
extern unsigned char win_keystate[512];   // 1 = key held now
extern unsigned char win_asciikey;        // character of the last key press
extern int win_virtualkey;                // key code of the last key press
extern int win_mousexpos, win_mouseypos;  // last mouse position, window pixels
extern int win_mousexrel, win_mouseyrel;  // motion summed since mou_getmove
extern int win_mousebuttons;              // bit 0 left, bit 1 right, bit 2 middle
extern int win_fullscreen;                // requested full-screen state
extern int win_quitted;                   // window system asked to quit
extern int win_mousemode;                 // last win_setmousemode value

int win_openwindow(const char *title, const char *icontitle);
void win_checkmessages();
int win_waitframe(int rate);
void win_setmousemode(int mode);
void win_messagebox(const char *text);

// Test seam: replaces SDL_GetTicks/SDL_Delay for frame pacing. Pass nullptr
// to return to the real clock. Production code never calls this.
void win_settimesource(uint32_t (*getticks)(), void (*delay)(uint32_t ms));

// ---------------------------------------------------------------------------
// Graphics core: virtual screen and palette (rux_gfx)
// ---------------------------------------------------------------------------
extern int gfx_initted;
extern unsigned char *gfx_vbuffer;             // virtual screen, row after row
extern int gfx_virtualxsize, gfx_virtualysize; // width is a multiple of 16
extern int gfx_windowxsize, gfx_windowysize;
extern int gfx_fullscreen;
extern unsigned char gfx_palette[768];         // 6-bit RGB as last loaded

int gfx_init(int xsize, int ysize, int framerate, int flags);
int gfx_reinit();
void gfx_uninit();
void gfx_showscreen();
void gfx_setclipregion(unsigned left, unsigned top, unsigned right, unsigned bottom);
void gfx_plot(int x, int y, int colour);
void gfx_fillscreen(int colour);
void gfx_line(int x1, int y1, int x2, int y2, int colour);
int gfx_loadpalette(const char *name);
void gfx_setpalette();
void gfx_setmaxcolors(int n);
void gfx_fadepalette(int bright, int redadd, int greenadd, int blueadd);

// ---------------------------------------------------------------------------
// Sprites and tiles (rux_spr)
// ---------------------------------------------------------------------------
// Sprite id: (slot << 16) | number, number counting from 1 within its file.
extern int spr_xsize, spr_ysize, spr_xhotspot, spr_yhotspot;

int gfx_loadsprites(int slot, const char *name);
void gfx_unloadsprites(int slot);
void gfx_setspriteslots(int n);
void gfx_getspriteinfo(unsigned id);
void gfx_drawsprite(int x, int y, unsigned id);
void gfx_drawspritex(int x, int y, unsigned id, const unsigned char *table);
void gfx_drawspritesolid(int x, int y, unsigned id, int colour);
int gfx_loadtiles(const char *name);
void gfx_drawtile(int x, int y, unsigned number);

// ---------------------------------------------------------------------------
// File input and "DAT!" data files (rux_io)
// ---------------------------------------------------------------------------
int io_open(const char *name);
int io_read(int handle, void *buffer, int length);
int io_lseek(int handle, int offset, int whence);
void io_close(int handle);
int io_readbyte(int handle);
int io_readword(int handle);
int io_readwordbe(int handle);
unsigned io_readlong(int handle);
unsigned io_readlongbe(int handle);
// The image stays the caller's and must live while it is in use; its size
// bounds every read, so a damaged directory cannot reach past its end.
int io_openlinkeddatafile(const unsigned char *image, size_t size);
int io_opendatafile(const char *name);
void io_usedatafile(int flag);

// ---------------------------------------------------------------------------
// Keyboard (rux_kbd) and mouse (rux_mou)
// ---------------------------------------------------------------------------
int kbd_init();
void kbd_uninit();
int kbd_waitkey();
int kbd_getkey();
int kbd_checkkey(int key);
unsigned char kbd_getascii();
int kbd_getvirtualkey();
const char *kbd_getkeyname(int key);

void mou_init();
void mou_uninit();
void mou_getpos(int *x, int *y);
void mou_getmove(int *dx, int *dy);
int mou_getbuttons();

// ---------------------------------------------------------------------------
// Sound samples and mixer (rux_smp, rux_raw, rux_mix)
// ---------------------------------------------------------------------------
// (declared by the sound module; see the section added with it)

// ---------------------------------------------------------------------------
// Joystick (rux_joy)
// ---------------------------------------------------------------------------
extern short joyx[16], joyy[16];   // axis 0 and 1 of joysticks 0-15
extern int joybuttons[16];         // held buttons, bit n = button n

int joy_detect(int n);
int joy_getstatus(int n, int threshold);

#endif
