// fileio: a commit of several files, its journal, and the recovery of a
// commit that was interrupted between its renames.
//
// The journal is a short text file:
//
//   fileio commit journal 1
//   pid 4711
//   file 2005 8c3f0e1d22a4b5c6       size and FNV-1a checksum of the new contents
//   temp .lev.map.tmp-4711-Ab3dE9    the temporary file, in the destination's folder
//   final lev.map                    the destination (a link's target)
//   ...                              one file/temp/final group per file
//   end
//
// A destination in the journal's own folder is named alone, so the folder
// may be moved or renamed before the recovery; one elsewhere (the target of
// a link) by its absolute path. Backslashes and line ends in names are
// written as \\ and \n.
#include "fileio_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

using namespace internal;

//---------------------------------------------------------------------------
// Checksums
//---------------------------------------------------------------------------

// FNV-1a, 64 bits: tells a complete temporary file from a cut or damaged one.
struct checksum {
    std::uint64_t value = 0xcbf29ce484222325ull;
    void add(const unsigned char *p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; i++) value = (value ^ p[i]) * 0x100000001b3ull;
    }
};

// Whether a plain file holds exactly `size` bytes with this checksum. Never
// blocks on a pipe and never reads more than `size` + 1 bytes.
static bool fileholds(const std::string &path, std::uint64_t size, std::uint64_t sum)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) == size;
    checksum c;
    std::uint64_t total = 0;
    unsigned char chunk[16384];
    while (ok && total <= size) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        c.add(chunk, std::size_t(n));
        total += std::uint64_t(n);
    }
    close(fd);
    return ok && total == size && c.value == sum;
}

//---------------------------------------------------------------------------
// The journal as text
//---------------------------------------------------------------------------

struct journalentry {
    std::uint64_t size = 0, sum = 0;
    std::string temp;   // name in the destination's folder
    std::string final;  // as stored: a name in the journal's folder or an absolute path
};

struct journal {
    long pid = 0;
    std::vector<journalentry> entries;
};

static const char journalheader[] = "fileio commit journal 1";
constexpr std::size_t mostentries = 64;
constexpr std::size_t longestjournal = 65536;

static std::string escapename(const std::string &name)
{
    std::string out;
    for (char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

static bool unescapename(const std::string &text, std::string &name)
{
    name.clear();
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\') name += '\\';
        else if (text[i] == 'n') name += '\n';
        else return false;
    }
    return !name.empty();
}

static std::string hex(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; i--, v >>= 4) out[std::size_t(i)] = digits[v & 15];
    return out;
}

static std::string journaltext(const journal &j)
{
    std::string text = std::string(journalheader) + "\npid " + std::to_string(j.pid) + "\n";
    for (const journalentry &e : j.entries)
        text += "file " + std::to_string(e.size) + " " + hex(e.sum) + "\ntemp " + escapename(e.temp) +
                "\nfinal " + escapename(e.final) + "\n";
    return text + "end\n";
}

// A number of at most `most` digits in the given base, all of `text`.
static bool readnumber(const std::string &text, int base, std::size_t most, std::uint64_t &value)
{
    if (text.empty() || text.size() > most) return false;
    value = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        value = value * std::uint64_t(base) + std::uint64_t(d);
    }
    return true;
}

// The text after "key " on a line, or false when the line is another.
static bool field(const std::string &line, const char *key, std::string &rest)
{
    std::string start = std::string(key) + " ";
    if (line.compare(0, start.size(), start) != 0) return false;
    rest = line.substr(start.size());
    return true;
}

// Reads a journal as journaltext writes it and nothing else.
static bool parsejournal(const std::string &text, journal &j)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;  // cut short
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string rest;
    std::uint64_t number;
    if (lines.size() < 6 || lines[0] != journalheader || !field(lines[1], "pid", rest) ||
        !readnumber(rest, 10, 9, number) || number == 0 || lines.back() != "end" || (lines.size() - 3) % 3)
        return false;
    j.pid = long(number);
    j.entries.clear();
    for (std::size_t i = 2; i + 1 < lines.size(); i += 3) {
        journalentry e;
        std::string temp, final;
        std::size_t space = lines[i].find(' ', 5);
        if (!field(lines[i], "file", rest) || space == std::string::npos ||
            !readnumber(lines[i].substr(5, space - 5), 10, 18, e.size) ||
            !readnumber(lines[i].substr(space + 1), 16, 16, e.sum) || !field(lines[i + 1], "temp", temp) ||
            !unescapename(temp, e.temp) || e.temp.find('/') != std::string::npos ||
            !field(lines[i + 2], "final", final) || !unescapename(final, e.final))
            return false;
        j.entries.push_back(e);
    }
    return j.entries.size() <= mostentries;
}

