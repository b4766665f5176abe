// levelsmith - the eight level files and the load and save commands.
//
// Layouts are raw arrays in a fixed order; the block and map files carry a
// big-endian payload length that the loaders skip. Every read takes what
// the file holds up to the stated count and never more, so a file of any
// length and content loads without leaving its buffers.
#include "level.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// File helpers
// ---------------------------------------------------------------------------
// A file handle that closes itself.
struct levelfile {
    int fd = -1;
    ~levelfile() { if (fd >= 0) ::close(fd); }
};

// Opens a regular file for reading; other kinds (directories, pipes) count
// as not openable so that a load can never block or fail half-way.
static bool openread(levelfile &f, const char *name)
{
    f.fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) return false;
    struct stat st;
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f.fd);
        f.fd = -1;
        return false;
    }
    return true;
}

// Reads up to count bytes; returns how many arrived (0 at the end).
static int readupto(levelfile &f, void *buffer, int count)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    int got = 0;
    while (got < count) {
        ssize_t n = ::read(f.fd, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    return got;
}

static void skipbytes(levelfile &f, int count)
{
    unsigned char scratch[8];
    while (count > 0) {
        int want = count < 8 ? count : 8;
        int n = readupto(f, scratch, want);
        if (n < want) return;
        count -= n;
    }
}

// Creates (mode 0600) or truncates the file and writes the bytes in one go;
// the whole contents are formed before the old file is touched.
static int writefile(const char *name, const std::vector<unsigned char> &bytes)
{
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return 1;
}

static void append(std::vector<unsigned char> &out, const unsigned char *p, size_t n)
{
    out.insert(out.end(), p, p + n);
}

// ---------------------------------------------------------------------------
// Layouts
// ---------------------------------------------------------------------------
static unsigned char *const zonearrays[8] = {zonex1, zonex2, zoney1, zoney2,
                                             zonebg, zonemc1, zonemc2, zonemusic};
static unsigned char *const actorarrays[8] = {actx, acty, actfine, acttype,
                                              actparam, actflags, actweapon, actattr};
static unsigned char *const doorarrays[3] = {doorx, doory, doordest};

static std::vector<unsigned char> zonebytes()
{
    std::vector<unsigned char> out;
    for (unsigned char *a : zonearrays) append(out, a, NUMZONES);
    return out;
}

static std::vector<unsigned char> actorbytes()
{
    std::vector<unsigned char> out;
    for (unsigned char *a : actorarrays) append(out, a, NUMACTORS);
    return out;
}

static std::vector<unsigned char> doorbytes()
{
    std::vector<unsigned char> out;
    for (unsigned char *a : doorarrays) append(out, a, NUMDOORS);
    return out;
}

static std::vector<unsigned char> blockbytes()
{
    countblocks();  // the count must cover every non-empty block
    int len = blocksinuse * 16;
    std::vector<unsigned char> out = {0, static_cast<unsigned char>(len >> 8),
                                      static_cast<unsigned char>(len & 255)};
    append(out, blockdata, len);
    return out;
}

static std::vector<unsigned char> mapbytes()
{
    int w = mapsizex < 0 ? 0 : (mapsizex > MAPMAXX ? MAPMAXX : mapsizex);
    int h = mapsizey < 0 ? 0 : (mapsizey > MAPMAXY ? MAPMAXY : mapsizey);
    int len = w * h;
    std::vector<unsigned char> out = {static_cast<unsigned char>(w), static_cast<unsigned char>(h), 0,
                                      static_cast<unsigned char>(len >> 8),
                                      static_cast<unsigned char>(len & 255)};
    for (int r = 0; r < h; r++) append(out, mapdata + r * MAPSTRIDE, w);
    return out;
}

// Reads up to count bytes into each array in turn; a short file fills what
// it can and leaves the rest.
static void readarrays(levelfile &f, unsigned char *const *arrays, int narrays, int count)
{
    for (int i = 0; i < narrays; i++)
        if (readupto(f, arrays[i], count) < count) return;
}

// Map header and rows; cells outside the new size keep their contents.
static void readmap(levelfile &f)
{
    unsigned char size[2];
    int n = readupto(f, size, 2);
    if (n > 0) mapsizex = size[0];
    if (n > 1) mapsizey = size[1];
    if (n < 2) return;
    skipbytes(f, 3);
    // Both sizes are bytes, so every cell lies inside the 255 x 255 buffer.
    std::vector<unsigned char> cells(static_cast<size_t>(mapsizex) * mapsizey);
    int got = readupto(f, cells.data(), static_cast<int>(cells.size()));
    for (int i = 0; i < got; i++)
        mapdata[(i / mapsizex) * MAPSTRIDE + i % mapsizex] = cells[i];
}

static int clampchar(int c)
{
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

// ---------------------------------------------------------------------------
// File work
// ---------------------------------------------------------------------------
static const char *const levelext[8] = {".lvz", ".lva", ".lvd", ".chr",
                                        ".chi", ".blk", ".chc", ".map"};

int savelevel(const char *base)
{
    std::string b = base;
    int ok = writefile((b + levelext[0]).c_str(), zonebytes());
    ok &= writefile((b + levelext[1]).c_str(), actorbytes());
    ok &= writefile((b + levelext[2]).c_str(), doorbytes());
    ok &= writefile((b + levelext[3]).c_str(), std::vector<unsigned char>(chardata, chardata + 255 * 8));
    ok &= writefile((b + levelext[4]).c_str(), std::vector<unsigned char>(charinfo, charinfo + NUMCHARS));
    ok &= writefile((b + levelext[5]).c_str(), blockbytes());
    ok &= writefile((b + levelext[6]).c_str(), std::vector<unsigned char>(charcolor, charcolor + NUMCHARS));
    ok &= writefile((b + levelext[7]).c_str(), mapbytes());
    return ok;
}

void loadlevel(const char *base)
{
    std::string b = base;
    {
        levelfile f;
        if (openread(f, (b + ".lva").c_str())) readarrays(f, actorarrays, 8, NUMACTORS);
        else resetactors();
    }
    {
        levelfile f;
        if (openread(f, (b + ".lvz").c_str())) readarrays(f, zonearrays, 8, NUMZONES);
        else resetzones();
    }
    {
        levelfile f;
        if (openread(f, (b + ".lvd").c_str())) readarrays(f, doorarrays, 3, NUMDOORS);
        else resetdoors();
    }
    {
        levelfile f;
        if (openread(f, (b + ".chr").c_str())) readupto(f, chardata, 255 * 8);
    }
    {
        levelfile f;
        if (openread(f, (b + ".chi").c_str())) readupto(f, charinfo, NUMCHARS);
    }
    {
        levelfile f;
        if (openread(f, (b + ".blk").c_str())) {
            std::memset(blockdata, 0, BLOCKBYTES);
            skipbytes(f, 3);
            readupto(f, blockdata, BLOCKBYTES);
        }
    }
    {
        levelfile f;
        if (openread(f, (b + ".chc").c_str())) readupto(f, charcolor, NUMCHARS);
    }
    {
        levelfile f;
        if (openread(f, (b + ".map").c_str())) readmap(f);
    }
    renderall();
}

int savemapfile(const char *name)
{
    return writefile(name, mapbytes());
}

int loadmapfile(const char *name)
{
    levelfile f;
    if (!openread(f, name)) return 0;
    readmap(f);
    renderall();
    return 1;
}

int saveblockfile(const char *name)
{
    return writefile(name, blockbytes());
}

int loadblockfile(const char *name)
{
    levelfile f;
    if (!openread(f, name)) return 0;
    skipbytes(f, 3);
    readupto(f, blockdata, BLOCKBYTES);
    renderall();
    return 1;
}

int savecharfile(const char *name, int first, int count)
{
    first = clampchar(first);
    if (count <= 0) count = 1;
    if (count > NUMCHARS - first) count = NUMCHARS - first;
    return writefile(name, std::vector<unsigned char>(chardata + first * 8,
                                                      chardata + (first + count) * 8));
}

int loadcharfile(const char *name, int at)
{
    at = clampchar(at);
    levelfile f;
    if (!openread(f, name)) return 0;
    readupto(f, chardata + at * 8, (NUMCHARS - at) * 8);
    renderall();
    return 1;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
// One file name field, starting empty; 1 when confirmed.
static int askname(const char *caption, char *name)
{
    const char *captions[1] = {caption};
    char *const buffers[1] = {name};
    const int limits[1] = {NAMEFIELDBYTES};
    return textprompt(1, captions, buffers, limits);
}

// The base name of the whole-level commands, offered from levelname and
// remembered only when confirmed.
static int asklevelname(const char *caption, char *name)
{
    std::memcpy(name, levelname, TEXTBYTES);
    name[TEXTBYTES - 1] = 0;
    if (!askname(caption, name)) return 0;
    std::memcpy(levelname, name, TEXTBYTES);
    return 1;
}

// A load is one undo step of its own, named after what was loaded.
static void beginload() { undocommit(); }

static void endload(const char *what)
{
    undolabel(what);
    undocommit();
}

void saveall()
{
    char name[NAMEFIELDBYTES] = "";
    if (asklevelname("SAVE ALL LEVELDATA:", name) && savelevel(name)) marksaved();
}

void loadall()
{
    char name[NAMEFIELDBYTES] = "";
    if (!asklevelname("LOAD ALL LEVELDATA:", name)) return;
    beginload();
    loadlevel(name);
    endload("LOAD LEVEL");
    marksaved();
}

void savemap()
{
    char name[NAMEFIELDBYTES] = "";
    if (askname("SAVE MAPFILE:", name)) savemapfile(name);
}

void loadmap()
{
    char name[NAMEFIELDBYTES] = "";
    if (!askname("LOAD MAPFILE:", name)) return;
    beginload();
    loadmapfile(name);
    endload("LOAD MAP");
}

void saveblocks()
{
    char name[NAMEFIELDBYTES] = "";
    if (askname("SAVE BLOCKFILE:", name)) saveblockfile(name);
}

void loadblocks()
{
    char name[NAMEFIELDBYTES] = "";
    if (!askname("LOAD BLOCKFILE:", name)) return;
    beginload();
    loadblockfile(name);
    endload("LOAD BLOCKS");
}

void savechars()
{
    char name[NAMEFIELDBYTES] = "", first[NUMBERFIELDBYTES] = "", count[NUMBERFIELDBYTES] = "";
    const char *captions[3] = {"SAVE CHARFILE:", "SAVE FROM CHARNUM:", "SAVE HOW MANY:"};
    char *const buffers[3] = {name, first, count};
    const int limits[3] = {NAMEFIELDBYTES, NUMBERFIELDBYTES, NUMBERFIELDBYTES};
    if (textprompt(3, captions, buffers, limits))
        savecharfile(name, readnumber(first), readnumber(count));
}

void loadchars()
{
    char name[NAMEFIELDBYTES] = "", at[NUMBERFIELDBYTES] = "";
    const char *captions[2] = {"LOAD CHARFILE:", "LOAD AT CHARNUM:"};
    char *const buffers[2] = {name, at};
    const int limits[2] = {NAMEFIELDBYTES, NUMBERFIELDBYTES};
    if (!textprompt(2, captions, buffers, limits)) return;
    beginload();
    loadcharfile(name, readnumber(at));
    endload("LOAD CHARS");
}
