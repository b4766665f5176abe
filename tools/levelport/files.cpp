// levelport - reading and safely writing files, and whole levels.
#include "levelport.h"

#include "fileio.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    if (f.fd < 0) fail(name + ": cannot open (" + std::strerror(errno) + ")");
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
        if (n < 0) fail(name + ": cannot read (" + std::strerror(errno) + ")");
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
void writefile(const std::string &name, const unsigned char *data, size_t size)
{
    switch (fileio::writefile(name.c_str(), data, size, nullptr, 0)) {
    case fileio::write_ok: return;
    case fileio::write_noopen: fail(name + ": cannot write (" + std::strerror(errno) + ")");
    default: fail(name + ": cannot write");
    }
}

void writefile(const std::string &name, const std::string &text)
{
    writefile(name, reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

// ---------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------
std::unique_ptr<level> loadlevel(const std::string &base)
{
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

void savelevel(const std::string &base, const level &l)
{
    for (int f = 0; f < numfiles; f++) {
        bytes data = writebytes(l.view(), static_cast<fileid>(f));
        writefile(base + files[f].extension, data.data(), data.size());
    }
}

}  // namespace levelport