//---------------------------------------------------------------------------
// Where the journal's files are
//---------------------------------------------------------------------------

// A destination as the journal names it.
static std::string storedname(const std::string &target, const std::string &journaltarget)
{
    if (folderof(target) == folderof(journaltarget)) return nameof(target);
    if (target[0] == '/') return target;
    std::string absolute = target;
    if (char *cwd = getcwd(nullptr, 0)) {
        absolute = std::string(cwd) + "/" + target;
        std::free(cwd);
    }
    return absolute;
}

static std::string storedpath(const std::string &stored, const std::string &journaltarget)
{
    return stored.find('/') == std::string::npos ? folderof(journaltarget) + "/" + stored : stored;
}

// The same name in the same folder, however the folder is spelt.
static bool sameplace(const std::string &a, const std::string &b)
{
    if (nameof(a) != nameof(b)) return false;
    struct stat fa, fb;
    return stat(folderof(a).c_str(), &fa) == 0 && stat(folderof(b).c_str(), &fb) == 0 && fa.st_dev == fb.st_dev &&
           fa.st_ino == fb.st_ino;
}

// Reads the journal: 1 when read, 0 when there is none (or something other
// than a plain file has its name), -1 when it cannot be read.
static int readjournal(const std::string &path, std::string &text)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    struct stat st;
    int result = 1;
    if (fstat(fd, &st) != 0) result = -1;
    else if (!S_ISREG(st.st_mode)) result = 0;
    else if (std::uint64_t(st.st_size) > longestjournal) result = -1;
    char chunk[4096];
    while (result == 1 && text.size() <= longestjournal) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = -1;
        if (n <= 0) break;
        text.append(chunk, std::size_t(n));
    }
    close(fd);
    return result == 1 && text.size() > longestjournal ? -1 : result;
}

//---------------------------------------------------------------------------
// A commit of several files
//---------------------------------------------------------------------------

// The test seam's kill between renames.
static void killpoint(int renames)
{
    if (seam.killafterrenames == renames) raise(SIGKILL);
}

static bool failcommit(writefailure &why, const std::string &name, const output &out)
{
    why = {name, out.error ? out.error : EIO, out.kind};
    return false;
}

bool commitfiles(const std::vector<newfile> &files, const std::string &journalname, const policy &p,
                 writefailure &why)
{
    why = {};
    std::vector<std::string> names;
    for (const newfile &f : files) names.push_back(f.name);
    // Finished first, so that a failure below leaves nothing worse than the
    // journal's commit did.
    recovercommit(journalname, names);

    policy whole = p;
    whole.inplace = false;  // a pipe cannot take part in all-or-nothing
    // Every temporary file complete and on disk (the outputs remove them on
    // any early return) ...
    std::vector<output> outs(files.size());
    for (std::size_t i = 0; i < files.size(); i++) {
        if (!openoutput(outs[i], files[i].name.c_str(), whole)) return failcommit(why, files[i].name, outs[i]);
        writeoutput(outs[i], files[i].bytes.data(), files[i].bytes.size());
        if (!finishtemp(outs[i])) return failcommit(why, files[i].name, outs[i]);
    }
    // ... then the journal, with the folders of the temporary files flushed
    // so that they are there when it is ...
    output journalout;
    if (!openoutput(journalout, journalname.c_str(), whole)) return failcommit(why, journalname, journalout);
    journal j;
    j.pid = long(getpid());
    std::set<std::string> folders;
    for (std::size_t i = 0; i < files.size(); i++) {
        journalentry e;
        e.size = files[i].bytes.size();
        checksum c;
        c.add(files[i].bytes.data(), files[i].bytes.size());
        e.sum = c.value;
        e.temp = nameof(outs[i].temppath);
        e.final = storedname(outs[i].target, journalout.target);
        j.entries.push_back(e);
        folders.insert(folderof(outs[i].target));
    }
    for (const std::string &folder : folders)
        if (folder != folderof(journalout.target)) syncfolder(folder);
    std::string text = journaltext(j);
    writeoutput(journalout, text.data(), text.size());
    if (!commitoutput(journalout)) return failcommit(why, journalname, journalout);

    // ... then the renames, and the journal goes once they are on disk.
    killpoint(0);
    for (std::size_t i = 0; i < outs.size(); i++) {
        if (!placetemp(outs[i])) {
            // The next load finishes the commit from the journal.
            for (std::size_t k = i; k < outs.size(); k++) releasetemp(outs[k]);
            return failcommit(why, files[i].name, outs[i]);
        }
        killpoint(int(i + 1));
    }
    for (const std::string &folder : folders) syncfolder(folder);
    removefile(journalout.target);
    return true;
}

