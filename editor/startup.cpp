// levelsmith - program start-up, the names.txt name lists, the mode loop.
#include "level.h"
#include "modes.h"

#include "data/editordata.h"
#include "rux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The lists in file order; their sizes and reading rules are the level
// file library's.
struct namesection {
    const char **list;
    char (*store)[TEXTBYTES];
};

static const namesection sections[levelfile::namelists] = {
    {actornames, actorstore}, {weaponnames, weaponstore}, {lowfieldnames, lowfieldstore},
    {attrnames, attrstore},   {midfieldnames, midfieldstore},
};
static_assert(TEXTBYTES == levelfile::namebytes);
static_assert(std::size(actorstore) == levelfile::namelistsize[0] && std::size(weaponstore) == levelfile::namelistsize[1] &&
              std::size(lowfieldstore) == levelfile::namelistsize[2] && std::size(attrstore) == levelfile::namelistsize[3] &&
              std::size(midfieldstore) == levelfile::namelistsize[4]);

void resetnames()
{
    for (int l = 0; l < levelfile::namelists; l++)
        for (int i = 0; i < levelfile::namelistsize[l]; i++) sections[l].list[i] = defaultname;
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

static void readnamesfrom(namesource &s)
{
    levelfile::namereader reader;
    char line[TEXTBYTES];
    while (!levelfile::namesdone(reader)) {
        fillsource(s, TEXTBYTES);   // a whole line, and the LF of a CR LF at its cut
        if (!levelfile::takenameline(s.at, s.end, line)) return;
        int list, index;
        int n = levelfile::takename(reader, line, list, index);
        if (n < 0) continue;
        const namesection &sec = sections[list];
        std::memcpy(sec.store[index], line, (size_t)n + 1);
        sec.list[index] = sec.store[index];
    }
}

void readnamesfrom(const void *text, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(text);
    namesource s{p, p + size, nullptr, nullptr, 0};
    readnamesfrom(s);
}

// names.txt is read only when it is a plain file: a FIFO without a writer
// or a device would block the start (or never end), so it counts as
// missing, with a line on standard error saying why.
static FILE *opennamesfile()
{
    int fd = ::open("names.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "levelsmith: names.txt is not a plain file; using no names\n");
        ::close(fd);
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = ::fdopen(fd, "r");
    if (!f) ::close(fd);
    return f;
}

void readnames()
{
    FILE *f = opennamesfile();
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

void modeloop()
{
    for (;;) {
        const modeinfo &mode = modeof(editmode);
        if (!mode.run) return;  // 0 quits; no other value names a mode
        mode.run();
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
