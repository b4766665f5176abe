// levelport - Tiled maps out and in (the XML form; tmj.cpp the JSON one),
// and names.txt.
//
// A level is an orthogonal map of 32 x 32 tiles: one tile layer "map" whose
// tile b + 1 is block b of the tileset "blocks" (the blocks sheet), and the
// object layers "actors" (points), "doors" and "zones" (rectangles) whose
// fields are custom properties.
#include "levelport.h"
#include "tiled.h"

#include <pugixml.hpp>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace levelport {

using namespace levelfile;

// ---------------------------------------------------------------------------
// names.txt
// ---------------------------------------------------------------------------
// Read by the editor's rules (the level file library's).
names readnames(const std::string &text)
{
    names n;
    std::vector<std::string> *lists[namelists] = {&n.actors, &n.weapons, &n.lowfield, &n.attributes, &n.midfield};
    for (int l = 0; l < namelists; l++) lists[l]->assign(namelistsize[l], " ");
    const unsigned char *at = reinterpret_cast<const unsigned char *>(text.data()), *end = at + text.size();
    namereader reader;
    char line[namebytes];
    while (!namesdone(reader) && takenameline(at, end, line)) {
        int list, index;
        int length = takename(reader, line, list, index);
        if (length >= 0) (*lists[list])[index].assign(line, (size_t)length);
    }
    return n;
}

// A display name as a property value: without line ends.
static std::string cleanname(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// ---------------------------------------------------------------------------
// base64
// ---------------------------------------------------------------------------
static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64encode(const bytes &data)
{
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        unsigned v = data[i] << 16;
        if (i + 1 < data.size()) v |= data[i + 1] << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < data.size() ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < data.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

bytes base64decode(const std::string &text)
{
    bytes out;
    unsigned v = 0;
    int bits = 0, padding = 0;
    for (char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        if (ch == '=') {
            padding++;
            continue;
        }
        const char *p = ch ? std::strchr(alphabet, ch) : nullptr;
        if (!p || padding) fail("the tile data is not base64");
        v = v << 6 | static_cast<unsigned>(p - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(v >> bits));
        }
    }
    if (padding > 2 || bits >= 6) fail("the tile data is not base64");
    return out;
}

// ---------------------------------------------------------------------------
// Compressing and expanding the tile data
// ---------------------------------------------------------------------------
namespace tiled {

const char *compressionname(tileencoding encoding)
{
    switch (encoding) {
    case tileencoding::zlib: return "zlib";
    case tileencoding::gzip: return "gzip";
    case tileencoding::zstd: return "zstd";
    default: return "";
    }
}

static bytes deflated(const bytes &raw, bool gzip)
{
    z_stream z{};
    // 15 + 16 window bits: the gzip wrapper (no name, no time: the same
    // bytes on every run).
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("out of memory");
    bytes packed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<unsigned char *>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    int r = deflate(&z, Z_FINISH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) fail("out of memory");
    return packed;
}

static bytes zstdpacked(const bytes &raw)
{
    bytes packed(ZSTD_compressBound(raw.size()));
    size_t size = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 19);
    if (ZSTD_isError(size)) fail("out of memory");
    packed.resize(size);
    return packed;
}

std::string packedtiles(const level &l, tileencoding encoding)
{
    int w = l.mapwidth, h = l.mapheight;
    bytes raw;
    raw.reserve(static_cast<size_t>(w) * h * 4);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            unsigned gid = l.map[r * mapstride + c] + 1u;
            for (int k = 0; k < 4; k++) raw.push_back(static_cast<unsigned char>(gid >> (8 * k)));
        }
    if (encoding == tileencoding::zlib || encoding == tileencoding::gzip)
        raw = deflated(raw, encoding == tileencoding::gzip);
    else if (encoding == tileencoding::zstd)
        raw = zstdpacked(raw);
    return base64encode(raw);
}

}  // namespace tiled

