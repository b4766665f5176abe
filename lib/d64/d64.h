// d64: the layout of a 35-track D64 disk image as diskpull and diskrelabel
// read it. Every link taken from an image is checked before it is followed,
// and every chain walk is bounded, so a damaged or hostile image ends in a
// result code rather than a read outside the image buffer or an endless loop.
#pragma once

#include <cstdio>
#include <vector>

//-----------------------------------------------------------------------------
// Geometry
//-----------------------------------------------------------------------------

constexpr int d64_tracks = 35;
constexpr int d64_sectorsize = 256;
constexpr int d64_totalsectors = 683;
constexpr long d64_imagesize = 174848;     // d64_totalsectors * d64_sectorsize

constexpr int d64_dirtrack = 18;           // the directory chain starts at 18/1
constexpr int d64_dirsector = 1;
constexpr int d64_entrysize = 32;
constexpr int d64_entriespersector = 8;
constexpr int d64_typeoffset = 2;          // offsets inside a directory entry
constexpr int d64_startoffset = 3;
constexpr int d64_nameoffset = 5;
constexpr int d64_namelength = 16;

// Sectors on a track; 0 for a track outside 1-35.
int d64_sectorsontrack(int track);
// Number of the first sector of a track counted over the whole disk (0, 21, 42, ...).
int d64_firstsector(int track);
// Byte offset of track/sector in the image, or -1 when the pair is no sector of the disk.
long d64_offset(int track, int sector);

//-----------------------------------------------------------------------------
// Results
//-----------------------------------------------------------------------------

enum d64_result {
    d64_ok,
    d64_noopen,          // the image file cannot be opened
    d64_nomemory,        // image buffer cannot be allocated
    d64_readerror,       // the image file cannot be read
    d64_tooshort,        // the image file holds fewer than d64_imagesize bytes
    d64_notfound,        // no closed program file matches the name
    d64_baddirlink,      // directory link to no sector of the disk
    d64_dirloop,         // directory chain comes back to a sector it passed
    d64_badfilelink,     // file link (or entry start) to no sector of the disk
    d64_fileloop,        // file chain comes back to a sector it passed
    d64_badlastoffset,   // last sector offset too small for the file's first bytes
    d64_nametoolong,     // new name longer than 16 characters
};

// A result with the place it was found at (track, sector) and, for a bad
// last-sector offset, the offset.
struct d64_status {
    d64_result result;
    int track;
    int sector;
    int value;
};

// The one-line message for a status, without the newline.
const char *d64_message(const d64_status &status, char *buffer, int size);
// Prints the message line of a status to standard output.
void d64_printstatus(const d64_status &status);

//-----------------------------------------------------------------------------
// Image buffer
//-----------------------------------------------------------------------------

// Opens an image file, sizes the buffer and reads the image into it: the
// common start of both disk tools. d64_noopen, d64_nomemory, d64_readerror
// or d64_tooshort when that fails.
d64_result d64_loadimage(const char *path, std::vector<unsigned char> &image);
// Sizes the buffer to one image; d64_nomemory when that fails.
d64_result d64_allocimage(std::vector<unsigned char> &image);
// Reads the first d64_imagesize bytes of an open image file into the buffer
// made by d64_allocimage; the rest of a longer file is left unread.
d64_result d64_readimage(std::FILE *file, std::vector<unsigned char> &image);

//-----------------------------------------------------------------------------
// Names and directory
//-----------------------------------------------------------------------------

enum d64_namestyle {
    d64_underscorenames,  // blanks and 0xA0 padding compare as '_'
    d64_storednames,      // the stored bytes compare as they are
};

// True when the given name equals the first characters of the 16-byte stored
// name, ignoring the case of ASCII letters. A name longer than 16 never matches.
bool d64_namematches(const unsigned char *stored, const char *given, d64_namestyle style);

// Builds the 16 stored name bytes of a new name: '_' becomes a blank, other
// characters are kept, the rest is 0xA0 padding. False (and nothing written)
// for a name longer than 16 characters.
bool d64_makename(const char *given, unsigned char *stored);

// True for a closed program file (type AND 0x83 equals 0x82; lock bit ignored).
bool d64_isclosedprogram(unsigned char type);

// Walks the directory chain from 18/1 and finds the first closed program file
// whose name matches; on d64_ok *entry is the byte offset of its entry.
d64_status d64_findprogram(const std::vector<unsigned char> &image, const char *name,
                           d64_namestyle style, long *entry);

//-----------------------------------------------------------------------------
// File data
//-----------------------------------------------------------------------------

// The data sectors of one file, in chain order, with the last-sector offset.
struct d64_chain {
    std::vector<long> sectors;   // byte offsets of the sectors in the image
    int lastoffset;              // byte 1 of the last sector
};

// Follows a file's chain from its first data sector and checks every link and
// the last offset: at least 2, or at least 4 for a one-sector file whose load
// address is skipped.
d64_status d64_walkfile(const std::vector<unsigned char> &image, int track, int sector,
                        bool skipaddress, d64_chain &chain);
