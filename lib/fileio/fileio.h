// fileio: how the editor and every tool read their sources and write their
// destinations.
//
// Reading stops at a limit the format sets, so /dev/zero or a mistaken
// gigabyte file is refused instead of filling memory.
//
// Writing never destroys the old contents on a failure. The policy, the same
// for every program:
//
// - A destination is written to a temporary file in its own folder, which
//   is flushed to disk (fsync) and only then renamed over the destination;
//   the folder is then flushed too, so the rename itself survives a crash.
//   On any failure the temporary file is removed and the destination (which
//   may be the source) is exactly as it was.
// - Temporary files are named ".NAME.tmp-PID-XXXXXX" beside NAME (PID the
//   writing process). A run killed before it could clean up leaves one
//   behind; the next write of NAME removes those of processes that no longer
//   run.
// - Pipes and devices (/dev/stdout, a named pipe) cannot be replaced: with
//   `toolfiles` they are written in place; with `levelfiles`, and in every
//   commit of several files, they are refused. A folder in the destination's
//   place is always refused.
// - Permissions: with `toolfiles` a replaced file keeps its permissions and a
//   new one gets what a plain create gives (0666 less the umask); with
//   `levelfiles` the file is readable and writable by its owner only (0600),
//   new or replaced.
// - An existing destination the user may not write is refused, although its
//   folder would allow replacing it.
// - A symbolic link is written through: its target is replaced (or created,
//   when the link dangles) and the link stays.
//
// A commit of several files (a level's eight) writes every temporary file
// completely and flushes it before the first rename, so a failure while
// writing leaves every destination as it was. While it renames, a journal
// beside the files lists each temporary file and its destination with the
// size and checksum of the new contents; it is removed after the last
// rename. When a run is killed between the renames, recovercommit (called by
// the next load of the files) finishes the commit from the journal. When a
// temporary file was lost (missing, or not what the journal says) it rolls
// the commit back by removing what the commit left if nothing was renamed
// yet, and otherwise puts in place as much as it can and says which file is
// still the old one.
//
// In the browser (Emscripten's file systems) flushing is a no-op and there
// is only this one process; everything else holds.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace fileio {

//---------------------------------------------------------------------------
// Reading
//---------------------------------------------------------------------------

enum readresult {
    read_ok = 0,
    read_noopen,    // the file cannot be opened
    read_toobig,    // more than the limit follows
    read_nomemory,  // no memory for what was read
    read_failed,    // a read error
};

// Reads an open stream to its end, at most `limit` bytes. Works on pipes.
readresult readstream(std::FILE *f, std::size_t limit, std::vector<unsigned char> &out);

// Opens and reads a whole file, at most `limit` bytes.
readresult readfile(const char *name, std::size_t limit, std::vector<unsigned char> &out);

// Reads and drops `count` bytes (a pipe cannot seek). Returns how many there
// were before the end of the stream; false on a read error.
bool skipstream(std::FILE *f, std::size_t count, std::size_t &skipped);

//---------------------------------------------------------------------------
// Writing policy
//---------------------------------------------------------------------------

struct policy {
    unsigned mode = 0;    // 0: keep an old file's permissions, umask for a new one; else exactly these
    bool inplace = true;  // a pipe or device destination is written in place; false: refused
};
constexpr policy toolfiles{};              // the command-line tools
constexpr policy levelfiles{0600, false};  // the editor's level files

// Why a write failed: the destination as the caller named it, the errno
// value, and the kind of file (S_IFDIR, S_IFIFO, ...) standing in the
// destination's place when that was the reason (0 otherwise).
struct writefailure {
    std::string name;
    int error = 0;
    unsigned kind = 0;
};

// The reason in words for a message: "is a folder", "is a named pipe", "is a
// device", or the system's text for the error ("No space left on device").
std::string describe(int error, unsigned kind);

//---------------------------------------------------------------------------
// Writing one file
//---------------------------------------------------------------------------

