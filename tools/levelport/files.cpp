// levelport - reading and safely writing files, and whole levels.
#include "levelport.h"

#include "fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace levelport {

using namespace levelfile;

void fail(const std::string &message) { throw failure{message}; }

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
struct fdguard {
    int fd = -1;
    ~fdguard() { if (fd >= 0) ::close(fd); }
};

bool fileexists(const std::string &name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// Only plain files are read, so a folder or a pipe can never block or
// fill memory.
bytes readfile(const std::string &name, size_t limit)
{
    fdguard f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) fail(name + ": cannot open: " + std::strerror(errno));
    struct stat st;
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) fail(name + ": not a plain file");
    if (static_cast<unsigned long long>(st.st_size) > limit)
        fail(name + ": " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
             " it may have");
    bytes data(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(f.fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(name + ": cannot read: " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

// Standard input for "-"; bounded by the same limit as a file.
bytes readinput(const std::string &name, size_t limit)
{
    if (name != standardstream) return readfile(name, limit);
    bytes data;
    switch (fileio::readstream(stdin, limit, data)) {
    case fileio::read_ok: return data;
    case fileio::read_toobig:
        fail(inputname(name) + ": more than the " + std::to_string(limit) + " bytes it may have");
    case fileio::read_nomemory: throw std::bad_alloc();
    default: fail(inputname(name) + ": cannot read: " + std::strerror(errno));
    }
}

std::string inputname(const std::string &name)
{
    return name == standardstream ? "standard input" : name;
}

// ---------------------------------------------------------------------------
// Which file a name is
// ---------------------------------------------------------------------------
// Where a write to `name` lands: the end of its chain of links, made
// absolute with every folder that exists resolved.
static std::string landing(const std::string &name)
{
    std::string target = fileio::resolvedestination(name.c_str());
    if (target.empty()) target = name;  // a loop of links: it cannot be written anyway
    std::error_code ignored;
    std::filesystem::path whole = std::filesystem::absolute(target, ignored);
    return std::filesystem::weakly_canonical(whole, ignored).lexically_normal().string();
}

bool samefile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;  // hard links too
    return landing(a) == landing(b);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
static void writefailed(const fileio::writefailure &why)
{
    fail(why.name + ": cannot write: " + fileio::describe(why.error, why.kind));
}

void writefile(const std::string &name, const unsigned char *data, size_t size)
{
    fileio::writefailure why;
    if (!fileio::writefile(name.c_str(), data, size, fileio::toolfiles, why)) writefailed(why);
}

void writefile(const std::string &name, const std::string &text)
{
    writefile(name, reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

// "-": straight to standard output, which nothing else writes to.
void writeoutput(const std::string &name, const unsigned char *data, size_t size)
{
    if (name != standardstream) return writefile(name, data, size);
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(std::string("standard output: cannot write: ") + std::strerror(n < 0 ? errno : EIO));
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeoutput(const std::string &name, const std::string &text)
{
    writeoutput(name, reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

// ---------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------
static std::vector<std::string> levelnames(const std::string &base)
{
    std::vector<std::string> names;
    for (const filelayout &f : files) names.push_back(base + f.extension);
    return names;
}

// A save of this level that was interrupted between its renames (its
// journal is still there) is finished or undone first, and said so.
static void recoverlevel(const std::string &base)
{
    fileio::recovery r = fileio::recovercommit(base + journalextension, levelnames(base));
    std::string said;
    switch (r.state) {
    case fileio::recovery_finished: said = base + ": finished an interrupted save of the level"; break;
    case fileio::recovery_rolledback:
        said = base + ": undid an interrupted save of the level (" + r.problem.name + " was lost); the old files stay";
        break;
    case fileio::recovery_incomplete:
        said = r.lost ? base + ": finished an interrupted save of the level, but " + r.problem.name +
                            " keeps its old contents (the new ones were lost)"
                      : base + ": an interrupted save of the level could not be finished: " + r.problem.name +
                            ": cannot replace: " + fileio::describe(r.problem.error, r.problem.kind);
        break;
    case fileio::recovery_damaged: said = base + journalextension + ": damaged save journal removed"; break;
    default: return;
    }
    std::fprintf(stderr, "%s\n", said.c_str());
}

std::unique_ptr<level> loadlevel(const std::string &base)
{
    recoverlevel(base);
    auto l = std::make_unique<level>();
    for (int f = 0; f < numfiles; f++) {
        fileid id = static_cast<fileid>(f);
        std::string name = base + files[f].extension;
        // Like the editor, a level may lack any file but its map; the rest
        // keep the contents of a new level.
        if (id != mapfile && !fileexists(name)) continue;
        bytes data = readfile(name, static_cast<size_t>(files[f].readlimit));
        std::string problem = checkbytes(id, data.data(), data.size());
        if (!problem.empty()) fail(name + ": " + problem);
        readbytes(l->view(), id, data.data(), data.size());
    }
    std::string problem = checkcolours(*l);
    if (!problem.empty()) fail(base + ": " + problem);
    return l;
}

// All eight files or none: every one is written and flushed before the
// first replaces its old file.
void savelevel(const std::string &base, const level &l)
{
    std::vector<fileio::newfile> eight;
    for (int f = 0; f < numfiles; f++)
        eight.push_back({base + files[f].extension, writebytes(l.view(), static_cast<fileid>(f))});
    fileio::writefailure why;
    if (!fileio::commitfiles(eight, base + journalextension, fileio::toolfiles, why)) writefailed(why);
}

}  // namespace levelport
