// levelport as a program, checked against the real things: Tiled reads
// every map it writes and tmxrasterizer draws them like `levelport png`;
// maps Tiled itself wrote import; the four assemblers build the level files
// from its source byte for byte; netpbm reads its pictures and makes the
// pictures it imports; bad input is one line, exit 1 and no output touched.
#include "hostilepng.h"
#include "levelport.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

using namespace levelfile;

static const std::string program = LEVELPORT_PATH;
static const std::string sample = SAMPLE_DIR "/demo";

// A private folder that disappears with the test.
struct scratch {
    fs::path dir;
    scratch() : dir(maketempfolder("levelport"))
    {
        if (dir.empty()) std::abort();
    }
    ~scratch()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string operator()(const std::string &name) const { return (dir / name).string(); }
    // Everything in the folder, for checking that nothing was left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// levelport's standard output (data only) and standard error (messages)
// apart.
static runoptions apart()
{
    runoptions o;
    o.captureerror = true;
    return o;
}

static runresult lp(std::vector<std::string> args, runoptions o = apart())
{
    args.insert(args.begin(), program);
    return run(args, o);
}

// A shell command line, for the programs whose output goes to a file.
static int shell(const std::string &command) { return std::system(command.c_str()); }

// levelport with standard error and standard output together, in the order
// written: the messages of a run, whichever stream each goes to.
static runresult lpmessages(const std::vector<std::string> &args)
{
    std::string command = "'" + program + "'";
    for (const std::string &a : args) command += " '" + a + "'";
    return run({"/bin/sh", "-c", command + " 2>&1"});
}

// A picture of C64 colours as netpbm's binary PPM, in the palette's RGB.
static std::string ppmin(const levelport::picture &p, const levelfile::c64palette &palette)
{
    std::string ppm = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (unsigned char c : p.pixels) ppm.append(reinterpret_cast<const char *>(palette.rgb[c]), 3);
    return ppm;
}

// The picture grown to whole blocks, the new cells in colour bg.
static levelport::picture padded(const levelport::picture &p, int bg)
{
    levelport::picture q;
    q.width = (p.width + 31) / 32 * 32;
    q.height = (p.height + 31) / 32 * 32;
    q.pixels.assign(static_cast<size_t>(q.width) * q.height, static_cast<unsigned char>(bg));
    for (int y = 0; y < p.height; y++)
        std::copy_n(p.pixels.begin() + static_cast<std::ptrdiff_t>(y) * p.width, p.width,
                    q.pixels.begin() + static_cast<std::ptrdiff_t>(y) * q.width);
    return q;
}

// Writes the picture as in.png (netpbm's own choice of PNG, or RGB with
// -force) in the palette's colours.
static void netpbmpng(const scratch &s, const levelport::picture &p, const levelfile::c64palette &palette,
                      const char *options = "")
{
    spit(s("in.ppm"), ppmin(p, palette));
    ASSERT_EQ(shell(std::string(PNMTOPNG " ") + options + " '" + s("in.ppm") + "' > '" + s("in.png") + "' 2>/dev/null"), 0);
}

// A PNG as netpbm reads it: its RGB pixels as a PPM.
static std::string ppmof(const std::string &png, const scratch &s)
{
    std::string out = s("compare.ppm");
    if (shell(PNGTOPNM " '" + png + "' > '" + out + "' 2>/dev/null") != 0) return "pngtopnm failed on " + png;
    return slurp(out);
}

static std::string levelbytes(const std::string &base)
{
    std::string all;
    for (const filelayout &f : files) all += slurp(base + f.extension);
    return all;
}

static void copylevel(const std::string &from, const std::string &to)
{
    for (const filelayout &f : files) fs::copy_file(from + f.extension, to + f.extension);
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------
// png -> import-png -> png gives the same picture, pixel for pixel, for the
// demo level in its zones' colours and in zone 0's alone.
TEST(LevelportPng, RoundTripThroughImport)
{
    scratch s;
    for (const char *zone : {"", "0"}) {
        std::vector<std::string> args = {"png", sample, s("a.png")};
        if (*zone) args.insert(args.end(), {"--zone", zone});
        ASSERT_EQ(lp(args).status, 0);
        runresult r = lp({"import-png", s("a.png"), s("cut"), "--multicolour", "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, s("a.png") + ": colours matched to the levelsmith palette\n");
        ASSERT_EQ(lp({"png", s("cut"), s("b.png")}).status, 0);
        std::string a = ppmof(s("a.png"), s), b = ppmof(s("b.png"), s);
        EXPECT_GT(a.size(), 1280u * 384 * 3);
        EXPECT_EQ(a, b) << "zone " << zone;
    }
}

// A picture from netpbm (RGB, colours a little off) imports in single colour.
TEST(LevelportPng, NetpbmPictureInSingleColour)
{
    scratch s;
    std::string ppm = "P3\n64 32\n255\n";
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            bool set = (x / 8 + y / 8) % 2 == 0 && (x + y) % 3 == 0;
            ppm += set ? "250 245 250\n" : "70 50 160\n";  // white and blue, slightly off
        }
    spit(s("in.ppm"), ppm);
    ASSERT_EQ(shell(PNMTOPNG " '" + s("in.ppm") + "' > '" + s("in.png") + "' 2>/dev/null"), 0);
    runresult r = lp({"import-png", s("in.png"), s("lev"), "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(lp({"png", s("lev"), s("out.png"), "--scale", "2"}).status, 0);
    std::string out = ppmof(s("out.png"), s);
    std::string header = "P6\n128 64\n255\n";
    ASSERT_EQ(out.compare(0, header.size(), header), 0);
    // Top-left pixel set: white, two by two.
    EXPECT_EQ(out.substr(header.size(), 6), std::string("\xff\xff\xff\xff\xff\xff", 6));
    EXPECT_EQ(slurp(s("lev.map")), std::string("\x02\x01\x00\x00\x02\x00\x01", 7));
    EXPECT_EQ(slurp(s("lev.lvz"))[64], 6) << "blue is the background";
}

TEST(LevelportPng, CharAndBlockSheetsAsNetpbmReadsThem)
{
    scratch s;
    ASSERT_EQ(lp({"chars", sample, s("c.png"), "--zone", "1"}).status, 0);
    ASSERT_EQ(lp({"blocks", sample, s("b.png")}).status, 0);
    EXPECT_EQ(ppmof(s("c.png"), s).substr(0, 15), "P6\n128 128\n255\n");
    EXPECT_EQ(ppmof(s("b.png"), s).substr(0, 15), "P6\n512 512\n255\n");
}

// Every kind of PNG netpbm makes reads to the same C64 colours: palette (2
// and 4 bits, with transparency), RGB and grey in 8 and 16 bits, 1-bit grey,
// with alpha, interlaced or not.
TEST(LevelportPng, EveryKindOfPngReads)
{
    scratch s;
    // 64 x 32 pixels in diagonal stripes of the given C64 colours.
    using levelport::picture;
    auto stripes = [](const std::vector<int> &colours) {
        picture p;
        p.width = 64;
        p.height = 32;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++)
                p.pixels.push_back(static_cast<unsigned char>(colours[(x / 4 + y / 3) % colours.size()]));
        return p;
    };
    // As netpbm text: PPM, or PGM when grey is true (the colours must be grey).
    auto netpbm = [](const picture &p, bool grey, int maxval) {
        std::string t = std::string(grey ? "P2" : "P3") + "\n64 32\n" + std::to_string(maxval) + "\n";
        for (unsigned char c : p.pixels)
            for (int k = 0; k < (grey ? 1 : 3); k++)
                t += std::to_string(c64rgb[c][k] * maxval / 255) + (k == (grey ? 0 : 2) ? "\n" : " ");
        return t;
    };
    picture colour = stripes({0, 1, 2, 6}), grey = stripes({0, 1, 11, 12, 15}), bw = stripes({0, 1});
    std::string alpha = "P2\n64 32\n255\n";
    for (int i = 0; i < 64 * 32; i++) alpha += std::to_string(i % 256) + "\n";
    spit(s("alpha.pgm"), alpha);
    spit(s("colour.ppm"), netpbm(colour, false, 255));
    spit(s("colour16.ppm"), netpbm(colour, false, 65535));
    spit(s("grey.pgm"), netpbm(grey, true, 255));
    spit(s("grey16.pgm"), netpbm(grey, true, 65535));
    spit(s("bw.pgm"), netpbm(bw, true, 1));
    struct {
        const char *options, *input;
        const picture &want;
        int depth, type, interlace;  // as the PNG's header says
    } cases[] = {
        {"", "colour.ppm", colour, 2, 3, 0},
        {"-interlace", "colour.ppm", colour, 2, 3, 1},
        {"-transparent=black", "colour.ppm", colour, 2, 3, 0},
        {"-force", "colour.ppm", colour, 8, 2, 0},
        {"-force -interlace", "colour.ppm", colour, 8, 2, 1},
        {"-force", "colour16.ppm", colour, 16, 2, 0},
        {"-force -interlace", "colour16.ppm", colour, 16, 2, 1},
        {"-force -alpha=alpha.pgm", "colour.ppm", colour, 8, 6, 0},
        {"", "grey.pgm", grey, 4, 3, 0},
        {"-interlace", "grey.pgm", grey, 4, 3, 1},
        {"-force", "grey.pgm", grey, 8, 0, 0},
        {"-force -interlace", "grey16.pgm", grey, 16, 0, 1},
        {"-force -alpha=alpha.pgm", "grey.pgm", grey, 8, 4, 0},
        {"-force", "bw.pgm", bw, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.input);
        ASSERT_EQ(shell("cd '" + s.dir.string() + "' && " PNMTOPNG " " + c.options + " " + c.input +
                        " > in.png 2>/dev/null"), 0);
        std::string png = slurp(s("in.png"));
        ASSERT_GT(png.size(), 29u);
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(png[25], c.type);
        EXPECT_EQ(png[28], c.interlace);
        picture got = levelport::decodepng(reinterpret_cast<const unsigned char *>(png.data()), png.size());
        EXPECT_EQ(got.pixels, c.want.pixels);
    }
}

// Pictures of any whole number of cells import; `png` gives the picture
// back with background cells below and to the right, up to whole blocks,
// and the import says how it padded.
TEST(LevelportPng, WholeCellPicturesArePaddedToBlocks)
{
    struct {
        int width, height;
        const char *padding;  // the message's middle; empty: no padding
    } cases[] = {
        {320, 200, "320 x 200 padded to 320 x 224 (10 x 7 blocks)"},
        {8, 8, "8 x 8 padded to 32 x 32 (1 x 1 blocks)"},
        {40, 16, "40 x 16 padded to 64 x 32 (2 x 1 blocks)"},
        {8160, 8, "8160 x 8 padded to 8160 x 32 (255 x 1 blocks)"},
        {64, 32, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        scratch s;
        // Blue, with a white dot in each cell's top left; the last row and
        // column of cells yellow, so the padding shows against them.
        levelport::picture p;
        p.width = c.width;
        p.height = c.height;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                bool edge = x >= c.width - 8 || y >= c.height - 8;
                p.pixels.push_back(static_cast<unsigned char>(x % 8 == 1 && y % 8 == 1 ? (edge ? 7 : 1) : 6));
            }
        netpbmpng(s, p, levelfile::c64palettes[0]);
        runresult r = lpmessages({"import-png", s("in.png"), s("lev"), "--force"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string want = s("in.png") + ": colours matched to the levelsmith palette\n";
        if (*c.padding) want += s("in.png") + ": " + c.padding + " with background cells\n";
        EXPECT_EQ(r.out, want);
        ASSERT_EQ(lp({"png", s("lev"), s("out.png")}).status, 0);
        EXPECT_EQ(ppmof(s("out.png"), s), ppmin(padded(p, 6), levelfile::c64palettes[0]));
    }
}

// A picture whose sides are not whole cells is refused, naming its size.
TEST(LevelportPng, SidesNotWholeCellsAreRefused)
{
    for (auto [w, h] : {std::pair{36, 32}, {320, 204}, {7, 8}, {8161, 8}, {8168, 8}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        scratch s;
        levelport::picture p;
        p.width = w;
        p.height = h;
        p.pixels.assign(static_cast<size_t>(w) * h, 0);
        netpbmpng(s, p, levelfile::c64palettes[0]);
        runresult r = lpmessages({"import-png", s("in.png"), s("lev"), "--force"});
        EXPECT_EQ(r.status, 1);
        std::string limit = w % 8 || h % 8 ? "both sides must be multiples of 8" : "at most 8160 x 8160 (255 x 255 blocks)";
        EXPECT_EQ(r.out, s("in.png") + ": the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels; " + limit + "\n");
        EXPECT_FALSE(fs::exists(s("lev.map")));
    }
}

// One C64 screen drawn in each palette (by netpbm, as its palette PNG and
// as RGB) imports to the same level, the palette found and named; `png
// --palette` draws it back in that palette's colours; --palette forces a
// palette, and one the colours do not fit is refused, naming it.
TEST(LevelportPng, TheSameScreenInEachPalette)
{
    // 40 x 25 cells in multicolour: background 11, multicolours 8 and 14,
    // an own colour 0-7 in every cell; every third cell single colour.
    levelport::picture screen;
    screen.width = 320;
    screen.height = 200;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            int cx = x / 8, cy = y / 8, own = (cx * 3 + cy) % 8;
            int c = (cx + cy) % 3 == 0 ? ((x * 7 + y * 3) % 5 == 0 ? own : 11)
                                       : std::array<int, 4>{11, 8, 14, own}[((x % 8) / 2 + y + cx) % 4];
            screen.pixels.push_back(static_cast<unsigned char>(c));
        }
    const std::vector<std::string> shared = {"--multicolour", "--background", "11", "--mc1", "8", "--mc2", "14"};
    scratch s;
    std::string first;
    for (const levelfile::c64palette &palette : levelfile::c64palettes)
        for (const char *form : {"", "-force"}) {
            SCOPED_TRACE(std::string(palette.name) + " " + form);
            netpbmpng(s, screen, palette, form);
            std::vector<std::string> args = {"import-png", s("in.png"), s("lev"), "--force"};
            args.insert(args.end(), shared.begin(), shared.end());
            runresult r = lpmessages(args);
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, s("in.png") + ": colours matched to the " + palette.name + " palette\n" + s("in.png") +
                                 ": 320 x 200 padded to 320 x 224 (10 x 7 blocks) with background cells\n");
            if (first.empty()) first = levelbytes(s("lev"));
            EXPECT_EQ(levelbytes(s("lev")), first);
            if (*form) continue;  // the rest once a palette
            ASSERT_EQ(lp({"png", s("lev"), s("out.png"), "--palette", palette.name}).status, 0);
            EXPECT_EQ(ppmof(s("out.png"), s), ppmin(padded(screen, 11), palette));

            // Given, the palette is not named.
            args.insert(args.end(), {"--palette", palette.name});
            r = lpmessages(args);
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, s("in.png") + ": 320 x 200 padded to 320 x 224 (10 x 7 blocks) with background cells\n");
            EXPECT_EQ(levelbytes(s("lev")), first);
        }
    // The screen in pepto's colours read as the wiki's palette.
    netpbmpng(s, screen, *levelfile::palettenamed("pepto"));
    fs::remove(s("lev.map"));
    runresult r = lpmessages({"import-png", s("in.png"), s("lev"), "--force", "--palette", "c64wiki"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find(s("in.png") + ": "), 0u) << r.out;
    EXPECT_NE(r.out.find(" pixels are farther than 24 from every colour of the c64wiki palette:\n  pixel ("),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(s("lev.map")));
}

// The char and block sheets take --palette too: their PNG palette is the
// one named.
TEST(LevelportPng, SheetsInAGivenPalette)
{
    scratch s;
    for (const char *what : {"png", "chars", "blocks"})
        for (const levelfile::c64palette &palette : levelfile::c64palettes) {
            SCOPED_TRACE(std::string(what) + " " + palette.name);
            ASSERT_EQ(lp({what, sample, s("out.png"), "--palette", palette.name}).status, 0);
            std::string png = slurp(s("out.png"));
            ASSERT_GT(png.size(), 89u);
            EXPECT_EQ(png.substr(37, 4), "PLTE");
            EXPECT_EQ(png.substr(41, 48), std::string(reinterpret_cast<const char *>(palette.rgb), 48));
        }
}

// Every cell against the rules in one run: up to 20 named in reading
// order, then how many more.
TEST(LevelportPng, ManyBadCellsInOneRun)
{
    for (int count : {3, 20, 21, 70}) {
        SCOPED_TRACE(count);
        scratch s;
        // 20 x 8 cells of black; the first `count` show red and green.
        levelport::picture p;
        p.width = 160;
        p.height = 64;
        p.pixels.assign(160 * 64, 0);
        std::string want = s("in.png") + ": colours matched to the levelsmith palette\n" + s("in.png") + ": " +
                           std::to_string(count) +
                           " cells break the rule that a single-colour char shows the background (0) and one colour 0-7:\n";
        for (int i = 0; i < count; i++) {
            int x = i % 20 * 8, y = i / 20 * 8;
            p.pixels[static_cast<size_t>(y + 1) * 160 + x + 1] = 2;
            p.pixels[static_cast<size_t>(y + 6) * 160 + x + 6] = 5;
            if (i < 20)
                want += "  cell (" + std::to_string(i % 20) + ", " + std::to_string(i / 20) + ") at pixel (" +
                        std::to_string(x) + ", " + std::to_string(y) + ") has colours 0, 2, 5: 2 colours besides the background\n";
        }
        if (count > 20) want += "  and " + std::to_string(count - 20) + " more\n";
        netpbmpng(s, p, levelfile::c64palettes[0]);
        runresult r = lpmessages({"import-png", s("in.png"), s("lev"), "--force", "--background", "0"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, want);
        EXPECT_FALSE(fs::exists(s("lev.map")));
    }
}

// ---------------------------------------------------------------------------
// Tiled
// ---------------------------------------------------------------------------
// tmxrasterizer draws every map levelport writes (its tile layer) exactly as
// `levelport png --zone 0` does, at scale 1 and 2.
TEST(LevelportTiled, RasterizerDrawsLikePng)
{
    scratch s;
    ASSERT_EQ(lp({"tmx", sample, s("d.tmx"), "--names", SAMPLE_DIR "/names.txt"}).status, 0);
    EXPECT_TRUE(fs::exists(s("d-blocks.png")));
    for (const char *scale : {"1", "2"}) {
        ASSERT_EQ(lp({"png", sample, s("want.png"), "--zone", "0", "--scale", scale}).status, 0);
        ASSERT_EQ(shell(std::string(TMXRASTERIZER " --no-smoothing --scale ") + scale + " --show-layer map '" + s("d.tmx") +
                        "' '" + s("got.png") + "' 2>/dev/null"),
                  0);
        EXPECT_EQ(ppmof(s("got.png"), s), ppmof(s("want.png"), s)) << "scale " << scale;
    }
}

// The tile data of a JSON map as Tiled writes it, in any of its encodings,
// with one tile changed.
static void changetile(std::string &json, size_t index, unsigned gid)
{
    size_t at = json.find("\"data\":");
    ASSERT_NE(at, std::string::npos);
    at += 7;
    if (json[at] == '[') {
        size_t end = json.find(']', at);
        std::string list = json.substr(at + 1, end - at - 1), out;
        size_t n = 0, p = 0;
        while (p <= list.size()) {
            size_t comma = list.find(',', p);
            if (comma == std::string::npos) comma = list.size();
            std::string item = list.substr(p, comma - p);
            out += (n ? "," : "") + (n == index ? std::to_string(gid) : item);
            n++;
            p = comma + 1;
        }
        json.replace(at + 1, end - at - 1, out);
        return;
    }
    size_t end = json.find('"', at + 1);
    std::string text = json.substr(at + 1, end - at - 1), plain;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] != '\\') plain += text[i];  // Tiled writes "\/"
    levelport::bytes raw = levelport::base64decode(plain);
    bool zlib = json.find("\"compression\":\"zlib\"") != std::string::npos;
    if (zlib) {
        levelport::bytes out(1 << 20);
        uLongf size = out.size();
        ASSERT_EQ(uncompress(out.data(), &size, raw.data(), raw.size()), Z_OK);
        out.resize(size);
        raw = out;
    }
    for (int k = 0; k < 4; k++) raw[index * 4 + k] = static_cast<unsigned char>(gid >> (8 * k));
    if (zlib) {
        levelport::bytes out(compressBound(raw.size()));
        uLongf size = out.size();
        ASSERT_EQ(compress(out.data(), &size, raw.data(), raw.size()), Z_OK);
        out.resize(size);
        raw = out;
    }
    json.replace(at + 1, end - at - 1, levelport::base64encode(raw));
}

// Tiled reads every map levelport writes; a map Tiled wrote (through its
// JSON and back, with tiles changed in between) imports with those tiles,
// in each layer encoding.
TEST(LevelportTiled, MapsWrittenByTiledImport)
{
    scratch s;
    for (const char *encoding : {"csv", "base64", "zlib"}) {
        SCOPED_TRACE(encoding);
        ASSERT_EQ(lp({"tmx", sample, s("d.tmx"), "--encoding", encoding}).status, 0);
        ASSERT_EQ(shell(TILED " --export-map json '" + s("d.tmx") + "' '" + s("d.json") + "' 2>/dev/null"), 0);
        std::string json = slurp(s("d.json"));
        ASSERT_NE(json.find("\"name\":\"map\""), std::string::npos);
        changetile(json, 0, 4);             // (0, 0) becomes block 3
        changetile(json, 40 * 11 + 39, 9);  // the last cell block 8
        spit(s("e.json"), json);
        ASSERT_EQ(shell(TILED " --export-map tmx '" + s("e.json") + "' '" + s("e.tmx") + "' 2>/dev/null"), 0);
        fs::remove_all(s("lev.map"));
        runresult r = lp({"import-tmx", s("e.tmx"), s("lev"), "--chars-from", sample});
        ASSERT_EQ(r.status, 0) << r.err;
        // The level is the demo but for the two tiles; actors, doors and
        // zones came through Tiled's object layers unchanged.
        std::string want = levelbytes(sample), got = levelbytes(s("lev"));
        size_t mapat = want.size() - 480 - 5;
        want[mapat + 5] = 3;
        want[mapat + 5 + 479] = 8;
        EXPECT_EQ(got, want);
        for (const filelayout &f : files) fs::remove(s("lev") + f.extension);
    }
}

// Tiled converting a map: the format comes from the output's name.
static int tiledexport(const std::string &from, const std::string &to, const char *more = "")
{
    return shell(std::string(TILED " --export-map ") + more + " '" + from + "' '" + to + "' 2>/dev/null");
}

// Imports a map into a new level "lev" (no actors, no doors, zones as a
// new level has them) with the demo's chars: the demo comes back only when
// every part of it is read from the map. The level's eight files, or the
// message.
static std::string imported(const scratch &s, const std::string &map, std::vector<std::string> more = {})
{
    levelport::savelevel(s("lev"), *std::make_unique<level>());
    std::vector<std::string> args = {"import-tmx", map, s("lev"), "--chars-from", sample};
    args.insert(args.end(), more.begin(), more.end());
    runresult r = lp(args);
    return r.status == 0 ? levelbytes(s("lev")) : "exit " + std::to_string(r.status) + ": " + r.err;
}

// Each test of every tile data encoding is a test of its own, so that the
// Tiled runs go side by side.
class LevelportTiledEncoding : public testing::TestWithParam<const char *> {};
INSTANTIATE_TEST_SUITE_P(Each, LevelportTiledEncoding, testing::Values("csv", "base64", "zlib", "gzip", "zstd"));

// Tiled writes its JSON (and, from that, TMX) with the tile data in the
// encoding of the map it read; both import as the level itself, byte for
// byte, minimized JSON too.
TEST_P(LevelportTiledEncoding, TiledJsonImports)
{
    scratch s;
    const std::string want = levelbytes(sample);
    const std::string encoding = GetParam();
    ASSERT_EQ(lp({"tmx", sample, s("d.tmx"), "--encoding", encoding}).status, 0);
    ASSERT_EQ(tiledexport(s("d.tmx"), s("d.tmj"), encoding == "zstd" ? "--minimize" : ""), 0);
    std::string json = slurp(s("d.tmj"));
    bool compressed = encoding != "csv" && encoding != "base64";
    EXPECT_EQ(json.find("\"data\":[") != std::string::npos, encoding == "csv");
    if (compressed) {
        EXPECT_NE(json.find("\"compression\":\"" + encoding + "\""), std::string::npos);
    }
    EXPECT_EQ(imported(s, s("d.tmj")), want);
    ASSERT_EQ(tiledexport(s("d.tmj"), s("e.tmx")), 0);
    if (compressed) {
        EXPECT_NE(slurp(s("e.tmx")).find("compression=\"" + encoding + "\""), std::string::npos);
    }
    EXPECT_EQ(imported(s, s("e.tmx")), want);
}

// A TMX map as Tiled itself would have written it: Tiled's version and
// the space before "/>" aside.
static std::string normalized(std::string tmx)
{
    size_t version = tmx.find(" tiledversion=\"");
    if (version != std::string::npos) tmx.erase(version, tmx.find('"', version + 15) + 1 - version);
    for (size_t at; (at = tmx.find(" />")) != std::string::npos;) tmx.erase(at, 1);
    return tmx;
}

// levelport's JSON maps open in Tiled: Tiled turns each into the TMX map
// levelport writes itself (the same bytes where the data is not
// compressed; compressors differ), and that map and the JSON both import
// as the level.
TEST_P(LevelportTiledEncoding, JsonMapsOpenInTiled)
{
    scratch s;
    const std::string want = levelbytes(sample);
    const std::string encoding = GetParam();
    ASSERT_EQ(lp({"tmx", sample, s("ours.tmj"), "--encoding", encoding, "--names", SAMPLE_DIR "/names.txt"}).status, 0);
    EXPECT_TRUE(fs::exists(s("ours-blocks.png")));
    ASSERT_EQ(lp({"tmx", sample, s("ours.tmx"), "--encoding", encoding, "--names", SAMPLE_DIR "/names.txt"}).status, 0);
    ASSERT_EQ(tiledexport(s("ours.tmj"), s("tiled.tmx")), 0);
    std::string ours = normalized(slurp(s("ours.tmx")));
    std::string theirs = normalized(slurp(s("tiled.tmx")));
    if (encoding == "csv" || encoding == "base64") {
        EXPECT_EQ(theirs, ours);
    } else {
        // All but the line of compressed data.
        auto data = [](std::string &tmx) {
            size_t at = tmx.find("<data");
            at = tmx.find('\n', at) + 1;
            tmx.erase(at, tmx.find('\n', at) - at);
        };
        data(ours);
        data(theirs);
        EXPECT_EQ(theirs, ours);
    }
    EXPECT_EQ(imported(s, s("tiled.tmx")), want);
    EXPECT_EQ(imported(s, s("ours.tmj")), want);
}

// The map's layers put into group layers two deep in Tiled's own files:
// the tile layer and the actors in "level/inner", the doors in "level",
// the zones at the top.
TEST(LevelportTiled, GroupLayersThroughTiled)
{
    scratch s;
    ASSERT_EQ(lp({"tmx", sample, s("d.tmx")}).status, 0);
    std::string tmx = slurp(s("d.tmx"));
    size_t layer = tmx.find(" <layer"), doors = tmx.find(" <objectgroup id=\"3\""), zones = tmx.find(" <objectgroup id=\"4\"");
    ASSERT_TRUE(layer != std::string::npos && doors != std::string::npos && zones != std::string::npos);
    tmx.insert(zones, "</group>\n");
    tmx.insert(doors, "</group>\n");
    tmx.insert(layer, "<group id=\"5\" name=\"level\">\n<group id=\"6\" name=\"inner\">\n");
    tmx.replace(tmx.find("nextlayerid=\"5\""), 15, "nextlayerid=\"7\"");
    spit(s("g.tmx"), tmx);
    ASSERT_EQ(tiledexport(s("g.tmx"), s("g.tmj")), 0);
    std::string json = slurp(s("g.tmj"));
    ASSERT_NE(json.find("\"type\":\"group\""), std::string::npos);
    ASSERT_EQ(tiledexport(s("g.tmj"), s("h.tmx")), 0);
    ASSERT_NE(slurp(s("h.tmx")).find("<group id=\"6\" name=\"inner\">"), std::string::npos);
    const std::string want = levelbytes(sample);
    for (const char *map : {"g.tmx", "g.tmj", "h.tmx"}) EXPECT_EQ(imported(s, s(map)), want) << map;
}

// A second tile layer "decor" (every cell block 6) in a group: the import
// names both layers and stops; --layer picks either, in TMX and JSON.
TEST(LevelportTiled, SeveralTileLayersNeedALayerName)
{
    scratch s;
    ASSERT_EQ(lp({"tmx", sample, s("d.tmx")}).status, 0);
    std::string tmx = slurp(s("d.tmx"));
    std::string decor = "<group id=\"6\" name=\"back\"><layer id=\"5\" name=\"decor\" width=\"40\" height=\"12\"><data encoding=\"csv\">";
    for (int i = 0; i < 480; i++) decor += i ? ",7" : "7";
    decor += "</data></layer></group>\n";
    tmx.insert(tmx.find(" <objectgroup"), decor);
    tmx.replace(tmx.find("nextlayerid=\"5\""), 15, "nextlayerid=\"7\"");
    spit(s("two.tmx"), tmx);
    ASSERT_EQ(tiledexport(s("two.tmx"), s("two.tmj")), 0);
    std::string want = levelbytes(sample), decorated = want;
    for (size_t i = want.size() - 480; i < want.size(); i++) decorated[i] = 6;
    for (const char *map : {"two.tmx", "two.tmj"}) {
        SCOPED_TRACE(map);
        EXPECT_EQ(imported(s, s(map)), "exit 1: " + s(map) +
                                           ": the map has 2 tile layers (\"map\", \"decor\"); choose one with --layer NAME\n");
        EXPECT_EQ(slurp(s("lev.map")).size(), 5u + 100 * 20) << "the level as it was";
        EXPECT_EQ(imported(s, s(map), {"--layer", "map"}), want);
        EXPECT_EQ(imported(s, s(map), {"--layer", "decor"}), decorated);
        EXPECT_EQ(imported(s, s(map), {"--layer", "Decor"}), "exit 1: " + s(map) +
                                                                ": the map has no tile layer \"Decor\"; its tile layers: \"map\", \"decor\"\n");
    }
}

// ---------------------------------------------------------------------------
// Assembler source
// ---------------------------------------------------------------------------
struct assemblercase {
    const char *syntax;
    std::function<std::string(const scratch &)> build;  // command line making out.bin from lev.s
};

TEST(LevelportAsm, FourAssemblersBuildTheLevelFiles)
{
    const assemblercase cases[] = {
        {"acme", [](const scratch &s) {
             spit(s("w.s"), "* = $1000\n!source \"lev.s\"\n");
             return std::string(ACME " -f plain -o out.bin w.s");
         }},
        {"ca65", [](const scratch &) { return std::string(CA65 " -o lev.o lev.s && " LD65 " -t none -o out.bin lev.o"); }},
        {"dasm", [](const scratch &s) {
             spit(s("w.s"), "\tprocessor 6502\n\torg $1000\n\tinclude \"lev.s\"\n");
             return std::string(DASM " w.s -f3 -oout.bin");
         }},
        {"64tass", [](const scratch &s) {
             spit(s("w.s"), "* = $1000\n.include \"lev.s\"\n");
             return std::string(TASS64 " --quiet --nostart -o out.bin w.s");
         }},
    };
    scratch s;
    // The demo, and a busy level with every block and a 60 x 50 map.
    ASSERT_EQ(lp({"png", sample, s("a.png"), "--zone", "0"}).status, 0);
    std::string busy = s("busy");
    {
        auto l = std::make_unique<level>();
        std::mt19937 rng(3);
        for (auto &b : l->chars) b = static_cast<unsigned char>(rng());
        for (auto &b : l->blocks) b = static_cast<unsigned char>(rng());
        for (auto &b : l->map) b = static_cast<unsigned char>(rng());
        for (auto &b : l->colours) b = static_cast<unsigned char>(rng() & 15);
        l->mapwidth = 60;
        l->mapheight = 50;
        levelport::savelevel(busy, *l);
    }
    for (const std::string &base : {sample, busy})
        for (const assemblercase &c : cases) {
            SCOPED_TRACE(std::string(c.syntax) + " " + base);
            ASSERT_EQ(lp({"asm", base, s("lev.s"), "--syntax", c.syntax}).status, 0);
            fs::remove(s("out.bin"));
            ASSERT_EQ(shell("cd '" + s.dir.string() + "' && " + c.build(s) + " > /dev/null 2>&1"), 0);
            EXPECT_EQ(slurp(s("out.bin")), levelbytes(base));
        }
}

// A separately assembled ca65 module links against the exported tables.
TEST(LevelportAsm, Ca65ModuleLinksAgainstTheTables)
{
    scratch s;
    ASSERT_EQ(lp({"asm", sample, s("lev.s"), "--syntax", "ca65", "--label", "lev"}).status, 0);
    // The pointers sit in front of the tables: the map's address and the
    // doors' address, low byte first.
    spit(s("use.s"), ".import lev_mapdata, lev_doors\n.segment \"STARTUP\"\n.word lev_mapdata, lev_doors\n");
    spit(s("link.cfg"), "MEMORY { M: start = $1000, size = $f000, file = %O; }\n"
                        "SEGMENTS { STARTUP: load = M, type = ro; CODE: load = M, type = ro; }\n");
    ASSERT_EQ(shell("cd '" + s.dir.string() + "' && " CA65 " -o lev.o lev.s && " CA65 " -o use.o use.s && " LD65
                    " -C link.cfg -o out.bin use.o lev.o > /dev/null 2>&1"),
              0);
    std::string out = slurp(s("out.bin")), tables = levelbytes(sample);
    ASSERT_EQ(out.size(), 4 + tables.size());
    EXPECT_EQ(out.substr(4), tables);
    auto word = [&](int at) { return (unsigned char)out[at] | (unsigned char)out[at + 1] << 8; };
    size_t mapat = tables.size() - slurp(sample + ".map").size() + mapheader;
    size_t doorsat = slurp(sample + ".lvz").size() + slurp(sample + ".lva").size();
    EXPECT_EQ(word(0), 0x1004 + static_cast<int>(mapat));
    EXPECT_EQ(word(2), 0x1004 + static_cast<int>(doorsat));
}

// The largest level (255 x 255, 72959 bytes) does not fit one 64 KB
// program: dasm assembles it exactly; for the others it is refused with a
// message and no file. Tables included high enough to run past $ffff make
// 64tass fail instead of wrapping into a wrong file.
TEST(LevelportAsm, LevelsBeyond64KB)
{
    scratch s;
    std::string big = s("big");
    {
        auto l = std::make_unique<level>();
        std::mt19937 rng(5);
        for (auto &b : l->map) b = static_cast<unsigned char>(rng());
        for (auto &b : l->blocks) b = static_cast<unsigned char>(rng());
        l->mapwidth = mapmaxx;
        l->mapheight = mapmaxy;
        levelport::savelevel(big, *l);
    }
    ASSERT_EQ(levelbytes(big).size(), 72959u);
    ASSERT_EQ(lp({"asm", big, s("big.s"), "--syntax", "dasm"}).status, 0);
    spit(s("w.s"), "\tprocessor 6502\n\torg $1000\n\tinclude \"big.s\"\n");
    ASSERT_EQ(shell("cd '" + s.dir.string() + "' && " DASM " w.s -f3 -oout.bin > /dev/null 2>&1"), 0);
    EXPECT_EQ(slurp(s("out.bin")), levelbytes(big));
    for (const char *syntax : {"acme", "ca65", "64tass"}) {
        SCOPED_TRACE(syntax);
        runresult r = lp({"asm", big, s("refused.s"), "--syntax", syntax});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("72959 bytes, more than the 64 KB one " + std::string(syntax) + " program holds"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(s("refused.s")));
    }
    // The demo (well under 64 KB) at $f000 runs past $ffff.
    ASSERT_EQ(lp({"asm", sample, s("lev.s"), "--syntax", "64tass"}).status, 0);
    spit(s("high.s"), "* = $f000\n.include \"lev.s\"\n");
    EXPECT_NE(shell("cd '" + s.dir.string() + "' && " TASS64 " --quiet --nostart -o high.bin high.s > /dev/null 2>&1"), 0);
}

// ---------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------
struct badcase {
    const char *what;
    std::function<void(const scratch &)> setup;
    std::vector<std::string> args;  // "@x" is the file x in the scratch folder
    std::string message;            // "@" likewise
};

static std::string infolder(const std::string &text, const scratch &s)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '@') {
            out += s.dir.string() + "/";
            continue;
        }
        out += text[i];
    }
    return out;
}

static void demo(const scratch &s) { copylevel(sample, s("lev")); }
static void ppmpicture(const scratch &s, int w, int h, const std::string &odd)
{
    std::string ppm = "P3\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; i++) ppm += i == 40 * w + 33 ? odd : "0 0 0\n";
    spit(s("in.ppm"), ppm);
    shell(PNMTOPNG " '" + s("in.ppm") + "' > '" + s("in.png") + "' 2>/dev/null");
    fs::remove(s("in.ppm"));
}

// Every malformed picture, map, level or command line: one line on
// standard error, nothing on standard output, exit 1, the output as it was
// and no file left behind.
TEST(LevelportBadInput, OneLineExitOneNothingWritten)
{
    const std::string usage = "Usage: levelport png|chars|blocks NAME OUT.png [--zone N] [--scale K] [--palette NAME] | import-png "
                              "IN.png NAME [--multicolour] [--background N] [--mc1 N] [--mc2 N] [--palette NAME] [--force] | tmx NAME "
                              "OUT.tmx|OUT.tmj [--names FILE] [--zone N] [--encoding csv|base64|zlib|gzip|zstd] [--force] | import-tmx "
                              "IN.tmx|IN.tmj NAME [--chars-from BASE] [--layer NAME] | import-chars FILE NAME [--at N] [--load-address] | asm "
                              "NAME OUT.s --syntax acme|ca65|dasm|64tass [--label PREFIX] | --help | --version";
    const badcase cases[] = {
        {"no command", demo, {}, usage},
        {"unknown command", demo, {"jpeg", "@lev", "@out"}, usage},
        {"one operand too many", demo, {"png", "@lev", "@out", "@more"}, usage},
        {"unknown option", demo, {"png", "@lev", "@out", "--colour", "3"}, "unknown option --colour"},
        {"option without value", demo, {"png", "@lev", "@out", "--zone"}, "option --zone needs a value"},
        {"zone 16", demo, {"png", "@lev", "@out", "--zone", "16"}, "--zone takes a number from 0 to 15, not \"16\""},
        {"scale 9", demo, {"png", "@lev", "@out", "--scale", "9"}, "--scale takes a number from 1 to 8, not \"9\""},
        {"scale word", demo, {"png", "@lev", "@out", "--scale", "2x"}, "--scale takes a number from 1 to 8, not \"2x\""},
        {"option of another command", demo, {"png", "@lev", "@out", "--syntax", "acme"}, "option --syntax does not belong to png"},
        {"no level", nullptr, {"png", "@lev", "@out"}, "@lev.map: cannot open: No such file or directory"},
        {"map is a folder", [](const scratch &s) { demo(s); fs::remove(s("lev.map")); fs::create_directory(s("lev.map")); },
         {"png", "@lev", "@out"}, "@lev.map: not a plain file"},
        {"short zone file", [](const scratch &s) { demo(s); fs::resize_file(s("lev.lvz"), 100); },
         {"png", "@lev", "@out"}, "@lev.lvz: 100 bytes, expected 128"},
        {"long char file", [](const scratch &s) { demo(s); fs::resize_file(s("lev.chr"), 2048); },
         {"asm", "@lev", "@out", "--syntax", "acme"}, "@lev.chr: 2048 bytes, more than the 2040 it may have"},
        {"map length", [](const scratch &s) { demo(s); std::string m = slurp(s("lev.map")); m[4] = 0; spit(s("lev.map"), m); },
         {"tmx", "@lev", "@out"}, "@lev.map: header gives 256 map bytes for 40 x 12 blocks"},
        {"colour byte 200", [](const scratch &s) { demo(s); std::string c = slurp(s("lev.chc")); c[9] = char(200); spit(s("lev.chc"), c); },
         {"png", "@lev", "@out"}, "@lev: char 9 has colour byte 200 (0-15 allowed)"},
        {"not a PNG", [](const scratch &s) { spit(s("in.png"), "GIF89a"); }, {"import-png", "@in.png", "@out"}, "@in.png: not a PNG picture"},
        {"PNG 36 wide", [](const scratch &s) { ppmpicture(s, 36, 64, "0 0 0\n"); }, {"import-png", "@in.png", "@out"},
         "@in.png: the picture is 36 x 64 pixels; both sides must be multiples of 8"},
        {"far colour", [](const scratch &s) { ppmpicture(s, 64, 64, "255 0 200\n"); }, {"import-png", "@in.png", "@out"},
         "@in.png: 1 pixel is farther than 24 from every colour of the c64wiki palette, the closest (no palette holds "
         "every colour of the picture):\n  pixel (33, 40) has colour #ff00c8"},
        {"unknown palette", demo, {"png", "@lev", "@out", "--palette", "vice"},
         "--palette takes levelsmith, pepto, colodore or c64wiki, not \"vice\""},
        {"mc1 without multicolour", [](const scratch &s) { ppmpicture(s, 64, 64, "0 0 0\n"); },
         {"import-png", "@in.png", "@out", "--mc1", "3"}, "--mc1 and --mc2 belong to --multicolour"},
        {"tmx not XML", [](const scratch &s) { demo(s); spit(s("in.tmx"), "hello"); }, {"import-tmx", "@in.tmx", "@lev"},
         "@in.tmx: not a Tiled map: No document element found at byte 5"},
        {"tmj not JSON", [](const scratch &s) { demo(s); spit(s("in.tmj"), "{\"width\": 40,\n\"height\" 12}"); }, {"import-tmx", "@in.tmj", "@lev"},
         "@in.tmj: not a Tiled map: malformed JSON at byte 25"},
        {"tmj nested deep", [](const scratch &s) { demo(s); spit(s("in.tmj"), "{\"layers\": " + std::string(1000000, '[')); },
         {"import-tmx", "@in.tmj", "@lev"}, "@in.tmj: not a Tiled map: the JSON nests deeper than 64 levels"},
        {"no such tile layer", [](const scratch &s) {
             demo(s);
             spit(s("in.tmj"), "{\"orientation\": \"orthogonal\", \"width\": 1, \"height\": 1, \"tilewidth\": 32, \"tileheight\": 32, "
                               "\"tilesets\": [{\"firstgid\": 1, \"tilewidth\": 32, \"tileheight\": 32}], "
                               "\"layers\": [{\"type\": \"tilelayer\", \"name\": \"map\", \"width\": 1, \"height\": 1, \"data\": [1]}]}");
         },
         {"import-tmx", "@in.tmj", "@lev", "--layer", "decor"}, "@in.tmj: the map has no tile layer \"decor\"; its tile layers: \"map\""},
        {"tmx encoding", demo, {"tmx", "@lev", "@out", "--encoding", "lzma"}, "--encoding takes csv, base64, zlib, gzip or zstd, not \"lzma\""},
        {"layer of another command", demo, {"tmx", "@lev", "@out", "--layer", "map"}, "option --layer does not belong to tmx"},
        {"tmx without chars", [](const scratch &s) { spit(s("in.tmx"), "<map/>"); }, {"import-tmx", "@in.tmx", "@out"},
         "@out.map does not exist: name the level whose chars and blocks the map uses with --chars-from BASE"},
        {"asm without syntax", demo, {"asm", "@lev", "@out"}, "asm needs --syntax acme, ca65, dasm or 64tass"},
        {"asm syntax", demo, {"asm", "@lev", "@out", "--syntax", "kick"}, "--syntax takes acme, ca65, dasm or 64tass, not \"kick\""},
        {"names missing", demo, {"tmx", "@lev", "@out", "--names", "@none.txt"}, "@none.txt: cannot open: No such file or directory"},
        {"output folder missing", demo, {"png", "@lev", "@no/out.png"}, "@no/out.png: cannot write: No such file or directory"},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        if (c.setup) c.setup(s);
        spit(s("out"), "old contents");
        std::vector<std::string> before = s.names();
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(infolder(a, s));
        runresult r = lp(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, infolder(c.message, s) + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(s("out")), "old contents");
        EXPECT_EQ(s.names(), before);
    }
}

// ---------------------------------------------------------------------------
// Hostile pictures and tight limits
// ---------------------------------------------------------------------------
// The address space the program gets where a test holds it to a memory
// limit; AddressSanitizer's shadow memory makes such a limit meaningless.
static runoptions limited(long long cpuseconds)
{
    runoptions o = apart();
    o.cpulimit = cpuseconds;
    if (!addresssanitized()) o.memorylimit = 512ll << 20;
    return o;
}

// A 201-byte picture whose text, compressed text, international text or
// suggested palette chunk claims 2 GiB is refused at once, within 512 MB
// (libpng would allocate and clear the 2 GiB before finding them missing).
TEST(LevelportHostilePng, ChunkClaimingTwoGigabytesRefusedWithinAMemoryLimit)
{
    for (const char *name : {"tEXt", "zTXt", "iTXt", "sPLT"}) {
        SCOPED_TRACE(name);
        scratch s;
        spit(s("in.png"), hostilepng::text(hostilepng::chunkbomb(name)));
        runresult r = run({program, "import-png", s("in.png"), s("lev")}, limited(10));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, s("in.png") + ": damaged PNG picture: the " + name +
                             " chunk at byte 48 claims 2147483647 bytes, the file has room for 141\n");
        EXPECT_EQ(s.names(), std::vector<std::string>{"in.png"});
    }
}

