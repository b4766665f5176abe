// levelfile - the eight files of a level, shared by levelsmith and levelport.
//
// A level is stored as eight raw files with one base name; this library owns
// their layouts (the file table, the bytes each file holds, how the editor
// reads them back), the encodings of the fields inside them (multicolour
// chars, actor fine positions and flag bits), the decoding of chars into
// pixels, and the reading rules of names.txt, the display names beside the
// level. It holds no state and links nothing but the C++ library.
//
// Every reader takes bytes from memory and never trusts them: a file of any
// length and content is read without leaving its buffers.
#ifndef LEVELFILE_H
#define LEVELFILE_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace levelfile {

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------
constexpr int mapstride = 255;      // bytes per map row in memory
constexpr int mapmaxx = 255;        // widest map in blocks
constexpr int mapmaxy = 255;        // highest map in blocks
constexpr int mapbytes = 65025;     // 255 x 255
constexpr int numchars = 256;
constexpr int charbytes = 2048;     // 256 chars x 8 bytes
constexpr int storedchars = 255;    // chars of the level's char file (char 255 is never stored)
constexpr int numblocks = 256;
constexpr int blockbytes = 4096;    // 256 blocks x 16 char numbers
constexpr int blockchars = 16;      // 4 rows of 4
constexpr int charpixels = 8;       // a char is 8 x 8 pixels
constexpr int blockpixels = 32;     // a block is 32 x 32 pixels
constexpr int numzones = 16;
constexpr int numactors = 128;
constexpr int numdoors = 42;
constexpr int doorfree = 255;       // door destination of a free slot
constexpr int blockheader = 3;      // 0, payload length high, low
constexpr int mapheader = 5;        // width, height, 0, payload length high, low

// ---------------------------------------------------------------------------
// The file table
// ---------------------------------------------------------------------------
// The eight files in the order the whole level is saved.
enum fileid { zonefile, actorfile, doorfile, charfile, infofile, blockfile, colourfile, mapfile, numfiles };

struct filelayout {
    const char *extension;  // appended to the base name, dot included
    int size;               // exact size as written; 0 when the header gives it
    int readlimit;          // the most leading bytes a reader ever uses
};
extern const filelayout files[numfiles];

// Beside the eight files while a whole-level save replaces them; the next
// load of the level finishes that save from it when it was interrupted.
constexpr char journalextension[] = ".lvjournal";

// The arrays of the zone, actor and door files, in file order.
enum zonefield { zone_x1, zone_x2, zone_y1, zone_y2, zone_bg, zone_mc1, zone_mc2, zone_music, zonefields };
enum actorfield { actor_x, actor_y, actor_fine, actor_type, actor_param, actor_flags, actor_weapon, actor_attr, actorfields };
enum doorfield { door_x, door_y, door_dest, doorfields };

// ---------------------------------------------------------------------------
// Where a level's arrays live
// ---------------------------------------------------------------------------
// The editor keeps its level in separate globals and the tools in a level
// record; both hand the readers and writers this set of pointers.
struct arrays {
    unsigned char *map;             // mapbytes, row stride 255
    int *mapwidth, *mapheight;
    unsigned char *chars;           // charbytes
    unsigned char *colours;         // numchars colour bytes
    unsigned char *info;            // numchars info bytes
    unsigned char *blocks;          // blockbytes
    unsigned char *zone[zonefields];    // numzones bytes each
    unsigned char *actor[actorfields];  // numactors bytes each
    unsigned char *door[doorfields];    // numdoors bytes each
};

// The parts of a level: every array and the two map sizes, numbered in the
// order of the arrays struct. Code that walks a whole level (copying it,
// pointing a view at arrays kept elsewhere) walks these numbers, so that a
// new array is a new part and nothing that walks them can miss it.
enum part {
    part_map, part_mapwidth, part_mapheight, part_chars, part_colours, part_info, part_blocks,
    part_zone,                              // + zonefield
    part_actor = part_zone + zonefields,    // + actorfield
    part_door = part_actor + actorfields,   // + doorfield
    numparts = part_door + doorfields
};

constexpr int zonepart(int field) { return part_zone + field; }
constexpr int actorpart(int field) { return part_actor + field; }
constexpr int doorpart(int field) { return part_door + field; }

