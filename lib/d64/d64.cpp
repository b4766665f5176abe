// d64: D64 disk image layout, directory search and file chains.
#include "d64.h"

#include <array>
#include <cstring>
#include <new>

//-----------------------------------------------------------------------------
// Geometry
//-----------------------------------------------------------------------------

// The speed zones of the disk: tracks up to `lasttrack` hold `sectors`
// sectors each. Every other figure of the layout is derived from this table.
struct d64_zone {
    int lasttrack;
    int sectors;
};
static constexpr std::array<d64_zone, 4> d64_zones = {{{17, 21}, {24, 19}, {30, 18}, {35, 17}}};
static_assert(d64_zones.back().lasttrack == d64_tracks);

static constexpr int d64_zonesectors(int track)
{
    if (track < 1) return 0;
    for (const d64_zone &zone : d64_zones)
        if (track <= zone.lasttrack) return zone.sectors;
    return 0;
}

int d64_sectorsontrack(int track)
{
    return d64_zonesectors(track);
}

// First disk-wide sector number of every track, index 1-35; index 36 holds
// the total, so a table error shows as a wrong total.
static constexpr std::array<int, d64_tracks + 2> d64_buildtable()
{
    std::array<int, d64_tracks + 2> table{};
    int first = 0;
    for (int t = 1; t <= d64_tracks + 1; t++) {
        table[t] = first;
        first += d64_zonesectors(t);
    }
    return table;
}
static constexpr std::array<int, d64_tracks + 2> d64_firstsectors = d64_buildtable();
static_assert(d64_firstsectors[d64_tracks + 1] == d64_totalsectors);
static_assert(long(d64_totalsectors) * d64_sectorsize == d64_imagesize);

int d64_firstsector(int track)
{
    if (track < 1 || track > d64_tracks) return -1;
    return d64_firstsectors[track];
}

long d64_offset(int track, int sector)
{
    if (sector < 0 || sector >= d64_sectorsontrack(track)) return -1;
    return long(d64_firstsectors[track] + sector) * d64_sectorsize;
}

//-----------------------------------------------------------------------------
// Results
//-----------------------------------------------------------------------------

const char *d64_message(const d64_status &s, char *buffer, int size)
{
    switch (s.result) {
    case d64_ok: std::snprintf(buffer, size, "OK."); break;
    case d64_noopen: std::snprintf(buffer, size, "Couldn't open d64 image."); break;
    case d64_nomemory: std::snprintf(buffer, size, "No memory for d64 image."); break;
    case d64_readerror: std::snprintf(buffer, size, "Couldn't read d64 image."); break;
    case d64_tooshort:
        std::snprintf(buffer, size, "D64 image is shorter than %ld bytes.", d64_imagesize);
        break;
    case d64_notfound: std::snprintf(buffer, size, "File not found."); break;
    case d64_baddirlink:
        std::snprintf(buffer, size, "Bad directory link to track %d sector %d.", s.track, s.sector);
        break;
    case d64_dirloop:
        std::snprintf(buffer, size, "Directory chain loops at track %d sector %d.", s.track, s.sector);
        break;
    case d64_badfilelink:
        std::snprintf(buffer, size, "Bad file link to track %d sector %d.", s.track, s.sector);
        break;
    case d64_fileloop:
        std::snprintf(buffer, size, "File chain loops at track %d sector %d.", s.track, s.sector);
        break;
    case d64_badlastoffset:
        std::snprintf(buffer, size, "Bad last sector offset %d on track %d sector %d.", s.value,
                      s.track, s.sector);
        break;
    case d64_nametoolong:
        std::snprintf(buffer, size, "New name is longer than %d characters.", d64_namelength);
        break;
    }
    return buffer;
}

void d64_printstatus(const d64_status &status)
{
    char line[96];
    std::printf("%s\n", d64_message(status, line, sizeof line));
}

//-----------------------------------------------------------------------------
// Image buffer
//-----------------------------------------------------------------------------

d64_result d64_allocimage(std::vector<unsigned char> &image)
{
    try {
        image.assign(d64_imagesize, 0);
    } catch (const std::bad_alloc &) {
        return d64_nomemory;
    }
    return d64_ok;
}

