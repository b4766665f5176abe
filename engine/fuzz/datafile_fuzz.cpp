// Fuzzes "DAT!" data images in memory: opening, then every entry the
// directory names (up to a limit) is opened and read in pieces, with seeks
// to both ends and beyond, and by the byte, word and long readers. Every
// entry must read exactly the bytes its directory record points at, cut to
// the image. (The disk reader is held to the same bytes by the engine's
// tests.)
#include "enginefuzz.h"

enum { MAXENTRIES = 8, RECORD = 21 };

static unsigned getlong(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24;
}

// The record a name must find: the first whose stored 13 bytes are the
// name with its ASCII letters upper-cased, then zero; null for none.
static const uint8_t *expectedrecord(const uint8_t *data, const char *name)
{
    size_t len = strnlen(name, 13);
    if (len > 12) return nullptr;
    char want[13] = {};
    for (size_t i = 0; i < len; i++) want[i] = (name[i] >= 'a' && name[i] <= 'z') ? (char)(name[i] - 32) : name[i];
    unsigned count = getlong(data + 4);
    for (unsigned j = 0; j < count; j++) {
        const uint8_t *r = data + 8 + (size_t)j * RECORD;
        if (std::memcmp(r + 8, want, len) == 0 && r[8 + len] == 0) return r;
    }
    return nullptr;
}

// Opens an entry by the name a record gives and reads it in pieces, which
// must give exactly the bytes its record points at, cut to the image.
static void checkentry(const uint8_t *data, size_t size, const uint8_t *record)
{
    char name[14] = {};
    std::memcpy(name, record + 8, 13);
    const uint8_t *found = expectedrecord(data, name);
    int h = io_open(name);
    if ((h >= 0) != (found != nullptr)) std::abort();
    if (h < 0) return;
    unsigned long long offset = getlong(found), length = getlong(found + 4);
    if (offset > size) offset = size;
    if (length > size - offset) length = size - offset;
    if (io_lseek(h, 0, IO_SEEKEND) != (int)length || io_lseek(h, 0, IO_SEEKSET) != 0) std::abort();
    unsigned char buf[509];   // odd, so pieces end anywhere
    unsigned long long at = 0;
    int got;
    while ((got = io_read(h, buf, sizeof buf)) > 0) {
        if (at + (unsigned)got > length || std::memcmp(buf, data + offset + at, (size_t)got) != 0) std::abort();
        at += (unsigned)got;
    }
    if (got < 0 || at != length) std::abort();
    // Seeks outside the entry are clamped to it; reads past its end give 0.
    io_lseek(h, -5, IO_SEEKEND);
    (void)io_readlong(h);
    (void)io_readlongbe(h);
    if (io_lseek(h, 1 << 30, IO_SEEKSET) != (int)length) std::abort();
    if (io_readword(h) != 0 || io_readwordbe(h) != 0 || io_readbyte(h) != 0) std::abort();
    if (io_lseek(h, -(1 << 30), IO_SEEKCUR) != 0) std::abort();
    io_close(h);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of just the input's bytes, so any read past them is seen.
    std::vector<unsigned char> image(data, data + size);
    if (!io_openlinkeddatafile(image.data(), image.size())) {
        if (rux_error == RUX_OK) std::abort();
        return 0;
    }
    for (size_t i = 0; i < MAXENTRIES && 8 + (i + 1) * RECORD <= size; i++)
        checkentry(data, size, data + 8 + i * RECORD);
    for (const char *name : {"NOSUCHNAME", "TOOLONGANAME.BIN"})
        if (int h = io_open(name); h >= 0) io_close(h);
    io_usedatafile(0);
    return 0;
}
