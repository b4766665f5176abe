// levelport - what the two Tiled map formats share (tmx.cpp, tmj.cpp).
//
// Both formats are written from one description of the map's object layers
// and one packing of its tile data. A JSON map is read by turning it into
// the TMX element tree, so every rule of reading a map exists once.
#ifndef LEVELPORT_TILED_H
#define LEVELPORT_TILED_H

#include "levelport.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace levelport::tiled {

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
struct property {
    std::string name;
    bool whole;  // an int property (number), else a string one (text)
    int number;
    std::string text;
};

struct object {
    int id;
    std::string name, type;
    int x, y;
    bool point;         // an actor: a point, no size
    int width, height;  // rectangles only
    std::vector<property> properties;
};

struct objectlayer {
    int id;
    std::string name;
    std::vector<object> objects;
};

// The map's size and tileset, as both formats write them.
constexpr int layercount = 4;  // the tile layer "map" (id 1) and three object layers
constexpr int sheetcolumns = 16;

// Fails unless the level's map is 1 x 1 to 255 x 255 blocks.
void checkmapsize(const levelfile::level &l);

// The object layers "actors", "doors" and "zones" of a level, objects
// numbered from 1 in that order.
std::vector<objectlayer> objectlayers(const levelfile::level &l, const names *n);
int nextobjectid(const std::vector<objectlayer> &layers);

// The tile layer as base64 text of its gids (4 bytes each, little-endian,
// row after row), compressed as the encoding says.
std::string packedtiles(const levelfile::level &l, tileencoding encoding);
// "zlib", "gzip", "zstd"; "" for plain base64 and CSV.
const char *compressionname(tileencoding encoding);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
// A Tiled JSON map as the TMX element tree of the same map (a <map> with
// its tilesets, layers, groups and objects); fails on JSON that is not
// one, on values of the wrong type, on objects and arrays nested deeper
// than jsondepth and on more than jsonvalues values.
constexpr int jsondepth = 64;
constexpr size_t jsonvalues = size_t{1} << 20;  // 16 tile layers of the largest map
void jsonastmx(const char *text, size_t size, pugi::xml_document &doc);

// Text of the map for a message: at most 40 characters, control
// characters shown as '?', so that a message stays one line.
std::string shown(const std::string &text);

}  // namespace levelport::tiled

#endif
