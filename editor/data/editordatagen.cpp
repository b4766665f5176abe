// editordatagen: builds the editor's linked "DAT!" data image from the
// text pixel art beside this file.
//
//   editordatagen <source dir> <output dir>
//
// reads  editor_spr.txt, editfont_spr.txt, editor_pal.txt
// writes EDITOR.SPR, EDITFONT.SPR, EDITOR.PAL, EDITOR.DAT and editordata.cpp
//        (the data file as the byte array editordatafile)
//
// Sprite art files hold directives and sprites:
//   size <bytes>       the sprite file is padded to exactly this length
//   shadow <value>     every drawn pixel casts a pixel of this value one to
//                      the left and one down, onto pixels that are empty
//   sprite <number> <width>x<height> hot <x>,<y> [remark]
//                      followed by <height> rows of <width> characters:
//                      '.' empty, '0'-'9' and 'A'-'F' palette index 0-15,
//                      '#' palette index 16
// '#' in the first column starts a comment line outside a sprite's rows.
// The palette file holds lines "<index> <red> <green> <blue>" (0-63);
// indices it does not name are black.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Art files
//-----------------------------------------------------------------------------

struct Sprite {
    int number = 0, xsize = 0, ysize = 0, xhot = 0, yhot = 0;
    std::vector<int> pixels;  // -1 = empty
};

struct SpriteFile {
    size_t size = 0;
    int shadow = -1;
    std::vector<Sprite> sprites;
};

[[noreturn]] static void fail(const std::string &where, const std::string &what)
{
    fprintf(stderr, "editordatagen: %s: %s\n", where.c_str(), what.c_str());
    exit(1);
}

static int pixelvalue(char c)
{
    if (c == '.') return -1;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c == '#') return 16;
    return -2;
}

static std::vector<std::string> readlines(const std::string &path)
{
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

static void addshadow(Sprite &s, int value, const std::string &where)
{
    std::vector<int> out = s.pixels;
    for (int y = 0; y < s.ysize; y++)
        for (int x = 0; x < s.xsize; x++) {
            if (s.pixels[y * s.xsize + x] < 0) continue;
            int sx = x - 1, sy = y + 1;
            if (sx < 0 || sy >= s.ysize) fail(where, "shadow falls outside the sprite");
            if (s.pixels[sy * s.xsize + sx] < 0) out[sy * s.xsize + sx] = value;
        }
    s.pixels = out;
}

static SpriteFile readspritefile(const std::string &path)
{
    std::vector<std::string> lines = readlines(path);
    SpriteFile f;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::istringstream words(lines[i]);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "size") {
            if (!(words >> f.size)) fail(where, "size needs a byte count");
        } else if (word == "shadow") {
            if (!(words >> f.shadow) || f.shadow < 0 || f.shadow > 255) fail(where, "bad shadow value");
        } else if (word == "sprite") {
            Sprite s;
            char x, comma;
            std::string hot;
            if (!(words >> s.number >> s.xsize >> x >> s.ysize >> hot >> s.xhot >> comma >> s.yhot) ||
                x != 'x' || hot != "hot" || comma != ',' || s.xsize <= 0 || s.ysize <= 0)
                fail(where, "expected: sprite <number> <width>x<height> hot <x>,<y>");
            if (s.number != (int)f.sprites.size() + 1) fail(where, "sprites must be numbered 1, 2, 3, ...");
            for (int y = 0; y < s.ysize; y++) {
                if (++i >= lines.size()) fail(where, "sprite has too few rows");
                const std::string &row = lines[i];
                std::string rowwhere = path + ":" + std::to_string(i + 1);
                if ((int)row.size() != s.xsize) fail(rowwhere, "row is not " + std::to_string(s.xsize) + " pixels wide");
                for (char c : row) {
                    int v = pixelvalue(c);
                    if (v == -2) fail(rowwhere, std::string("unknown pixel '") + c + "'");
                    s.pixels.push_back(v);
                }
            }
            if (f.shadow >= 0) addshadow(s, f.shadow, where);
            f.sprites.push_back(s);
        } else {
            fail(where, "unknown directive " + word);
        }
    }
    if (f.sprites.empty()) fail(path, "no sprites");
    return f;
}

static std::vector<unsigned char> readpalette(const std::string &path)
{
    std::vector<unsigned char> pal(768, 0);
    std::vector<std::string> lines = readlines(path);
    for (size_t i = 0; i < lines.size(); i++) {
        std::istringstream words(lines[i]);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        int index = atoi(first.c_str()), r, g, b;
        if (!(words >> r >> g >> b) || index < 0 || index > 255 || r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63)
            fail(path + ":" + std::to_string(i + 1), "expected: <index 0-255> <red> <green> <blue> (0-63)");
        pal[index * 3] = (unsigned char)r;
        pal[index * 3 + 1] = (unsigned char)g;
        pal[index * 3 + 2] = (unsigned char)b;
    }
    return pal;
}

