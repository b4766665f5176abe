// levelsmith - the eight level files and the load and save commands.
//
// The layouts and their readers live in the levelfile library; this module
// does the file work around them. Every read takes no more than the most a
// reader can use, so a file of any length and content loads without leaving
// its buffers.
#include "level.h"

#include "fileio.h"

#include "rux.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Reasons
// ---------------------------------------------------------------------------
// The file name as the message line shows it: without its folder.
static std::string shownname(const std::string &name)
{
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

static std::string reason(int error)
{
    switch (error) {
    case EACCES: case EPERM: return "PERMISSION DENIED";
    case EROFS: return "READ-ONLY DISK";
    case ENOENT: return "NO SUCH FILE OR FOLDER";
    case ENOTDIR: return "NO SUCH FOLDER";
    case ENOSPC: return "DISK FULL";
    case EDQUOT: return "DISK QUOTA FULL";
    case EFBIG: return "FILE TOO LARGE";
    case EISDIR: return "IS A FOLDER";
    case ENAMETOOLONG: return "NAME TOO LONG";
    case EIO: return "DISK ERROR";
    default: break;
    }
    std::string text = std::strerror(error);
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Why a file of this kind cannot be a level file; empty for a regular file.
static std::string kindreason(mode_t mode)
{
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "IS A FOLDER";
    if (S_ISFIFO(mode)) return "IS A PIPE";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "IS A DEVICE";
    return "NOT A FILE";
}

static void failmessage(const char *verb, const std::string &name, const std::string &why)
{
    showmessage((std::string(verb) + " " + shownname(name) + ": " + why).c_str(), 0);
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
// A name whose file part is empty or only spaces names no file anyone means
// (a level saved under it would be eight hidden files ".map", ".blk" ...):
// refused with the message, stays until the next key.
static bool refuseblank(const char *name, const char *message)
{
    std::string file = shownname(name);
    if (file.find_first_not_of(' ') != std::string::npos) return false;
    showmessage(message, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
// A file handle that closes itself.
struct openedfile {
    int fd = -1;
    ~openedfile() { if (fd >= 0) ::close(fd); }
};

enum readresult { readok, readmissing, readfailed };

// Opens a regular file for reading. Other kinds (folders, pipes, devices)
// are refused at once, so that a load can never block. why tells the reason.
static readresult openread(openedfile &f, const char *name, std::string &why)
{
    f.fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) {
        why = errno == ENOENT ? "NO SUCH FILE" : reason(errno);
        return errno == ENOENT ? readmissing : readfailed;
    }
    struct stat st;
    if (::fstat(f.fd, &st) != 0) {
        why = reason(errno);
        return readfailed;
    }
    why = kindreason(st.st_mode);
    return why.empty() ? readok : readfailed;
}

// Reads up to count bytes; returns how many arrived, -1 on a read error.
static int readupto(openedfile &f, void *buffer, int count)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    int got = 0;
    while (got < count) {
        ssize_t n = ::read(f.fd, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    return got;
}

// Reads the first bytes of a file, at most limit.
static readresult readstart(const char *name, int limit, std::vector<unsigned char> &bytes, std::string &why)
{
    openedfile f;
    readresult r = openread(f, name, why);
    if (r != readok) return r;
    bytes.resize(static_cast<size_t>(limit));
    int got = readupto(f, bytes.data(), limit);
    if (got < 0) {
        why = reason(errno);
        return readfailed;
    }
    bytes.resize(static_cast<size_t>(got));
    return readok;
}

int readfilestart(const std::string &name, size_t limit, std::vector<unsigned char> &bytes, int *missing)
{
    std::string why;
    readresult r = readstart(name.c_str(), static_cast<int>(limit), bytes, why);
    if (missing) *missing = r == readmissing;
    return r == readok;
}

// ---------------------------------------------------------------------------
// Safe writing
// ---------------------------------------------------------------------------
// The fileio library writes every file to a temporary file in its own
// folder, flushed to disk before it replaces the old one, so a failure at any
// point leaves the old file exactly as it was. Level files are private
// (0600), and a pipe or device in a level file's place is refused.
static std::string writereason(const fileio::writefailure &why)
{
    if (why.kind) return kindreason(why.kind);
    if (why.error == ENOENT) return "NO SUCH FOLDER";  // the file itself is made
    return reason(why.error);
}

// One file, written safely; the message line tells the result.
static int writefile(const char *name, const std::vector<unsigned char> &bytes)
{
    if (refuseblank(name, "NO FILE NAME GIVEN")) return 0;
    fileio::writefailure why;
    if (!fileio::writefile(name, bytes.data(), bytes.size(), fileio::levelfiles, why)) {
        failmessage("CAN'T WRITE", why.name, writereason(why));
        return 0;
    }
    showmessage(("SAVED " + shownname(name)).c_str(), MESSAGEFRAMES);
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

static int readsinglefile(const char *name, fileid file)
{
    if (refuseblank(name, "NO FILE NAME GIVEN")) return 0;
    std::vector<unsigned char> bytes;
    std::string why;
    if (readstart(name, levelfile::files[file].readlimit, bytes, why) != readok) {
        failmessage("CAN'T READ", name, why);
        return 0;
    }
    levelfile::readbytes(editorarrays(), file, bytes.data(), bytes.size());
    showmessage(("LOADED " + shownname(name)).c_str(), MESSAGEFRAMES);
    return 1;
}

int savelevel(const char *base)
{
    if (refuseblank(base, "NO LEVEL NAME GIVEN")) return 0;
    countblocks();  // the count must cover every non-empty block
    // All eight files are complete on disk before any old one is replaced.
    std::vector<fileio::newfile> files;
    for (int f = 0; f < levelfile::numfiles; f++)
        files.push_back({std::string(base) + levelfile::files[f].extension,
                         levelfile::writebytes(editorarrays(), static_cast<fileid>(f))});
    fileio::writefailure why;
    if (!fileio::commitfiles(files, std::string(base) + levelfile::journalextension, fileio::levelfiles, why)) {
        failmessage("CAN'T WRITE", why.name, writereason(why));
        return 0;
    }
    showmessage(("SAVED " + shownname(base) + " (8 FILES)").c_str(), MESSAGEFRAMES);
    return 1;
}

void loadlevelbytes(const std::vector<unsigned char> *const bytes[levelfile::numfiles])
{
    for (fileid f : loadorder) {
        const std::vector<unsigned char> *b = bytes[f];
        // A missing zone, actor or door file means a level without them; the
        // other groups keep what they hold.
        if (b)
            levelfile::readbytes(editorarrays(), f, b->data(),
                                 std::min(b->size(), static_cast<size_t>(levelfile::files[f].readlimit)));
        else if (f == levelfile::zonefile || f == levelfile::actorfile || f == levelfile::doorfile)
            levelfile::setdefaults(editorarrays(), f);
    }
}

// A whole-level save interrupted between its renames is finished (or, when
// nothing was renamed yet and a new file is lost, undone) before the level
// is read. Returns what happened, for the message line; empty when nothing.
static std::string recoverlevel(const char *base)
{
    std::vector<std::string> names;
    for (const levelfile::filelayout &f : levelfile::files) names.push_back(std::string(base) + f.extension);
    fileio::recovery r = fileio::recovercommit(std::string(base) + levelfile::journalextension, names);
    switch (r.state) {
    case fileio::recovery_finished: return "FINISHED ITS INTERRUPTED SAVE";
    case fileio::recovery_rolledback: return "UNDID ITS INTERRUPTED SAVE";
    case fileio::recovery_incomplete: return "ITS INTERRUPTED SAVE LEFT " + shownname(r.problem.name) + " OLD";
    case fileio::recovery_damaged: return "REMOVED A DAMAGED SAVE JOURNAL";
    default: return "";
    }
}

// The levels in the folder of `base` whose file names differ from base's
// only in the case of its file part (the extensions as the editor writes
// them), each base name once.
static std::vector<std::string> othercase(const std::string &base)
{
    size_t slash = base.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : base.substr(0, slash + 1);
    std::string stem = base.substr(folder.size());
    std::vector<std::string> found;
    DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return found;
    std::vector<std::string> extensions{levelfile::journalextension};
    for (const levelfile::filelayout &f : levelfile::files) extensions.push_back(f.extension);
    while (const dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() <= stem.size() || strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0) continue;
        std::string other = name.substr(0, stem.size()), tail = name.substr(stem.size());
        if (other == stem || std::find(extensions.begin(), extensions.end(), tail) == extensions.end()) continue;
        if (std::find(found.begin(), found.end(), folder + other) == found.end()) found.push_back(folder + other);
    }
    ::closedir(d);
    return found;
}

// typedname: the name typed, when base is the level it matched ignoring case.
static int loadnamed(const std::string &base, const char *typedname, std::string *loaded)
{
    std::string recovered = recoverlevel(base.c_str());
    // Every file is read before the level changes: a file that is there but
    // cannot be read stops the load with nothing changed.
    std::vector<unsigned char> bytes[levelfile::numfiles];
    const std::vector<unsigned char> *found[levelfile::numfiles];
    int foundcount = 0;
    for (int f = 0; f < levelfile::numfiles; f++) {
        std::string name = base + levelfile::files[f].extension, why;
        readresult r = readstart(name.c_str(), levelfile::files[f].readlimit, bytes[f], why);
        if (r == readfailed) {
            failmessage("CAN'T READ", name, why);
            return 0;
        }
        found[f] = r == readok ? &bytes[f] : nullptr;
        foundcount += r == readok;
    }
    if (!foundcount && !typedname && recovered.empty()) {
        // "Demo" typed for the level demo: the one level named so but for
        // case is meant; of several, none is.
        std::vector<std::string> others = othercase(base);
        if (others.size() == 1) return loadnamed(others[0], base.c_str(), loaded);
        std::string text = "NO LEVEL FILES NAMED " + shownname(base);
        if (others.size() > 1) text += ": " + std::to_string(others.size()) + " LEVELS DIFFER ONLY IN CASE";
        showmessage(text.c_str(), 0);
        return 0;
    }
    if (!foundcount) {
        showmessage(("NO LEVEL FILES NAMED " + shownname(base)).c_str(), 0);
        return 0;
    }
    loadlevelbytes(found);
    renderall();
    std::string text = "LOADED " + shownname(base);
    if (typedname) text += " (FOR " + shownname(typedname) + ")";
    if (foundcount < levelfile::numfiles) text += " (" + std::to_string(foundcount) + " OF 8 FILES)";
    // What a recovery did stays until the next key.
    if (!recovered.empty()) text += ": " + recovered;
    showmessage(text.c_str(), recovered.empty() ? MESSAGEFRAMES : 0);
    if (loaded) *loaded = base;
    return 1;
}

int loadlevel(const char *base, std::string *loaded)
{
    if (refuseblank(base, "NO LEVEL NAME GIVEN")) return 0;
    return loadnamed(base, nullptr, loaded);
}

int savemapfile(const char *name)
{
    return writefile(name, levelfile::writebytes(editorarrays(), levelfile::mapfile));
}

int loadmapfile(const char *name)
{
    if (!readsinglefile(name, levelfile::mapfile)) return 0;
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
    if (refuseblank(name, "NO FILE NAME GIVEN")) return 0;
    std::vector<unsigned char> bytes;
    std::string why;
    if (readstart(name, levelfile::files[levelfile::blockfile].readlimit, bytes, why) != readok) {
        failmessage("CAN'T READ", name, why);
        return 0;
    }
    levelfile::readblocks(editorarrays(), bytes.data(), bytes.size());
    renderall();
    showmessage(("LOADED " + shownname(name)).c_str(), MESSAGEFRAMES);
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

void placechars(const unsigned char *data, size_t size, int at)
{
    at = clampchar(at);
    size_t room = static_cast<size_t>(NUMCHARS - at) * 8;
    if (size > 0) std::memcpy(chardata + at * 8, data, std::min(size, room));
}

int loadcharfile(const char *name, int at)
{
    if (refuseblank(name, "NO FILE NAME GIVEN")) return 0;
    at = clampchar(at);
    std::vector<unsigned char> bytes;
    std::string why;
    if (readstart(name, (NUMCHARS - at) * 8, bytes, why) != readok) {
        failmessage("CAN'T READ", name, why);
        return 0;
    }
    placechars(bytes.data(), bytes.size(), at);
    renderall();
    showmessage(("LOADED " + shownname(name)).c_str(), MESSAGEFRAMES);
    return 1;
}
