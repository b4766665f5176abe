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

// Where names are read from: an open file, or text in memory.
struct namesource {
    FILE *file;
    const unsigned char *at, *end;
};

static int nextchar(namesource &s)
{
    if (s.file) return std::getc(s.file);
    return s.at < s.end ? *s.at++ : EOF;
}

// Gives back the character just taken.
static void putback(namesource &s, int c)
{
    if (s.file) std::ungetc(c, s.file);
    else s.at--;
}

// One line of at most 79 characters, up to and with its line end, as fgets
// reads it; a CR LF line end reads as LF, so files from either system read
// alike. False at the end of the text.
static bool readrawline(namesource &s, char *line)
{
    int n = 0;
    while (n < TEXTBYTES - 1) {
        int c = nextchar(s);
        if (c == EOF) break;
        if (c == '\r') {
            int next = nextchar(s);
            if (next == '\n') c = '\n';
            else if (next != EOF) putback(s, next);
        }
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = 0;
    return n > 0;
}

// Next line that is not a comment, with its last character removed when it
// has more than one. False at the end of the text.
static bool readnameline(namesource &s, char *line)
{
    for (;;) {
        if (!readrawline(s, line)) return false;
        if (line[0] == ' ' || line[0] == ';') continue;
        size_t n = std::strlen(line);
        if (n > 1) line[n - 1] = 0;
        return true;
    }
}

static void readnamesfrom(namesource &s)
{
    char line[TEXTBYTES];
    for (const namesection &sec : sections) {
        for (int i = 0; i < sec.count; i++) {
            if (!readnameline(s, line)) return;
            if (sec.endmarker && std::strcmp(line, "end") == 0) break;
            std::memcpy(sec.store[i], line, TEXTBYTES);
            sec.list[i] = sec.store[i];
        }
    }
}

void readnamesfrom(const void *text, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(text);
    namesource s{nullptr, p, p + size};
    readnamesfrom(s);
}

void readnames()
{
    FILE *f = std::fopen("names.txt", "r");
    if (!f) return;
    namesource s{f, nullptr, nullptr};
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
