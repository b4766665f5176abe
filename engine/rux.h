// rux - a small multimedia engine on SDL 1.2
//
// One header for the whole library: every exported function and global.
// Conventions:
//   - plain procedural API over global state, names carry a module prefix;
//   - calls that load or allocate return 1 for success and 0 for failure and
//     leave the reason in rux_error;
//   - file handles are small integers, -1 on failure;
//   - drawing never fails and draws nothing out of range.
//
// Modules: librux.a holds all of them. Its core is rux_io (files, data
// files), rux_win (window, events, every input table, frame pacing),
// rux_gfx (screen, palette, drawing), rux_spr (sprites, tiles) and rux_mix
// (mixer, sample memory). rux_kbd, rux_mou, rux_joy, rux_smp and rux_raw are
// also installed as separate object modules (lib/rux/rux_kbd.o ...); each
// needs nothing but the core, so a program may link it with the core alone.
// The window module never touches the screen: it records what the events
// ask for and the graphics core carries it out.
#ifndef RUX_H
#define RUX_H

#include <atomic>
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
// Key codes
// ---------------------------------------------------------------------------
// Key codes are the window system's key symbols (SDL 1.2). Letters are their
// lower-case ASCII codes ('a' is 97) and digits and punctuation their own
// ASCII codes; for Backspace, Tab, Return and Escape the typed character
// (kbd_getascii) equals the key code too. The key tables are indexed by the
// code masked to 9 bits, so every code a table holds is below KEY_TABLESIZE.
enum {
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_RETURN = 13, KEY_ESCAPE = 27,
    KEY_SPACE = 32, KEY_PLUS = 43, KEY_MINUS = 45, KEY_EQUALS = 61, KEY_DELETE = 127,
    KEY_KP0 = 256, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
    KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9,
    KEY_KPPERIOD = 266, KEY_KPDIVIDE, KEY_KPMULTIPLY, KEY_KPMINUS, KEY_KPPLUS,
    KEY_KPENTER = 271, KEY_KPEQUALS = 272,
    KEY_UP = 273, KEY_DOWN = 274, KEY_RIGHT = 275, KEY_LEFT = 276,
    KEY_INSERT = 277, KEY_HOME = 278, KEY_END = 279, KEY_PAGEUP = 280, KEY_PAGEDOWN = 281,
    KEY_F1 = 282, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8,
    KEY_F9, KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15,
    KEY_NUMLOCK = 300, KEY_CAPSLOCK = 301, KEY_SCROLLLOCK = 302,
    KEY_RSHIFT = 303, KEY_LSHIFT = 304, KEY_RCTRL = 305, KEY_LCTRL = 306,
    KEY_RALT = 307, KEY_LALT = 308, KEY_RMETA = 309, KEY_LMETA = 310,
    KEY_LSUPER = 311, KEY_RSUPER = 312, KEY_MENU = 319,
    KEY_TABLESIZE = 512      // entries of win_keytable and win_keystate
};

// Mouse buttons: bits of win_mousebuttons and mou_getbuttons.
enum { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };

// ---------------------------------------------------------------------------
// Window, events and frame pacing (rux_win)
// ---------------------------------------------------------------------------
extern unsigned char win_keytable[KEY_TABLESIZE];   // 1 = key went down, not consumed yet
extern unsigned char win_keystate[KEY_TABLESIZE];   // 1 = key held now
extern unsigned char win_keyrepeat[KEY_TABLESIZE];  // 1 = the key's last press repeated a held key
extern unsigned char win_asciikey;        // oldest typed character not read yet (0 none)
extern int win_virtualkey;                // key code of the last key press
extern int win_mousexpos, win_mouseypos;  // last mouse position, window pixels
extern int win_mousexrel, win_mouseyrel;  // motion summed since mou_getmove
extern int win_mousebuttons;              // bit 0 left, bit 1 right, bit 2 middle
extern int win_mousewheel;                // wheel notches since mou_getwheel, + down
extern int win_fullscreen;                // requested full-screen state
extern int win_quitted;                   // window system asked to quit
extern int win_mousemode;                 // last win_setmousemode value