//---------------------------------------------------------------------------
// Recovery
//---------------------------------------------------------------------------

// Each journal entry's destination and temporary file, checked against the
// files the caller expects: false when the journal names anything else.
static bool placeentries(const journal &j, const std::string &journaltarget, const std::vector<std::string> &names,
                         std::vector<std::string> &finals, std::vector<std::string> &temps,
                         std::vector<std::size_t> &owners)
{
    std::vector<std::string> targets(names.size());
    for (std::size_t n = 0; n < names.size(); n++)
        if (!resolvetarget(names[n], targets[n])) targets[n].clear();
    for (const journalentry &e : j.entries) {
        std::string final = storedpath(e.final, journaltarget);
        std::size_t owner = 0;
        while (owner < names.size() && (targets[owner].empty() || !sameplace(final, targets[owner]))) owner++;
        // Each file once, and only its own temporary file.
        if (owner == names.size() || std::find(owners.begin(), owners.end(), owner) != owners.end() ||
            temppid(e.temp, final) == 0)
            return false;
        finals.push_back(final);
        temps.push_back(folderof(final) + "/" + e.temp);
        owners.push_back(owner);
    }
    return true;
}

recovery recovercommit(const std::string &journalname, const std::vector<std::string> &names)
{
    recovery r;
    std::string journaltarget, text;
    if (!resolvetarget(journalname, journaltarget)) return r;
    int found = readjournal(journaltarget, text);
    if (found == 0) return r;
    journal j;
    std::vector<std::string> finals, temps;
    std::vector<std::size_t> owners;
    if (found < 0 || !parsejournal(text, j) || !placeentries(j, journaltarget, names, finals, temps, owners)) {
        removefile(journaltarget);
        r.state = recovery_damaged;
        return r;
    }
    if (!writergone(j.pid, "")) {
        r.state = recovery_busy;
        return r;
    }

    // Each file is still to be renamed (its temporary file complete), or
    // already renamed (the destination holds the new contents), or lost.
    enum { torename, renamed, lost };
    std::vector<int> state(j.entries.size());
    int lostcount = 0, renamedcount = 0;
    for (std::size_t i = 0; i < j.entries.size(); i++) {
        const journalentry &e = j.entries[i];
        state[i] = fileholds(temps[i], e.size, e.sum) ? torename : fileholds(finals[i], e.size, e.sum) ? renamed : lost;
        if (state[i] == lost && !lostcount++) {
            r.problem = {names[owners[i]], ENOENT, 0};
            r.lost = true;
        }
        renamedcount += state[i] == renamed;
    }
    // Nothing renamed yet: a lost file rolls the commit back. Otherwise it
    // goes forward as far as it can.
    bool forward = !lostcount || renamedcount;
    std::set<std::string> folders;
    for (std::size_t i = 0; i < j.entries.size(); i++) {
        struct stat st;
        if (state[i] == renamed) {
            // A damaged copy may still be there when the old contents
            // already were the new ones.
            if (lstat(temps[i].c_str(), &st) == 0) removefile(temps[i]);
            continue;
        }
        if (state[i] == torename && forward) {
            if (!step("rename", finals[i]) || rename(temps[i].c_str(), finals[i].c_str()) != 0) {
                // The journal stays for another try.
                r.state = recovery_incomplete;
                r.problem = {names[owners[i]], errno, 0};
                r.lost = false;
                return r;
            }
            r.renamed++;
            folders.insert(folderof(finals[i]));
        } else if (lstat(temps[i].c_str(), &st) == 0) {
            removefile(temps[i]);
        }
    }
    for (const std::string &folder : folders) syncfolder(folder);
    removefile(journaltarget);
    r.state = !lostcount ? recovery_finished : forward ? recovery_incomplete : recovery_rolledback;
    return r;
}

}  // namespace fileio
