// levelport - the command line.
//
//   levelport png NAME OUT.png [--zone N] [--scale K]
//   levelport chars NAME OUT.png [--zone N] [--scale K]
//   levelport blocks NAME OUT.png [--zone N] [--scale K]
//   levelport import-png IN.png NAME [--multicolour] [--background N] [--mc1 N] [--mc2 N]
//   levelport tmx NAME OUT.tmx [--names FILE] [--zone N] [--encoding csv|base64|zlib]
//   levelport import-tmx IN.tmx NAME [--chars-from BASE]
//   levelport asm NAME OUT.s --syntax acme|ca65|dasm|64tass [--label PREFIX]
//
// Every failure is one line on standard output and exit status 1; an
// output file is either left as it was or wholly written.
#include "levelport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace levelport {

using namespace levelfile;

static const char usage[] =
    "Usage: levelport png|chars|blocks NAME OUT.png [--zone N] [--scale K] | import-png IN.png NAME "
    "[--multicolour] [--background N] [--mc1 N] [--mc2 N] | tmx NAME OUT.tmx [--names FILE] [--zone N] "
    "[--encoding csv|base64|zlib] | import-tmx IN.tmx NAME [--chars-from BASE] | asm NAME OUT.s "
    "--syntax acme|ca65|dasm|64tass [--label PREFIX]";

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
    {"--chars-from", true}, {"--syntax", true}, {"--label", true},
    {"--palette", true},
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
// Commands
// ---------------------------------------------------------------------------
static void writepng(const std::string &name, const picture &p, int scale,
                     const c64palette &palette = c64palettes[0])
{
    bytes png = encodepng(p, scale, 0, palette);
    writefile(name, png.data(), png.size());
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
    const c64palette *palette = palettechosen(a);
    auto l = loadlevel(a.plain[1]);
    const std::string &what = a.plain[0];
    picture p = what == "png" ? drawmap(*l, zone) : what == "chars" ? drawchars(*l, zone < 0 ? 0 : zone)
                                                                    : drawblocks(*l, zone < 0 ? 0 : zone);
    writepng(a.plain[2], p, scale, palette ? *palette : c64palettes[0]);
}

static void importpng(const arguments &a)
{
    allowonly(a, {"--multicolour", "--background", "--mc1", "--mc2", "--palette"});
    const c64palette *palette = palettechosen(a);
    cutoptions o;
    o.multicolour = a.options.count("--multicolour") > 0;
    if (!o.multicolour && (a.options.count("--mc1") || a.options.count("--mc2")))
        fail("--mc1 and --mc2 belong to --multicolour");
    o.background = number(a, "--background", 0, 15, -1);
    o.mc1 = number(a, "--mc1", 0, 15, -1);
    o.mc2 = number(a, "--mc2", 0, 15, -1);
    bytes data = readfile(a.plain[1], 256u << 20);
    picture p;
    const c64palette *used = nullptr;
    try {
        p = decodepng(data.data(), data.size(), palette, &used);
    } catch (const failure &f) {
        fail(a.plain[1] + ": " + f.message);
    }
    if (!palette) std::fprintf(stderr, "%s: colours matched to the %s palette\n", a.plain[1].c_str(), used->name);
    std::unique_ptr<level> l;
    try {
        l = cutpicture(p, o);
    } catch (const failure &f) {
        fail(a.plain[1] + ": " + f.message);
    }
    if (p.width % blockpixels || p.height % blockpixels)
        std::fprintf(stderr, "%s: %d x %d padded to %d x %d (%d x %d blocks) with background cells\n",
                     a.plain[1].c_str(), p.width, p.height, l->mapwidth * blockpixels, l->mapheight * blockpixels,
                     l->mapwidth, l->mapheight);
    savelevel(a.plain[2], *l);
}

// OUT.tmx -> OUT-blocks.png, beside it.
static std::string tilesetname(const std::string &tmx)
{
    std::string stem = tmx;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".tmx") == 0) stem.resize(stem.size() - 4);
    return stem + "-blocks.png";
}

static void tmx(const arguments &a)
{
    allowonly(a, {"--names", "--zone", "--encoding"});
    int zone = number(a, "--zone", 0, 15, 0);
    std::string encodingname = text(a, "--encoding", "csv");
    tileencoding encoding = tileencoding::csv;
    if (encodingname == "base64") encoding = tileencoding::base64;
    else if (encodingname == "zlib") encoding = tileencoding::zlib;
    else if (encodingname != "csv") fail("--encoding takes csv, base64 or zlib, not \"" + encodingname + "\"");
    names n;
    bool withnames = a.options.count("--names") > 0;
    if (withnames) {
        bytes t = readfile(a.options.at("--names"), 1u << 20);
        n = readnames(std::string(t.begin(), t.end()));
    }
    auto l = loadlevel(a.plain[1]);
    std::string image = tilesetname(a.plain[2]);
    std::string imagefile = image.substr(image.find_last_of('/') == std::string::npos ? 0 : image.find_last_of('/') + 1);
    std::string xml = writetmx(*l, withnames ? &n : nullptr, imagefile, encoding);
    writepng(image, drawblocks(*l, zone), 1);
    writefile(a.plain[2], xml);
}

static void importtmx(const arguments &a)
{
    allowonly(a, {"--chars-from"});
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
    bytes xml = readfile(a.plain[1], 64u << 20);
    try {
        readtmx(reinterpret_cast<const char *>(xml.data()), xml.size(), *l);
    } catch (const failure &f) {
        fail(a.plain[1] + ": " + f.message);
    }
    savelevel(name, *l);
}

static void assembler(const arguments &a)
{
    allowonly(a, {"--syntax", "--label"});
    syntax s;
    std::string sname = text(a, "--syntax", "");
    if (sname.empty()) fail("asm needs --syntax acme, ca65, dasm or 64tass");
    if (!syntaxnamed(sname, s)) fail("--syntax takes acme, ca65, dasm or 64tass, not \"" + sname + "\"");
    auto l = loadlevel(a.plain[1]);
    std::string base = a.plain[1];
    base = base.substr(base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1);
    std::string prefix = text(a, "--label", base);
    writefile(a.plain[2], writeasm(*l, prefix, s));
}

int run(int argc, char **argv)
{
    try {
        arguments a = parsearguments(argc, argv);
        static const std::map<std::string, void (*)(const arguments &)> commands = {
            {"png", pictures}, {"chars", pictures}, {"blocks", pictures}, {"import-png", importpng},
            {"tmx", tmx},      {"import-tmx", importtmx}, {"asm", assembler}};
        if (a.plain.empty() || !commands.count(a.plain[0]) || a.plain.size() != 3) {
            std::printf("%s\n", usage);
            return 1;
        }
        commands.at(a.plain[0])(a);
        return 0;
    } catch (const failure &f) {
        std::printf("%s\n", f.message.c_str());
    } catch (const std::bad_alloc &) {
        std::printf("out of memory\n");
    }
    return 1;
}

}  // namespace levelport