// A destination being written. Anything not committed is removed when the
// object ends, leaving the destination untouched.
struct output {
    std::string target;    // the file that is replaced (a link's target)
    std::string temppath;  // the temporary file; empty when written in place
    int fd = -1;
    unsigned mode = 0;     // permissions the finished file gets
    bool failed = false;
    int error = 0;         // errno of the first failure
    unsigned kind = 0;     // the kind of file refused in the destination's place

    output() = default;
    output(const output &) = delete;
    output &operator=(const output &) = delete;
    ~output();
};

// Starts writing `name`: a temporary file in the same folder, or the file
// itself when it is a device or pipe and the policy allows that. False (the
// reason in out.error and out.kind) when the destination cannot be written
// at all: no folder, no permission, a folder in its place.
bool openoutput(output &out, const char *name, const policy &p);
bool openoutput(output &out, const char *name);  // toolfiles

// Appends bytes; a failure is remembered and reported by commitoutput.
void writeoutput(output &out, const void *data, std::size_t size);

// Flushes the data to disk and puts the file in place of the destination.
// False (the destination untouched, the reason in out.error) when anything
// failed.
bool commitoutput(output &out);

// Drops what was written; the destination stays as it was.
void discardoutput(output &out);

// The file a write to `name` lands in: `name` itself, or the end of its
// chain of symbolic links, which need not exist yet (a dangling link is
// written through, not replaced). Empty when the chain loops.
std::string resolvedestination(const char *name);

enum writeresult { write_ok = 0, write_noopen, write_failed };

// The whole of a destination in one call, with toolfiles: `prefix`, then
// `body`.
writeresult writefile(const char *name, const void *prefix, std::size_t prefixsize,
                      const void *body, std::size_t bodysize);

// The whole of a destination in one call; false with the reason.
bool writefile(const char *name, const void *data, std::size_t size, const policy &p, writefailure &why);

//---------------------------------------------------------------------------
// A commit of several files
//---------------------------------------------------------------------------

struct newfile {
    std::string name;
    std::vector<unsigned char> bytes;
};

// Replaces every file or none (see the top of this header); `journal` names
// the journal file, which the loads of these files pass to recovercommit.
// An interrupted commit that left that journal is finished first. Pipes and
// devices are refused whatever the policy says. False with the reason (the
// first file that failed); after a failed rename, the journal and the
// remaining temporary files stay for recovercommit.
bool commitfiles(const std::vector<newfile> &files, const std::string &journal, const policy &p,
                 writefailure &why);

enum recoverystate {
    recovery_none,        // no journal: nothing was interrupted
    recovery_finished,    // the interrupted commit is complete now
    recovery_rolledback,  // nothing had been renamed and a temporary file was lost: the old files stay
    recovery_incomplete,  // some files could not be put in place (problem says which and why)
    recovery_damaged,     // the journal could not be read or names other files; it was removed
    recovery_busy,        // the process that writes the journal is still running
};

struct recovery {
    recoverystate state = recovery_none;
    int renamed = 0;       // files this recovery put in place
    writefailure problem;  // with recovery_incomplete and recovery_rolledback: the file still old
    bool lost = false;     // its new contents were lost (else putting them in place failed)
};

// Finishes or rolls back the commit that left `journal`, if any. `names` are
// the files a commit with this journal writes, as the caller names them;
// the journal is trusted only as far as it names those files and their
// temporary files.
recovery recovercommit(const std::string &journal, const std::vector<std::string> &names);

//---------------------------------------------------------------------------
// Test seam
//---------------------------------------------------------------------------

// Lets a test watch and break the steps of a write. Every step that touches
// the disk is logged as "<step> <file>": "create", "write", "sync",
// "rename", "syncfolder" (the folder), "remove" (a left-over temporary file
// or the journal); the file is the destination (a link's target), not the
// temporary file.
struct testseam {
    std::vector<std::string> *steps = nullptr;  // when set, every step is appended
    std::string failstep;                       // this step fails with failerror
    int failerror = EIO;
    int killafterrenames = -1;                  // >= 0: SIGKILL after that many renames of a commit
};
extern testseam seam;

}  // namespace fileio