static std::string morethan(size_t count)
{
    return "the tile layer holds more than " + std::to_string(count) + " tiles";
}

// Expands compressed tile data into exactly the room count tiles need:
// data that would expand further is refused, whatever its header claims.
static bytes expandedtiles(const bytes &packed, const std::string &compression, size_t count)
{
    size_t room = count * 4;
    if (compression == "zlib" || compression == "gzip") {
        bytes out(room + 1);
        z_stream z{};
        if (inflateInit2(&z, 15 + 32) != Z_OK) fail("out of memory");  // + 32: zlib or gzip wrapper
        z.next_in = const_cast<unsigned char *>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int r = inflate(&z, Z_FINISH);
        size_t got = out.size() - z.avail_out;
        inflateEnd(&z);
        if (r != Z_STREAM_END || z.avail_in != 0) {
            if (got > room) fail(morethan(count));
            fail("the compressed tile data is damaged");
        }
        out.resize(got);
        return out;
    }
    if (compression == "zstd") {
        unsigned long long claimed = ZSTD_getFrameContentSize(packed.data(), packed.size());
        if (claimed == ZSTD_CONTENTSIZE_ERROR) fail("the compressed tile data is damaged");
        if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed > room) fail(morethan(count));
        // Decoding in one call into the room the map needs: the output is
        // the whole window, so nothing else is allocated from the frame's
        // header.
        std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
        if (!context) fail("out of memory");
        bytes out(room);
        size_t got = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), packed.data(), packed.size());
        if (ZSTD_isError(got)) {
            if (ZSTD_getErrorCode(got) == ZSTD_error_dstSize_tooSmall) fail(morethan(count));
            fail("the compressed tile data is damaged");
        }
        out.resize(got);
        return out;
    }
    fail("tile data compressed with \"" + tiled::shown(compression) + "\"; levelport reads zlib, gzip and zstd");
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
namespace tiled {

static property wholeproperty(const char *name, int value) { return {name, true, value, {}}; }
static property textproperty(const char *name, const std::string &value) { return {name, false, 0, value}; }

std::vector<objectlayer> objectlayers(const level &l, const names *n)
{
    auto name = [](const std::vector<std::string> &list, int i) {
        return i >= 0 && static_cast<size_t>(i) < list.size() ? cleanname(list[i]) : std::string();
    };
    std::vector<objectlayer> layers = {{2, "actors", {}}, {3, "doors", {}}, {4, "zones", {}}};
    int nextid = 1;
    for (int s = 0; s < numactors; s++) {
        int type = l.actor[actor_type][s];
        if (!type) continue;
        unsigned fine = l.actor[actor_fine][s], flags = l.actor[actor_flags][s];
        std::string title = n && !name(n->actors, type).empty() && name(n->actors, type) != " "
                                ? name(n->actors, type) : "actor " + std::to_string(type);
        object o{nextid++, title, "actor",
                 l.actor[actor_x][s] * blockpixels + finex(fine) * finestep,
                 l.actor[actor_y][s] * blockpixels + finey(fine) * finestep, true, 0, 0, {}};
        o.properties = {wholeproperty("attr", l.actor[actor_attr][s]), wholeproperty("flags", static_cast<int>(flags)),
                        wholeproperty("param", l.actor[actor_param][s]), wholeproperty("slot", s),
                        wholeproperty("type", type), wholeproperty("weapon", l.actor[actor_weapon][s])};
        if (n) {
            // For reading only.
            o.properties.push_back(textproperty("attrname", name(n->attributes, l.actor[actor_attr][s] & 127)));
            o.properties.push_back(textproperty("facing", facingleft(flags) ? "left" : "right"));
            o.properties.push_back(textproperty("lowname", name(n->lowfield, lowfield(flags))));
            o.properties.push_back(textproperty("midname", name(n->midfield, midfield(flags))));
            o.properties.push_back(textproperty("typename", name(n->actors, type)));
            o.properties.push_back(textproperty("weaponname", name(n->weapons, l.actor[actor_weapon][s])));
            // In the order of their names, as Tiled keeps them: a map
            // saved again in Tiled changes nowhere but where it was edited.
            std::sort(o.properties.begin(), o.properties.end(),
                      [](const property &a, const property &b) { return a.name < b.name; });
        }
        layers[0].objects.push_back(o);
    }
    for (int s = 0; s < numdoors; s++) {
        if (l.door[door_dest][s] == doorfree) continue;
        layers[1].objects.push_back({nextid++, "door " + std::to_string(s), "door", l.door[door_x][s] * blockpixels,
                                     l.door[door_y][s] * blockpixels, false, blockpixels, blockpixels,
                                     {wholeproperty("dest", l.door[door_dest][s]), wholeproperty("slot", s)}});
    }
    for (int z = 0; z < numzones; z++) {
        int x1 = l.zone[zone_x1][z], y1 = l.zone[zone_y1][z];
        int x2 = l.zone[zone_x2][z], y2 = l.zone[zone_y2][z];
        // A rectangle cannot turn inside out; such a zone keeps its corners
        // in properties.
        object o{nextid++, "zone " + std::to_string(z), "zone", x1 * blockpixels, y1 * blockpixels, false,
                 (x2 > x1 ? x2 - x1 : 0) * blockpixels, (y2 > y1 ? y2 - y1 : 0) * blockpixels, {}};
        o.properties = {wholeproperty("bg", l.zone[zone_bg][z]), wholeproperty("mc1", l.zone[zone_mc1][z]),
                        wholeproperty("mc2", l.zone[zone_mc2][z]), wholeproperty("music", l.zone[zone_music][z]),
                        wholeproperty("slot", z)};
        if (x2 <= x1 || y2 <= y1) {
            o.properties.push_back(wholeproperty("x2", x2));
            o.properties.push_back(wholeproperty("y2", y2));
        }
        layers[2].objects.push_back(o);
    }
    return layers;
}

int nextobjectid(const std::vector<objectlayer> &layers)
{
    int next = 1;
    for (const objectlayer &layer : layers)
        for (const object &o : layer.objects) next = std::max(next, o.id + 1);
    return next;
}

}  // namespace tiled

