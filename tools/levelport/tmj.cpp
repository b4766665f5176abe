// levelport - Tiled's JSON maps (.tmj) out and in.
//
// The JSON form holds the same map as the TMX form: a JSON map is read by
// building its TMX element tree (tmx.cpp reads that), and written from the
// same object layers and tile data as a TMX map.
#include "levelport.h"
#include "tiled.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace levelport {

using namespace levelfile;
using json = nlohmann::json;
using orderedjson = nlohmann::ordered_json;

namespace tiled {

// ---------------------------------------------------------------------------
// Reading: JSON parsed with bounds
// ---------------------------------------------------------------------------
// A first pass checks the syntax, the nesting and the number of values
// without building anything; only JSON within the bounds becomes a tree
// (much that works on a tree recurses, and a tree costs far more memory
// than its text).
struct jsonbounds : nlohmann::json_sax<json> {
    int depth = 0;
    size_t values = 0;
    std::string problem;

    bool value()
    {
        if (++values <= jsonvalues) return true;
        problem = "the JSON holds more than " + std::to_string(jsonvalues) + " values";
        return false;
    }
    bool open()
    {
        if (++depth <= jsondepth) return value();
        problem = "the JSON nests deeper than " + std::to_string(jsondepth) + " levels";
        return false;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &e) override
    {
        problem = e.id == 406 ? "the JSON holds a number out of range"
                              : "malformed JSON at byte " + std::to_string(position);
        return false;
    }
};

static json parsed(const char *text, size_t size)
{
    jsonbounds bounds;
    if (!json::sax_parse(text, text + size, &bounds)) fail("not a Tiled map: " + bounds.problem);
    try {
        return json::parse(text, text + size);
    } catch (const json::exception &) {
        fail("not a Tiled map: malformed JSON");  // the first pass has found any fault already
    }
}

// ---------------------------------------------------------------------------
// Reading: JSON values as TMX attributes
// ---------------------------------------------------------------------------
static std::string kindof(const json &v)
{
    switch (v.type()) {
    case json::value_t::string: return "text";
    case json::value_t::boolean: return "true or false";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::null: return "null";
    default: return "a number";
    }
}

static void wrongtype(const std::string &what, const char *key, const json &v, const char *expected)
{
    fail(what + "'s \"" + key + "\" is " + kindof(v) + ", expected " + expected);
}

// Text as an attribute or element value: pugixml's values end at a NUL.
static std::string text(const json &v, const std::string &what, const char *key)
{
    if (!v.is_string()) wrongtype(what, key, v, "text");
    const std::string &s = v.get_ref<const std::string &>();
    if (s.find('\0') != std::string::npos) fail(what + "'s \"" + key + "\" holds a NUL character");
    return s;
}

static void textattribute(pugi::xml_node to, const json &from, const char *key, const std::string &what)
{
    auto it = from.find(key);
    if (it != from.end()) to.append_attribute(key) = text(*it, what, key).c_str();
}

// A number in the text JSON gives it (2, 10.5, 1e+30), for the TMX
// reader's checks and messages.
static void numberattribute(pugi::xml_node to, const json &from, const char *key, const std::string &what)
{
    auto it = from.find(key);
    if (it == from.end()) return;
    if (!it->is_number()) wrongtype(what, key, *it, "a number");
    to.append_attribute(key) = it->dump().c_str();
}

static const json &member(const json &from, const char *key, const std::string &what, json::value_t type,
                          const char *expected)
{
    static const json absent;
    auto it = from.find(key);
    if (it == from.end()) return absent;
    if (it->type() != type) wrongtype(what, key, *it, expected);
    return *it;
}

// ---------------------------------------------------------------------------
// Reading: the map's parts
// ---------------------------------------------------------------------------
// A property's value as TMX writes it; values of custom classes (objects)
// are not ours and stay empty.
static std::string propertytext(const json &value, const std::string &what)
{
    if (value.is_string()) return text(value, what, "value");
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return value.dump();
    return "";
}

static void propertiesastmx(pugi::xml_node to, const json &from, const std::string &what)
{
    auto it = from.find("properties");
    if (it == from.end()) return;
    pugi::xml_node props = to.append_child("properties");
    auto add = [&](const std::string &name, const json &value) {
        pugi::xml_node p = props.append_child("property");
        p.append_attribute("name") = name.c_str();
        p.append_attribute("value") = propertytext(value, what + " property " + shown(name)).c_str();
    };
    if (it->is_object()) {  // the form before Tiled 1.2: {"name": value}
        for (const auto &[name, value] : it->items()) add(text(json(name), what, "properties"), value);
        return;
    }
    if (!it->is_array()) wrongtype(what, "properties", *it, "an array");
    for (const json &p : *it) {
        if (!p.is_object()) fail(what + " has a property that is " + kindof(p) + ", not an object");
        auto name = p.find("name");
        if (name == p.end()) fail(what + " has a property without a name");
        auto value = p.find("value");
        add(text(*name, what + "'s property", "name"), value == p.end() ? json() : *value);
    }
}

static void objectastmx(pugi::xml_node group, const json &from, const std::string &layer)
{
    if (!from.is_object()) fail(layer + " holds an object that is " + kindof(from));
    pugi::xml_node o = group.append_child("object");
    auto id = from.find("id");
    std::string what = id != from.end() && id->is_number() ? "object " + id->dump().substr(0, 20) : "an object of " + layer;
    numberattribute(o, from, "id", what);
    textattribute(o, from, "name", what);
    for (const char *key : {"x", "y", "width", "height"}) numberattribute(o, from, key, what);
    propertiesastmx(o, from, what);
    if (member(from, "point", what, json::value_t::boolean, "true or false") == true) o.append_child("point");
}

// A tile layer's data: an array of tile numbers becomes CSV text, a
// string stays base64 text.
static void tiledataastmx(pugi::xml_node layer, const json &from, const std::string &what)
{
    pugi::xml_node data = layer.append_child("data");
    if (from.contains("chunks")) data.append_child("chunk");
    std::string encoding = "csv";
    if (auto it = from.find("encoding"); it != from.end()) encoding = text(*it, what, "encoding");
    auto compression = from.find("compression");
    auto tiles = from.find("data");
    if (tiles == from.end()) {
        data.append_attribute("encoding") = encoding.c_str();
        if (compression != from.end()) data.append_attribute("compression") = text(*compression, what, "compression").c_str();
        return;
    }
    if (tiles->is_array()) {
        if (encoding != "csv") fail(what + "'s tile data is an array, but its encoding is \"" + shown(encoding) + "\"");
        std::string csv;
        csv.reserve(tiles->size() * 4);
        for (const json &g : *tiles) {
            if (!g.is_number_unsigned() || g.get<uint64_t>() > 0xffffffffULL)
                fail("the tile data holds something other than tile numbers");
            if (!csv.empty()) csv += ',';
            csv += std::to_string(g.get<uint64_t>());
        }
        data.append_attribute("encoding") = "csv";
        data.append_child(pugi::node_pcdata).set_value(csv.c_str());
        return;
    }
    if (!tiles->is_string()) wrongtype(what, "data", *tiles, "an array or text");
    if (encoding != "base64") fail(what + "'s tile data is text, but its encoding is \"" + shown(encoding) + "\"");
    data.append_attribute("encoding") = "base64";
    // Tiled writes "compression": "" for plain base64.
    if (compression != from.end() && !text(*compression, what, "compression").empty())
        data.append_attribute("compression") = compression->get_ref<const std::string &>().c_str();
    data.append_child(pugi::node_pcdata).set_value(text(*tiles, what, "data").c_str());
}

// The layers of the map or of a group layer. Depth is bounded by the
// parser's nesting bound.
static void layersastmx(pugi::xml_node to, const json &from, const std::string &what)
{
    const json &list = member(from, "layers", what, json::value_t::array, "an array");
    if (list.is_null()) return;
    size_t index = 0;
    for (const json &layer : list) {
        index++;
        std::string name = "layer " + std::to_string(index) + " of " + what;
        if (!layer.is_object()) fail(name + " is " + kindof(layer) + ", not an object");
        if (auto it = layer.find("name"); it != layer.end()) name = "layer \"" + shown(text(*it, name, "name")) + "\"";
        auto type = layer.find("type");
        if (type == layer.end()) fail(name + " has no \"type\"");
        std::string kind = text(*type, name, "type");
        pugi::xml_node e;
        if (kind == "tilelayer") {
            e = to.append_child("layer");
            textattribute(e, layer, "name", name);
            numberattribute(e, layer, "width", name);
            numberattribute(e, layer, "height", name);
            tiledataastmx(e, layer, name);
        } else if (kind == "objectgroup") {
            e = to.append_child("objectgroup");
            textattribute(e, layer, "name", name);
            const json &objects = member(layer, "objects", name, json::value_t::array, "an array");
            if (!objects.is_null())
                for (const json &o : objects) objectastmx(e, o, name);
        } else if (kind == "group") {
            e = to.append_child("group");
            textattribute(e, layer, "name", name);
            layersastmx(e, layer, name);
        }
        // Image layers and kinds to come hold nothing of a level.
    }
}

void jsonastmx(const char *text, size_t size, pugi::xml_document &doc)
{
    json root = parsed(text, size);
    if (!root.is_object()) fail("not a Tiled map: the JSON is " + kindof(root) + ", not an object");
    if (auto type = root.find("type"); type != root.end() && *type != "map")
        fail("not a Tiled map: its type is " + (type->is_string() ? "\"" + shown(type->get<std::string>()) + "\"" : kindof(*type)));
    const std::string what = "the map";
    pugi::xml_node map = doc.append_child("map");
    textattribute(map, root, "orientation", what);
    if (auto it = root.find("infinite"); it != root.end()) {
        if (!it->is_boolean() && !it->is_number()) wrongtype(what, "infinite", *it, "true or false");
        map.append_attribute("infinite") = *it == true || (it->is_number() && *it != 0) ? "1" : "0";
    }
    for (const char *key : {"width", "height", "tilewidth", "tileheight"}) numberattribute(map, root, key, what);

    const json &tilesets = member(root, "tilesets", what, json::value_t::array, "an array");
    if (!tilesets.is_null()) {
        size_t index = 0;
        for (const json &t : tilesets) {
            std::string name = "tileset " + std::to_string(++index);
            if (!t.is_object()) fail(name + " is " + kindof(t) + ", not an object");
            pugi::xml_node e = map.append_child("tileset");
            for (const char *key : {"firstgid", "tilewidth", "tileheight"}) numberattribute(e, t, key, name);
            textattribute(e, t, "source", name);
        }
    }
    layersastmx(map, root, what);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
// The tile numbers of a CSV layer stand in the JSON as a placeholder string
// that the rows replace: one row a line, as in the TMX form.
static const char rowsplaceholder[] = "\x01rows";

static std::string rows(const level &l)
{
    std::string out = "[\n";
    for (int r = 0; r < l.mapheight; r++) {
        out += "    ";
        for (int c = 0; c < l.mapwidth; c++) {
            out += std::to_string(l.map[r * mapstride + c] + 1);
            if (c + 1 < l.mapwidth || r + 1 < l.mapheight) out += ",";
        }
        out += "\n";
    }
    return out + "   ]";
}

static orderedjson jsonobject(const object &o)
{
    orderedjson j;
    j["id"] = o.id;
    j["name"] = o.name;
    j["type"] = o.type;
    j["x"] = o.x;
    j["y"] = o.y;
    j["width"] = o.point ? 0 : o.width;
    j["height"] = o.point ? 0 : o.height;
    if (o.point) j["point"] = true;
    j["rotation"] = 0;
    j["visible"] = true;
    orderedjson props = orderedjson::array();
    for (const property &p : o.properties) {
        orderedjson pj;
        pj["name"] = p.name;
        pj["type"] = p.whole ? "int" : "string";
        if (p.whole) pj["value"] = p.number;
        else pj["value"] = p.text;
        props.push_back(pj);
    }
    j["properties"] = props;
    return j;
}

}  // namespace tiled

std::string writetmj(const level &l, const names *n, const std::string &tilesetimage, tileencoding encoding)
{
    using namespace tiled;
    checkmapsize(l);
    std::vector<objectlayer> objectlayers = tiled::objectlayers(l, n);
    // The tile layer comes first and its data first in it: the placeholder
    // is then the first of its kind in the text, before any name.
    orderedjson tiles;
    if (encoding == tileencoding::csv) {
        tiles["data"] = rowsplaceholder;
    } else {
        tiles["data"] = packedtiles(l, encoding);
        tiles["encoding"] = "base64";
        if (*compressionname(encoding)) tiles["compression"] = compressionname(encoding);
    }
    tiles["id"] = 1;
    tiles["name"] = "map";
    tiles["type"] = "tilelayer";
    tiles["width"] = l.mapwidth;
    tiles["height"] = l.mapheight;
    tiles["x"] = 0;
    tiles["y"] = 0;
    tiles["opacity"] = 1;
    tiles["visible"] = true;

    orderedjson layers = orderedjson::array({tiles});
    for (const objectlayer &ol : objectlayers) {
        orderedjson group;
        group["id"] = ol.id;
        group["name"] = ol.name;
        group["type"] = "objectgroup";
        group["draworder"] = "topdown";
        orderedjson objects = orderedjson::array();
        for (const object &o : ol.objects) objects.push_back(jsonobject(o));
        group["objects"] = objects;
        group["x"] = 0;
        group["y"] = 0;
        group["opacity"] = 1;
        group["visible"] = true;
        layers.push_back(group);
    }

    orderedjson tileset;
    tileset["firstgid"] = 1;
    tileset["name"] = "blocks";
    tileset["tilewidth"] = blockpixels;
    tileset["tileheight"] = blockpixels;
    tileset["tilecount"] = numblocks;
    tileset["columns"] = sheetcolumns;
    tileset["image"] = tilesetimage;
    tileset["imagewidth"] = sheetcolumns * blockpixels;
    tileset["imageheight"] = numblocks / sheetcolumns * blockpixels;
    tileset["margin"] = 0;
    tileset["spacing"] = 0;

    orderedjson map;
    map["type"] = "map";
    map["version"] = "1.8";
    map["orientation"] = "orthogonal";
    map["renderorder"] = "right-down";
    map["width"] = l.mapwidth;
    map["height"] = l.mapheight;
    map["tilewidth"] = blockpixels;
    map["tileheight"] = blockpixels;
    map["infinite"] = false;
    map["compressionlevel"] = -1;
    map["nextlayerid"] = layercount + 1;
    map["nextobjectid"] = nextobjectid(objectlayers);
    map["layers"] = layers;
    map["tilesets"] = orderedjson::array({tileset});

    std::string out = map.dump(1) + "\n";
    if (encoding == tileencoding::csv) {
        std::string placeholder = orderedjson(rowsplaceholder).dump();
        out.replace(out.find(placeholder), placeholder.size(), rows(l));
    }
    return out;
}

}  // namespace levelport
