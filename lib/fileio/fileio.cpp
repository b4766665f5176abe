// fileio: bounded reads and safe writes of one file (the policy is in
// fileio.h; the commit of several files is in commit.cpp).
#include "fileio_internal.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include <dirent.h>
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
// Test seam
//---------------------------------------------------------------------------

testseam seam;

namespace internal {

bool step(const char *what, const std::string &file)
{
    std::string line = std::string(what) + " " + file;
    if (seam.steps) seam.steps->push_back(line);
    if (!seam.failstep.empty() && line == seam.failstep) {
        errno = seam.failerror;
        return false;
    }
    return true;
}

//---------------------------------------------------------------------------
// Paths
//---------------------------------------------------------------------------

std::string folderof(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameof(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool resolvetarget(const std::string &name, std::string &target)
{
    constexpr int mostlinks = 40;  // as the system follows them
    target = name;
    for (int hops = 0; hops < mostlinks; hops++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[4096];
        ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || std::size_t(n) == sizeof link) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        std::string to(link, std::size_t(n));
        // A relative link is relative to the folder it is in.
        if (to[0] != '/' && target.find('/') != std::string::npos) to = folderof(target) + "/" + to;
        target = to;
    }
    errno = ELOOP;
    return false;
}

//---------------------------------------------------------------------------
// Temporary files
//---------------------------------------------------------------------------

// ".NAME.tmp-": what every temporary file of NAME starts with. A very long
// name is cut so that the whole fits in a file name.
static std::string tempprefix(const std::string &target)
{
    constexpr std::size_t longestname = 200;
    std::string name = nameof(target);
    if (name.size() > longestname) name.resize(longestname);
    return "." + name + ".tmp-";
}

long temppid(const std::string &entry, const std::string &target)
{
    const std::string prefix = tempprefix(target);
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return 0;
    // PID-XXXXXX, as mkstemp fills in the X.
    std::size_t at = prefix.size();
    long pid = 0;
    int digits = 0;
    for (; at < entry.size() && std::isdigit(static_cast<unsigned char>(entry[at])) && digits < 9; at++, digits++)
        pid = pid * 10 + (entry[at] - '0');
    if (!digits || at >= entry.size() || entry[at] != '-' || entry.size() - at - 1 != 6) return 0;
    for (at++; at < entry.size(); at++)
        if (!std::isalnum(static_cast<unsigned char>(entry[at]))) return 0;
    return pid;
}

// The temporary files this process is writing now, which no clean-up may
// take for the leftovers of a killed run (in the browser every run has the
// same process id).
static std::mutex livelock;
static std::set<std::string> &livetemps()
{
    static std::set<std::string> temps;
    return temps;
}

static void holdtemp(const std::string &path)
{
    std::lock_guard<std::mutex> hold(livelock);
    livetemps().insert(path);
}

static void droptemp(const std::string &path)
{
    std::lock_guard<std::mutex> hold(livelock);
    livetemps().erase(path);
}

bool writergone(long pid, const std::string &temppath)
{
    if (pid == long(getpid())) {
        std::lock_guard<std::mutex> hold(livelock);
        return !livetemps().count(temppath);
    }
#ifdef __EMSCRIPTEN__
    return true;  // the browser runs this one process only
#else
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

void removefile(const std::string &path)
{
    if (step("remove", path)) unlink(path.c_str());
}

// What killed runs left of the target's temporary files.
static void removestaletemps(const std::string &target)
{
    const std::string folder = folderof(target);
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent *e = readdir(dir)) {
        long pid = temppid(e->d_name, target);
        std::string path = folder + "/" + e->d_name;
        if (pid > 0 && writergone(pid, path)) stale.push_back(path);
    }
    closedir(dir);
    for (const std::string &path : stale) removefile(path);
}

bool finishtemp(output &out)
{
    int error = out.failed ? (out.error ? out.error : EIO) : 0;
    // mkstemp makes the file private; it gets the mode the destination had
    // or would have had. A file system without permissions refuses this,
    // which leaves the file no less private than asked.
    if (!error) (void)fchmod(out.fd, mode_t(out.mode));
    if (!error && (!step("sync", out.target) || fsync(out.fd) != 0)) error = errno;
    if (close(out.fd) != 0 && !error) error = errno;
    out.fd = -1;
    if (!error) return true;
    out.failed = true;
    out.error = error;
    return false;
}

bool placetemp(output &out)
{
    if (!step("rename", out.target) || rename(out.temppath.c_str(), out.target.c_str()) != 0) {
        out.failed = true;
        out.error = errno;
        return false;
    }
    droptemp(out.temppath);
    out.temppath.clear();
    return true;
}

void releasetemp(output &out)
{
    droptemp(out.temppath);
    out.temppath.clear();
}

void syncfolder(const std::string &folder)
{
    if (!step("syncfolder", folder)) return;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

}  // namespace internal

using namespace internal;

//---------------------------------------------------------------------------
// Writing one file
//---------------------------------------------------------------------------

std::string describe(int error, unsigned kind)
{
    if (kind) {
        if (S_ISDIR(kind)) return "is a folder";
        if (S_ISFIFO(kind)) return "is a named pipe";
        if (S_ISCHR(kind) || S_ISBLK(kind)) return "is a device";
        return "not a plain file";
    }
    return std::strerror(error);
}

output::~output()
{
    discardoutput(*this);
}

static unsigned currentumask()
{
    mode_t mask = umask(0);
    umask(mask);
    return unsigned(mask);
}

// A destination that is no plain file: written as it is when the policy
// allows, else refused.
static bool openinplace(output &out, const struct stat &st, const policy &p)
{
    if (S_ISDIR(st.st_mode) || !p.inplace) {
        out.kind = unsigned(st.st_mode & S_IFMT);
        out.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (step("create", out.target)) out.fd = open(out.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out.fd < 0) out.error = errno;
    return out.fd >= 0;
}

bool openoutput(output &out, const char *name, const policy &p)
{
    discardoutput(out);
    out.target.clear();
    out.mode = 0;
    out.failed = false;
    out.error = 0;
    out.kind = 0;
    // Past a file size limit a write must fail and be reported, not kill the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);

    if (!*name) {  // no file has an empty name
        out.error = ENOENT;
        return false;
    }
    if (!resolvetarget(name, out.target)) {
        out.error = errno;
        return false;
    }
    struct stat st;
    if (stat(out.target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return openinplace(out, st, p);
        if (access(out.target.c_str(), W_OK) != 0) {
            out.error = errno;
            return false;
        }
        out.mode = p.mode ? p.mode : unsigned(st.st_mode & 07777);
    } else {
        out.mode = p.mode ? p.mode : 0666 & ~currentumask();
    }

    removestaletemps(out.target);
    std::string temp = folderof(out.target) + "/" + tempprefix(out.target) + std::to_string(getpid()) + "-XXXXXX";
    int fd = step("create", out.target) ? mkostemp(temp.data(), O_CLOEXEC) : -1;
    if (fd < 0) {
        out.error = errno;
        return false;
    }
    out.fd = fd;
    out.temppath = temp;
    holdtemp(temp);
    return true;
}

std::string resolvedestination(const char *name)
{
    std::string target;
    return resolvetarget(name, target) ? target : std::string();
}

bool openoutput(output &out, const char *name)
{
    return openoutput(out, name, toolfiles);
}

static void failoutput(output &out, int error)
{
    out.failed = true;
    out.error = error;
}

void writeoutput(output &out, const void *data, std::size_t size)
{
    if (out.failed || size == 0) return;
    if (out.fd < 0) return failoutput(out, EBADF);
    if (!step("write", out.target)) return failoutput(out, errno);
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(out.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failoutput(out, errno);
        if (n == 0) return failoutput(out, EIO);
        p += n;
        size -= std::size_t(n);
    }
}

bool commitoutput(output &out)
{
    if (out.fd < 0) {
        if (!out.error) out.error = EBADF;
        return false;
    }
    if (out.temppath.empty()) {  // a pipe or device, written in place
        if (close(out.fd) != 0 && !out.failed) failoutput(out, errno);
        out.fd = -1;
        if (out.failed && !out.error) out.error = EIO;
        return !out.failed;
    }
    if (!finishtemp(out) || !placetemp(out)) {
        discardoutput(out);
        return false;
    }
    syncfolder(folderof(out.target));
    return true;
}

void discardoutput(output &out)
{
    if (out.fd >= 0) close(out.fd);
    out.fd = -1;
    if (!out.temppath.empty()) {
        unlink(out.temppath.c_str());
        droptemp(out.temppath);
    }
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

bool writefile(const char *name, const void *data, std::size_t size, const policy &p, writefailure &why)
{
    why = {name, 0, 0};
    output out;
    if (openoutput(out, name, p)) {
        writeoutput(out, data, size);
        if (commitoutput(out)) return true;
    }
    why.error = out.error;
    why.kind = out.kind;
    return false;
}

}  // namespace fileio