// 8 GiB of zeros after the rows of a 2048 x 2048 picture, in 8 MB: the
// level is made from the rows within a few CPU seconds and 512 MB, the rest
// never inflated (inflating it takes over 20 CPU seconds, and a death by
// SIGXCPU fails the test). After the rows of a 32 x 32 picture the same
// data is far more than the picture can need and refused unread.
TEST(LevelportHostilePng, ImageDataPastThePictureIsNotInflated)
{
    scratch s;
    spit(s("in.png"), hostilepng::text(hostilepng::blackpicture(2048, 2048, 8192)));
    runresult r = run({program, "import-png", s("in.png"), s("lev")}, limited(10));
    ASSERT_EQ(r.status, 0) << r.err;
    auto l = levelport::loadlevel(s("lev"));
    EXPECT_EQ(l->mapwidth, 64);
    EXPECT_EQ(l->mapheight, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(l->map[y * mapstride + x], 0) << x << ", " << y;

    hostilepng::bytes small = hostilepng::blackpicture(32, 32, 8192);
    spit(s("small.png"), hostilepng::text(small));
    r = run({program, "import-png", s("small.png"), s("lev2")}, limited(10));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, s("small.png") + ": the picture has " + std::to_string(small.size() - 8 - 25 - 15 - 12) +
                         " bytes of image data, more than a 32 x 32 picture can need (1051136)\n");
}