// Mouse cursor modes of win_setmousemode; any other value is remembered and
// changes nothing.
enum {
    MOUSE_SHOWN = 0,         // cursor always shown
    MOUSE_WINDOWED = 1,      // shown in a window, hidden in full-screen mode (the start value)
    MOUSE_HIDDEN = 2         // cursor always hidden
};

int win_openwindow(const char *title, const char *icontitle);
void win_checkmessages();
// Waits for the next frame of a clock running at rate frames a second
// (1-10000) and returns how many whole frame periods passed since the last
// call (at least 1). It takes in the window events once per frame, after
// its sleep, so the input tables are as fresh as they can be when it returns.
int win_waitframe(int rate);

// Idle frames: tells the next win_waitframe that the program's screen will
// not change during the next `frames` frames unless input arrives, so it may
// sleep through them. Call it after showing a frame, with the number of
// frames until the program's next timed change (a blink, an animation step);
// WIN_IDLEUNTILINPUT when nothing changes without input; 0 or 1 for an
// ordinary frame. The next win_waitframe then sleeps until input arrives or
// that many frames have passed, and returns the frames that passed, so
// counters advanced by its result stay exactly where frame-by-frame waits
// would have left them; input that arrives ends the wait at the next frame,
// or at once if a frame has already passed. The allowance holds for that
// one call only, and is ignored while a key or mouse button is held or a
// joystick is open (key repeat and joysticks do not wake a sleeper), and
// in the frame right after one that took in input (input comes in runs).
// Frames are still paced on the same clock, so nothing that counts frames
// sees a difference except that skipped frames are not run.
enum { WIN_IDLEUNTILINPUT = 0x7fffffff };
void win_setidleframes(int frames);

void win_setmousemode(int mode);
void win_messagebox(const char *text);   // writes text as a line to standard error

// Test seam: replaces SDL_GetTicks/SDL_Delay for frame pacing and restarts
// the pacing from tick 0. Pass nullptr to return to the real clock.
// Production code never calls this. On a test clock an idle wait sleeps
// through the delay function one frame at a time and looks into SDL's event
// queue after each, so events pushed there end it deterministically.
void win_settimesource(uint32_t (*getticks)(), void (*delay)(uint32_t ms));

// ---------------------------------------------------------------------------
// Graphics core: virtual screen and palette (rux_gfx)
// ---------------------------------------------------------------------------
extern int gfx_initted;
extern unsigned char *gfx_vbuffer;             // virtual screen, row after row
extern int gfx_virtualxsize, gfx_virtualysize; // width is a multiple of 16
extern int gfx_windowxsize, gfx_windowysize;   // the window; in full screen the whole display
extern int gfx_fullscreen;
extern int gfx_scale;                          // the window's scale (GFX_MINSCALE..GFX_MAXSCALE)
extern unsigned char gfx_palette[768];         // 6-bit RGB as last loaded

// gfx_init flags: one scaling mode (bits 0-1) OR'ed with at most one screen
// request. Other bits have no effect.
enum {
    GFX_SCALE1 = 0,          // window = virtual screen, copied 1:1
    GFX_SCANLINES = 1,       // doubled window, every second window row left untouched
    GFX_SCALE2 = 2,          // doubled window, every pixel a 2x2 block
    GFX_SCALEMASK = 3,       // the bits of the scaling mode (3 is no valid mode)
    GFX_FULLSCREEN = 0x20,   // full screen whatever win_fullscreen says
    GFX_WINDOW = 0x40        // a window whatever win_fullscreen says (wins over GFX_FULLSCREEN)
};

// Window scale: a window shows every virtual pixel as a block of gfx_scale
// x gfx_scale window pixels. gfx_init starts it at 1 for GFX_SCALE1 and 2
// for the doubled modes; Ctrl+= (also Ctrl++ and Ctrl with the keypad's +)
// and Ctrl+- (also the keypad's -) step it within these bounds, and those
// presses never reach the program as keys. GFX_SCANLINES leaves the last
// window row of every pixel untouched at scales of 2 and more.
//
// Full screen (Alt+Return) keeps the virtual screen's shape and shows all
// of it: the display keeps its own size, the picture is enlarged by the
// largest whole factor that fits and centred with black borders (colour 0).
// mou_getpos maps the mouse through the scale and the borders in either
// case. The scale keys have no effect in full screen, and going back to a
// window restores it at its scale, with the mouse cursor and grab as they
// were.
enum { GFX_MINSCALE = 1, GFX_MAXSCALE = 4 };

