// rux_io: file input through small integer handles, from plain files or
// from the named entries of one "DAT!" data file (on disk or linked into the
// program as a byte array).
//
// A "DAT!" data file is: "DAT!", entry count N (32-bit little-endian), N
// directory entries of 21 bytes (offset 4, length 4, name 13), then the
// entries' data wherever the directory points. The directory is read once
// when the data file is opened and every entry is cut to the bytes that
// really exist, so a damaged directory reads as short entries and never
// reaches outside the file or the image.
#include "rux_internal.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

int rux_error = RUX_OK;

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

enum { IO_MAXHANDLES = 16, IO_NAMELEN = 12, IO_ENTRYSIZE = 21 };

struct IoEntry {
    unsigned offset;                // from the start of the data file
    unsigned length;                // bytes that really exist there
    char name[IO_NAMELEN + 1];      // as stored, zero padded
};

struct IoHandle {
    int entry;                      // index into io_directory
    unsigned pos;                   // 0 .. entry length
    bool open;
};

// Two handle tables: io_open fills the one of the current mode, and the
// handle number says which table it came from (data-file entries 0..15,
// plain files IO_PLAINBASE + 0..15). A handle therefore stays the same
// file whatever io_usedatafile switches to later, until it is closed.
static const int IO_PLAINBASE = IO_MAXHANDLES;

static bool io_datamode = false;
static FILE *io_files[IO_MAXHANDLES];           // plain files
static IoHandle io_handles[IO_MAXHANDLES];      // data-file entries
static std::vector<IoEntry> io_directory;
static FILE *io_datafile = nullptr;             // disk data file, or
static const unsigned char *io_image = nullptr; // the linked image

bool io_checklayout(long long filesize, unsigned headbytes, unsigned long long count, unsigned recordbytes,
                    IoLayout &layout)
{
    if (filesize < 0 || (unsigned long long)filesize < headbytes) return false;
    unsigned long long rest = (unsigned long long)filesize - headbytes;
    if (recordbytes && count > rest / recordbytes) return false;
    unsigned long long table = count * recordbytes;
    layout.tablebytes = (size_t)table;
    layout.databytes = (size_t)(rest - table);
    return true;
}

static unsigned io_getlong(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

static bool io_validhandle(int handle)
{
    return handle >= 0 && handle < IO_MAXHANDLES && io_handles[handle].open;
}

// The open plain file of a handle, or null.
static FILE *io_plainfile(int handle)
{
    if (handle < IO_PLAINBASE || handle >= IO_PLAINBASE + IO_MAXHANDLES) return nullptr;
    return io_files[handle - IO_PLAINBASE];
}

static void io_closedatahandles()
{
    for (IoHandle &h : io_handles) h.open = false;
}

// Fills the directory from count raw 21-byte records, cutting each entry to
// the datasize bytes that exist. The callers have emptied it already, so it
// reuses its memory and, when memory runs out, stays empty (returns false).
static bool io_setdirectory(const unsigned char *raw, unsigned count, unsigned long long datasize)
{
    try {
        io_directory.resize(count);
    } catch (const std::bad_alloc &) {
        io_directory.clear();
        return false;
    }
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *r = raw + (size_t)i * IO_ENTRYSIZE;
        IoEntry &e = io_directory[i];
        unsigned long long offset = io_getlong(r);
        unsigned long long length = io_getlong(r + 4);
        if (offset > datasize) offset = datasize;
        if (length > datasize - offset) length = datasize - offset;
        e.offset = (unsigned)offset;
        e.length = (unsigned)length;
        memcpy(e.name, r + 8, sizeof e.name);
    }
    return true;
}