d64_result d64_loadimage(const char *path, std::vector<unsigned char> &image)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return d64_noopen;
    d64_result result = d64_allocimage(image);
    if (result == d64_ok) result = d64_readimage(file, image);
    std::fclose(file);
    return result;
}

d64_result d64_readimage(std::FILE *file, std::vector<unsigned char> &image)
{
    if (image.size() != size_t(d64_imagesize)) return d64_nomemory;
    size_t got = std::fread(image.data(), 1, image.size(), file);
    if (got == image.size()) return d64_ok;
    return std::ferror(file) ? d64_readerror : d64_tooshort;
}

//-----------------------------------------------------------------------------
// Names and directory
//-----------------------------------------------------------------------------

// Upper case of ASCII letters only; PETSCII bytes above 0x7F stay as they are.
static unsigned char d64_asciiupper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

bool d64_namematches(const unsigned char *stored, const char *given, d64_namestyle style)
{
    size_t length = std::strlen(given);
    if (length > size_t(d64_namelength)) return false;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = stored[i];
        if (style == d64_underscorenames && (c == 0xa0 || c == 0x20)) c = '_';
        if (d64_asciiupper(c) != d64_asciiupper(static_cast<unsigned char>(given[i]))) return false;
    }
    return true;
}

bool d64_makename(const char *given, unsigned char *stored)
{
    size_t length = std::strlen(given);
    if (length > size_t(d64_namelength)) return false;
    for (int i = 0; i < d64_namelength; i++) {
        if (size_t(i) >= length) stored[i] = 0xa0;
        else stored[i] = given[i] == '_' ? 0x20 : static_cast<unsigned char>(given[i]);
    }
    return true;
}

bool d64_isclosedprogram(unsigned char type)
{
    return (type & 0x83) == 0x82;
}

d64_status d64_findprogram(const std::vector<unsigned char> &image, const char *name,
                           d64_namestyle style, long *entry)
{
    if (image.size() < size_t(d64_imagesize)) return {d64_tooshort, 0, 0, 0};
    std::array<bool, d64_totalsectors> seen{};
    int track = d64_dirtrack, sector = d64_dirsector;
    // Each pass visits a sector not seen before, so the walk ends after at
    // most d64_totalsectors sectors.
    for (;;) {
        long base = d64_offset(track, sector);
        if (base < 0) return {d64_baddirlink, track, sector, 0};
        int index = d64_firstsectors[track] + sector;
        if (seen[index]) return {d64_dirloop, track, sector, 0};
        seen[index] = true;

        for (int e = 0; e < d64_entriespersector; e++) {
            long at = base + e * d64_entrysize;
            if (d64_isclosedprogram(image[at + d64_typeoffset]) &&
                d64_namematches(&image[at + d64_nameoffset], name, style)) {
                *entry = at;
                return {d64_ok, track, sector, 0};
            }
        }
        track = image[base];
        sector = image[base + 1];
        if (track == 0) return {d64_notfound, 0, 0, 0};
    }
}

//-----------------------------------------------------------------------------
// File data
//-----------------------------------------------------------------------------

d64_status d64_walkfile(const std::vector<unsigned char> &image, int track, int sector,
                        bool skipaddress, d64_chain &chain)
{
    chain.sectors.clear();
    chain.lastoffset = 0;
    if (image.size() < size_t(d64_imagesize)) return {d64_tooshort, 0, 0, 0};
    std::array<bool, d64_totalsectors> seen{};
    for (;;) {
        long base = d64_offset(track, sector);
        if (base < 0) return {d64_badfilelink, track, sector, 0};
        int index = d64_firstsectors[track] + sector;
        if (seen[index]) return {d64_fileloop, track, sector, 0};
        seen[index] = true;
        chain.sectors.push_back(base);

        if (image[base] == 0) {
            int last = image[base + 1];
            int lowest = (skipaddress && chain.sectors.size() == 1) ? 4 : 2;
            if (last < lowest) return {d64_badlastoffset, track, sector, last};
            chain.lastoffset = last;
            return {d64_ok, track, sector, 0};
        }
        track = image[base];
        sector = image[base + 1];
    }
}
