// fileio: how the tools read their sources and write their destinations.
//
// Reading stops at a limit the format sets, so /dev/zero or a mistaken
// gigabyte file is refused instead of filling memory. Writing goes to a
// temporary file beside the destination, which replaces the destination
// only once it is completely written and flushed to disk; on any failure
// the temporary file is removed and the destination (which may be the
// source) is exactly as it was.
#pragma once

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
// Writing
//---------------------------------------------------------------------------

// A destination being written. Anything not committed is removed when the
// object ends, leaving the destination untouched.
struct output {
    std::string target;    // the file that is replaced (a link's target)
    std::string temppath;  // the temporary file; empty when written in place
    int fd = -1;
    unsigned mode = 0;     // permissions the finished file gets
    bool failed = false;

    output() = default;
    output(const output &) = delete;
    output &operator=(const output &) = delete;
    ~output();
};

// Starts writing `name`: a temporary file in the same folder, or the file
// itself when it is a device or pipe rather than a plain file. False when
// the destination could not be written at all (no folder, no permission).
// A new file gets the permissions a plain create would give it; a replaced
// file keeps its own.
bool openoutput(output &out, const char *name);

// Appends bytes; a failure is remembered and reported by commitoutput.
void writeoutput(output &out, const void *data, std::size_t size);

// Flushes the data to disk and puts the file in place of the destination.
// False (and the destination untouched) when anything failed.
bool commitoutput(output &out);

// Drops what was written; the destination stays as it was.
void discardoutput(output &out);

// The file a write to `name` lands in: `name` itself, or the end of its
// chain of symbolic links, which need not exist yet (a dangling link is
// written through, not replaced). Empty when the chain loops.
std::string resolvedestination(const char *name);

enum writeresult { write_ok = 0, write_noopen, write_failed };

// The whole of a destination in one call: `prefix`, then `body`.
writeresult writefile(const char *name, const void *prefix, std::size_t prefixsize,
                      const void *body, std::size_t bodysize);

}  // namespace fileio