int gfx_init(int xsize, int ysize, int framerate, int flags);
// Reopens the screen as gfx_init would with the same arguments, following
// win_fullscreen, and keeps the window scale.
int gfx_reinit();
// Sets the window scale, clamped to GFX_MINSCALE..GFX_MAXSCALE. An open
// window takes the new size at once, keeping the virtual screen and what it
// holds; in full screen the scale waits for the window to come back. 1, or
// 0 when the window could not be opened at the new size (it then stays at
// the old one).
int gfx_setscale(int scale);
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
// A handle belongs to the table it was opened from: data-file entries are
// 0..15, plain files 16..31. Switching with io_usedatafile changes where the
// next io_open looks; handles already open keep reading their own file and
// io_close always closes the right one. Opening a data file closes the
// data-file handles (they belong to the old directory).

// Seek modes of io_lseek (whence): from the start, the current position or
// the end of the file.
enum { IO_SEEKSET = 0, IO_SEEKCUR = 1, IO_SEEKEND = 2 };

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
// Makes the files a program has just written durable. Natively they already
// are; in a web browser this copies them to the browser's storage and
// returns when that is done. A program calls it after each save.
void io_syncfiles();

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
// Wheel notches turned since the last call, then 0: each notch towards the
// user (down) counts +1, each away (up) -1. The wheel is not a button: it
// never shows in mou_getbuttons.
int mou_getwheel();

// ---------------------------------------------------------------------------
// Sound samples and mixer (rux_smp, rux_raw, rux_mix)
// ---------------------------------------------------------------------------
// The mixer plays up to 256 channels of 8-bit samples into signed 16-bit
// stereo output (native byte order, frames of left then right) at the mixing
// rate given to snd_init, normally 44100 Hz. Units and ranges:
//   - sample data: one byte per sample value, signed (-128..127, 0 silence);
//   - rate: playback frequency in Hz (sample values per second); a sample
//     played at the mixing rate comes out one value per output frame, rate 0
//     holds the current value;
//   - volume and mastervolume: 0 (silent) to 256 (unchanged); larger values
//     count as 256, negative ones as 0. The engine's own master volumes run
//     0..255 (snd_preventdistortion);
//   - pan: -128 full left, 0 centre (both sides at full level), +128 full
//     right; the far side fades linearly, values beyond +-128 count as +-128;
//   - a value v comes out as (v * 256) * volume/256 * mastervolume/256 *
//     side/128 (rounded down), the channels are summed and the sum clipped
//     to -32768..32767.
// Play flags: bit 0 (SND_PLAY) marks a playable sample; SND_LOOP makes play
// continue at loopstart when it reaches dataend, without it the mixer ends
// the channel there (its playflags become 0). A channel with playflags 0 is
// silent. Resampling takes the nearest earlier sample value (no smoothing).
enum {
    SND_PLAY = 1,            // playable sample
    SND_LOOP = 2             // loop from loopstart instead of ending
};
enum {
    SND_NOOUTPUT = 1         // snd_init: open no device; the program pulls the mix with snd_mix
};

struct SNDSAMPLE {
    unsigned char *data;      // first byte of the sample data, owned by the record
    unsigned char *loopstart; // where a loop continues
    unsigned char *dataend;   // one past the last byte played
    unsigned char playflags;  // SND_PLAY, SND_LOOP
};

// One mixer channel. The program's thread writes it through the snd_
// functions below while the audio thread reads it, without a lock: playflags
// is switched to 0 first and written last (release) when a sample starts, and
// the mixer reads it first (acquire). The mixer advances playpos and
// posfraction (16-bit fraction of a sample step) and ends a finished channel.
// Programs should treat every field as read-only except the volumes and pan.
// Pointer fields are pointer-sized, the others 32 bits.
struct SNDCHANNEL {
    std::atomic<unsigned char *> playpos;
    std::atomic<unsigned char *> loopstart;
    std::atomic<unsigned char *> dataend;
    std::atomic<SNDSAMPLE *> sample;
    std::atomic<unsigned> rate;
    std::atomic<unsigned> posfraction;
    std::atomic<int> volume;
    std::atomic<int> mastervolume;
    std::atomic<int> pan;
    std::atomic<unsigned> playflags;
    std::atomic<unsigned> rewrites;  // engine-private: odd while the record is being rewritten
};

