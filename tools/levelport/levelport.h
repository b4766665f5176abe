// levelport - levels in and out: PNG pictures, Tiled maps and assembler
// source.
//
// Every command is built from in-memory steps (draw, encode, decode, cut,
// write, read) that tests and fuzz harnesses call directly; the command line
// in levelport.cpp only adds the files around them. A step that meets bad
// input throws levelport::failure with the one line the user is shown.
#ifndef LEVELPORT_H
#define LEVELPORT_H

#include "levelfile.h"
#include "levelpicture.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace levelport {

using bytes = std::vector<unsigned char>;

struct failure {
    std::string message;
};
[[noreturn]] void fail(const std::string &message);

// The command line: levelport <command> ...; returns the exit status.
int run(int argc, char **argv);

// ---------------------------------------------------------------------------
// Pictures (picture.cpp)
// ---------------------------------------------------------------------------
// Drawing a level and PNG out come from the level picture library.
using levelpicture::picture;
using levelpicture::drawmap;
using levelpicture::drawchars;
using levelpicture::drawblocks;
using levelpicture::checkcolours;

// An 8-bit indexed PNG with the 16 colours of the palette (see
// levelpicture.h); fails with the reason.
bytes encodepng(const picture &p, int scale, int strips = 0,
                const levelfile::c64palette &palette = levelfile::c64palettes[0]);

// Bad cells and far pixels a failure names; it counts the rest.
constexpr size_t listedproblems = 20;

// Reads any PNG (sides multiples of 8, at most 8160) and matches its
// colours to those of a C64 palette: exactly, or to the nearest one within
// colourtolerance. The palette is the one given, or else the one all the
// picture's colours lie within the tolerance of (when several do, the
// nearest overall: the smallest sum of squared distances; ties go to the
// first in c64palettes); *used, when asked for, says which. Pixels farther
// from every colour of the palette fail, the first listedproblems named.
constexpr int colourtolerance = 24;  // Euclidean distance in 8-bit RGB
picture decodepng(const unsigned char *data, size_t size, const levelfile::c64palette *palette = nullptr,
                  const levelfile::c64palette **used = nullptr);

struct cutoptions {
    bool multicolour = false;
    int background = -1, mc1 = -1, mc2 = -1;  // -1: found from the picture
};
// Cuts a picture (sides multiples of 8, at most 8160) into chars, blocks
// and a map; zone 0 holds its colours and the whole map. A picture that
// does not fill whole blocks is padded with background cells on the right
// and at the bottom. Cells that make no char fail together, the first
// listedproblems (in reading order) named.
std::unique_ptr<levelfile::level> cutpicture(const picture &p, const cutoptions &o);

// ---------------------------------------------------------------------------
// Tiled maps (tmx.cpp, tmj.cpp)
// ---------------------------------------------------------------------------
// Display names for actor types and weapons (names.txt, sections 1 and 2).
struct names {
    std::vector<std::string> actors, weapons, lowfield, attributes, midfield;
};
names readnames(const std::string &text);

// The tile layer's data: CSV, or base64 of the tile numbers, plain or
// compressed.
enum class tileencoding { csv, base64, zlib, gzip, zstd };
// A map in Tiled's XML form (.tmx).
std::string writetmx(const levelfile::level &l, const names *n, const std::string &tilesetimage,
                     tileencoding encoding);
// The same map in Tiled's JSON form (.tmj).
std::string writetmj(const levelfile::level &l, const names *n, const std::string &tilesetimage,
                     tileencoding encoding);
// Reads a Tiled map, XML or JSON (a map starting with '{'), into l: the
// tile layer becomes the map; the actor, door and zone object layers, when
// present (also inside group layers), replace those of l. A map with
// several tile layers needs the name of the one to read.
void readtmx(const char *text, size_t size, levelfile::level &l, const std::string &layer = "");

std::string base64encode(const bytes &data);
bytes base64decode(const std::string &text);  // whitespace skipped; fails on anything else

// ---------------------------------------------------------------------------
// Char set files (chars.cpp)
// ---------------------------------------------------------------------------
// Copies C64 char data (8 bytes a char, behind a 2-byte load address when
// loadaddress is set) into l's chars from char `at` on; returns how many.
// Fails, l unchanged, on a size that is not whole chars or on more chars
// than fit from `at`.
int putchars(levelfile::level &l, const bytes &data, bool loadaddress, int at);

// ---------------------------------------------------------------------------
// Blocks sheets (sheet.cpp)
// ---------------------------------------------------------------------------
// The blocks sheet tmx writes carries a mark (a text chunk with a checksum
// of the rest), so that a later tmx replaces it only as it left it.
bytes marksheet(const bytes &png);  // the PNG with the mark put in before IEND
bool ownsheet(const bytes &file);   // a marked sheet, unchanged since

// ---------------------------------------------------------------------------
// Assembler source (asm.cpp)
// ---------------------------------------------------------------------------
enum class syntax { acme, ca65, dasm, tass64 };
bool syntaxnamed(const std::string &name, syntax &s);
std::string writeasm(const levelfile::level &l, const std::string &prefix, syntax s);

// ---------------------------------------------------------------------------
// Files (files.cpp)
// ---------------------------------------------------------------------------
bytes readfile(const std::string &name, size_t limit);  // fails when missing or longer than limit
bool fileexists(const std::string &name);
// Writes through a temporary file beside the target (fileio), so the
// target is either the old file or the whole new one.
void writefile(const std::string &name, const unsigned char *data, size_t size);
void writefile(const std::string &name, const std::string &text);

// "-" on the command line: standard input as an input, standard output as
// an output.
constexpr char standardstream[] = "-";
bytes readinput(const std::string &name, size_t limit);  // readfile, or standard input
std::string inputname(const std::string &name);          // "standard input" for "-"
void writeoutput(const std::string &name, const unsigned char *data, size_t size);  // writefile, or standard output
void writeoutput(const std::string &name, const std::string &text);

// Whether two names are one file: the same file on disk (hard links
// included), or, where one does not exist yet, the same place once links
// and folders are resolved.
bool samefile(const std::string &a, const std::string &b);
// A level's eight files: missing ones give their new-level contents, the
// map must be there; every file present must be as the editor writes it. A
// save of the level interrupted between its renames is finished first (or
// undone), with a line on standard error.
std::unique_ptr<levelfile::level> loadlevel(const std::string &base);
// All eight files or none, as one commit (fileio::commitfiles).
void savelevel(const std::string &base, const levelfile::level &l);

}  // namespace levelport

#endif
