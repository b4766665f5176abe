// levelport - the command line.
//
//   levelport png NAME OUT.png [--zone N] [--scale K] [--palette NAME]
//   levelport chars NAME OUT.png [--zone N] [--scale K] [--palette NAME]
//   levelport blocks NAME OUT.png [--zone N] [--scale K] [--palette NAME]
//   levelport import-png IN.png NAME [--multicolour] [--background N] [--mc1 N] [--mc2 N] [--palette NAME] [--force]
//   levelport tmx NAME OUT.tmx|OUT.tmj [--names FILE] [--zone N] [--encoding csv|base64|zlib|gzip|zstd] [--force]
//   levelport import-tmx IN.tmx|IN.tmj NAME [--chars-from BASE] [--layer NAME]
//   levelport import-chars FILE NAME [--at N] [--load-address]
//   levelport asm NAME OUT.s --syntax acme|ca65|dasm|64tass [--label PREFIX]
//   levelport --help | --version
//
// Standard output carries only data (an output named "-", the help, the
// version); every message goes to standard error. Every failure is one
// line and exit status 1; an output file is either left as it was or
// wholly written, and none is ever one of the files of the level read.
#include "levelport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#ifndef LEVELPORT_VERSION
#define LEVELPORT_VERSION "unknown"
#endif

namespace levelport {

using namespace levelfile;

static const char usage[] =
    "Usage: levelport png|chars|blocks NAME OUT.png [--zone N] [--scale K] [--palette NAME] | import-png IN.png NAME "
    "[--multicolour] [--background N] [--mc1 N] [--mc2 N] [--palette NAME] [--force] | tmx NAME OUT.tmx|OUT.tmj [--names FILE] [--zone N] "
    "[--encoding csv|base64|zlib|gzip|zstd] [--force] | import-tmx IN.tmx|IN.tmj NAME [--chars-from BASE] [--layer NAME] | import-chars FILE NAME "
    "[--at N] [--load-address] | asm NAME OUT.s --syntax acme|ca65|dasm|64tass [--label PREFIX] | --help | --version";

// levelport --help: every command and option.
static const char help[] =
    "Usage: levelport COMMAND OPERANDS [OPTIONS]\n"
    "\n"
    "Converts a level (the eight files NAME.lvz, .lva, .lvd, .chr, .chi, .blk, .chc\n"
    "and .map) to and from PNG pictures, Tiled maps and C64 char files, and writes\n"
    "it as assembler source. Options may stand anywhere after the command.\n"
    "\n"
    "  png NAME OUT.png        the whole map as a picture\n"
    "  chars NAME OUT.png      the 256 chars as a 16 x 16 sheet\n"
    "  blocks NAME OUT.png     the 256 blocks as a 16 x 16 sheet\n"
    "      --zone N            all in zone N's colours (0-15); without it png draws\n"
    "                          each cell in its zone's, the sheets in zone 0's\n"
    "      --scale K           every pixel K x K times (1-8)\n"
    "      --palette P         the colours of palette P: levelsmith (default),\n"
    "                          pepto, colodore or c64wiki\n"
    "\n"
    "  import-png IN.png NAME  a new level cut from a picture of whole 8 x 8 cells\n"
    "                          (padded to whole blocks): chars, blocks, map\n"
    "      --multicolour       multicolour chars where the picture has them\n"
    "      --background N      the background colour (0-15); else the most common\n"
    "      --mc1 N, --mc2 N    the shared multicolours (with --multicolour)\n"
    "      --palette P         read the picture in palette P; else the palette\n"
    "                          all its colours fit is found and named\n"
    "      --force             replace a level NAME that exists (its actors, doors\n"
    "                          and zones are lost)\n"
    "\n"
    "  tmx NAME OUT.tmx        a Tiled map and its blocks sheet OUT-blocks.png; OUT.tmj\n"
    "                          (or .json) writes Tiled's JSON form\n"
    "      --names FILE        names.txt: actor, weapon and flag names as properties\n"
    "      --zone N            the blocks sheet in zone N's colours (default 0)\n"
    "      --encoding E        tile data: csv (default), base64, zlib, gzip or zstd\n"
    "      --force             replace a blocks sheet that levelport did not write\n"
    "                          (or that was changed since)\n"
    "\n"
    "  import-tmx IN.tmx NAME  a Tiled map (TMX, or JSON: .tmj) back into level NAME\n"
    "      --chars-from BASE   chars and blocks from level BASE (needed when NAME\n"
    "                          does not exist)\n"
    "      --layer NAME        the tile layer to read when the map has several\n"
    "\n"
    "  import-chars FILE NAME  C64 char data into level NAME (made when missing;\n"
    "                          otherwise only its chars change): raw, 8 bytes a\n"
    "                          char, or behind a 2-byte load address (.64c, .prg)\n"
    "      --at N              the first char to replace (0-255, default 0)\n"
    "      --load-address      FILE starts with a 2-byte load address, whatever\n"
    "                          its name\n"
    "\n"
    "  asm NAME OUT.s          the eight files as labelled byte tables\n"
    "      --syntax S          acme, ca65, dasm or 64tass (required)\n"
    "      --label PREFIX      label prefix (default: NAME's base name)\n"
    "\n"
    "  --help                  this text\n"
    "  --version               the version\n"
    "\n"
    "OUT given as - is standard output (png, chars, blocks, asm; not tmx, which\n"
    "writes its blocks sheet beside the map); IN.png or FILE given as - is\n"
    "standard input. Data alone goes to standard output; every message goes to\n"
    "standard error. Exit status 0 on success, 1 on any failure, with every\n"
    "output as it was. A level's eight files are written all or none, and no\n"
    "output may be one of the files of the level read.\n";

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------
struct arguments {
    std::vector<std::string> plain;               // command, then operands
    std::map<std::string, std::string> options;   // "--zone" -> "3"; flags -> ""
};

static const std::map<std::string, bool> knownoptions = {
    // option, takes a value
    {"--zone", true},     {"--scale", true},  {"--multicolour", false}, {"--background", true},
    {"--mc1", true},      {"--mc2", true},    {"--names", true},        {"--encoding", true},
    {"--chars-from", true}, {"--syntax", true}, {"--label", true},  {"--layer", true},
    {"--force", false},     {"--at", true},     {"--load-address", false}, {"--palette", true},
};

static arguments parsearguments(int argc, char **argv)
{
    arguments a;
    for (int i = 1; i < argc; i++) {
        std::string s = argv[i];
        if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            auto known = knownoptions.find(s);
            if (known == knownoptions.end()) fail("unknown option " + s);
            if (a.options.count(s)) fail("option " + s + " given twice");
            if (known->second) {
                if (i + 1 >= argc) fail("option " + s + " needs a value");
                a.options[s] = argv[++i];
            } else {
                a.options[s] = "";
            }
        } else {
            a.plain.push_back(s);
        }
    }
    return a;
}