static void io_dropdatafile()
{
    if (io_datafile) fclose(io_datafile);
    io_datafile = nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Opening and closing
//-----------------------------------------------------------------------------

// Entry names are stored upper case; the lookup upper-cases ASCII letters of
// the wanted name and compares it with the whole stored name.
static int io_findentry(const char *name)
{
    size_t len = strlen(name);
    if (len > IO_NAMELEN) return -1;
    char want[IO_NAMELEN + 1] = {};
    for (size_t i = 0; i < len; i++) {
        char c = name[i];
        want[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    for (size_t i = 0; i < io_directory.size(); i++) {
        const IoEntry &e = io_directory[i];
        if (memcmp(e.name, want, len) == 0 && e.name[len] == 0) return (int)i;
    }
    return -1;
}

int io_open(const char *name)
{
    if (!name) return -1;
    if (!io_datamode) {
        for (int i = 0; i < IO_MAXHANDLES; i++) {
            if (io_files[i]) continue;
            io_files[i] = fopen(name, "rb");
            return io_files[i] ? IO_PLAINBASE + i : -1;
        }
        return -1;
    }
    if (strlen(name) > IO_NAMELEN) return -1;
    int handle = -1;
    for (int i = 0; i < IO_MAXHANDLES && handle < 0; i++)
        if (!io_handles[i].open) handle = i;
    if (handle < 0) return -1;
    int entry = io_findentry(name);
    if (entry < 0) return -1;
    io_handles[handle] = IoHandle{entry, 0, true};
    return handle;
}

void io_close(int handle)
{
    if (FILE *f = io_plainfile(handle)) {
        fclose(f);
        io_files[handle - IO_PLAINBASE] = nullptr;
    } else if (handle >= 0 && handle < IO_MAXHANDLES) {
        io_handles[handle].open = false;
    }
}

int io_openlinkeddatafile(const unsigned char *image, size_t size)
{
    io_dropdatafile();
    io_image = image;
    // The old directory points into another file: drop it even if this fails.
    io_directory.clear();
    io_closedatahandles();
    if (!image || size < 4 || memcmp(image, "DAT!", 4) != 0) {
        rux_error = RUX_NODATAFILE;
        return 0;
    }
    IoLayout layout;
    if (size < 8 || !io_checklayout((long long)size, 8, io_getlong(image + 4), IO_ENTRYSIZE, layout)) {
        rux_error = RUX_SHORTFILE;
        return 0;
    }
    if (!io_setdirectory(image + 8, io_getlong(image + 4), size)) {
        rux_error = RUX_OUTOFMEMORY;
        return 0;
    }
    io_closedatahandles();
    io_datamode = true;
    rux_error = RUX_OK;
    return 1;
}

// The directory of a disk data file is read only after its length is known,
// so an enormous entry count is a short file, not a huge allocation.
static int io_readdiskdirectory(FILE *f)
{
    long start = ftell(f);
    if (start < 0 || fseek(f, 0, SEEK_END) != 0) return RUX_SHORTFILE;
    long end = ftell(f);
    if (end < 0 || fseek(f, start, SEEK_SET) != 0) return RUX_SHORTFILE;
    unsigned char countbytes[4];
    if (fread(countbytes, 1, 4, f) != 4) return RUX_SHORTFILE;
    unsigned count = io_getlong(countbytes);
    // Sizes count from the "DAT!" just read, four bytes before start.
    IoLayout layout;
    if (!io_checklayout((long long)end - start + 4, 8, count, IO_ENTRYSIZE, layout)) return RUX_SHORTFILE;
    size_t need = layout.tablebytes;
    std::vector<unsigned char> raw;
    try {
        raw.resize(need);
    } catch (const std::bad_alloc &) {
        return RUX_OUTOFMEMORY;
    }
    if (need && fread(raw.data(), 1, need, f) != need) return RUX_SHORTFILE;
    if (!io_setdirectory(raw.data(), count, (unsigned long long)end)) return RUX_OUTOFMEMORY;
    return RUX_OK;
}

int io_opendatafile(const char *name)
{
    if (name) {
        FILE *f = fopen(name, "rb");
        if (!f) {
            rux_error = RUX_CANTOPEN;
            return 0;
        }
        io_dropdatafile();
        io_datafile = f;
        io_image = nullptr;
        // The old directory and its handles belong to another file now.
        io_directory.clear();
        io_closedatahandles();
    }
    if (!io_datafile) {
        rux_error = RUX_CANTOPEN;
        return 0;
    }
    char magic[4];
    if (fread(magic, 1, 4, io_datafile) != 4 || memcmp(magic, "DAT!", 4) != 0) {
        rux_error = RUX_NODATAFILE;
        return 0;
    }
    int result = io_readdiskdirectory(io_datafile);
    if (result != RUX_OK) {
        rux_error = result;
        return 0;
    }
    io_image = nullptr;
    io_closedatahandles();
    io_datamode = true;
    rux_error = RUX_OK;
    return 1;
}

void io_usedatafile(int flag)
{
    io_datamode = flag != 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Reading and seeking
//-----------------------------------------------------------------------------

int io_read(int handle, void *buffer, int length)
{
    if (FILE *f = io_plainfile(handle)) {
        if (length <= 0 || !buffer) return 0;
        return (int)fread(buffer, 1, (size_t)length, f);
    }
    if (!io_validhandle(handle)) return -1;
    if (length <= 0 || !buffer) return 0;
    IoHandle &h = io_handles[handle];
    const IoEntry &e = io_directory[h.entry];
    unsigned left = e.length - h.pos;
    unsigned want = (unsigned)length < left ? (unsigned)length : left;
    if (want == 0) return 0;
    unsigned long long at = (unsigned long long)e.offset + h.pos;
    size_t got = 0;
    if (io_image) {
        memcpy(buffer, io_image + at, want);
        got = want;
    } else if (io_datafile && at <= 0x7fffffffULL && fseek(io_datafile, (long)at, SEEK_SET) == 0) {
        got = fread(buffer, 1, want, io_datafile);
    }
    h.pos += (unsigned)got;
    return (int)got;
}

int io_lseek(int handle, int offset, int whence)
{
    if (FILE *f = io_plainfile(handle)) {
        int how = whence == IO_SEEKCUR ? SEEK_CUR : whence == IO_SEEKEND ? SEEK_END : SEEK_SET;
        if (fseek(f, offset, how) != 0) return -1;
        return (int)ftell(f);
    }
    if (!io_validhandle(handle)) return -1;
    IoHandle &h = io_handles[handle];
    long long length = io_directory[h.entry].length;
    long long pos = whence == IO_SEEKCUR ? h.pos + (long long)offset
                  : whence == IO_SEEKEND ? length + offset : offset;
    if (pos < 0) pos = 0;
    if (pos > length) pos = length;
    h.pos = (unsigned)pos;
    return (int)pos;
}

int io_filesize(int handle)
{
    int length = io_lseek(handle, 0, IO_SEEKEND);
    if (length < 0 || io_lseek(handle, 0, IO_SEEKSET) != 0) return -1;
    return length;
}

// The readers deliver 0 for bytes that are past the end of the file.
static unsigned io_readbytes(int handle, int count, bool bigendian)
{
    unsigned char b[4] = {};
    io_read(handle, b, count);
    unsigned v = 0;
    for (int i = 0; i < count; i++) {
        int k = bigendian ? i : count - 1 - i;
        v = (v << 8) | b[k];
    }
    return v;
}

int io_readbyte(int handle) { return (int)io_readbytes(handle, 1, false); }
int io_readword(int handle) { return (int)io_readbytes(handle, 2, false); }
int io_readwordbe(int handle) { return (int)io_readbytes(handle, 2, true); }
unsigned io_readlong(int handle) { return io_readbytes(handle, 4, false); }
unsigned io_readlongbe(int handle) { return io_readbytes(handle, 4, true); }

void io_syncfiles()
{
    web_syncfiles();
}