// Bytes of a part; a map size is the int it is kept in.
constexpr int partsize(int p)
{
    switch (p) {
    case part_map: return mapbytes;
    case part_mapwidth:
    case part_mapheight: return sizeof(int);
    case part_chars: return charbytes;
    case part_colours:
    case part_info: return numchars;
    case part_blocks: return blockbytes;
    default: break;
    }
    if (p >= part_zone && p < part_actor) return numzones;
    if (p >= part_actor && p < part_door) return numactors;
    if (p >= part_door && p < numparts) return numdoors;
    return 0;
}

// Bytes of all parts together.
constexpr int wholelevelbytes = [] {
    int total = 0;
    for (int p = 0; p < numparts; p++) total += partsize(p);
    return total;
}();

// Where part p of a view lies (a map size: the bytes of its int); null for
// a number that is no part.
unsigned char *partbytes(const arrays &a, int p);
// Points part p of a view at where (the int itself for a map size).
void setpart(arrays &a, int p, void *where);

// A whole level in one record, with the contents of a new level.
struct level {
    std::array<unsigned char, mapbytes> map{};
    int mapwidth = 100, mapheight = 20;
    std::array<unsigned char, charbytes> chars{};
    std::array<unsigned char, numchars> colours{};
    std::array<unsigned char, numchars> info{};
    std::array<unsigned char, blockbytes> blocks{};
    unsigned char zone[zonefields][numzones];
    unsigned char actor[actorfields][numactors];
    unsigned char door[doorfields][numdoors];
    level();
    arrays view();
    // For the writers, which only read through it.
    arrays view() const { return const_cast<level *>(this)->view(); }
};

// ---------------------------------------------------------------------------
// Writing and reading one file
// ---------------------------------------------------------------------------
// The bytes of a file as the editor writes it. The block file holds the
// blocks up to the last non-empty one; the map size is clamped to 0-255.
std::vector<unsigned char> writebytes(const arrays &a, fileid file);

// Reads a file the way the editor's whole-level load does: each array takes
// what the file holds up to its length and keeps the rest; the block file
// clears all blocks first; the map file sets the size from its header and
// fills only the cells inside it; the payload lengths are not checked.
void readbytes(const arrays &a, fileid file, const unsigned char *data, size_t size);
// The block file without clearing the blocks first.
void readblocks(const arrays &a, const unsigned char *data, size_t size);

// Copies a whole level from one set of arrays to another, part by part.
void copylevel(const arrays &from, const arrays &to);

// Gives the arrays of a file their new-level contents (the editor's load
// does this for a missing zone, actor or door file).
void setdefaults(const arrays &a, fileid file);

// Empty when the bytes are a file such as the editor writes (exact size,
// header lengths that agree with the sizes); otherwise why not, as a short
// phrase ("100 bytes, expected 128").
std::string checkbytes(fileid file, const unsigned char *data, size_t size);

// 1 + the number of the highest block with a non-zero byte; at least 1.
int countblocks(const unsigned char *blocks);

// ---------------------------------------------------------------------------
// Chars
// ---------------------------------------------------------------------------
// A colour byte above 7 makes a multicolour char.
constexpr bool ismulticolour(unsigned colourbyte) { return colourbyte > 7; }
// The colour of a char's set pixels (single colour) or of its pair 11.
constexpr unsigned owncolour(unsigned colourbyte)
{
    return ismulticolour(colourbyte) ? (colourbyte - 8) & 255 : colourbyte;
}
// How many pixels wide one bit pattern of the char is drawn: 1 or 2.
constexpr int pixelwidth(unsigned colourbyte) { return ismulticolour(colourbyte) ? 2 : 1; }

struct zonecolours {
    unsigned char bg, mc1, mc2;
};
zonecolours coloursofzone(const arrays &a, int zone);

// Decodes the 8 bytes of a char into an 8 x 8 cell of palette indices at
// dest, with the given row stride.
void decodechar(const unsigned char *charbytes8, unsigned colourbyte, zonecolours zc,
                unsigned char *dest, int stride);
// Decodes block b (its 16 chars) into a 32 x 32 cell at dest.
void decodeblock(const arrays &a, int b, zonecolours zc, unsigned char *dest, int stride);