// Options that a command takes; any other is refused.
static void allowonly(const arguments &a, std::initializer_list<const char *> allowed)
{
    for (const auto &[name, value] : a.options) {
        bool ok = false;
        for (const char *n : allowed) ok = ok || name == n;
        if (!ok) fail("option " + name + " does not belong to " + a.plain[0]);
    }
}

static int number(const arguments &a, const char *option, int lowest, int highest, int absent)
{
    auto it = a.options.find(option);
    if (it == a.options.end()) return absent;
    const std::string &s = it->second;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lowest || v > highest)
        fail(std::string(option) + " takes a number from " + std::to_string(lowest) + " to " +
             std::to_string(highest) + ", not \"" + s + "\"");
    return static_cast<int>(v);
}

static std::string text(const arguments &a, const char *option, const std::string &absent)
{
    auto it = a.options.find(option);
    return it == a.options.end() ? absent : it->second;
}

// ---------------------------------------------------------------------------
// The level's own files
// ---------------------------------------------------------------------------
// The eight files of level `base` and its save journal.
static std::vector<std::string> ownfiles(const std::string &base)
{
    std::vector<std::string> names;
    for (const filelayout &f : files) names.push_back(base + f.extension);
    names.push_back(base + journalextension);
    return names;
}

// An output written over one of the files of the level read would leave
// that level unreadable: refused before anything is written, whatever
// name (a link, another path, a hard link) the output is given by.
static void refuselevelfile(const std::string &output, const std::string &base)
{
    if (output == standardstream) return;
    for (const std::string &own : ownfiles(base)) {
        if (!samefile(output, own)) continue;
        if (output == own) fail(output + ": is one of the files of the level " + base + "; choose another output");
        fail(output + ": is " + own + ", one of the files of the level " + base + "; choose another output");
    }
}