extern SNDCHANNEL *snd_channel;   // the snd_channels channel records
extern unsigned snd_channels;     // number of channels, 0 while sound is off
extern int snd_sndinitted;        // non-zero while sound output runs

// Starts the mixer with the given number of channels (1..256) at mixrate Hz
// (8000..192000; 0 means 44100). bufferframes is the device buffer in frames
// (0 means 1024; rounded up to a power of two, 64..16384), which sets the
// latency. With SND_NOOUTPUT no device is opened and the program renders the
// mix itself with snd_mix. Restarts a running mixer. Returns 1, or 0 with
// rux_error -1 (no audio output or bad arguments) or -4 (out of memory).
int snd_init(int mixrate, int channels, int bufferframes, int flags);
// Stops output and frees the channels; samples stay allocated.
void snd_uninit();
// The mixing rate in Hz while sound runs, else 0.
int snd_mixrate();
// Renders the next frames of the mix into buffer (2 * frames values) and
// returns frames; only after snd_init with SND_NOOUTPUT (else it returns 0).
int snd_mix(short *buffer, int frames);

// A new sample with length bytes of zeros; the caller sets loopstart,
// dataend and playflags before playing it. None with rux_error -4.
SNDSAMPLE *snd_allocsample(int length);
// Silences every channel playing the sample, waits until the audio thread is
// past the buffer it may be mixing, then frees it. Nothing for none.
void snd_freesample(SNDSAMPLE *sample);
void snd_ipcorrect(SNDSAMPLE *sample);
// Playing, stopping and the master volumes do nothing while sound is off or
// for a channel that does not exist (channel numbers compare as unsigned).
// The music channels are the first musicchannels channels, the rest are
// sound-effect channels.
void snd_playsample(SNDSAMPLE *sample, int channel, unsigned frequency, int volume, int pan);
void snd_stopsample(int channel);
void snd_setmastervolume(int channel, int volume);
void snd_setmusicmastervolume(int musicchannels, int volume);
void snd_setsfxmastervolume(int musicchannels, int volume);
// Master volume 255 for 0 or 1 voices, else 256 / voices, on every channel.
void snd_preventdistortion(int voices);
// Loads a headerless file of sample values, playflags OR SND_PLAY. loopstart
// and end are byte offsets: end 0, negative or past the file means the whole
// file; the loop starts at the last byte at the latest, negative means the
// first byte. None with rux_error -1 (cannot open or measure), -2 (short
// read) or -4 (out of memory).
SNDSAMPLE *snd_loadrawsample(const char *name, int loopstart, int end, int playflags);

// ---------------------------------------------------------------------------
// Joystick (rux_joy)
// ---------------------------------------------------------------------------
enum { JOY_MAXSTICKS = 16 };        // joysticks 0..15
extern short joyx[JOY_MAXSTICKS], joyy[JOY_MAXSTICKS];   // axis 0 and 1 of each joystick
extern int joybuttons[JOY_MAXSTICKS];                    // held buttons, bit n = button n
extern struct _SDL_Joystick *joy[JOY_MAXSTICKS];         // open SDL joysticks, null when not open

// Status bits of joy_getstatus; buttons follow from bit 4 (button n = bit n + 4).
enum { JOY_LEFT = 1, JOY_RIGHT = 2, JOY_UP = 4, JOY_DOWN = 8, JOY_BUTTONSHIFT = 4 };

// Opens joystick n (0..15), closing it first when it is open; 1 when it is
// open afterwards, else 0.
int joy_detect(int n);
// Direction and button bits of open joystick n from the last events taken in;
// an axis beyond -threshold or +threshold (strictly) sets its direction.
// 0 when n is out of range or not open.
int joy_getstatus(int n, int threshold);

#endif