// With one process allowed to its user, png's compression threads cannot
// start: the strips are compressed on the calling thread instead, into the
// same file as with threads.
TEST(LevelportLimits, PngWithoutThreads)
{
    scratch s;
    fs::permissions(s.dir, fs::perms::all);  // the program runs as nobody
    // At scale 8 the demo level is 31 MB of image data: a strip a processor.
    ASSERT_EQ(lp({"png", sample, s("threads.png"), "--scale", "8"}).status, 0);
    runoptions o = apart();
    o.processlimit = 1;
    runresult r = run({program, "png", sample, s("one.png"), "--scale", "8"}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(slurp(s("one.png")), slurp(s("threads.png")));
}

// Under a memory limit png and import-png either do their work or say "out
// of memory": never an abort, never a file cut short. From 128 MB on they
// do their work, whether or not the compression threads get what they need
// beside each other (a strip whose thread fails is made again alone).
TEST(LevelportLimits, MemoryLimitsGiveTheWorkOrOneLine)
{
    if (addresssanitized()) GTEST_SKIP() << "no address space limit under AddressSanitizer";
    scratch s;
    ASSERT_EQ(lp({"png", sample, s("want.png"), "--scale", "8"}).status, 0);
    ASSERT_EQ(lp({"png", sample, s("in.png"), "--zone", "0", "--scale", "4"}).status, 0);
    ASSERT_EQ(lp({"import-png", s("in.png"), s("want"), "--multicolour"}).status, 0);
    for (long long mib : {32, 64, 128, 192, 256, 320, 384, 448}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        runoptions o = apart();
        o.memorylimit = mib << 20;
        runresult r = run({program, "png", sample, s("got.png"), "--scale", "8"}, o);
        if (r.status == 0) EXPECT_EQ(slurp(s("got.png")), slurp(s("want.png")));
        else EXPECT_EQ(r.err, "out of memory\n");
        EXPECT_EQ(r.status, mib >= 128 ? 0 : r.status <= 1 ? r.status : 1);
        fs::remove(s("got.png"));
        if (mib > 128) continue;
        r = run({program, "import-png", s("in.png"), s("got"), "--multicolour", "--force"}, o);
        if (r.status == 0) EXPECT_EQ(levelbytes(s("got")), levelbytes(s("want")));
        else EXPECT_EQ(r.err, s("in.png") + ": out of memory\n");
        EXPECT_EQ(r.status, mib >= 128 ? 0 : r.status <= 1 ? r.status : 1);
    }
}