// ---------------------------------------------------------------------------
// Zones
// ---------------------------------------------------------------------------
// The first zone in slot order whose rectangle holds map cell (c, r); 0 when
// none does.
int zoneat(const arrays &a, int c, int r);

// ---------------------------------------------------------------------------
// Actor fields
// ---------------------------------------------------------------------------
// The fine position places an actor inside its block in steps of 1/16 of a
// block: bits 0-3 across, bits 4-7 down.
constexpr int finestep = blockpixels / 16;  // pixels of a block per step
constexpr int finex(unsigned fine) { return fine & 15; }
constexpr int finey(unsigned fine) { return (fine >> 4) & 15; }
constexpr unsigned char makefine(int x, int y)
{
    return static_cast<unsigned char>((x & 15) | ((y & 15) << 4));
}

// Flags: bit 7 facing left; bits 3-4 the middle field; bits 0-2 the low
// field; bits 5-6 belong to nobody and are kept.
constexpr unsigned char flag_left = 0x80;
constexpr int midfieldshift = 3;
constexpr unsigned char midfieldmask = 0x18;
constexpr unsigned char lowfieldmask = 0x07;
constexpr bool facingleft(unsigned flags) { return flags & flag_left; }
constexpr int midfield(unsigned flags) { return (flags & midfieldmask) >> midfieldshift; }
constexpr int lowfield(unsigned flags) { return flags & lowfieldmask; }
constexpr unsigned char withmidfield(unsigned flags, int value)
{
    return static_cast<unsigned char>((flags & ~midfieldmask) | ((value << midfieldshift) & midfieldmask));
}
constexpr unsigned char withlowfield(unsigned flags, int value)
{
    return static_cast<unsigned char>((flags & ~lowfieldmask) | (value & lowfieldmask));
}

// ---------------------------------------------------------------------------
// names.txt
// ---------------------------------------------------------------------------
// Display names in five lists: actor types, weapons, low fields, attributes
// and middle fields. The file is read in lines of at most 79 characters (a
// longer line goes on as the next one), up to and with the line end; a CR LF
// reads as one LF. Lines starting with a space or ';' are comments; a name
// is its line without the last character (the line end) when it has more
// than one; "end" closes every list but the last, and a full list closes
// itself.
constexpr int namelists = 5;
constexpr int namebytes = 80;                                   // a line with its zero
constexpr int namelistsize[namelists] = {256, 256, 8, 128, 4};
constexpr bool namelistends[namelists] = {true, true, true, true, false};

// Takes the next line from the text at [at, end) into line (namebytes
// bytes) and moves at past it; false when no text is left. Unless the
// range reaches the end of the text, it must hold namebytes bytes, so that
// the LF of a CR LF at the cut is seen.
bool takenameline(const unsigned char *&at, const unsigned char *end, char *line);

// Where the lines of a names.txt go: one reader walks the lists.
struct namereader {
    int list = 0, index = 0;
};

// Takes one line as the reader's next: returns the name's length (its text
// is then line, cut) when it names entry index of list list, -1 when it is
// a comment or closes a list.
int takename(namereader &r, char *line, int &list, int &index);

// True when every list is closed: the rest of the file is not read.
constexpr bool namesdone(const namereader &r) { return r.list >= namelists; }

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------
// The 16 C64 colours as the editor shows them: red, green, blue, 0-255,
// made from the 6-bit palette in the editor's data image.
extern const unsigned char c64rgb[16][3];
// A 6-bit palette value as the screen shows it.
constexpr unsigned char sixtoeight(unsigned v) { return static_cast<unsigned char>(v * 4 + (v & 3)); }

// The palettes pictures are read and written in: the editor's first, then
// the common published C64 palettes (palettes.cpp says where each is
// published). A name is lower case, as the tools take it.
struct c64palette {
    const char *name;
    const unsigned char (*rgb)[3];  // the 16 colours: red, green, blue, 0-255
};
constexpr int numpalettes = 4;
extern const c64palette c64palettes[numpalettes];
// The palette of that name (in any case), or nullptr.
const c64palette *palettenamed(const std::string &name);
// The names, "levelsmith, pepto, colodore or c64wiki", for messages.
std::string palettenames();

}  // namespace levelfile

#endif