static bool anylevelfile(const std::string &base)
{
    for (const filelayout &f : files)
        if (fileexists(base + f.extension)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
static void writepng(const std::string &name, const picture &p, int scale,
                     const c64palette &palette = c64palettes[0])
{
    bytes png = encodepng(p, scale, 0, palette);
    writeoutput(name, png.data(), png.size());
}

// --palette NAME's palette, or nullptr without the option.
static const c64palette *palettechosen(const arguments &a)
{
    auto it = a.options.find("--palette");
    if (it == a.options.end()) return nullptr;
    const c64palette *p = palettenamed(it->second);
    if (!p) fail("--palette takes " + palettenames() + ", not \"" + it->second + "\"");
    return p;
}

static void pictures(const arguments &a)
{
    allowonly(a, {"--zone", "--scale", "--palette"});
    int zone = number(a, "--zone", 0, 15, -1), scale = number(a, "--scale", 1, 8, 1);
    refuselevelfile(a.plain[2], a.plain[1]);
    const c64palette *palette = palettechosen(a);
    auto l = loadlevel(a.plain[1]);
    const std::string &what = a.plain[0];
    picture p = what == "png" ? drawmap(*l, zone) : what == "chars" ? drawchars(*l, zone < 0 ? 0 : zone)
                                                                    : drawblocks(*l, zone < 0 ? 0 : zone);
    writepng(a.plain[2], p, scale, palette ? *palette : c64palettes[0]);
}

// What replacing an existing level with a picture would lose, as words for
// the refusal: its actors, doors and set zones (a level that cannot be
// read: all three).
static std::string whatwouldbelost(const std::string &base)
{
    std::unique_ptr<level> old;
    try {
        old = loadlevel(base);
    } catch (const failure &) {
        return " and lose its actors, doors and zones";
    }
    level fresh;
    int actors = 0, doors = 0, zones = 0;
    for (int s = 0; s < numactors; s++) actors += old->actor[actor_type][s] != 0;
    for (int s = 0; s < numdoors; s++) doors += old->door[door_dest][s] != doorfree;
    for (int z = 0; z < numzones; z++) {
        bool set = false;
        for (int f = 0; f < zonefields; f++) set = set || old->zone[f][z] != fresh.zone[f][z];
        zones += set;
    }
    std::vector<std::string> parts;
    auto count = [&](int n, const char *one, const char *many) {
        if (n) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(actors, "actor", "actors");
    count(doors, "door", "doors");
    count(zones, "zone", "zones");
    if (parts.empty()) return "";
    std::string list = parts[0];
    for (size_t i = 1; i < parts.size(); i++) list += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return " and lose its " + list;
}

static void importpng(const arguments &a)
{
    allowonly(a, {"--multicolour", "--background", "--mc1", "--mc2", "--force", "--palette"});
    const c64palette *palette = palettechosen(a);
    cutoptions o;
    o.multicolour = a.options.count("--multicolour") > 0;
    if (!o.multicolour && (a.options.count("--mc1") || a.options.count("--mc2")))
        fail("--mc1 and --mc2 belong to --multicolour");
    o.background = number(a, "--background", 0, 15, -1);
    o.mc1 = number(a, "--mc1", 0, 15, -1);
    o.mc2 = number(a, "--mc2", 0, 15, -1);
    // The picture makes a whole new level: one that exists is replaced only
    // when asked to.
    const std::string &name = a.plain[2];
    if (!a.options.count("--force") && anylevelfile(name))
        fail(name + ": the level exists; import-png would replace it" + whatwouldbelost(name) +
             " (give --force to replace it)");
    const std::string in = inputname(a.plain[1]);
    bytes data = readinput(a.plain[1], 256u << 20);
    picture p;
    const c64palette *used = nullptr;
    try {
        p = decodepng(data.data(), data.size(), palette, &used);
    } catch (const failure &f) {
        fail(in + ": " + f.message);
    }
    if (!palette) std::fprintf(stderr, "%s: colours matched to the %s palette\n", in.c_str(), used->name);
    std::unique_ptr<level> l;
    try {
        l = cutpicture(p, o);
    } catch (const failure &f) {
        fail(in + ": " + f.message);
    }
    if (p.width % blockpixels || p.height % blockpixels)
        std::fprintf(stderr, "%s: %d x %d padded to %d x %d (%d x %d blocks) with background cells\n",
                     in.c_str(), p.width, p.height, l->mapwidth * blockpixels, l->mapheight * blockpixels,
                     l->mapwidth, l->mapheight);
    savelevel(name, *l);
}

static bool endswith(const std::string &s, const char *end)
{
    size_t n = std::strlen(end);
    return s.size() > n && s.compare(s.size() - n, n, end) == 0;
}

// Tiled's JSON form is written for these names, its XML form for any other.
static bool jsonmapname(const std::string &name) { return endswith(name, ".tmj") || endswith(name, ".json"); }

// OUT.tmx (or .tmj, .json) -> OUT-blocks.png, beside it.
static std::string tilesetname(const std::string &map)
{
    std::string stem = map;
    for (const char *end : {".tmx", ".tmj", ".json"})
        if (endswith(stem, end)) stem.resize(stem.size() - std::strlen(end));
    return stem + "-blocks.png";
}

// A sheet may be replaced when there is none, when it is levelport's own
// as it left it, or when it already holds the new picture (as `blocks`
// writes it, or marked).
static void refuseforeignsheet(const std::string &sheet, const bytes &newsheet, const bytes &newmarked)
{
    if (!fileexists(sheet)) return;
    try {
        bytes old = readfile(sheet, 64u << 20);
        if (old == newsheet || old == newmarked || ownsheet(old)) return;
    } catch (const failure &) {
        // not a plain file, or not readable: not levelport's sheet
    }
    fail(sheet + ": exists and is not a blocks sheet levelport wrote (or was changed since); give --force to "
                 "replace it");
}

static void tmx(const arguments &a)
{
    allowonly(a, {"--names", "--zone", "--encoding", "--force"});
    int zone = number(a, "--zone", 0, 15, 0);
    static const std::map<std::string, tileencoding> encodings = {
        {"csv", tileencoding::csv},   {"base64", tileencoding::base64}, {"zlib", tileencoding::zlib},
        {"gzip", tileencoding::gzip}, {"zstd", tileencoding::zstd}};
    std::string encodingname = text(a, "--encoding", "csv");
    if (!encodings.count(encodingname))
        fail("--encoding takes csv, base64, zlib, gzip or zstd, not \"" + encodingname + "\"");
    tileencoding encoding = encodings.at(encodingname);
    if (a.plain[2] == standardstream)
        fail("tmx cannot write to standard output (-): it writes the blocks sheet beside the map; name a file");
    std::string image = tilesetname(a.plain[2]);
    refuselevelfile(a.plain[2], a.plain[1]);
    refuselevelfile(image, a.plain[1]);
    if (samefile(a.plain[2], image)) fail(a.plain[2] + ": is " + image + ", the map's blocks sheet");
    names n;
    bool withnames = a.options.count("--names") > 0;
    if (withnames) {
        bytes t = readfile(a.options.at("--names"), 1u << 20);
        n = readnames(std::string(t.begin(), t.end()));
    }
    auto l = loadlevel(a.plain[1]);
    std::string imagefile = image.substr(image.find_last_of('/') == std::string::npos ? 0 : image.find_last_of('/') + 1);
    std::string map = jsonmapname(a.plain[2]) ? writetmj(*l, withnames ? &n : nullptr, imagefile, encoding)
                                              : writetmx(*l, withnames ? &n : nullptr, imagefile, encoding);
    bytes plainsheet = encodepng(drawblocks(*l, zone), 1), sheet = marksheet(plainsheet);
    if (!a.options.count("--force")) refuseforeignsheet(image, plainsheet, sheet);
    writefile(image, sheet.data(), sheet.size());
    writefile(a.plain[2], map);
}

static void importtmx(const arguments &a)
{
    allowonly(a, {"--chars-from", "--layer"});
    const std::string &name = a.plain[2];
    std::string from = text(a, "--chars-from", "");
    if (from.empty() && !fileexists(name + files[mapfile].extension))
        fail(name + files[mapfile].extension + " does not exist: name the level whose chars and blocks the map "
             "uses with --chars-from BASE");
    // The level itself when there is one (its actors, doors and zones stay
    // unless the map has object layers for them), else the chars' level.
    std::unique_ptr<level> l = loadlevel(fileexists(name + files[mapfile].extension) ? name : from);
    if (!from.empty()) {
        auto c = loadlevel(from);
        l->chars = c->chars;
        l->colours = c->colours;
        l->info = c->info;
        l->blocks = c->blocks;
    }
    bytes map = readfile(a.plain[1], 64u << 20);
    try {
        readtmx(reinterpret_cast<const char *>(map.data()), map.size(), *l, text(a, "--layer", ""));
    } catch (const failure &f) {
        fail(a.plain[1] + ": " + f.message);
    }
    savelevel(name, *l);
}

// import-chars: C64 char data, raw or behind a load address, into a level;
// the level is made when none of its files exists.
static bool hasloadaddress(const arguments &a, const std::string &file)
{
    if (a.options.count("--load-address")) return true;
    std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".64c" || ext == ".prg";
}

static void importchars(const arguments &a)
{
    allowonly(a, {"--at", "--load-address"});
    int at = number(a, "--at", 0, numchars - 1, 0);
    const std::string &name = a.plain[2];
    const std::string in = inputname(a.plain[1]);
    bool loadaddress = hasloadaddress(a, a.plain[1]);
    bytes data = readinput(a.plain[1], 64u << 10);  // a C64 file's most
    std::unique_ptr<level> l = anylevelfile(name) ? loadlevel(name) : std::make_unique<level>();
    int count = 0;
    try {
        count = putchars(*l, data, loadaddress, at);
    } catch (const failure &f) {
        fail(in + ": " + f.message);
    }
    savelevel(name, *l);
    if (at + count == numchars) {
        const unsigned char *last = l->chars.data() + (numchars - 1) * charpixels;
        if (std::any_of(last, last + charpixels, [](unsigned char b) { return b != 0; }))
            std::fprintf(stderr, "%s: char 255 is not kept (a level's char file holds chars 0-254)\n", in.c_str());
    }
}

static void assembler(const arguments &a)
{
    allowonly(a, {"--syntax", "--label"});
    syntax s;
    std::string sname = text(a, "--syntax", "");
    if (sname.empty()) fail("asm needs --syntax acme, ca65, dasm or 64tass");
    if (!syntaxnamed(sname, s)) fail("--syntax takes acme, ca65, dasm or 64tass, not \"" + sname + "\"");
    refuselevelfile(a.plain[2], a.plain[1]);
    auto l = loadlevel(a.plain[1]);
    std::string base = a.plain[1];
    base = base.substr(base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1);
    std::string prefix = text(a, "--label", base);
    writeoutput(a.plain[2], writeasm(*l, prefix, s));
}

// --help or --version anywhere on the line answers it, whatever else is
// there: the first of them given.
static bool helporversion(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(help, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("levelport %s\n", LEVELPORT_VERSION);
            return true;
        }
    }
    return false;
}

int run(int argc, char **argv)
{
    try {
        if (helporversion(argc, argv)) {
            if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
            fail(std::string("standard output: cannot write: ") + std::strerror(errno));
        }
        arguments a = parsearguments(argc, argv);
        static const std::map<std::string, void (*)(const arguments &)> commands = {
            {"png", pictures}, {"chars", pictures}, {"blocks", pictures}, {"import-png", importpng},
            {"tmx", tmx},      {"import-tmx", importtmx}, {"import-chars", importchars}, {"asm", assembler}};
        if (a.plain.empty() || !commands.count(a.plain[0]) || a.plain.size() != 3) {
            std::fprintf(stderr, "%s\n", usage);
            return 1;
        }
        commands.at(a.plain[0])(a);
        return 0;
    } catch (const failure &f) {
        std::fprintf(stderr, "%s\n", f.message.c_str());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "out of memory\n");
    }
    return 1;
}

}  // namespace levelport