//-----------------------------------------------------------------------------
// [SECTION] Sprite coding
//-----------------------------------------------------------------------------

static void put16(std::vector<unsigned char> &out, int v)
{
    out.push_back((unsigned char)(v & 255));
    out.push_back((unsigned char)((v >> 8) & 255));
}

static void put32(std::vector<unsigned char> &out, unsigned v)
{
    for (int i = 0; i < 4; i++) out.push_back((unsigned char)(v >> (8 * i)));
}

// Rows of transparent runs (128 + n, n <= 126) and literal runs (n <= 127),
// each row ended by 255; empty pixels at a row's end are not coded; a 0
// after the last row ends the sprite.
static std::vector<unsigned char> encodesprite(const Sprite &s)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < s.ysize; y++) {
        const int *row = &s.pixels[y * s.xsize];
        int end = s.xsize;
        while (end > 0 && row[end - 1] < 0) end--;
        int x = 0;
        while (x < end) {
            int n = 0;
            if (row[x] < 0) {
                while (x + n < end && row[x + n] < 0 && n < 126) n++;
                out.push_back((unsigned char)(128 + n));
            } else {
                while (x + n < end && row[x + n] >= 0 && n < 127) n++;
                out.push_back((unsigned char)n);
                for (int i = 0; i < n; i++) out.push_back((unsigned char)row[x + i]);
            }
            x += n;
        }
        out.push_back(255);
    }
    out.push_back(0);
    return out;
}

static std::vector<unsigned char> buildspritefile(const SpriteFile &f, const std::string &name)
{
    std::vector<unsigned char> data, out;
    put32(out, (unsigned)f.sprites.size());
    for (const Sprite &s : f.sprites) {
        put16(out, s.xsize);
        put16(out, s.ysize);
        put16(out, s.xhot);
        put16(out, s.yhot);
        put32(out, (unsigned)data.size());
        std::vector<unsigned char> coded = encodesprite(s);
        data.insert(data.end(), coded.begin(), coded.end());
    }
    out.insert(out.end(), data.begin(), data.end());
    if (f.size && out.size() > f.size)
        fail(name, "coded sprites take " + std::to_string(out.size()) + " bytes, more than the " +
                       std::to_string(f.size) + " the file may have");
    printf("editordatagen: %s: %zu bytes of sprites, %zu of padding\n", name.c_str(), out.size(),
           f.size ? f.size - out.size() : 0);
    if (f.size) out.resize(f.size, 0);
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Data file image
//-----------------------------------------------------------------------------

struct Entry {
    const char *name;
    std::vector<unsigned char> bytes;
};

static std::vector<unsigned char> builddatafile(const std::vector<Entry> &entries)
{
    std::vector<unsigned char> out = {'D', 'A', 'T', '!'};
    put32(out, (unsigned)entries.size());
    unsigned offset = 8 + 21 * (unsigned)entries.size();
    for (const Entry &e : entries) {
        put32(out, offset);
        put32(out, (unsigned)e.bytes.size());
        char name[13] = {};
        snprintf(name, sizeof name, "%s", e.name);
        out.insert(out.end(), name, name + 13);
        offset += (unsigned)e.bytes.size();
    }
    for (const Entry &e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

static void writefile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    if (!out) fail(path, "cannot write");
}

static void writesource(const std::string &path, const std::vector<unsigned char> &image)
{
    std::ostringstream s;
    s << "// Generated by editordatagen from the pixel art in editor/data; do not edit.\n"
      << "#include \"editordata.h\"\n\n"
      << "const unsigned char editordatafile[" << image.size() << "] = {\n";
    for (size_t i = 0; i < image.size(); i++) {
        s << (i % 16 == 0 ? "    " : " ") << (int)image[i] << ",";
        if (i % 16 == 15 || i + 1 == image.size()) s << "\n";
    }
    s << "};\n";
    std::string text = s.str();
    writefile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: editordatagen <source dir> <output dir>\n");
        return 1;
    }
    std::string src = argv[1], out = argv[2];
    std::vector<Entry> entries = {
        {"EDITOR.SPR", buildspritefile(readspritefile(src + "/editor_spr.txt"), "EDITOR.SPR")},
        {"EDITFONT.SPR", buildspritefile(readspritefile(src + "/editfont_spr.txt"), "EDITFONT.SPR")},
        {"EDITOR.PAL", readpalette(src + "/editor_pal.txt")},
    };
    std::vector<unsigned char> image = builddatafile(entries);
    for (const Entry &e : entries) writefile(out + "/" + e.name, e.bytes);
    writefile(out + "/EDITOR.DAT", image);
    writesource(out + "/editordata.cpp", image);
    return 0;
}
