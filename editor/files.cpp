// levelsmith - the eight level files and the load and save commands.
//
// The layouts and their readers live in the levelfile library; this module
// does the file work around them. Every read takes no more than the most a
// reader can use, so a file of any length and content loads without leaving
// its buffers.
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
struct openedfile {
    int fd = -1;
    ~openedfile() { if (fd >= 0) ::close(fd); }
};

// Opens a regular file for reading; other kinds (directories, pipes) count
// as not openable so that a load can never block or fail half-way.
static bool openread(openedfile &f, const char *name)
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
static int readupto(openedfile &f, void *buffer, int count)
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

// Reads the first bytes of a file, at most limit; false when it cannot be
// opened.
static bool readstart(const char *name, int limit, std::vector<unsigned char> &bytes)
{
    openedfile f;
    if (!openread(f, name)) return false;
    bytes.resize(static_cast<size_t>(limit));
    bytes.resize(static_cast<size_t>(readupto(f, bytes.data(), limit)));
    return true;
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

static int clampchar(int c)
{
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

// ---------------------------------------------------------------------------
// File work
// ---------------------------------------------------------------------------
using levelfile::fileid;

// The order in which the whole-level load reads the files.
static const fileid loadorder[levelfile::numfiles] = {
    levelfile::actorfile, levelfile::zonefile, levelfile::doorfile, levelfile::charfile,
    levelfile::infofile, levelfile::blockfile, levelfile::colourfile, levelfile::mapfile};

static bool readlevelfile(const char *name, fileid file)
{
    std::vector<unsigned char> bytes;
    if (!readstart(name, levelfile::files[file].readlimit, bytes)) return false;
    levelfile::readbytes(editorarrays(), file, bytes.data(), bytes.size());
    return true;
}

int savelevel(const char *base)
{
    countblocks();  // the count must cover every non-empty block
    int ok = 1;
    for (int f = 0; f < levelfile::numfiles; f++) {
        std::string name = std::string(base) + levelfile::files[f].extension;
        ok &= writefile(name.c_str(), levelfile::writebytes(editorarrays(), static_cast<fileid>(f)));
    }
    return ok;
}

void loadlevel(const char *base)
{
    for (fileid f : loadorder) {
        std::string name = std::string(base) + levelfile::files[f].extension;
        // A missing zone, actor or door file means a level without them; the
        // other groups keep what they hold.
        if (!readlevelfile(name.c_str(), f) &&
            (f == levelfile::zonefile || f == levelfile::actorfile || f == levelfile::doorfile))
            levelfile::setdefaults(editorarrays(), f);
    }
    renderall();
}

int savemapfile(const char *name)
{
    return writefile(name, levelfile::writebytes(editorarrays(), levelfile::mapfile));
}

int loadmapfile(const char *name)
{
    if (!readlevelfile(name, levelfile::mapfile)) return 0;
    renderall();
    return 1;
}

int saveblockfile(const char *name)
{
    countblocks();
    return writefile(name, levelfile::writebytes(editorarrays(), levelfile::blockfile));
}

int loadblockfile(const char *name)
{
    std::vector<unsigned char> bytes;
    if (!readstart(name, levelfile::files[levelfile::blockfile].readlimit, bytes)) return 0;
    levelfile::readblocks(editorarrays(), bytes.data(), bytes.size());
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
    openedfile f;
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