struct stringwriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

static std::string csvtiles(const level &l)
{
    int w = l.mapwidth, h = l.mapheight;
    std::string out = "\n";
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            out += std::to_string(l.map[r * mapstride + c] + 1);
            if (c + 1 < w || r + 1 < h) out += ",";
        }
        out += "\n";
    }
    return out;
}

namespace tiled {

void checkmapsize(const level &l)
{
    int w = l.mapwidth, h = l.mapheight;
    if (w < 1 || h < 1 || w > mapmaxx || h > mapmaxy) fail("the map is " + std::to_string(w) + " x " + std::to_string(h));
}

}  // namespace tiled

std::string writetmx(const level &l, const names *n, const std::string &tilesetimage, tileencoding encoding)
{
    tiled::checkmapsize(l);
    int w = l.mapwidth, h = l.mapheight;
    std::vector<tiled::objectlayer> objectlayers = tiled::objectlayers(l, n);
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node map = doc.append_child("map");
    map.append_attribute("version") = "1.8";
    map.append_attribute("orientation") = "orthogonal";
    map.append_attribute("renderorder") = "right-down";
    map.append_attribute("width") = w;
    map.append_attribute("height") = h;
    map.append_attribute("tilewidth") = blockpixels;
    map.append_attribute("tileheight") = blockpixels;
    map.append_attribute("infinite") = 0;
    map.append_attribute("nextlayerid") = tiled::layercount + 1;
    map.append_attribute("nextobjectid") = tiled::nextobjectid(objectlayers);

    pugi::xml_node tileset = map.append_child("tileset");
    tileset.append_attribute("firstgid") = 1;
    tileset.append_attribute("name") = "blocks";
    tileset.append_attribute("tilewidth") = blockpixels;
    tileset.append_attribute("tileheight") = blockpixels;
    tileset.append_attribute("tilecount") = numblocks;
    tileset.append_attribute("columns") = tiled::sheetcolumns;
    pugi::xml_node image = tileset.append_child("image");
    image.append_attribute("source") = tilesetimage.c_str();
    image.append_attribute("width") = tiled::sheetcolumns * blockpixels;
    image.append_attribute("height") = numblocks / tiled::sheetcolumns * blockpixels;

    pugi::xml_node layer = map.append_child("layer");
    layer.append_attribute("id") = 1;
    layer.append_attribute("name") = "map";
    layer.append_attribute("width") = w;
    layer.append_attribute("height") = h;
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = encoding == tileencoding::csv ? "csv" : "base64";
    if (*tiled::compressionname(encoding)) data.append_attribute("compression") = tiled::compressionname(encoding);
    std::string tiles = encoding == tileencoding::csv ? csvtiles(l) : "\n   " + tiled::packedtiles(l, encoding) + "\n  ";
    data.append_child(pugi::node_pcdata).set_value(tiles.c_str());

    for (const tiled::objectlayer &ol : objectlayers) {
        pugi::xml_node group = map.append_child("objectgroup");
        group.append_attribute("id") = ol.id;
        group.append_attribute("name") = ol.name.c_str();
        for (const tiled::object &o : ol.objects) {
            pugi::xml_node e = group.append_child("object");
            e.append_attribute("id") = o.id;
            e.append_attribute("name") = o.name.c_str();
            e.append_attribute("type") = o.type.c_str();
            e.append_attribute("x") = o.x;
            e.append_attribute("y") = o.y;
            if (!o.point) {
                e.append_attribute("width") = o.width;
                e.append_attribute("height") = o.height;
            }
            pugi::xml_node props = e.append_child("properties");
            for (const tiled::property &p : o.properties) {
                pugi::xml_node pe = props.append_child("property");
                pe.append_attribute("name") = p.name.c_str();
                if (p.whole) {
                    pe.append_attribute("type") = "int";
                    pe.append_attribute("value") = p.number;
                } else {
                    pe.append_attribute("value") = p.text.c_str();
                }
            }
            if (o.point) e.append_child("point");
        }
    }
    stringwriter out;
    doc.save(out, " ", pugi::format_default, pugi::encoding_utf8);
    return out.out;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
// A whole number in decimal, within lowest-highest.
static long wholenumber(const char *s, long lowest, long highest, const std::string &what)
{
    const char *p = s;
    if (*p == '-' || *p == '+') p++;
    bool digits = *p != 0;
    for (const char *q = p; *q; q++) digits = digits && *q >= '0' && *q <= '9';
    errno = 0;
    long v = digits && std::strlen(p) < 12 ? std::strtol(s, nullptr, 10) : 0;
    if (!digits || std::strlen(p) >= 12 || v < lowest || v > highest)
        fail(what + " is \"" + std::string(s).substr(0, 40) + "\", expected a whole number from " +
             std::to_string(lowest) + " to " + std::to_string(highest));
    return v;
}

// A pixel position (Tiled writes fractions when objects are not snapped).
static int position(pugi::xml_node o, const char *attr, double highest, const std::string &what)
{
    const char *s = o.attribute(attr).value();
    char *end = nullptr;
    double v = std::strtod(s, &end);
    if (!*s) v = 0, end = const_cast<char *>(s);
    if (*end || !std::isfinite(v) || v < 0 || v > highest)
        fail(what + " has " + attr + " \"" + std::string(s).substr(0, 40) + "\", outside the map");
    return static_cast<int>(std::floor(v));
}

static const char *propertyvalue(pugi::xml_node o, const char *name)
{
    for (pugi::xml_node p : o.child("properties").children("property"))
        if (std::strcmp(p.attribute("name").value(), name) == 0) return p.attribute("value").value();
    return nullptr;
}

static long intproperty(pugi::xml_node o, const char *name, long lowest, long highest, long absent,
                        const std::string &what)
{
    const char *v = propertyvalue(o, name);
    if (!v) {
        if (absent < lowest) fail(what + " has no property \"" + name + "\"");
        return absent;
    }
    return wholenumber(v, lowest, highest, what + " property \"" + name + "\"");
}

static std::string objectname(pugi::xml_node o, const char *kind)
{
    return std::string(kind) + " object " + std::string(o.attribute("id").value()).substr(0, 20);
}

// Gives every object a slot: its "slot" property, or, for objects added in
// Tiled without one, the first free slot in order; then places it there.
static void fillslots(const std::vector<pugi::xml_node> &objects, const char *kind, int slots,
                      const std::function<void(pugi::xml_node, int)> &place)
{
    std::vector<bool> taken(static_cast<size_t>(slots));
    std::vector<pugi::xml_node> unslotted;
    for (pugi::xml_node o : objects) {
        if (!propertyvalue(o, "slot")) {
            unslotted.push_back(o);
            continue;
        }
        int s = static_cast<int>(intproperty(o, "slot", 0, slots - 1, -1, objectname(o, kind)));
        if (taken[s]) fail(objectname(o, kind) + " has slot " + std::to_string(s) + ", which another " + kind + " has");
        taken[s] = true;
        place(o, s);
    }
    int s = 0;
    for (pugi::xml_node o : unslotted) {
        while (s < slots && taken[s]) s++;
        if (s == slots) fail("more than " + std::to_string(slots) + " " + kind + "s");
        taken[s] = true;
        place(o, s);
    }
}

static void readactors(const std::vector<pugi::xml_node> &objects, level &l)
{
    setdefaults(l.view(), actorfile);
    fillslots(objects, "actor", numactors, [&](pugi::xml_node o, int s) {
        std::string what = objectname(o, "actor");
        double far = mapmaxx * blockpixels - 1;
        int x = position(o, "x", far, what), y = position(o, "y", far, what);
        l.actor[actor_x][s] = static_cast<unsigned char>(x / blockpixels);
        l.actor[actor_y][s] = static_cast<unsigned char>(y / blockpixels);
        l.actor[actor_fine][s] = makefine(x % blockpixels / finestep, y % blockpixels / finestep);
        l.actor[actor_type][s] = static_cast<unsigned char>(intproperty(o, "type", 1, 255, -1, what));
        l.actor[actor_param][s] = static_cast<unsigned char>(intproperty(o, "param", 0, 255, 0, what));
        l.actor[actor_flags][s] = static_cast<unsigned char>(intproperty(o, "flags", 0, 255, 0, what));
        l.actor[actor_weapon][s] = static_cast<unsigned char>(intproperty(o, "weapon", 0, 255, 0, what));
        l.actor[actor_attr][s] = static_cast<unsigned char>(intproperty(o, "attr", 0, 127, 0, what));
    });
}

static void readdoors(const std::vector<pugi::xml_node> &objects, level &l)
{
    setdefaults(l.view(), doorfile);
    fillslots(objects, "door", numdoors, [&](pugi::xml_node o, int s) {
        std::string what = objectname(o, "door");
        double far = mapmaxx * blockpixels - 1;
        l.door[door_x][s] = static_cast<unsigned char>(position(o, "x", far, what) / blockpixels);
        l.door[door_y][s] = static_cast<unsigned char>(position(o, "y", far, what) / blockpixels);
        l.door[door_dest][s] = static_cast<unsigned char>(intproperty(o, "dest", 0, 254, -1, what));
    });
}

static void readzones(const std::vector<pugi::xml_node> &objects, level &l)
{
    setdefaults(l.view(), zonefile);
    for (pugi::xml_node o : objects) {
        std::string what = objectname(o, "zone");
        int z = static_cast<int>(intproperty(o, "slot", 0, numzones - 1, -1, what));
        double far = mapmaxx * blockpixels;
        int x = position(o, "x", far, what), y = position(o, "y", far, what);
        int w = position(o, "width", far, what), h = position(o, "height", far, what);
        // Corners snap to the nearest block edge.
        int x1 = (x + blockpixels / 2) / blockpixels, y1 = (y + blockpixels / 2) / blockpixels;
        int x2 = (x + w + blockpixels / 2) / blockpixels, y2 = (y + h + blockpixels / 2) / blockpixels;
        if (x2 > 255 || y2 > 255) fail(what + " reaches beyond the map");
        l.zone[zone_x1][z] = static_cast<unsigned char>(x1);
        l.zone[zone_y1][z] = static_cast<unsigned char>(y1);
        l.zone[zone_x2][z] = static_cast<unsigned char>(intproperty(o, "x2", 0, 255, x2, what));
        l.zone[zone_y2][z] = static_cast<unsigned char>(intproperty(o, "y2", 0, 255, y2, what));
        l.zone[zone_bg][z] = static_cast<unsigned char>(intproperty(o, "bg", 0, 15, 0, what));
        l.zone[zone_mc1][z] = static_cast<unsigned char>(intproperty(o, "mc1", 0, 15, 11, what));
        l.zone[zone_mc2][z] = static_cast<unsigned char>(intproperty(o, "mc2", 0, 15, 12, what));
        l.zone[zone_music][z] = static_cast<unsigned char>(intproperty(o, "music", 0, 255, 0, what));
    }
}

// The layer's tile numbers, row after row, exactly count of them.
static std::vector<uint32_t> layergids(pugi::xml_node data, size_t count)
{
    std::vector<uint32_t> gids;
    if (data.child("chunk")) fail("the tile layer is in chunks (an infinite map); levels are fixed maps");
    std::string encoding = data.attribute("encoding").value();
    std::string compression = data.attribute("compression").value();
    if (encoding.empty()) {
        if (!compression.empty()) fail("compression without an encoding");
        for (pugi::xml_node t : data.children("tile")) {
            if (gids.size() == count) fail("the tile layer holds more than " + std::to_string(count) + " tiles");
            const char *g = t.attribute("gid").value();
            gids.push_back(static_cast<uint32_t>(*g ? wholenumber(g, 0, 0xffffffffL, "a tile") : 0));
        }
    } else if (encoding == "csv") {
        if (!compression.empty()) fail("compression \"" + compression.substr(0, 20) + "\" with CSV tile data");
        const char *p = data.child_value();
        while (*p) {
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') p++;
            if (!*p) break;
            uint64_t v = 0;
            int digits = 0;
            while (*p >= '0' && *p <= '9' && digits < 11) v = v * 10 + static_cast<unsigned>(*p++ - '0'), digits++;
            if (!digits || v > 0xffffffffULL || (*p >= '0' && *p <= '9')) fail("the CSV tile data holds something other than tile numbers");
            if (gids.size() == count) fail("the tile layer holds more than " + std::to_string(count) + " tiles");
            gids.push_back(static_cast<uint32_t>(v));
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') p++;
            if (*p == ',') p++;
            else if (*p) fail("the CSV tile data holds something other than tile numbers");
        }
    } else if (encoding == "base64") {
        bytes raw = base64decode(data.child_value());
        if (!compression.empty()) raw = expandedtiles(raw, compression, count);
        if (raw.size() % 4) fail("the tile data is not a whole number of tiles");
        if (raw.size() / 4 > count) fail(morethan(count));
        for (size_t i = 0; i < raw.size(); i += 4)
            gids.push_back(raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16 | static_cast<uint32_t>(raw[i + 3]) << 24);
    } else {
        fail("tile data encoded as \"" + encoding.substr(0, 20) + "\"; levelport reads csv and base64");
    }
    if (gids.size() != count)
        fail("the tile layer holds " + std::to_string(gids.size()) + " tiles, the map " + std::to_string(count));
    return gids;
}

// ---------------------------------------------------------------------------
// The map's layers
// ---------------------------------------------------------------------------
namespace tiled {

std::string shown(const std::string &text)
{
    std::string out = text.substr(0, 40);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return out;
}

}  // namespace tiled

static std::string quoted(const std::string &text) { return "\"" + tiled::shown(text) + "\""; }

struct maplayers {
    std::vector<pugi::xml_node> tiles;                  // every tile layer
    std::vector<pugi::xml_node> actors, doors, zones;   // the objects of the layers so named
    bool hasactors = false, hasdoors = false, haszones = false;
};

// Every layer of the map, those in group layers (nested to any depth)
// included, in the order of the file. Walked without recursion, so no
// nesting can exhaust the stack.
static maplayers layersof(pugi::xml_node map)
{
    maplayers found;
    pugi::xml_node n = map.first_child();
    while (n) {
        if (std::strcmp(n.name(), "group") == 0 && n.first_child()) {
            n = n.first_child();
            continue;
        }
        if (std::strcmp(n.name(), "layer") == 0) {
            found.tiles.push_back(n);
        } else if (std::strcmp(n.name(), "objectgroup") == 0) {
            std::string name = n.attribute("name").value();
            auto take = [&](std::vector<pugi::xml_node> &objects, bool &has) {
                has = true;
                for (pugi::xml_node o : n.children("object")) objects.push_back(o);
            };
            if (name == "actors") take(found.actors, found.hasactors);
            else if (name == "doors") take(found.doors, found.hasdoors);
            else if (name == "zones") take(found.zones, found.haszones);
        }
        while (!n.next_sibling()) {
            n = n.parent();
            if (n == map) return found;
        }
        n = n.next_sibling();
    }
    return found;
}

// The names of tile layers for a message: the first ten, then how many more.
static std::string layernames(const std::vector<pugi::xml_node> &layers)
{
    std::string out;
    for (size_t i = 0; i < layers.size() && i < 10; i++) out += (i ? ", " : "") + quoted(layers[i].attribute("name").value());
    if (layers.size() > 10) out += " and " + std::to_string(layers.size() - 10) + " more";
    return out;
}

// The tile layer that becomes the level's map: the only one, or the one
// named by the caller.
static pugi::xml_node chosenlayer(const std::vector<pugi::xml_node> &layers, const std::string &name)
{
    if (layers.empty()) fail("the map has no tile layer");
    if (name.empty()) {
        if (layers.size() > 1)
            fail("the map has " + std::to_string(layers.size()) + " tile layers (" + layernames(layers) +
                 "); choose one with --layer NAME");
        return layers[0];
    }
    std::vector<pugi::xml_node> named;
    for (pugi::xml_node layer : layers)
        if (name == layer.attribute("name").value()) named.push_back(layer);
    if (named.empty()) fail("the map has no tile layer " + quoted(name) + "; its tile layers: " + layernames(layers));
    if (named.size() > 1) fail("the map has " + std::to_string(named.size()) + " tile layers named " + quoted(name));
    return named[0];
}

// ---------------------------------------------------------------------------
// The whole map
// ---------------------------------------------------------------------------
static void readmap(pugi::xml_node map, level &l, const std::string &layername)
{
    if (std::strcmp(map.attribute("orientation").value(), "orthogonal") != 0)
        fail("the map is " + std::string(map.attribute("orientation").value()).substr(0, 20) + "; levels are orthogonal");
    if (map.attribute("infinite").as_int() != 0) fail("the map is infinite; levels are fixed maps");
    int w = static_cast<int>(wholenumber(map.attribute("width").value(), 0, 1L << 30, "the map width"));
    int h = static_cast<int>(wholenumber(map.attribute("height").value(), 0, 1L << 30, "the map height"));
    if (w < 1 || h < 1 || w > mapmaxx || h > mapmaxy)
        fail("the map is " + std::to_string(w) + " x " + std::to_string(h) + " tiles; levels are 1 x 1 to 255 x 255");
    long tw = wholenumber(map.attribute("tilewidth").value(), 0, 1L << 30, "the tile width");
    long th = wholenumber(map.attribute("tileheight").value(), 0, 1L << 30, "the tile height");
    if (tw != blockpixels || th != blockpixels)
        fail("tiles are " + std::to_string(tw) + " x " + std::to_string(th) + " pixels; blocks are 32 x 32");

    // The block tileset is the first; tiles of any other are refused.
    pugi::xml_node blocks;
    long first = 0, limit = 1L << 32;
    for (pugi::xml_node t : map.children("tileset")) {
        long g = wholenumber(t.attribute("firstgid").value(), 1, 0xfffffffL, "a tileset's firstgid");
        if (!blocks || g < first) {
            if (blocks) limit = std::min(limit, first);
            blocks = t;
            first = g;
        } else {
            limit = std::min(limit, g);
        }
    }
    if (!blocks) fail("the map has no tileset");
    if (blocks.attribute("source"))
        fail("the block tileset is kept in " + std::string(blocks.attribute("source").value()).substr(0, 60) +
             "; embed it in the map");
    long btw = wholenumber(blocks.attribute("tilewidth").value(), 0, 1L << 30, "the tileset's tile width");
    long bth = wholenumber(blocks.attribute("tileheight").value(), 0, 1L << 30, "the tileset's tile height");
    if (btw != blockpixels || bth != blockpixels)
        fail("the tileset's tiles are " + std::to_string(btw) + " x " + std::to_string(bth) + " pixels; blocks are 32 x 32");
    limit = std::min(limit, first + numblocks);

    maplayers layers = layersof(map);
    pugi::xml_node layer = chosenlayer(layers.tiles, layername);
    if (layer.attribute("width").as_llong() != w || layer.attribute("height").as_llong() != h)
        fail("the tile layer's size differs from the map's");
    std::vector<uint32_t> gids = layergids(layer.child("data"), static_cast<size_t>(w) * h);
    for (size_t i = 0; i < gids.size(); i++) {
        uint32_t g = gids[i];
        std::string cell = "(" + std::to_string(i % w) + ", " + std::to_string(i / w) + ")";
        if (g & 0xf0000000u) fail("the tile at " + cell + " is flipped or rotated; blocks are not");
        if (g == 0) {
            l.map[(i / w) * mapstride + i % w] = 0;  // an erased tile is block 0
            continue;
        }
        if (g < static_cast<uint32_t>(first) || g >= static_cast<uint32_t>(limit))
            fail("the tile at " + cell + " is tile " + std::to_string(g) + ", not one of the block tileset");
        l.map[(i / w) * mapstride + i % w] = static_cast<unsigned char>(g - first);
    }
    l.mapwidth = w;
    l.mapheight = h;

    // Objects of several layers of one name (in different groups, say) are
    // read together, as one layer.
    if (layers.hasactors) readactors(layers.actors, l);
    if (layers.hasdoors) readdoors(layers.doors, l);
    if (layers.haszones) readzones(layers.zones, l);
}

// A JSON map starts with '{' (after white space or a byte order mark); a
// TMX map never does.
static bool isjson(const char *text, size_t size)
{
    size_t i = size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) i++;
    return i < size && text[i] == '{';
}

void readtmx(const char *text, size_t size, level &l, const std::string &layer)
{
    pugi::xml_document doc;
    if (isjson(text, size)) {
        tiled::jsonastmx(text, size, doc);
    } else {
        pugi::xml_parse_result parsed = doc.load_buffer(text, size, pugi::parse_default, pugi::encoding_utf8);
        if (!parsed)
            fail(std::string("not a Tiled map: ") + parsed.description() + " at byte " + std::to_string(parsed.offset));
    }
    pugi::xml_node map = doc.child("map");
    if (!map) fail("not a Tiled map: no <map>");
    readmap(map, l, layer);
}

}  // namespace levelport
