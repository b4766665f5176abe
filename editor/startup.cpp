// levelsmith - program start-up, the names.txt name lists, the mode loop.
#include "level.h"

#include "data/editordata.h"
#include "rux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The editing modes (each runs its own frame loop until it changes editmode).
void blockmode();
void mapmode();
void actormode();
void zonemode();

// ---------------------------------------------------------------------------
// Name lists
// ---------------------------------------------------------------------------
const char defaultname[] = " ";

const char *actornames[256];
const char *weaponnames[256];
const char *lowfieldnames[8];
const char *attrnames[128];
const char *midfieldnames[4];

// Every entry owns one 80-byte text buffer, used once the entry is named;
// fixed storage means reading names can never run out of memory.
static char actorstore[256][TEXTBYTES];
static char weaponstore[256][TEXTBYTES];
static char lowfieldstore[8][TEXTBYTES];
static char attrstore[128][TEXTBYTES];
static char midfieldstore[4][TEXTBYTES];

struct namesection {
    const char **list;
    char (*store)[TEXTBYTES];
    int count;
    bool endmarker;
};

static const namesection sections[5] = {
    {actornames, actorstore, 256, true},
    {weaponnames, weaponstore, 256, true},
    {lowfieldnames, lowfieldstore, 8, true},
    {attrnames, attrstore, 128, true},
    {midfieldnames, midfieldstore, 4, false},
};

void resetnames()
{
    for (const namesection &s : sections)
        for (int i = 0; i < s.count; i++) s.list[i] = defaultname;
    levelname[0] = 0;
}

// Where names are read from: text in memory, or a buffer refilled from an
// open file whenever less than a line and its lookahead is left in it.
struct namesource {
    const unsigned char *at, *end;   // bytes not read yet
    FILE *file;                      // null for text in memory
    unsigned char *buffer;
    size_t buffersize;
};

static void fillsource(namesource &s, size_t want)
{
    size_t left = (size_t)(s.end - s.at);
    if (!s.file || left >= want) return;
    std::memmove(s.buffer, s.at, left);
    size_t got = std::fread(s.buffer + left, 1, s.buffersize - left, s.file);
    s.at = s.buffer;
    s.end = s.buffer + left + got;
}

// One line of at most 79 characters, up to and with its line end, as fgets
// reads it; a CR LF line end reads as LF, so files from either system read
// alike (a CR anywhere else is a character of the line). False at the end
// of the text.
static bool readrawline(namesource &s, char *line)
{
    const size_t most = TEXTBYTES - 1;
    fillsource(s, most + 1);   // the line, and the LF after a CR in its last place
    size_t avail = (size_t)(s.end - s.at), room = avail < most ? avail : most;
    if (room == 0) return false;
    const unsigned char *p = s.at;
    size_t taken = room;       // bytes used up; the line keeps as many characters
    bool crlf = false;
    if (const void *lf = std::memchr(p, '\n', room)) {
        taken = (size_t)(static_cast<const unsigned char *>(lf) - p) + 1;
        crlf = taken >= 2 && p[taken - 2] == '\r';
    } else if (room == most && p[most - 1] == '\r' && avail > most && p[most] == '\n') {
        taken = most + 1;
        crlf = true;
    }
    size_t n = crlf ? taken - 1 : taken;
    std::memcpy(line, p, n);
    if (crlf) line[n - 1] = '\n';
    line[n] = 0;
    s.at += taken;
    return true;
}

// Next line that is not a comment, with its last character removed when it
// has more than one. Returns the length of what is left, -1 at the end of
// the text.
static int readnameline(namesource &s, char *line)
{
    for (;;) {
        if (!readrawline(s, line)) return -1;
        if (line[0] == ' ' || line[0] == ';') continue;
        size_t n = std::strlen(line);
        if (n > 1) line[--n] = 0;
        return (int)n;
    }
}

static void readnamesfrom(namesource &s)
{
    char line[TEXTBYTES];
    for (const namesection &sec : sections) {
        for (int i = 0; i < sec.count; i++) {
            int n = readnameline(s, line);
            if (n < 0) return;
            if (sec.endmarker && n == 3 && std::memcmp(line, "end", 3) == 0) break;
            std::memcpy(sec.store[i], line, (size_t)n + 1);
            sec.list[i] = sec.store[i];
        }
    }
}

void readnamesfrom(const void *text, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(text);
    namesource s{p, p + size, nullptr, nullptr, 0};
    readnamesfrom(s);
}

void readnames()
{
    FILE *f = std::fopen("names.txt", "r");
    if (!f) return;
    unsigned char buffer[4096];
    namesource s{buffer, buffer, f, buffer, sizeof buffer};
    readnamesfrom(s);
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------
static void fail(const char *message)
{
    win_messagebox(message);
    std::exit(1);
}

void initeditor()
{
    if (!initlevel()) fail("Out of memory!");
    if (!kbd_init()) fail("Keyboard init error!");
    if (!gfx_init(320, 200, 70, GFX_SCALE2)) fail("Graphics init error!");
    win_setmousemode(MOUSE_HIDDEN);
    if (!gfx_loadsprites(0, "editor.spr")) fail("Error loading sprites!");
    if (!gfx_loadsprites(1, "editfont.spr")) fail("Error loading sprites!");
    if (!gfx_loadpalette("editor.pal")) fail("Error loading palette!");
}

int nextmode(int m) { return m >= 4 ? 1 : m + 1; }

void modeloop()
{
    for (;;) {
        switch (editmode) {
        case 1: blockmode(); break;
        case 2: mapmode(); break;
        case 3: actormode(); break;
        case 4: zonemode(); break;
        default: return;  // 0 quits; no other value names a mode
        }
    }
}

int runeditor()
{
    io_openlinkeddatafile(editordatafile, sizeof editordatafile);
    if (!win_openwindow("Quorl Background Editor", nullptr)) return 1;
    win_fullscreen = 0;
    resetnames();
    readnames();
    initeditor();
    installquitsignals();
    gfx_setpalette();
    modeloop();
    return 0;
}
