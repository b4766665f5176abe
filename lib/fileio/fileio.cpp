// fileio: bounded reads and safe writes for the tools.
#include "fileio.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

//---------------------------------------------------------------------------
// Reading
//---------------------------------------------------------------------------

readresult readstream(std::FILE *f, std::size_t limit, std::vector<unsigned char> &out)
{
    out.clear();
    unsigned char chunk[16384];
    try {
        for (;;) {
            // One byte past the limit tells a file of exactly the limit from
            // a longer one.
            std::size_t room = limit - out.size() + 1;
            std::size_t got = std::fread(chunk, 1, room < sizeof chunk ? room : sizeof chunk, f);
            if (got > limit - out.size()) {
                out.clear();
                return read_toobig;
            }
            out.insert(out.end(), chunk, chunk + got);
            if (got == 0) break;
        }
    } catch (const std::bad_alloc &) {
        out.clear();
        out.shrink_to_fit();
        return read_nomemory;
    }
    return std::ferror(f) ? read_failed : read_ok;
}

readresult readfile(const char *name, std::size_t limit, std::vector<unsigned char> &out)
{
    out.clear();
    std::FILE *f = std::fopen(name, "rb");
    if (!f) return read_noopen;
    readresult r = readstream(f, limit, out);
    std::fclose(f);
    return r;
}

bool skipstream(std::FILE *f, std::size_t count, std::size_t &skipped)
{
    unsigned char chunk[16384];
    skipped = 0;
    while (skipped < count) {
        std::size_t want = count - skipped < sizeof chunk ? count - skipped : sizeof chunk;
        std::size_t got = std::fread(chunk, 1, want, f);
        skipped += got;
        if (got < want) break;
    }
    return !std::ferror(f);
}

//---------------------------------------------------------------------------
// Writing
//---------------------------------------------------------------------------

output::~output()
{
    discardoutput(*this);
}

// The folder part of a path ("." for a bare name) and the name part.
static void splitpath(const std::string &path, std::string &folder, std::string &name)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

std::string resolvedestination(const char *name)
{
    std::string path = name;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> link(4096);
        ssize_t n;
        while ((n = readlink(path.c_str(), link.data(), link.size())) == ssize_t(link.size()))
            link.resize(link.size() * 2);
        if (n <= 0) return {};
        std::string next(link.data(), std::size_t(n));
        // A relative link counts from the folder the link is in.
        std::size_t slash = path.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return {};
}

bool openoutput(output &out, const char *name)
{
    discardoutput(out);
    out.failed = false;
    // Past a file size limit a write must fail and be reported, not kill the
    // program with the old file already gone.
    std::signal(SIGXFSZ, SIG_IGN);

    if (!*name) return false;  // no file has an empty name
    // Written through a link as a plain open would: the link stays.
    out.target = resolvedestination(name);
    if (out.target.empty()) return false;
    struct stat st;
    if (stat(out.target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe cannot be replaced; it is written as it is.
            out.fd = open(out.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return out.fd >= 0;
        }
        // A file the user may not write stays refused, although its folder
        // would allow replacing it.
        if (access(out.target.c_str(), W_OK) != 0) return false;
        out.mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        out.mode = 0666 & ~mask;
    }

    std::string folder, base;
    splitpath(out.target, folder, base);
    if (base.size() > 200) base.resize(200);  // room for the suffix in a name
    std::string temp = folder + "/." + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    out.fd = fd;
    out.temppath = temp;
    return true;
}

void writeoutput(output &out, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (!out.failed && size > 0) {
        if (out.fd < 0) {
            out.failed = true;
            break;
        }
        ssize_t n = write(out.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.failed = true;
            break;
        }
        p += n;
        size -= std::size_t(n);
    }
}

bool commitoutput(output &out)
{
    if (out.fd < 0) return false;
    if (out.temppath.empty()) {
        bool ok = !out.failed;
        if (close(out.fd) != 0) ok = false;
        out.fd = -1;
        return ok;
    }
    bool ok = !out.failed && fsync(out.fd) == 0;
    // mkstemp makes the file private; it gets the mode the destination had
    // or would have had.
    if (ok) fchmod(out.fd, mode_t(out.mode));
    if (close(out.fd) != 0) ok = false;
    out.fd = -1;
    if (ok && rename(out.temppath.c_str(), out.target.c_str()) != 0) ok = false;
    if (!ok) unlink(out.temppath.c_str());
    out.temppath.clear();
    return ok;
}

void discardoutput(output &out)
{
    if (out.fd >= 0) close(out.fd);
    out.fd = -1;
    if (!out.temppath.empty()) unlink(out.temppath.c_str());
    out.temppath.clear();
}

writeresult writefile(const char *name, const void *prefix, std::size_t prefixsize,
                      const void *body, std::size_t bodysize)
{
    output out;
    if (!openoutput(out, name)) return write_noopen;
    writeoutput(out, prefix, prefixsize);
    writeoutput(out, body, bodysize);
    return commitoutput(out) ? write_ok : write_failed;
}

}  // namespace fileio
