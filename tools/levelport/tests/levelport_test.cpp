// levelport's steps in memory: drawing, PNG out and in, cutting pictures,
// Tiled maps, names.txt, assembler source.
#include "hostilepng.h"
#include "levelport.h"
#include "tiled.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <functional>
#include <random>

using namespace levelport;
using namespace levelfile;
using levelport::tiled::jsonvalues;

// Every test starts from a level made here; smalllevel and busylevel then set only the fields they
// check, and every other field stays as the level type constructs it.
static std::unique_ptr<level> newlevel() { return std::make_unique<level>(); }

// A small level: char 1 single colour 5 with its top-left pixel set, char 2
// multicolour (own colour 7) whose first line is pairs 00 01 10 11; block 1
// is char 1 at its top left, block 2 char 2; the map is 3 x 2 blocks.
static std::unique_ptr<level> smalllevel()
{
    // Chars take 8 bytes each, one byte per pixel row, and map rows are 255 bytes apart, so the
    // indices below are built from those strides.
    auto l = newlevel();
    // Bit 7 of a char's row byte is its leftmost pixel. 0x80 in char 1's first row lights pixel
    // (0, 0), which Draw expects in colour 5 at picture pixel (0, 0).
    l->chars[1 * 8] = 0x80;
    // A colour byte of 5 is below 8, so char 1 is drawn single colour: set bits show 5 and clear
    // bits show the zone's background.
    l->colours[1] = 5;
    // 0x1B is binary 00 01 10 11, so the four two-pixel pairs of char 2's top row pick, from left
    // to right, the background, multicolour 1, multicolour 2 and the char's own colour.
    l->chars[2 * 8] = 0x1B;
    // 15 is 8 + 7. The 8 marks the char multicolour, and 7 is the own colour drawn wherever a pair
    // reads 11.
    l->colours[2] = 15;
    // A block is 16 bytes, a 4 x 4 grid of char numbers read row by row. Byte 0 is the block's
    // top-left char, so block 1 shows char 1 in its corner and block 2 shows char 2.
    l->blocks[1 * 16] = 1;
    l->blocks[2 * 16] = 2;
    // A 3 x 2 block map draws as 96 x 64 pixels, because each block is 32 pixels square.
    l->mapwidth = 3;
    l->mapheight = 2;
    // Index 255 + 2 is column 2 of row 1, so the map reads 1, 2, 0 in row 0 and 0, 0, 1 in row 1.
    l->map[0] = 1, l->map[1] = 2, l->map[255 + 2] = 1;
    // Zone 0 everywhere; zone 1 the right column with other colours.
    for (int z = 0; z < numzones; z++) l->zone[zone_x2][z] = l->zone[zone_y2][z] = 0;
    // The loop above empties every zone's x2 and y2. Here zone 0 gets x2 3 and y2 2, exclusive
    // ends that cover columns 0-2 and rows 0-1, the whole map.
    l->zone[zone_x2][0] = 3, l->zone[zone_y2][0] = 2;
    // These zone 0 colours (background 6, multicolour 1 = 9, multicolour 2 = 10) are the values
    // the perzone column of Draw expects for cells drawn in zone 0.
    l->zone[zone_bg][0] = 6, l->zone[zone_mc1][0] = 9, l->zone[zone_mc2][0] = 10;
    // Zone 1 runs from x1 2 up to x2 3, so it holds column 2 only, in both rows. Its colours 0, 2
    // and 3 are what drawmap shows wherever zone 1 draws.
    l->zone[zone_x1][1] = 2, l->zone[zone_x2][1] = 3, l->zone[zone_y2][1] = 2;
    l->zone[zone_bg][1] = 0, l->zone[zone_mc1][1] = 2, l->zone[zone_mc2][1] = 3;
    return l;
}

// Runs f and returns the message of a failure it throws, or an empty string when f returns
// normally. One EXPECT_EQ can then check either success ("") or the exact refusal text. Exceptions
// of any other type pass through and fail the test.
static std::string failureof(const std::function<void()> &f)
{
    try {
        f();
    } catch (const failure &e) {
        return e.message;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
struct pixelcase {
    // Pixel position in the drawn map, counted from the top left.
    int x, y;
    int perzone, zone1;  // colour with each cell's own zone, with --zone 1
};

TEST(Draw, MapInEachCellsZoneOrOne)
{
    auto l = smalllevel();
    // Slot order decides: zone 0 also holds column 2, but zone 1 comes
    // second; so column 2 is drawn in zone 0's colours unless zone 0 is cut.
    l->zone[zone_x2][0] = 2;
    // Cutting zone 0 back to columns 0-1 leaves column 2 to zone 1 alone. drawmap's second
    // argument picks the colours: -1 uses each cell's own zone, and 1 forces zone 1's colours on
    // every cell.
    picture all = drawmap(*l, -1), one = drawmap(*l, 1);
    // Three blocks of 32 pixels across and two down.
    ASSERT_EQ(all.width, 96);
    ASSERT_EQ(all.height, 64);
    // x 32-39 walk the four pairs of char 2's top row, two pixels apart, so 34 is pair 01 and 38
    // is pair 11. (31, 63) lies in cell (0, 1), which holds the empty block 0, so it shows
    // whichever background draws it.
    const pixelcase cases[] = {
        {0, 0, 5, 5},     // block 1: char 1's set pixel
        {1, 0, 6, 0},     // its background
        {32, 0, 6, 0},    // block 2: pair 00
        {34, 0, 9, 2},    // pair 01
        {36, 0, 10, 3},   // pair 10
        {38, 0, 7, 7},    // pair 11: own colour
        {64, 32, 5, 5},   // column 2, row 1: block 1 in zone 1
        {65, 32, 0, 0},
        {65, 0, 0, 0},    // column 2, row 0: block 0, background of zone 1
        {31, 63, 6, 0},
    };
    // Pixels are stored row by row, so pixel (x, y) sits at y * 96 + x in this 96-wide picture.
    for (const pixelcase &c : cases) {
        EXPECT_EQ(all.pixels[c.y * 96 + c.x], c.perzone) << c.x << "," << c.y;
        EXPECT_EQ(one.pixels[c.y * 96 + c.x], c.zone1) << c.x << "," << c.y;
    }
}

TEST(Draw, CellsOutsideEveryZoneUseZoneZero)
{
    auto l = smalllevel();
    // An x1 of 200 lies past the map's 3 columns, so zone 0 covers no cell, and column 0 now falls
    // in no zone at all.
    l->zone[zone_x1][0] = 200;  // zone 0 holds no cell
    picture p = drawmap(*l, -1);
    // Pixel (1, 0) is the unset pixel next to char 1's corner. Its cell lies in no zone, yet
    // drawmap still draws it in zone 0's background, 6.
    EXPECT_EQ(p.pixels[1], 6);
}

TEST(Draw, CharAndBlockSheets)
{
    auto l = smalllevel();
    // drawchars and drawblocks lay all 256 chars or blocks out as a 16 x 16 sheet, in the colours
    // of the zone given: zone 0 for the chars here, zone 1 for the blocks.
    picture chars = drawchars(*l, 0), blocks = drawblocks(*l, 1);
    // 16 chars of 8 pixels make the sheet 128 pixels each way.
    ASSERT_EQ(chars.width, 128);
    ASSERT_EQ(chars.height, 128);
    // Char n sits at column n % 16 and row n / 16 of the sheet. Char 1 therefore starts at x 8 in
    // the first row, and its lit corner is index 8.
    EXPECT_EQ(chars.pixels[8], 5);               // char 1 at (8, 0)
    // Char 2 starts at x 16. Its pair 01 covers x 18-19 and shows zone 0's multicolour 1, colour
    // 9.
    EXPECT_EQ(chars.pixels[16 + 2], 9);          // char 2's pair 01
    // Index 15 * 8 * 128 + 127 is pixel (127, 120), the top-right pixel of char 255. The small
    // level leaves that char empty, so it shows zone 0's background, 6.
    EXPECT_EQ(chars.pixels[15 * 8 * 128 + 127], 6);
    // 16 blocks of 32 pixels make this sheet 512 pixels each way.
    ASSERT_EQ(blocks.width, 512);
    ASSERT_EQ(blocks.height, 512);
    // Block 1 starts at x 32, and its corner char is char 1 with its top-left pixel set.
    EXPECT_EQ(blocks.pixels[32], 5);             // block 1 at (32, 0)
    // Block 2 starts at x 64. Its first char is char 2, whose pair 01 takes zone 1's multicolour
    // 1, colour 2.
    EXPECT_EQ(blocks.pixels[64 + 2], 2);         // block 2's pair 01 in zone 1
}

TEST(Draw, ColoursAbove15AreRefused)
{
    auto l = smalllevel();
    // An empty result means every char's colour byte and every zone colour is accepted.
    EXPECT_EQ(checkcolours(*l), "");
    // A colour byte of 24 is refused. Just below, 23 passes, so 23 is the largest colour byte
    // accepted here.
    l->colours[7] = 24;
    EXPECT_EQ(checkcolours(*l), "char 7 has colour byte 24 (0-15 allowed)");
    l->colours[7] = 23;  // multicolour, own colour 15
    EXPECT_EQ(checkcolours(*l), "");
    // Zone colours are checked as well: 16 as zone 3's multicolour 2 is one past 15 and is
    // refused.
    l->zone[zone_mc2][3] = 16;
    EXPECT_EQ(checkcolours(*l), "zone 3 has multicolour 2 colour 16 (0-15 allowed)");
}

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------
static picture randompicture(int w, int h, unsigned seed)
{
    // Fills w x h pixels with colours 0-15 from a generator seeded with seed, so every call with
    // the same seed gives the same picture.
    picture p;
    p.width = w;
    p.height = h;
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h; i++) p.pixels.push_back(static_cast<unsigned char>(rng() % 16));
    return p;
}

// Reads the four bytes at at as one big-endian number, the byte order PNG uses for chunk lengths
// and for IHDR's width and height.
static unsigned bigendian(const bytes &b, size_t at)
{
    return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(Png, EightBitIndexedWithTheSixteenColours)
{
    // A PNG starts with an 8-byte signature, then IHDR's length and name in bytes 8-15. IHDR's
    // data follows from byte 16: width, height, bit depth at 24, colour type at 25. With its CRC,
    // IHDR ends at byte 33, where PLTE starts.
    picture p = randompicture(32, 64, 1);
    bytes png = encodepng(p, 1);
    // The signature and IHDR take 33 bytes. A 16-entry PLTE chunk adds 12 bytes of length, name
    // and CRC plus 48 bytes of colours, which makes 60.
    ASSERT_GT(png.size(), 33u + 60);
    EXPECT_EQ(bigendian(png, 16), 32u);
    EXPECT_EQ(bigendian(png, 20), 64u);
    EXPECT_EQ(png[24], 8) << "bit depth";
    EXPECT_EQ(png[25], 3) << "colour type: palette";
    // 16 colours of 3 bytes each give a PLTE length of 48.
    EXPECT_EQ(bigendian(png, 33), 48u) << "PLTE length";
    EXPECT_EQ(std::memcmp(png.data() + 37, "PLTE", 4), 0);
    // The palette's bytes start after PLTE's length and name, at byte 41, and must match the
    // c64rgb table byte for byte.
    EXPECT_EQ(std::memcmp(png.data() + 41, c64rgb, 48), 0);
}

// One strip, several (the zlib stream joined from strips deflated apart) and
// one a row.
TEST(Png, RoundTripAtEachScaleInStrips)
{
    // encodepng's second argument is the scale and its third the number of strips, each compressed
    // apart and then joined into one zlib stream. No scaled picture here has more than 256 rows,
    // so 1000 strips means one strip per row.
    picture p = randompicture(64, 32, 2);
    for (int strips : {1, 2, 7, 1000})
        for (int scale : {1, 2, 3, 8}) {
            bytes png = encodepng(p, scale, strips);
            // Each encoding is decoded at once, so a fault in joining the strips shows up as wrong
            // pixels or a failure here.
            picture q = decodepng(png.data(), png.size());
            ASSERT_EQ(q.width, 64 * scale);
            ASSERT_EQ(q.height, 32 * scale);
            // Every output pixel must equal source pixel (x / scale, y / scale). At scale 3,
            // source pixel (1, 0) becomes the 3 x 3 square from (3, 0) to (5, 2).
            for (int y = 0; y < q.height; y++)
                for (int x = 0; x < q.width; x++)
                    ASSERT_EQ(q.pixels[y * q.width + x], p.pixels[(y / scale) * 64 + x / scale]) << scale << " " << strips;
        }
}

TEST(Png, BadPicturesFailWithAReason)
{
    // A 32 x 32 picture at scale 1, written as one IDAT chunk. Every damaged case below is cut or
    // spliced from it.
    bytes good = encodepng(randompicture(32, 32, 3), 1);
    // 33 bytes of signature and IHDR plus the 60-byte PLTE chunk put the IDAT chunk at byte 93,
    // the offset the "cut off" message names.
    const size_t idat = 33 + 12 + 48;  // after IHDR and PLTE
    const size_t idatlength = bigendian(good, idat);
    // The file must be exactly signature, IHDR, PLTE, one IDAT chunk (12 bytes of framing around
    // its data) and the 12-byte IEND, or the offsets below would not hold.
    ASSERT_EQ(good.size(), idat + 12 + idatlength + 12);
    // Dropping 20 bytes leaves idatlength + 4 - 8 bytes after the IDAT chunk's 8-byte header. With
    // 4 of those counted for the CRC, the message gives room for idatlength - 8.
    bytes cut(good.begin(), good.end() - 20);  // IEND and the IDAT chunk's last 8 bytes
    // Dropping the last 4 bytes cuts into IEND, the final chunk, which starts 12 bytes before the
    // end of the good file.
    bytes cutiniend(good.begin(), good.end() - 4);
    // A whole IDAT chunk holding half the image data, without and with IEND.
    bytes halfdata(good.begin(), good.begin() + idat);
    // Keeps the signature, IHDR and PLTE. Then the first half of the IDAT data, skipping the
    // chunk's 8-byte length and name, becomes a complete IDAT chunk of its own.
    hostilepng::append(halfdata, hostilepng::chunk("IDAT", bytes(good.begin() + idat + 8,
                                                                 good.begin() + idat + 8 + idatlength / 2)));
    // The same half-data file with an IEND after it. Its message stops at "damaged PNG picture",
    // with no detail after it.
    bytes halfdataiend = halfdata;
    hostilepng::append(halfdataiend, hostilepng::chunk("IEND", {}));
    // A palette of a million entries; an unknown critical chunk as long.
    bytes longplte(good.begin(), good.begin() + 33);
    // A 3,000,000-byte PLTE right after IHDR, followed by the good file's IDAT and IEND.
    hostilepng::append(longplte, hostilepng::chunk("PLTE", bytes(3000000, 0)));
    hostilepng::append(longplte, bytes(good.begin() + idat, good.end()));
    bytes longcritical = longplte;
    // Bytes 37-40 are the name of the chunk at byte 33. ABCD starts with an upper-case letter,
    // which in PNG marks a chunk critical, so it cannot be skipped as ancillary.
    std::memcpy(longcritical.data() + 33 + 4, "ABCD", 4);
    bytes badcrc = good;
    badcrc[30] ^= 1;  // inside IHDR: its CRC no longer matches
    // Starts with a GIF signature instead of PNG's 8 bytes.
    bytes notpng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    // Neither 36 nor 44 is a multiple of 8.
    bytes wide = encodepng(randompicture(36, 32, 4), 1), high = encodepng(randompicture(32, 44, 4), 1);
    // 8192 is past 8160, which is 255 blocks of 32 pixels.
    bytes huge = encodepng(randompicture(8192, 32, 5), 1);
    struct {
        const char *what;
        bytes data;
        std::string message;
    } cases[] = {
        {"empty", {}, "not a PNG picture"},
        {"GIF", notpng, "not a PNG picture"},
        {"cut off", cut, "damaged PNG picture: the IDAT chunk at byte 93 claims " + std::to_string(idatlength) +
                             " bytes, the file has room for " + std::to_string(idatlength - 8)},
        {"cut in IEND", cutiniend,
         "damaged PNG picture: the file ends inside the chunk at byte " + std::to_string(good.size() - 12)},
        {"image data cut short", halfdata, "damaged PNG picture: the image data ends before the last row"},
        {"image data cut short, then IEND", halfdataiend, "damaged PNG picture"},
        {"long PLTE", longplte, "damaged PNG picture: the PLTE chunk at byte 33 is 3000000 bytes long"},
        {"long critical chunk", longcritical, "damaged PNG picture: the ABCD chunk at byte 33 is 3000000 bytes long"},
        {"bad CRC", badcrc, "damaged PNG picture"},
        {"36 wide", wide, "the picture is 36 x 32 pixels; both sides must be multiples of 8"},
        {"44 high", high, "the picture is 32 x 44 pixels; both sides must be multiples of 8"},
        {"8192 wide", huge, "the picture is 8192 x 32 pixels; at most 8160 x 8160 (255 x 255 blocks)"},
    };
    // Each case is decoded inside failureof. A decode that throws nothing returns "", which
    // matches none of the messages.
    for (auto &c : cases) EXPECT_EQ(failureof([&] { decodepng(c.data.data(), c.data.size()); }), c.message) << c.what;
}

// A 32 x 32 PNG of C64 colour 0 with pixel (5, 7) in the colour rgb, as
// RGB pixels or as a palette picture.
static bytes pngwithpixel(const unsigned char rgb[3], bool indexed)
{
    // Writes with libpng's simplified API. image is zeroed first and given its version, as that
    // API expects before any other field is used.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 32;
    bytes pixels, colourmap;
    if (indexed) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        // Two palette entries: index 0 is black, index 1 is the colour under test.
        image.colormap_entries = 2;
        colourmap = {0, 0, 0, rgb[0], rgb[1], rgb[2]};
        pixels.assign(32 * 32, 0);
        // Row 7, column 5 of the 32-wide array of palette indices.
        pixels[7 * 32 + 5] = 1;
    } else {
        image.format = PNG_FORMAT_RGB;
        pixels.assign(32 * 32 * 3, 0);
        // In RGB form each pixel takes three bytes, so pixel (5, 7) starts at byte (7 * 32 + 5) *
        // 3.
        std::memcpy(&pixels[(7 * 32 + 5) * 3], rgb, 3);
    }
    png_alloc_size_t size = 0;
    const void *map = indexed ? colourmap.data() : nullptr;
    // The first call passes no buffer and so only learns the size needed. If either call fails the
    // result is empty, which the caller's size assertion catches.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
    bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, map)) return {};
    // Trims the buffer to the size the second call reports writing.
    png.resize(size);
    return png;
}

// A colour exactly 24 from a colour of the palette (squared distance 576)
// is that colour; one step farther (577 and more) is refused, through the
// RGB and the palette path alike.
TEST(Png, ColoursAtAndJustPastTheTolerance)
{
    // Each case moves one palette colour by (dr, dg, db), and the squared distance decides. (8,
    // 16, 16) gives 64 + 256 + 256 = 576, which is accepted; (8, 16, 17) gives 64 + 256 + 289 =
    // 609, which is refused.
    struct {
        int colour, dr, dg, db;
        bool accepted;
    } cases[] = {
        {0, 24, 0, 0, true},      {0, 24, 1, 0, false},     // along one axis: 576, 577
        {0, 8, 16, 16, true},     {0, 8, 16, 17, false},    // all three: 576, 609
        {1, 0, -24, 0, true},     {1, -1, -24, 0, false},   // downwards from white
        {12, -16, 8, -16, true},  {12, -16, 9, -16, false}, // grey, both ways
        {6, 0, 0, 24, true},      {6, 1, 0, 24, false},
    };
    // Stops the build if the tolerance changes, because every case is placed exactly at 24 or just
    // past it.
    static_assert(colourtolerance == 24);
    for (auto &c : cases)
        for (bool indexed : {false, true}) {
            // The palette colour plus the case's offsets, channel by channel.
            unsigned char rgb[3] = {static_cast<unsigned char>(c64rgb[c.colour][0] + c.dr),
                                    static_cast<unsigned char>(c64rgb[c.colour][1] + c.dg),
                                    static_cast<unsigned char>(c64rgb[c.colour][2] + c.db)};
            SCOPED_TRACE(testing::Message() << "colour " << c.colour << " + (" << c.dr << ", " << c.dg << ", " << c.db
                                            << (indexed ? ") in a palette" : ") as RGB"));
            // Every case is written both as RGB and as a palette picture, so both decoding paths
            // meet the same colours.
            bytes png = pngwithpixel(rgb, indexed);
            ASSERT_GT(png.size(), 26u);
            // Byte 25 is IHDR's colour type: 3 for a palette picture, 2 for RGB. This confirms
            // pngwithpixel wrote the form under test.
            ASSERT_EQ(png[25], indexed ? 3 : 2) << "colour type: palette or RGB";
            // c64palettes[0] is the levelsmith palette, as Palette.NamesAndTable checks. Passing
            // it fixes the palette, so decodepng does not choose one.
            const c64palette *editor = &c64palettes[0];
            if (c.accepted) {
                picture p;
                EXPECT_EQ(failureof([&] { p = decodepng(png.data(), png.size(), editor); }), "");
                ASSERT_EQ(p.pixels.size(), 32u * 32);
                EXPECT_EQ(p.pixels[7 * 32 + 5], c.colour);
                // The neighbouring pixel (6, 7) is black in the source and must read back as
                // colour 0.
                EXPECT_EQ(p.pixels[7 * 32 + 6], 0);
            } else {
                char hex[8];
                // Prints the pixel as #rrggbb, 7 characters plus the terminator, in the form the
                // failure message uses.
                std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
                EXPECT_EQ(failureof([&] { decodepng(png.data(), png.size(), editor); }),
                          std::string("1 pixel is farther than 24 from every colour of the levelsmith palette:\n"
                                      "  pixel (5, 7) has colour ") + hex);
            }
        }
}

// A chunk whose length claims more than the file holds is refused before
// libpng sees it, whichever chunk it is: libpng would allocate and clear
// what a text, palette suggestion or profile chunk claims before finding
// the bytes missing. (The program's tests hold the refusal to a memory
// limit.)
TEST(Png, ChunksClaimingMoreThanTheFileAreRefused)
{
    // Ancillary chunks, IDAT and an unknown lower-case name all get the same check of length
    // against the file.
    for (const char *name : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "IDAT", "abCd"}) {
        // chunkbomb builds a 201-byte file (checked just below) with the named chunk at byte 48
        // claiming 2147483647 bytes.
        bytes bomb = hostilepng::chunkbomb(name);
        // From byte 48, 201 - 48 = 153 bytes remain. Less the chunk's 8-byte header and 4-byte
        // CRC, that leaves room for 141 data bytes, the number every message below reports.
        ASSERT_EQ(bomb.size(), 201u);
        EXPECT_EQ(failureof([&] { decodepng(bomb.data(), bomb.size()); }),
                  "damaged PNG picture: the " + std::string(name) +
                      " chunk at byte 48 claims 2147483647 bytes, the file has room for 141")
            << name;
    }
    // Just one byte more than there is; a length that is no PNG length;
    // a name that is no name.
    bytes onemore = hostilepng::chunkbomb("tEXt");
    // Rewrites the big-endian length as 142, one byte more than the 141 that fit.
    onemore[48 + 3] = 142, onemore[48 + 2] = onemore[48 + 1] = onemore[48] = 0;
    bytes huge = onemore;
    // With its top byte set to 0xff the length reads 0xff00008e, which is 4278190222. The message
    // prints it in full as an unsigned number.
    huge[48] = 0xff;
    bytes noname = hostilepng::chunkbomb("tEXt");
    // The chunk's name occupies bytes 52-55. A 1 in byte 53 is no letter, so the message calls it
    // only "a chunk".
    noname[53] = 1;
    struct {
        const char *what;
        bytes data;
        std::string message;
    } cases[] = {
        {"one byte more", onemore, "damaged PNG picture: the tEXt chunk at byte 48 claims 142 bytes, the file has room for 141"},
        {"length over 2^31", huge, "damaged PNG picture: the tEXt chunk at byte 48 claims 4278190222 bytes, the file has room for 141"},
        {"no name", noname, "damaged PNG picture: a chunk at byte 48 claims 2147483647 bytes, the file has room for 141"},
    };
    for (auto &c : cases) EXPECT_EQ(failureof([&] { decodepng(c.data.data(), c.data.size()); }), c.message) << c.what;
}

// Text, profile and other ancillary chunks are skipped unread, however
// large, wherever they stand and whatever their CRC; the picture reads.
TEST(Png, AncillaryChunksAreSkippedUnread)
{
    // A 3 MiB filler that makes the zTXt chunk far larger than the picture's own data.
    bytes big(3 << 20, 0xa5);
    // A keyword, a NUL separator, then the text: the layout a tEXt chunk uses.
    bytes extra = hostilepng::chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'});
    hostilepng::append(extra, hostilepng::chunk("zTXt", big));
    bytes badcrc = hostilepng::chunk("iCCP", {'p', 0, 0, 1, 2, 3});
    // Flipping the chunk's last byte breaks the CRC of the iCCP chunk.
    badcrc.back() ^= 1;
    hostilepng::append(extra, badcrc);
    hostilepng::append(extra, hostilepng::chunk("sPLT", {'s', 0, 8, 0, 0, 0, 0, 0, 0}));
    // A 64 x 32 black picture that also carries the extra chunks. Its pixels must read back all
    // zero despite them.
    bytes png = hostilepng::blackpicture(64, 32, 0, extra);
    picture p = decodepng(png.data(), png.size());
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 32);
    EXPECT_EQ(p.pixels, bytes(64 * 32, 0));
    // An encoder's own picture with the same chunks between IHDR and PLTE
    // and after IEND.
    picture q = randompicture(64, 32, 7);
    bytes made = encodepng(q, 1);
    // Offset 33 is right after IHDR, so this copy of the chunks sits between IHDR and PLTE.
    made.insert(made.begin() + 33, extra.begin(), extra.end());
    // A second copy goes after IEND.
    hostilepng::append(made, extra);
    EXPECT_EQ(decodepng(made.data(), made.size()).pixels, q.pixels);
}

// Image data that runs on past the picture is not inflated: reading stops
// at the last row (the program's tests hold it to a CPU time limit with
// gigabytes more), and image data far larger than the picture can need is
// refused before any of it is read.
TEST(Png, ImageDataPastThePicture)
{
    // Sizes of extra image data, in MiB, past what a 64 x 64 picture needs. The pixels must still
    // read as black each time.
    for (int mib : {0, 1, 64}) {
        bytes png = hostilepng::blackpicture(64, 64, static_cast<uint64_t>(mib));
        picture p = decodepng(png.data(), png.size());
        EXPECT_EQ(p.pixels, bytes(64 * 64, 0)) << mib;
    }
    bytes over = hostilepng::blackpicture(32, 32, 1200);  // 1.2 GiB of zeros in 1.2 MB
    EXPECT_EQ(failureof([&] { decodepng(over.data(), over.size()); }),
              "the picture has " + std::to_string(over.size() - 33 - 15 - 12) +
                  " bytes of image data, more than a 32 x 32 picture can need (1051136)");
}

// ---------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------
// A picture of the colours in turn, in diagonal stripes.
static picture picturewithcolours(int w, int h, const std::vector<int> &colours)
{
    picture p;
    p.width = w;
    p.height = h;
    // Pixel (x, y) takes colour (x + y) mod the count, which gives diagonal stripes. With a single
    // colour, as several tests pass, the picture is plain.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.pixels.push_back(static_cast<unsigned char>(colours[(x + y) % colours.size()]));
    return p;
}

// One pixel with a colour of its own. rgb is packed as 0xRRGGBB.
struct rgbpixel {
    int x, y;
    uint32_t rgb;
};

// The picture in the palette's colours as RGB pixels, each channel moved
// by `off` (kept within 0-255), the odd pixels in colours of their own.
static bytes rgbpng(const picture &p, const c64palette &palette, int off = 0, const std::vector<rgbpixel> &odd = {})
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    bytes pixels;
    // Each C64 colour becomes the palette's three channels, each moved by off and clamped, so off
    // 5 on a channel of 253 gives 255.
    for (unsigned char c : p.pixels)
        for (int k = 0; k < 3; k++) pixels.push_back(static_cast<unsigned char>(std::clamp(palette.rgb[c][k] + off, 0, 255)));
    // Odd pixels overwrite after the shift. Shifting rgb by 16, 8 and 0 takes red, green and blue
    // in turn.
    for (const rgbpixel &o : odd)
        for (int k = 0; k < 3; k++)
            pixels[(static_cast<size_t>(o.y) * p.width + o.x) * 3 + k] = static_cast<unsigned char>(o.rgb >> (16 - 8 * k));
    // The same two calls as in pngwithpixel, first for the size and then to write. The result is
    // empty if either call fails.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    png.resize(size);
    return png;
}

// Looks up a palette by name and aborts on an unknown name, so callers can use the result without
// checking for null.
static const c64palette &palettecalled(const char *name)
{
    const c64palette *p = palettenamed(name);
    if (!p) std::abort();
    return *p;
}

TEST(Palette, NamesAndTable)
{
    // The names come in table order and are joined for use in messages.
    EXPECT_EQ(palettenames(), "levelsmith, pepto, colodore or c64wiki");
    EXPECT_EQ(palettenamed("levelsmith"), &c64palettes[0]);
    // Names match whatever their case: "Pepto" finds entry 1.
    EXPECT_EQ(palettenamed("Pepto"), &c64palettes[1]);
    // An unknown name and an empty name both give nullptr.
    EXPECT_EQ(palettenamed("vice"), nullptr);
    EXPECT_EQ(palettenamed(""), nullptr);
    // Entry 0's colour table is c64rgb itself, the same table Png.EightBitIndexed finds in
    // encodepng's PLTE.
    EXPECT_EQ(c64palettes[0].rgb, c64rgb);
    // As published: pepto's blue, colodore's cyan, the wiki's light blue.
    EXPECT_EQ(bytes(palettecalled("pepto").rgb[6], palettecalled("pepto").rgb[6] + 3), (bytes{0x35, 0x28, 0x79}));
    // Each check copies one 3-byte entry out of a palette's table and compares it with the
    // expected bytes.
    EXPECT_EQ(bytes(palettecalled("colodore").rgb[3], palettecalled("colodore").rgb[3] + 3), (bytes{0x75, 0xce, 0xc8}));
    EXPECT_EQ(bytes(palettecalled("c64wiki").rgb[14], palettecalled("c64wiki").rgb[14] + 3), (bytes{0x00, 0x88, 0xff}));
}

// A picture of all 16 colours, drawn in each palette (RGB exactly, RGB a
// little off, and as levelport's own palette PNG), reads to the same C64
// colours, the palette found named.
TEST(Palette, EachPaletteIsFoundFromThePicturesColours)
{
    // Seeded random pixels over 64 x 32. The check below needs every pixel to come back as the
    // same C64 colour.
    picture p = randompicture(64, 32, 11);
    // Each palette is drawn in four forms, and every form must be read back and recognised as that
    // palette.
    for (const c64palette &palette : c64palettes) {
        struct {
            const char *form;
            bytes png;
        } forms[] = {
            {"RGB", rgbpng(p, palette)},
            {"RGB + 5", rgbpng(p, palette, 5)},
            {"RGB - 4", rgbpng(p, palette, -4)},
            {"indexed", encodepng(p, 1, 0, palette)},
        };
        for (auto &f : forms) {
            SCOPED_TRACE(std::string(palette.name) + ", " + f.form);
            ASSERT_GT(f.png.size(), 8u);
            // A null palette argument lets decodepng choose, and used receives the palette it
            // chose.
            const c64palette *used = nullptr;
            picture got;
            EXPECT_EQ(failureof([&] { got = decodepng(f.png.data(), f.png.size(), nullptr, &used); }), "");
            EXPECT_EQ(got.pixels, p.pixels);
            // Offsets of +5 and -4 on all three channels give squared distances of 75 and 48, well
            // inside 576, and must still pick this palette.
            EXPECT_EQ(used, &palette);
        }
    }
}

// Colours every palette has (black and white) go to the first; one colour
// only a palette has decides.
TEST(Palette, EqualsGoToTheFirst)
{
    // Black and white stripes only.
    picture p = picturewithcolours(16, 8, {0, 1});
    bytes png = rgbpng(p, c64palettes[0]);
    const c64palette *used = nullptr;
    // Black and white are in every palette, so the choice falls to the first, levelsmith.
    decodepng(png.data(), png.size(), nullptr, &used);
    EXPECT_EQ(used, &c64palettes[0]);
    // One pixel in colour 6 drawn with colodore's table is enough to make the decoder choose
    // colodore instead of the first palette.
    p.pixels[5] = 6;
    png = rgbpng(p, palettecalled("colodore"));
    decodepng(png.data(), png.size(), nullptr, &used);
    EXPECT_EQ(used, &palettecalled("colodore"));
}

// --palette's palette is used even where another fits better; colours far
// from it fail, naming it.
TEST(Palette, AGivenPaletteIsUsed)
{
    picture p = randompicture(32, 16, 12);
    bytes png = rgbpng(p, palettecalled("pepto"));
    const c64palette *used = nullptr;
    // With pepto given, the pixels read back unchanged, and used reports pepto.
    EXPECT_EQ(decodepng(png.data(), png.size(), &palettecalled("pepto"), &used).pixels, p.pixels);
    EXPECT_EQ(used, &palettecalled("pepto"));
    // Read against c64wiki, pepto's colours fall outside the tolerance. The message uses the
    // plural form and names the palette given.
    std::string message = failureof([&] { decodepng(png.data(), png.size(), &palettecalled("c64wiki")); });
    EXPECT_NE(message.find("pixels are farther than 24 from every colour of the c64wiki palette:\n  pixel ("),
              std::string::npos)
        << message;
    // "closest" appears only when the decoder chose the palette itself, as in the next test.
    EXPECT_EQ(message.find("closest"), std::string::npos) << message;
}

// When no palette holds every colour, the far pixels are named in the
// palette that holds the most.
TEST(Palette, NoneFitsTheClosestIsNamed)
{
    picture p = randompicture(32, 16, 13);
    // Colodore's colours everywhere except pixel (9, 3), which is #ff00c8. The message names
    // colodore, which fits every other pixel, and lists that one pixel.
    bytes png = rgbpng(p, palettecalled("colodore"), 0, {{9, 3, 0xff00c8}});
    EXPECT_EQ(failureof([&] { decodepng(png.data(), png.size()); }),
              "1 pixel is farther than 24 from every colour of the colodore palette, the closest (no palette holds "
              "every colour of the picture):\n  pixel (9, 3) has colour #ff00c8");
}

// Far pixels are counted all, the first 20 named in reading order.
TEST(Palette, FarPixelsNamedUpToTwenty)
{
    // Counts just around the limit of 20 named pixels, and one far past it.
    for (int count : {1, 19, 20, 21, 600}) {
        SCOPED_TRACE(count);
        // Black, every third pixel of the first count * 3 blue #0000ff.
        std::vector<rgbpixel> far;
        std::string want = std::to_string(count) + (count == 1 ? " pixel is" : " pixels are") +
                           " farther than 24 from every colour of the pepto palette:";
        for (int i = 0; i < count; i++) {
            // Every third pixel in reading order: i = 22 gives 66, which is (2, 1) in the 64-wide
            // picture. At 600, the last index is 1797, still inside the 2560 pixels of 64 x 40.
            int x = i * 3 % 64, y = i * 3 / 64;
            far.push_back({x, y, 0x0000ff});
            if (i < 20) want += "\n  pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour #0000ff";
        }
        // Past 20, the message adds the count of pixels it did not name.
        if (count > 20) want += "\n  and " + std::to_string(count - 20) + " more";
        // A black picture in levelsmith's colours, read against pepto. Only the blue pixels may
        // fail, so levelsmith's black has to lie within tolerance of pepto's.
        bytes png = rgbpng(picturewithcolours(64, 40, {0}), c64palettes[0], 0, far);
        EXPECT_EQ(failureof([&] { decodepng(png.data(), png.size(), &palettecalled("pepto")); }), want);
    }
}

// ---------------------------------------------------------------------------
// Cutting pictures
// ---------------------------------------------------------------------------
TEST(Cut, MulticolourLevelRoundTrips)
{
    auto l = smalllevel();
    // The whole map is drawn in zone 0's colours, so one set of shared colours fits every cell.
    picture p = drawmap(*l, 0);
    cutoptions o;
    o.multicolour = true;
    // No colours are given in o, so the cut finds the background and the shared colours itself.
    auto back = cutpicture(p, o);
    // Drawing the cut level back must reproduce the picture pixel for pixel.
    EXPECT_EQ(drawmap(*back, -1).pixels, p.pixels);
    EXPECT_EQ(back->mapwidth, 3);
    EXPECT_EQ(back->mapheight, 2);
    EXPECT_EQ(back->zone[zone_bg][0], 6);
    // Zone 0 holds the whole map.
    EXPECT_EQ(back->zone[zone_x2][0], 3);
    EXPECT_EQ(back->zone[zone_y2][0], 2);
    // The empty block is shared by the three empty cells; its chars by all.
    EXPECT_EQ(back->map[0], 0);
    // Here the cut numbers the blocks in the order they appear along row 0: source block 1 becomes
    // 0, block 2 becomes 1, and the empty block becomes 2.
    EXPECT_EQ(back->map[1], 1);
    EXPECT_EQ(back->map[2], 2);
    EXPECT_EQ(back->map[255], 2);
    EXPECT_EQ(back->map[257], 0);
    // Only three distinct blocks are kept, however many cells use them.
    EXPECT_EQ(countblocks(back->blocks.data()), 3);
}

TEST(Cut, SingleColourLevelRoundTrips)
{
    // A level of random single-colour chars, with random row bytes and colour bytes 0-7.
    auto l = newlevel();
    std::mt19937 rng(9);
    // 200 chars, 40 blocks built from them and a 12 x 7 map built from the blocks, all from seed
    // 9.
    for (int c = 0; c < 200; c++) {
        for (int i = 0; i < 8; i++) l->chars[c * 8 + i] = static_cast<unsigned char>(rng());
        l->colours[c] = static_cast<unsigned char>(rng() % 8);
    }
    for (int i = 0; i < 40 * 16; i++) l->blocks[i] = static_cast<unsigned char>(rng() % 200);
    l->mapwidth = 12;
    l->mapheight = 7;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 12; c++) l->map[r * 255 + c] = static_cast<unsigned char>(rng() % 40);
    // Background 14, outside the 0-7 range the chars' own colours use.
    l->zone[zone_bg][0] = 14;
    l->zone[zone_x2][0] = 12;
    l->zone[zone_y2][0] = 7;
    picture p = drawmap(*l, -1);
    // -1 leaves the background for the cut to find and 14 gives it. Either way the cut level must
    // end up with background 14.
    for (int bg : {-1, 14}) {
        cutoptions o;
        o.background = bg;
        auto back = cutpicture(p, o);
        EXPECT_EQ(drawmap(*back, -1).pixels, p.pixels) << bg;
        EXPECT_EQ(back->zone[zone_bg][0], 14) << bg;
        // Single colour only: every char the blocks use.
        for (int i = 0; i < countblocks(back->blocks.data()) * 16; i++)
            EXPECT_FALSE(ismulticolour(back->colours[back->blocks[i]])) << i;
    }
}

// Builds a picture of blocks from a function giving the colour of each pixel.
static picture picturewith(int bw, int bh, const std::function<int(int, int)> &colour)
{
    // The picture is bw x bh blocks of 32 pixels, and colour(x, y) gives each pixel's colour.
    picture p;
    p.width = bw * 32;
    p.height = bh * 32;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) p.pixels.push_back(static_cast<unsigned char>(colour(x, y)));
    return p;
}

// Every cell that makes no char is named, with its colours and why.
TEST(Cut, CellsAgainstTheRules)
{
    // In the multicolour cases, x 36-39 are 11 and x 40 onward are 13, so the found shared colours
    // are 0, 11 and 13. A lone pixel 3 or 17 is the right half of a pair (2-3 or 16-17), so its
    // colour is not in pairs.
    struct cutcase {
        const char *what;
        bool multicolour;
        int background;
        std::function<int(int, int)> colour;
        const char *message;
    } cases[] = {
        {"three colours in one cell", false, 0, [](int x, int y) { return x == 9 && y == 33 ? 2 : x == 10 && y == 33 ? 3 : 0; },
         "1 cell breaks the rule that a single-colour char shows the background (0) and one colour 0-7:\n"
         "  cell (1, 4) at pixel (8, 32) has colours 0, 2, 3: 2 colours besides the background"},
        {"single colour 12", false, 0, [](int x, int) { return x == 40 ? 12 : 0; },
         "8 cells break the rule that a single-colour char shows the background (0) and one colour 0-7:\n"
         "  cell (5, 0) at pixel (40, 0) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 1) at pixel (40, 8) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 2) at pixel (40, 16) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 3) at pixel (40, 24) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 4) at pixel (40, 32) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 5) at pixel (40, 40) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 6) at pixel (40, 48) has colours 0, 12: 12 is above 7\n"
         "  cell (5, 7) at pixel (40, 56) has colours 0, 12: 12 is above 7"},
        {"half a multicolour pixel", true, 0, [](int x, int y) { return (x < 8 && y < 8) ? (x == 3 ? 14 : x == 0 ? 2 : 0) : x >= 40 ? 13 : x >= 36 ? 11 : 0; },
         "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the three "
         "shared colours (0, 11, 13) and one colour 0-7:\n"
         "  cell (0, 0) at pixel (0, 0) has colours 0, 2, 14: 14 is above 7 and not shared"},
        {"shared colours out of pairs", true, 0, [](int x, int y) { return y == 9 && x == 17 ? 11 : y == 10 && x < 32 ? 2 : x >= 40 ? 13 : x >= 36 ? 11 : 0; },
         "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the three "
         "shared colours (0, 11, 13) and one colour 0-7:\n"
         "  cell (2, 1) at pixel (16, 8) has colours 0, 2, 11: the shared colours in pixels not in pairs"},
        {"two own colours and two above 7", true, 0, [](int x, int y) { return y == 40 && x >= 48 ? (x == 50 ? 3 : x == 52 ? 4 : x == 58 ? 9 : x == 60 ? 10 : 13) : x >= 40 ? 13 : x >= 36 ? 11 : 0; },
         "2 cells break the rule that a char shows the background and one colour 0-7, or in pixels two wide the three "
         "shared colours (0, 11, 13) and one colour 0-7:\n"
         "  cell (6, 5) at pixel (48, 40) has colours 3, 4, 13: 2 colours besides the shared ones\n"
         "  cell (7, 5) at pixel (56, 40) has colours 9, 10, 13: 9, 10 are above 7 and not shared"},
    };
    // Each picture is 2 x 2 blocks, 64 x 64 pixels. Cells are 8 pixels square, so cell (5, 0)
    // starts at pixel (40, 0) and the full column x 40 crosses 8 cells.
    for (auto &c : cases) {
        cutoptions o;
        o.multicolour = c.multicolour;
        o.background = c.background;
        picture p = picturewith(2, 2, c.colour);
        EXPECT_EQ(failureof([&] { cutpicture(p, o); }), c.message) << c.what;
    }
}

// In multicolour a char's own colour is 0-7 (its colour byte is 8 + own);
// a colour 8-15 that is not one of the three shared ones has no place in a
// cell. Each picture is one block of the background with cell (1, 2) in
// pixel pairs: every row background, mc, mc2, background, except the first,
// whose last pair is the cell's fourth colour.
TEST(Cut, UnsharedColoursAbove7AreNoOwnColour)
{
    // Each case draws one block of its background and patterns only cell (1, 2), then cuts it in
    // multicolour with the shared colours the case gives.
    struct mccase {
        const char *what;
        int background, mc1, mc2;  // given; -1 found from the picture
        int bgpixels, fourth;      // the picture's background and the fourth colour
        const char *message;       // empty: cut, the fourth the char's own colour
    } cases[] = {
        {"own 7, shared given", 0, 11, 12, 0, 7, ""},
        {"own 7, shared found", -1, -1, -1, 8, 7, ""},
        {"9, shared given", 0, 11, 12, 0, 9,
         "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the "
         "three shared colours (0, 11, 12) and one colour 0-7:\n"
         "  cell (1, 2) at pixel (8, 16) has colours 0, 9, 11, 12: 9 is above 7 and not shared"},
        {"15, shared given", 0, 11, 12, 0, 15,
         "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the "
         "three shared colours (0, 11, 12) and one colour 0-7:\n"
         "  cell (1, 2) at pixel (8, 16) has colours 0, 11, 12, 15: 15 is above 7 and not shared"},
        // Four colours 8-15 and the fourth the rarest: the other three are
        // found as the shared ones.
        {"10, shared found", -1, -1, -1, 8, 10,
         "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the "
         "three shared colours (8, 11, 12) and one colour 0-7:\n"
         "  cell (1, 2) at pixel (8, 16) has colours 8, 10, 11, 12: 10 is above 7 and not shared"},
    };
    for (auto &c : cases) {
        picture p = picturewith(1, 1, [&](int x, int y) {
            // Every pixel outside cell (1, 2), which spans x 8-15 and y 16-23, shows the
            // background.
            if (x < 8 || x > 15 || y < 16 || y > 23) return c.bgpixels;
            // -1 marks a pair drawn in the background. Pairs 1 and 2 show the shared colours 11
            // and 12.
            static const int row[4] = {-1, 11, 12, -1};
            // x 8-9 is pair 0, x 10-11 pair 1, and so on up to pair 3 at x 14-15.
            int pair = (x - 8) / 2;
            // Only the cell's first row puts the case's fourth colour in its last pair.
            if (y == 16 && pair == 3) return c.fourth;
            return row[pair] < 0 ? c.bgpixels : row[pair];
        });
        cutoptions o;
        o.multicolour = true;
        o.background = c.background;
        o.mc1 = c.mc1;
        o.mc2 = c.mc2;
        std::unique_ptr<level> l;
        EXPECT_EQ(failureof([&] { l = cutpicture(p, o); }), c.message) << c.what;
        // Checked only when the case expects success and a level came back.
        if (!*c.message && l) {
            // Char numbers run row by row in a block, so cell (1, 2) of block map[0] is entry 2 *
            // 4 + 1.
            int ch = l->blocks[l->map[0] * 16 + 2 * 4 + 1];
            // The char's colour byte must be 8 plus the fourth colour, which marks it multicolour
            // with that colour as its own.
            EXPECT_EQ(l->colours[ch], 8 + c.fourth) << c.what;
            EXPECT_EQ(drawmap(*l, -1).pixels, p.pixels) << c.what;
        }
    }
    // A cell of only the background and an unshared 9, in pairs: neither a
    // multicolour nor a single-colour char.
    picture p = picturewith(1, 1, [](int x, int y) { return x >= 8 && x < 12 && y < 8 ? 9 : 0; });
    // In the picture above, only x 8-11 of cell (1, 0) are 9, two pairs of 9 on background 0.
    cutoptions o;
    o.multicolour = true;
    o.background = 0, o.mc1 = 11, o.mc2 = 12;
    EXPECT_EQ(failureof([&] { cutpicture(p, o); }),
              "1 cell breaks the rule that a char shows the background and one colour 0-7, or in pixels two wide the "
              "three shared colours (0, 11, 12) and one colour 0-7:\n"
              "  cell (1, 0) at pixel (8, 0) has colours 0, 9: 9 is above 7 and not shared");
}

TEST(Cut, SharedColoursFoundFromThePicture)
{
    // Mostly 3, then 12, then 1, a little 9 and 4: 12 and 9 must be shared
    // (colours 8-15 cannot be own colours); the third is the commoner of the
    // rest; the most common of the chosen is the background.
    picture p = picturewith(1, 1, [](int x, int y) {
        // Counted over the 32 x 32 block: 3 covers 512 + 64 + 88 = 664 pixels, 12 covers 256, 1
        // covers 64, 9 covers 32, and 4 covers the 8 pixels of pair 16-17.
        if (y < 16) return 3;
        if (y < 24) return 12;
        if (y < 28) return x < 16 ? 1 : 3;
        return x < 8 ? 9 : x == 16 || x == 17 ? 4 : 3;
    });
    cutoptions o;
    o.multicolour = true;
    auto l = cutpicture(p, o);
    // 12 and 9 are above 7 and so must be shared. The third shared colour is 3, the commonest of
    // the rest, and 3, with 664 pixels, is also the commonest of the three, so it is the
    // background. 12, with 256 against 9's 32, becomes multicolour 1.
    EXPECT_EQ(l->zone[zone_bg][0], 3);
    EXPECT_EQ(l->zone[zone_mc1][0], 12);
    EXPECT_EQ(l->zone[zone_mc2][0], 9);
    EXPECT_EQ(drawmap(*l, -1).pixels, p.pixels);
    // With multicolour 2 fixed at 3, the two found colours are 12 and 9. 12, the commoner, becomes
    // the background and 9 becomes multicolour 1.
    o.mc2 = 3;  // given colours stay; the others are found around them
    l = cutpicture(p, o);
    EXPECT_EQ(l->zone[zone_bg][0], 12);
    EXPECT_EQ(l->zone[zone_mc1][0], 9);
    EXPECT_EQ(l->zone[zone_mc2][0], 3);
    EXPECT_EQ(drawmap(*l, -1).pixels, p.pixels);
}

// 255 different chars fit (char 255 is not kept in the level's files);
// one more fails, naming the count and the first cell over.
TEST(Cut, CharLimit)
{
    // 16 blocks, 256 cells in cutting order; the first count cells show
    // the bits of their number + 1 down their left column, the rest are
    // empty.
    auto charpicture = [](int count) {
        // Cutting goes block by block: x / 32 picks one of the 16 blocks, and each block holds 16
        // cells, counted by row, then column, inside it.
        return picturewith(16, 1, [count](int x, int y) {
            int cell = (x / 32) * 16 + (y / 8) * 4 + (x % 32) / 8;
            // Cells past count are empty and so share one char.
            int n = cell < count ? cell + 1 : 0;
            // Only pixel column x % 8 == 0 is drawn. Row y % 8 shows bit 7 - y % 8 of n, so n = 5
            // lights rows 5 and 7.
            return x % 8 == 0 && (n >> (7 - y % 8)) & 1 ? 1 : 0;
        });
    };
    cutoptions o;
    o.background = 0;
    // 254 numbered chars plus the empty char make 255, exactly the limit.
    EXPECT_EQ(failureof([&] { cutpicture(charpicture(254), o); }), "");
    // 255 numbered chars plus the empty one make 256. The first empty cell, cell 255, last of
    // block 15, is the first over the limit: x 15 * 32 + 24 = 504, y 24, cell (63, 3).
    EXPECT_EQ(failureof([&] { cutpicture(charpicture(255), o); }),
              "the picture needs 256 different chars, at most 255 fit; the first over the limit is cell (63, 3) at "
              "pixel (504, 24)");
}

TEST(Cut, BlockLimit)
{
    // Block k shows the bits of k as its 16 chars: empty or a full char.
    auto blockpicture = [](int count) {
        // 255 x 2 blocks, 8160 x 64 pixels.
        return picturewith(255, 2, [count](int x, int y) {
            // The block's number in reading order over the 255-wide map.
            int k = (y / 32) * 255 + x / 32;
            // The char's position in its block, 0-15 row by row, picks the bit of k that decides
            // whether the char is full of colour 1.
            int bit = ((y % 32) / 8) * 4 + (x % 32) / 8;
            return k < count && (k >> bit) & 1 ? 1 : 0;
        });
    };
    cutoptions o;
    o.background = 0;
    // Blocks 0-255 all differ, and every block from 256 on is empty like block 0, so 256 distinct
    // blocks fit.
    EXPECT_EQ(failureof([&] { cutpicture(blockpicture(256), o); }), "");
    // With 300 blocks, block 256 is the first over the limit: row 1, column 256 - 255 = 1, pixel
    // (32, 32).
    EXPECT_EQ(failureof([&] { cutpicture(blockpicture(300), o); }),
              "the picture needs 300 different blocks, at most 256 fit; the first over the limit is block (1, 1) at "
              "pixel (32, 32)");
}

// A picture of whole cells fills whole blocks with background cells on
// the right and at the bottom: drawn back, it is the picture with the
// padding around it.
TEST(Cut, PaddedToWholeBlocksWithBackground)
{
    // 200 high pads to 7 blocks, because 200 / 32 is 6.25. 8160, 255 blocks of 32, is the largest
    // side.
    struct {
        int width, height, blockswide, blockshigh;
        bool multicolour;
    } cases[] = {
        {320, 200, 10, 7, false}, {320, 200, 10, 7, true}, {8, 8, 1, 1, false},     {40, 16, 2, 1, true},
        {8160, 8, 255, 1, false}, {8, 8160, 1, 255, false}, {64, 32, 2, 1, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.multicolour ? " multicolour" : ""));
        // Mostly blue (the background); white in the top left of every
        // other cell, cyan pairs in the rest.
        picture p;
        p.width = c.width;
        p.height = c.height;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                // Cells alternate like a checkerboard. Even cells get a white top-left pixel; odd
                // cells get cyan in pixels 4-7 of row 3, two whole pairs.
                bool odd = (x / 8 + y / 8) % 2;
                bool corner = !odd && x % 8 == 0 && y % 8 == 0, pair = odd && y % 8 == 3 && x % 8 >= 4;
                p.pixels.push_back(static_cast<unsigned char>(corner ? 1 : pair ? 3 : 6));
            }
        // In multicolour the lone white pixel would be half a pair, so pixel x + 1 of each even
        // cell's top row is whitened too. x starts at 0 or 8 depending on the cell row and steps
        // 16.
        if (c.multicolour)  // white in pairs too
            for (int y = 0; y < c.height; y += 8)
                for (int x = (y / 8) % 2 * 8; x < c.width; x += 16) p.pixels[static_cast<size_t>(y) * c.width + x + 1] = 1;
        cutoptions o;
        o.multicolour = c.multicolour;
        std::unique_ptr<level> l;
        // ASSERT ends the case if the cut fails, since l would then be null below.
        ASSERT_EQ(failureof([&] { l = cutpicture(p, o); }), "");
        EXPECT_EQ(l->mapwidth, c.blockswide);
        EXPECT_EQ(l->mapheight, c.blockshigh);
        EXPECT_EQ(l->zone[zone_x2][0], c.blockswide);
        EXPECT_EQ(l->zone[zone_y2][0], c.blockshigh);
        // Blue, 6, covers almost every pixel, so the cut finds it as the background.
        EXPECT_EQ(l->zone[zone_bg][0], 6);
        picture drawn = drawmap(*l, -1);
        ASSERT_EQ(drawn.width, c.blockswide * 32);
        ASSERT_EQ(drawn.height, c.blockshigh * 32);
        for (int y = 0; y < drawn.height; y++)
            for (int x = 0; x < drawn.width; x++) {
                // Outside the source picture the drawing must show the padding in background 6.
                int want = x < p.width && y < p.height ? p.pixels[static_cast<size_t>(y) * p.width + x] : 6;
                ASSERT_EQ(drawn.pixels[static_cast<size_t>(y) * drawn.width + x], want) << x << ", " << y;
            }
    }
}

TEST(Cut, SidesNotWholeCellsAreRefused)
{
    // 12, 20 and 321 are not multiples of 8. 8168 is a multiple but past 8160, and a 0-wide
    // picture is refused with the same message.
    for (auto [w, h] : {std::pair{12, 8}, {8, 20}, {321, 200}, {8168, 8}, {8, 8168}, {0, 8}}) {
        picture p = picturewithcolours(w, h, {0});
        std::string message = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                              " pixels; both sides must be multiples of 8, at most 8160";
        // Default cutoptions, since the size check comes before any colour rules.
        EXPECT_EQ(failureof([&] { cutpicture(p, cutoptions{}); }), message);
    }
}

// Every cell against the rules is counted, the first 20 in reading order
// named (the cut goes block by block: cell (4, 0) of the second block
// comes before cell (0, 1) of the first).
TEST(Cut, BadCellsNamedUpToTwentyInReadingOrder)
{
    for (int count : {1, 5, 20, 21, 300}) {
        SCOPED_TRACE(count);
        // 32 x 16 cells; the first `count` in reading order show 2 and 3
        // on the background 0.
        picture p = picturewithcolours(256, 128, {0});
        // 256 pixels across make 32 cells and 128 down make 16. Cell i in reading order is (i %
        // 32, i / 32).
        std::string want = std::to_string(count) + (count == 1 ? " cell breaks" : " cells break") +
                           " the rule that a single-colour char shows the background (0) and one colour 0-7:";
        for (int i = 0; i < count; i++) {
            int x = i % 32 * 8, y = i / 32 * 8;
            // A pixel of 2 and a pixel of 3 give the cell two colours besides the background 0.
            p.pixels[static_cast<size_t>(y + 2) * 256 + x + 3] = 2;
            p.pixels[static_cast<size_t>(y + 5) * 256 + x + 6] = 3;
            if (i < 20)
                want += "\n  cell (" + std::to_string(i % 32) + ", " + std::to_string(i / 32) + ") at pixel (" +
                        std::to_string(x) + ", " + std::to_string(y) + ") has colours 0, 2, 3: 2 colours besides the background";
        }
        // Past 20, only the count of further cells is added.
        if (count > 20) want += "\n  and " + std::to_string(count - 20) + " more";
        cutoptions o;
        o.background = 0;
        EXPECT_EQ(failureof([&] { cutpicture(p, o); }), want);
    }
}

// ---------------------------------------------------------------------------
// names.txt
// ---------------------------------------------------------------------------
TEST(Names, SectionsCommentsAndLongLines)
{
    std::string longline(100, 'x');
    // The first line starts with ';'. The line " guard comment" does not become an entry, so
    // "guard" lands at actors[2].
    names n = readnames("; actors\nnone\npickup\n guard comment\nguard\nend\nsword\nend\nlow0\n" + longline +
                        "\nend\nattr0\nend\nm0\nend\nm2\nlast");
    EXPECT_EQ(n.actors[0], "none");
    EXPECT_EQ(n.actors[2], "guard");
    // An entry the file does not give holds a single space.
    EXPECT_EQ(n.actors[3], " ");
    EXPECT_EQ(n.weapons[0], "sword");
    EXPECT_EQ(n.lowfield[0], "low0");
    // The 100-character line comes back as two entries, of 78 and 21 characters.
    EXPECT_EQ(n.lowfield[1], std::string(78, 'x'));
    EXPECT_EQ(n.lowfield[2], std::string(21, 'x'));
    EXPECT_EQ(n.attributes[0], "attr0");
    EXPECT_EQ(n.midfield[0], "m0");
    // In the last list, midfield, "end" is kept as an entry instead of closing it.
    EXPECT_EQ(n.midfield[1], "end");
    EXPECT_EQ(n.midfield[3], "las") << "the last line without a newline loses a character";
}

// A names.txt saved with CR LF line ends reads as with LF: "end" still
// closes its list, so the weapons are not read as actors.
TEST(Names, CrLfReadsLikeLf)
{
    std::string lf = "; actors\nnone\npickup\nend\nsword\nbow\nend\nlow0\nend\nattr0\nend\nm0\nm1\n";
    std::string crlf;
    // Each LF becomes CR LF, and nothing else changes.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    names a = readnames(lf), b = readnames(crlf);
    EXPECT_EQ(b.actors, a.actors);
    EXPECT_EQ(b.weapons, a.weapons);
    EXPECT_EQ(b.lowfield, a.lowfield);
    EXPECT_EQ(b.attributes, a.attributes);
    EXPECT_EQ(b.midfield, a.midfield);
    EXPECT_EQ(b.weapons[1], "bow");
    // A missing entry holds a single space here too.
    EXPECT_EQ(b.actors[2], " ");
}

// ---------------------------------------------------------------------------
// Tiled maps in memory
// ---------------------------------------------------------------------------
static std::unique_ptr<level> busylevel()
{
    // Built on smalllevel, so zones 0 and 1 and their colours are already set.
    auto l = smalllevel();
    l->mapwidth = 17;
    l->mapheight = 9;
    std::mt19937 rng(5);
    for (int r = 0; r < 9; r++)
        for (int c = 0; c < 17; c++) l->map[r * 255 + c] = static_cast<unsigned char>(rng());
    // Cell (0, 0) holds block 255, the largest block number.
    l->map[0] = 255;
    struct {
        int slot, x, y, fine, type, param, flags, weapon, attr;
    } actors[] = {{0, 3, 4, 0x8A, 2, 255, 0xE9, 3, 5}, {5, 16, 8, 0xFF, 1, 0, 0, 1, 0}, {127, 0, 0, 0, 255, 7, 0x18, 0, 127}};
    // Slots 0, 5 and 127 carry field values from 0 to 255, so a round trip must keep the extremes
    // byte for byte.
    for (auto a : actors) {
        l->actor[actor_x][a.slot] = static_cast<unsigned char>(a.x);
        l->actor[actor_y][a.slot] = static_cast<unsigned char>(a.y);
        l->actor[actor_fine][a.slot] = static_cast<unsigned char>(a.fine);
        l->actor[actor_type][a.slot] = static_cast<unsigned char>(a.type);
        l->actor[actor_param][a.slot] = static_cast<unsigned char>(a.param);
        l->actor[actor_flags][a.slot] = static_cast<unsigned char>(a.flags);
        l->actor[actor_weapon][a.slot] = static_cast<unsigned char>(a.weapon);
        l->actor[actor_attr][a.slot] = static_cast<unsigned char>(a.attr);
    }
    // Doors in slots 3 and 41, with destinations 0 and 254.
    l->door[door_x][3] = 7, l->door[door_y][3] = 2, l->door[door_dest][3] = 0;
    l->door[door_x][41] = 1, l->door[door_y][41] = 8, l->door[door_dest][41] = 254;
    // x1 5 past x2 2 makes an inside-out zone, which must round-trip unchanged.
    l->zone[zone_x1][4] = 5, l->zone[zone_x2][4] = 2, l->zone[zone_y2][4] = 9;  // inside out
    // A zone music value, so a field other than the colours round-trips too.
    l->zone[zone_music][4] = 0x1D;
    return l;
}

// Compares the map only within its width and height, then the zone, actor and door tables byte for
// byte. Chars, colours and blocks are not compared.
static void expectsamelevel(const level &a, const level &b)
{
    EXPECT_EQ(a.mapwidth, b.mapwidth);
    EXPECT_EQ(a.mapheight, b.mapheight);
    for (int r = 0; r < a.mapheight; r++)
        for (int c = 0; c < a.mapwidth; c++) ASSERT_EQ(a.map[r * 255 + c], b.map[r * 255 + c]) << c << "," << r;
    EXPECT_EQ(std::memcmp(a.zone, b.zone, sizeof a.zone), 0);
    EXPECT_EQ(std::memcmp(a.actor, b.actor, sizeof a.actor), 0);
    EXPECT_EQ(std::memcmp(a.door, b.door, sizeof a.door), 0);
}

// The five tile data encodings exercised for both writers.
static const tileencoding allencodings[] = {tileencoding::csv, tileencoding::base64, tileencoding::zlib,
                                            tileencoding::gzip, tileencoding::zstd};

// Both forms of map, in every encoding, with and without names. A name
// that reads like the JSON writer's stand-in for the CSV rows stays a name.
TEST(Tmx, EachEncodingRoundTrips)
{
    auto l = busylevel();
    names n = readnames("none\npickup\n\x01rows\nend\n");
    // writetmx and writetmj each write a map that readtmx reads back into a fresh level.
    for (auto write : {writetmx, writetmj})
        for (tileencoding e : allencodings)
            for (const names *withnames : {static_cast<const names *>(&n), static_cast<const names *>(nullptr)}) {
                std::string map = write(*l, withnames, "x-blocks.png", e);
                auto back = newlevel();
                readtmx(map.data(), map.size(), *back);
                // On failure, the trace shows the first 300 characters of the map.
                SCOPED_TRACE(map.substr(0, 300));
                expectsamelevel(*back, *l);
            }
}

TEST(Tmx, Base64)
{
    // Lengths 0 to 6 cover every remainder of n % 3, and so every padding case, twice.
    for (size_t n = 0; n < 7; n++) {
        bytes b;
        // Bytes from 250 upward, so values near the top of the byte range are encoded.
        for (size_t i = 0; i < n; i++) b.push_back(static_cast<unsigned char>(250 + i));
        EXPECT_EQ(base64decode(base64encode(b)), b) << n;
    }
    // Three bytes encode to exactly four characters, with no padding.
    EXPECT_EQ(base64encode({'M', 'a', 'n'}), "TWFu");
    // Spaces and newlines are skipped when decoding.
    EXPECT_EQ(base64decode(" TW\nE= "), (bytes{'M', 'a'}));
    // A character outside the alphabet, data after padding, a lone character and one padding
    // character too many must each be refused.
    for (const char *bad : {"TW!u", "TQ==TQ==", "T", "TQ==="})
        EXPECT_EQ(failureof([&] { base64decode(bad); }), "the tile data is not base64") << bad;
}

// A map around one tile layer's data element.
static std::string tmxwith(const std::string &data, const std::string &mapattrs = "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                           const std::string &more = "")
{
    // A 2 x 2 map with tile layer "map", a 256-tile tileset "blocks" from gid 1 and a second
    // tileset from gid 257, so a gid outside the blocks can be tried. mapattrs replaces the map's
    // size attributes; more follows the layer.
    return "<?xml version=\"1.0\"?><map orientation=\"orthogonal\" " + mapattrs +
           "><tileset firstgid=\"1\" name=\"blocks\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"256\" "
           "columns=\"16\"/><tileset firstgid=\"257\" name=\"other\" tilewidth=\"32\" tileheight=\"32\"/>"
           "<layer id=\"1\" name=\"map\" width=\"2\" height=\"2\">" + data + "</layer>" + more + "</map>";
}

TEST(Tmx, HostileMapsFailWithAReason)
{
    struct {
        const char *what;
        std::string xml;
        const char *message;
    } cases[] = {
        {"not XML", "hello", "not a Tiled map: No document element found at byte 5"},
        {"no map", "<tileset/>", "not a Tiled map: no <map>"},
        {"isometric", "<map orientation=\"isometric\"/>", "the map is isometric; levels are orthogonal"},
        {"infinite", tmxwith("", "infinite=\"1\" width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\""), "the map is infinite; levels are fixed maps"},
        {"too wide", tmxwith("", "width=\"256\" height=\"2\" tilewidth=\"32\" tileheight=\"32\""), "the map is 256 x 2 tiles; levels are 1 x 1 to 255 x 255"},
        {"no size", tmxwith("", "tilewidth=\"32\" tileheight=\"32\""), "the map width is \"\", expected a whole number from 0 to 1073741824"},
        {"16 pixel tiles", tmxwith("", "width=\"2\" height=\"2\" tilewidth=\"16\" tileheight=\"16\""), "tiles are 16 x 16 pixels; blocks are 32 x 32"},
        {"csv short", tmxwith("<data encoding=\"csv\">1,2,3</data>"), "the tile layer holds 3 tiles, the map 4"},
        {"csv long", tmxwith("<data encoding=\"csv\">1,2,3,4,5</data>"), "the tile layer holds more than 4 tiles"},
        {"csv word", tmxwith("<data encoding=\"csv\">1,x,3,4</data>"), "the CSV tile data holds something other than tile numbers"},
        {"csv huge", tmxwith("<data encoding=\"csv\">1,99999999999999,3,4</data>"), "the CSV tile data holds something other than tile numbers"},
        {"flipped", tmxwith("<data encoding=\"csv\">1,2,2147483651,4</data>"), "the tile at (0, 1) is flipped or rotated; blocks are not"},
        {"rotated", tmxwith("<data encoding=\"csv\">1,2,3,536870913</data>"), "the tile at (1, 1) is flipped or rotated; blocks are not"},
        {"other tileset", tmxwith("<data encoding=\"csv\">1,257,3,4</data>"), "the tile at (1, 0) is tile 257, not one of the block tileset"},
        {"base64 short", tmxwith("<data encoding=\"base64\">AQAAAA==</data>"), "the tile layer holds 1 tiles, the map 4"},
        {"base64 ragged", tmxwith("<data encoding=\"base64\">AQAA</data>"), "the tile data is not a whole number of tiles"},
        {"zlib damaged", tmxwith("<data encoding=\"base64\" compression=\"zlib\">AQAAAA==</data>"), "the compressed tile data is damaged"},
        {"zstd damaged", tmxwith("<data encoding=\"base64\" compression=\"zstd\">AQAAAA==</data>"), "the compressed tile data is damaged"},
        {"lzma", tmxwith("<data encoding=\"base64\" compression=\"lzma\">AQAAAA==</data>"), "tile data compressed with \"lzma\"; levelport reads zlib, gzip and zstd"},
        {"chunks", tmxwith("<data encoding=\"csv\"><chunk/></data>"), "the tile layer is in chunks (an infinite map); levels are fixed maps"},
        {"two layers", tmxwith("<data encoding=\"csv\">1,2,3,4</data></layer><layer width=\"2\" height=\"2\">"), "the map has 2 tile layers (\"map\", \"\"); choose one with --layer NAME"},
        {"actor without type", tmxwith("<data encoding=\"csv\">1,2,3,4</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                                       "<objectgroup name=\"actors\"><object id=\"7\" x=\"1\" y=\"2\"/></objectgroup>"), "actor object 7 has no property \"type\""},
        {"actor far off", tmxwith("<data encoding=\"csv\">1,2,3,4</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                                  "<objectgroup name=\"actors\"><object id=\"7\" x=\"-3\" y=\"2\"/></objectgroup>"), "actor object 7 has x \"-3\", outside the map"},
        {"door twice", tmxwith("<data encoding=\"csv\">1,2,3,4</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                               "<objectgroup name=\"doors\"><object id=\"1\"><properties><property name=\"slot\" value=\"4\"/><property name=\"dest\" value=\"1\"/></properties></object>"
                               "<object id=\"2\"><properties><property name=\"slot\" value=\"4\"/></properties></object></objectgroup>"), "door object 2 has slot 4, which another door has"},
        {"zone colour", tmxwith("<data encoding=\"csv\">1,2,3,4</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                                "<objectgroup name=\"zones\"><object id=\"3\"><properties><property name=\"slot\" value=\"2\"/><property name=\"bg\" value=\"16\"/></properties></object></objectgroup>"),
         "zone object 3 property \"bg\" is \"16\", expected a whole number from 0 to 15"},
    };
    // Each map is read into a fresh level and must fail with its exact message.
    for (auto &c : cases) {
        auto l = newlevel();
        // In the cases, 2147483651 is 2^31 + 3 and 536870913 is 2^29 + 1, tile numbers with a flag
        // bit set. "two layers" closes the first layer after its data and opens a second, nameless
        // one.
        EXPECT_EQ(failureof([&] { readtmx(c.xml.data(), c.xml.size(), *l); }), c.message) << c.what;
    }
}

// Each of the four flag bits Tiled keeps in a tile number's top nibble
// (flipped across, down, diagonally, and rotated on hexagonal maps), alone
// or together, on a block tile or an erased one: refused in every
// encoding of the tile data, naming the tile.
TEST(Tmx, EveryFlagBitIsRefusedInEveryEncoding)
{
    // Each of the top four bits alone, then all four together.
    const uint32_t flags[] = {0x80000000u, 0x40000000u, 0x20000000u, 0x10000000u, 0xf0000000u};
    // Block tile 3, the last block tile 256, and 0, an erased tile.
    const uint32_t tiles[] = {3, 256, 0};
    // Builds the 2 x 2 map with the given gids in one of four forms of tile data.
    auto withdata = [](const std::vector<uint32_t> &gids, int form) {
        bytes raw;
        // For the base64 forms each gid becomes four bytes, lowest first.
        for (uint32_t g : gids)
            for (int k = 0; k < 4; k++) raw.push_back(static_cast<unsigned char>(g >> (8 * k)));
        std::string data;
        switch (form) {
        case 0:
            data = "<data encoding=\"csv\">";
            for (size_t i = 0; i < gids.size(); i++) data += (i ? "," : "") + std::to_string(gids[i]);
            return tmxwith(data + "</data>");
        case 1: return tmxwith("<data encoding=\"base64\">" + base64encode(raw) + "</data>");
        case 2: {
            // compressBound gives zlib's largest possible output, and the buffer is trimmed after
            // compress. If compress fails the map text is empty and the read fails.
            bytes packed(compressBound(static_cast<uLong>(raw.size())));
            uLongf size = static_cast<uLongf>(packed.size());
            if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return std::string();
            packed.resize(size);
            return tmxwith("<data encoding=\"base64\" compression=\"zlib\">" + base64encode(packed) + "</data>");
        }
        // The old XML form: one tile element per gid.
        default:
            data = "<data>";
            for (uint32_t g : gids) data += "<tile gid=\"" + std::to_string(g) + "\"/>";
            return tmxwith(data + "</data>");
        }
    };
    const char *forms[] = {"csv", "base64", "zlib", "xml"};
    for (int form = 0; form < 4; form++) {
        // The same tiles unflagged are read (a control for the encoding).
        std::string plain = withdata({1, 3, 256, 0}, form);
        auto l = newlevel();
        EXPECT_EQ(failureof([&] { readtmx(plain.data(), plain.size(), *l); }), "") << forms[form];
        // Gid 256, third in the data and so cell (0, 1) at index 255, reads as block 255: the gid
        // minus the tileset's first gid, 1.
        EXPECT_EQ(l->map[255], 255) << forms[form];
        for (uint32_t flag : flags)
            for (uint32_t tile : tiles) {
                // The flagged gid is the fourth, cell (1, 1), in every combination.
                std::string xml = withdata({1, 2, 3, tile | flag}, form);
                auto m = newlevel();
                EXPECT_EQ(failureof([&] { readtmx(xml.data(), xml.size(), *m); }),
                          "the tile at (1, 1) is flipped or rotated; blocks are not")
                    << forms[form] << " tile " << tile << " flag " << std::hex << flag;
            }
    }
}

TEST(Tmx, TilesOfTheOldXmlFormAndErasedTiles)
{
    // The second tile element has no gid, which marks an erased tile.
    std::string xml = tmxwith("<data><tile gid=\"3\"/><tile/><tile gid=\"256\"/><tile gid=\"1\"/></data>");
    auto l = newlevel();
    readtmx(xml.data(), xml.size(), *l);
    // Gid 3 gives block 2. The erased tile and gid 1 both give block 0.
    EXPECT_EQ(l->map[0], 2);
    EXPECT_EQ(l->map[1], 0);
    EXPECT_EQ(l->map[255], 255);
    EXPECT_EQ(l->map[256], 0);
}

// Actors added in Tiled without a slot take the free slots in order.
TEST(Tmx, NewActorsTakeFreeSlots)
{
    // Object 1 has no slot and comes first; object 2 claims slot 0.
    std::string xml = tmxwith("<data encoding=\"csv\">1,1,1,1</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                              "<objectgroup name=\"actors\"><object id=\"1\" x=\"45.5\" y=\"40\"><properties><property name=\"type\" value=\"9\"/></properties></object>"
                              "<object id=\"2\" x=\"0\" y=\"0\"><properties><property name=\"slot\" value=\"0\"/><property name=\"type\" value=\"4\"/></properties></object></objectgroup>");
    auto l = newlevel();
    readtmx(xml.data(), xml.size(), *l);
    // Object 2 keeps its slot 0, and object 1, though listed first, takes slot 1, the first one
    // left free.
    EXPECT_EQ(l->actor[actor_type][0], 4);
    EXPECT_EQ(l->actor[actor_type][1], 9);
    // x 45.5 and y 40 fall in block (1, 1).
    EXPECT_EQ(l->actor[actor_x][1], 1);
    EXPECT_EQ(l->actor[actor_y][1], 1);
    // Inside its block the object sits 13.5 and 8 pixels in. The expected makefine(6, 4) matches
    // each offset halved and rounded down.
    EXPECT_EQ(l->actor[actor_fine][1], makefine(6, 4));
    // With no param property, param reads as 0.
    EXPECT_EQ(l->actor[actor_param][1], 0);
}

// ---------------------------------------------------------------------------
// Tiled's JSON maps, group layers, several tile layers
// ---------------------------------------------------------------------------
// A 2 x 2 JSON map around its layers ("LAYERS" in the map's text is
// replaced by them).
static std::string tmjwith(const std::string &layers, const std::string &map = "",
                           const std::string &tileset = "\"firstgid\": 1, \"tilewidth\": 32, \"tileheight\": 32")
{
    // map's text goes after tileheight, so a key in it repeats one written earlier. The hostile
    // cases show the reader takes the later value.
    return "{\"type\": \"map\", \"orientation\": \"orthogonal\", \"infinite\": false, \"width\": 2, \"height\": 2, "
           "\"tilewidth\": 32, \"tileheight\": 32" + map + ", \"tilesets\": [{" + tileset + "}], \"layers\": [" + layers + "]}";
}

static std::string tilelayer(const std::string &data, const std::string &name = "map")
{
    // A 2 x 2 tile layer called name, with data's members added after its size.
    return "{\"type\": \"tilelayer\", \"name\": \"" + name + "\", \"width\": 2, \"height\": 2, " + data + "}";
}

// Compressed tile data as base64: zlib or gzip through zlib, zstd with or
// without the size in its frame header.
static std::string packed(const bytes &raw, const char *compression, bool zstdsize = true)
{
    bytes out;
    // compression names zstd or gzip; any other value deflates with a zlib wrapper.
    if (std::strcmp(compression, "zstd") == 0) {
        std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx *)> c(ZSTD_createCCtx(), ZSTD_freeCCtx);
        // The content size flag decides whether the frame header records the size.
        ZSTD_CCtx_setParameter(c.get(), ZSTD_c_contentSizeFlag, zstdsize ? 1 : 0);
        out.resize(ZSTD_compressBound(raw.size()));
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        ZSTD_inBuffer i{raw.data(), raw.size(), 0};
        // Streamed: the frame names its size only when told.
        EXPECT_EQ(ZSTD_compressStream2(c.get(), &o, &i, ZSTD_e_end), 0u);
        out.resize(o.pos);
    } else {
        z_stream z{};
        // Window bits 31 ask zlib for a gzip wrapper and 15 for a zlib one, both at level 9.
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, std::strcmp(compression, "gzip") == 0 ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        out.resize(deflateBound(&z, raw.size()));
        z.next_in = const_cast<unsigned char *>(raw.data());
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        // Trimmed to the bytes deflate wrote.
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
    }
    return base64encode(out);
}

static std::string base64layer(const std::string &data, const char *compression)
{
    // An empty compression, as TileDataInEachForm passes, means plain base64.
    return tilelayer("\"encoding\": \"base64\", \"compression\": \"" + std::string(compression) + "\", \"data\": \"" + data + "\"");
}

TEST(Tmj, TileDataInEachForm)
{
    // Gids 3, 0, 256 and 1, each as four bytes, lowest first.
    bytes raw;
    for (uint32_t g : {3u, 0u, 256u, 1u})
        for (int k = 0; k < 4; k++) raw.push_back(static_cast<unsigned char>(g >> (8 * k)));
    // JSON arrays with and without a csv encoding, plain and compressed base64, zstd with and
    // without the size, and one map preceded by a UTF-8 byte order mark and whitespace.
    const std::string maps[] = {
        tmjwith(tilelayer("\"data\": [3, 0, 256, 1]")),
        tmjwith(tilelayer("\"encoding\": \"csv\", \"data\": [3, 0, 256, 1]")),
        tmjwith(base64layer(base64encode(raw), "")),
        tmjwith(base64layer(packed(raw, "zlib"), "zlib")),
        tmjwith(base64layer(packed(raw, "gzip"), "gzip")),
        tmjwith(base64layer(packed(raw, "zstd"), "zstd")),
        tmjwith(base64layer(packed(raw, "zstd", false), "zstd")),
        "\xEF\xBB\xBF \n" + tmjwith(tilelayer("\"data\": [3, 0, 256, 1]")),
    };
    for (const std::string &map : maps) {
        auto l = newlevel();
        readtmx(map.data(), map.size(), *l);
        EXPECT_EQ(l->mapwidth, 2) << map;
        // Each form must give blocks 2, 0, 255 and 0.
        EXPECT_EQ(l->map[0], 2);
        EXPECT_EQ(l->map[1], 0);
        EXPECT_EQ(l->map[255], 255);
        EXPECT_EQ(l->map[256], 0);
    }
}

TEST(Tmj, HostileMapsFailWithAReason)
{
    // 1 MiB of zeros compresses to little but inflates far past the 16 bytes of four tiles. Each
    // bomb must stop at "more than 4 tiles".
    bytes zeros(1 << 20);  // far more than the 2 x 2 map's 16 bytes
    const std::string tiles = tilelayer("\"data\": [1, 2, 3, 4]");
    // 100000 nested arrays, far past the nesting limit.
    std::string deep = "{\"layers\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string groups = tiles;
    // Each group wraps the layers in an object and an array, so 40 groups nest deeper than 64
    // levels.
    for (int i = 0; i < 40; i++) groups = "{\"type\": \"group\", \"layers\": [" + groups + "]}";
    std::string many = "{\"a\": [";
    // jsonvalues zeros here, plus the last one added below, go past the value limit.
    for (size_t i = 0; i < jsonvalues; i++) many += "0,";
    many += "0]}";
    struct {
        const char *what;
        std::string json;
        const char *message;
    } cases[] = {
        {"not JSON", "{hello", "not a Tiled map: malformed JSON at byte 2"},
        {"cut short", tmjwith(tiles).substr(0, 50), "not a Tiled map: malformed JSON at byte 51"},
        {"number beyond doubles", "{\"width\": 1e999}", "not a Tiled map: the JSON holds a number out of range"},
        {"a tileset", "{\"type\": \"tileset\"}", "not a Tiled map: its type is \"tileset\""},
        {"deep nesting", deep, "not a Tiled map: the JSON nests deeper than 64 levels"},
        {"groups 40 deep", tmjwith(groups), "not a Tiled map: the JSON nests deeper than 64 levels"},
        {"too many values", many, "not a Tiled map: the JSON holds more than 1048576 values"},
        {"width as text", tmjwith(tiles, ", \"width\": \"2\""), "the map's \"width\" is text, expected a number"},
        {"huge width", tmjwith(tiles, ", \"width\": 1e30"), "the map width is \"1e+30\", expected a whole number from 0 to 1073741824"},
        {"wide map", tmjwith(tiles, ", \"width\": 65536, \"height\": 65536"), "the map is 65536 x 65536 tiles; levels are 1 x 1 to 255 x 255"},
        {"fractional height", tmjwith(tiles, ", \"height\": 2.5"), "the map height is \"2.5\", expected a whole number from 0 to 1073741824"},
        {"infinite", tmjwith(tiles, ", \"infinite\": true"), "the map is infinite; levels are fixed maps"},
        {"infinite as text", tmjwith(tiles, ", \"infinite\": \"no\""), "the map's \"infinite\" is text, expected true or false"},
        {"layers an object", "{\"layers\": {}}", "the map's \"layers\" is an object, expected an array"},
        {"layer a number", tmjwith("7"), "layer 1 of the map is a number, not an object"},
        {"layer without type", tmjwith("{\"name\": \"map\"}"), "layer \"map\" has no \"type\""},
        {"name a number", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": 5}"), "layer 2 of the map's \"name\" is a number, expected text"},
        {"NUL in a name", tmjwith(tilelayer("\"data\": [1, 2, 3, 4]", "a\\u0000b")), "layer 1 of the map's \"name\" holds a NUL character"},
        {"data an object", tmjwith(tilelayer("\"data\": {}")), "layer \"map\"'s \"data\" is an object, expected an array or text"},
        {"negative tile", tmjwith(tilelayer("\"data\": [1, -2, 3, 4]")), "the tile data holds something other than tile numbers"},
        {"fractional tile", tmjwith(tilelayer("\"data\": [1, 2.5, 3, 4]")), "the tile data holds something other than tile numbers"},
        {"tile beyond 32 bits", tmjwith(tilelayer("\"data\": [1, 4294967296, 3, 4]")), "the tile data holds something other than tile numbers"},
        {"tile as text", tmjwith(tilelayer("\"data\": [1, \"2\", 3, 4]")), "the tile data holds something other than tile numbers"},
        {"short data", tmjwith(tilelayer("\"data\": [1, 2, 3]")), "the tile layer holds 3 tiles, the map 4"},
        {"long data", tmjwith(tilelayer("\"data\": [1, 2, 3, 4, 5]")), "the tile layer holds more than 4 tiles"},
        {"layer size", tmjwith("{\"type\": \"tilelayer\", \"width\": 1, \"height\": 4, \"data\": [1, 2, 3, 4]}"), "the tile layer's size differs from the map's"},
        {"array said base64", tmjwith(tilelayer("\"encoding\": \"base64\", \"data\": [1, 2, 3, 4]")), "layer \"map\"'s tile data is an array, but its encoding is \"base64\""},
        {"text said csv", tmjwith(tilelayer("\"data\": \"AQAAAA==\"")), "layer \"map\"'s tile data is text, but its encoding is \"csv\""},
        {"bad base64", tmjwith(base64layer("AQ!AAA==", "")), "the tile data is not base64"},
        {"base64 short", tmjwith(base64layer("AQAAAA==", "")), "the tile layer holds 1 tiles, the map 4"},
        {"zstd bomb, size in header", tmjwith(base64layer(packed(zeros, "zstd"), "zstd")), "the tile layer holds more than 4 tiles"},
        {"zstd bomb, no size", tmjwith(base64layer(packed(zeros, "zstd", false), "zstd")), "the tile layer holds more than 4 tiles"},
        {"gzip bomb", tmjwith(base64layer(packed(zeros, "gzip"), "gzip")), "the tile layer holds more than 4 tiles"},
        {"zlib bomb", tmjwith(base64layer(packed(zeros, "zlib"), "zlib")), "the tile layer holds more than 4 tiles"},
        {"zstd damaged", tmjwith(base64layer("KLUv/SAQBwAA", "zstd")), "the compressed tile data is damaged"},
        {"compression a number", tmjwith(tilelayer("\"encoding\": \"base64\", \"compression\": 1, \"data\": \"\"")), "layer \"map\"'s \"compression\" is a number, expected text"},
        {"chunks", tmjwith(tilelayer("\"chunks\": []")), "the tile layer is in chunks (an infinite map); levels are fixed maps"},
        {"tileset in a file", tmjwith(tiles, "", "\"firstgid\": 1, \"source\": \"blocks.tsj\""), "the block tileset is kept in blocks.tsj; embed it in the map"},
        {"tileset a list", tmjwith(tiles, "", "\"firstgid\": [1]"), "tileset 1's \"firstgid\" is an array, expected a number"},
        {"objects an object", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": {}}"),
         "layer \"actors\"'s \"objects\" is an object, expected an array"},
        {"object a number", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [3]}"),
         "layer \"actors\" holds an object that is a number"},
        {"x as text", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 7, \"x\": \"1\"}]}"),
         "object 7's \"x\" is text, expected a number"},
        {"point as a number", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 7, \"point\": 1}]}"),
         "object 7's \"point\" is a number, expected true or false"},
        {"properties as text", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 7, \"properties\": \"x\"}]}"),
         "object 7's \"properties\" is text, expected an array"},
        {"nameless property", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"doors\", \"objects\": [{\"id\": 7, \"properties\": [{\"value\": 1}]}]}"),
         "object 7 has a property without a name"},
        {"actor type as text", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 7, \"x\": 1, \"y\": 1, "
                                       "\"properties\": [{\"name\": \"type\", \"type\": \"int\", \"value\": \"three\"}]}]}"),
         "actor object 7 property \"type\" is \"three\", expected a whole number from 1 to 255"},
        {"actor far off", tmjwith(tiles + ", {\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 7, \"x\": 1e300, \"y\": 1}]}"),
         "actor object 7 has x \"1e+300\", outside the map"},
    };
    // In the cases, "cut short" keeps the first 50 bytes. Message byte numbers count from 1, so
    // the input ends at byte 51, and in "{hello" the h is byte 2.
    for (auto &c : cases) {
        auto l = newlevel();
        EXPECT_EQ(failureof([&] { readtmx(c.json.data(), c.json.size(), *l); }), c.message) << c.what;
    }
}

// Group layers nested two deep, in both forms: the tile layer and the
// objects inside them are read; the actors of two layers named "actors"
// are read together.
TEST(Tiled, ObjectLayersInsideGroups)
{
    // Group "level" holds group "inner", which has the tile layer and an actors layer. Group
    // "more" holds a second actors layer, then come an empty group and a top-level zones layer.
    const std::string tmx =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\">"
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"/>"
        "<group name=\"level\"><group name=\"inner\">"
        "<layer name=\"map\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>"
        "<objectgroup name=\"actors\"><object id=\"1\" x=\"40\" y=\"8\"><properties><property name=\"type\" value=\"5\"/>"
        "<property name=\"slot\" value=\"9\"/></properties><point/></object></objectgroup>"
        "</group><objectgroup name=\"doors\"><object id=\"2\" x=\"32\" y=\"32\"><properties><property name=\"dest\" value=\"3\"/>"
        "</properties></object></objectgroup></group>"
        "<group name=\"more\"><objectgroup name=\"actors\"><object id=\"3\" x=\"0\" y=\"0\"><properties>"
        "<property name=\"type\" value=\"6\"/></properties></object></objectgroup></group>"
        "<group name=\"empty\"/>"
        "<objectgroup name=\"zones\"><object id=\"4\" x=\"0\" y=\"32\" width=\"64\" height=\"32\"><properties>"
        "<property name=\"slot\" value=\"2\"/><property name=\"bg\" value=\"7\"/></properties></object></objectgroup>"
        "</map>";
    // The same map as JSON, with an image layer added and one actor's properties given as an
    // object instead of an array.
    const std::string tmj = tmjwith(
        "{\"type\": \"group\", \"name\": \"level\", \"layers\": [{\"type\": \"group\", \"name\": \"inner\", \"layers\": ["
        "{\"type\": \"tilelayer\", \"name\": \"map\", \"width\": 2, \"height\": 2, \"data\": [1, 2, 3, 4]},"
        "{\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": [{\"id\": 1, \"x\": 40, \"y\": 8, \"point\": true, \"properties\": ["
        "{\"name\": \"type\", \"type\": \"int\", \"value\": 5}, {\"name\": \"slot\", \"type\": \"int\", \"value\": 9}]}]}]},"
        "{\"type\": \"objectgroup\", \"name\": \"doors\", \"objects\": [{\"id\": 2, \"x\": 32, \"y\": 32, \"properties\": ["
        "{\"name\": \"dest\", \"type\": \"int\", \"value\": 3}]}]}]},"
        "{\"type\": \"group\", \"name\": \"more\", \"layers\": [{\"type\": \"objectgroup\", \"name\": \"actors\", \"objects\": ["
        "{\"id\": 3, \"x\": 0, \"y\": 0, \"properties\": {\"type\": 6}}]}]},"
        "{\"type\": \"group\", \"name\": \"empty\", \"layers\": []}, {\"type\": \"imagelayer\", \"name\": \"sky\"},"
        "{\"type\": \"objectgroup\", \"name\": \"zones\", \"objects\": [{\"id\": 4, \"x\": 0, \"y\": 32, \"width\": 64, \"height\": 32,"
        "\"properties\": [{\"name\": \"slot\", \"type\": \"int\", \"value\": 2}, {\"name\": \"bg\", \"type\": \"int\", \"value\": 7}]}]}");
    for (const std::string &map : {tmx, tmj}) {
        auto l = newlevel();
        readtmx(map.data(), map.size(), *l);
        EXPECT_EQ(l->map[1], 1);
        EXPECT_EQ(l->map[256], 3);
        // The actor with slot 9 keeps it. Its x 40 and y 8 make block column 1, with offsets 8 and
        // 8 that give makefine(4, 4).
        EXPECT_EQ(l->actor[actor_type][9], 5);
        EXPECT_EQ(l->actor[actor_x][9], 1);
        EXPECT_EQ(l->actor[actor_fine][9], makefine(4, 4));
        EXPECT_EQ(l->actor[actor_type][0], 6) << "the second actors layer takes the first free slot";
        EXPECT_EQ(l->door[door_dest][0], 3);
        // The door has no slot and takes slot 0. Its y 32 is block row 1.
        EXPECT_EQ(l->door[door_y][0], 1);
        // The zone at y 32 is 64 wide, so y1 is 1 and x2 is 2, an exclusive end.
        EXPECT_EQ(l->zone[zone_y1][2], 1);
        EXPECT_EQ(l->zone[zone_x2][2], 2);
        EXPECT_EQ(l->zone[zone_bg][2], 7);
    }
}

// Group layers nested far deeper than any map nests them read without
// exhausting the stack.
TEST(Tiled, DeeplyNestedGroupsInTmx)
{
    // 20000 nested group elements around the only tile layer.
    const int depth = 20000;
    std::string tmx = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">"
                      "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"/>";
    for (int i = 0; i < depth; i++) tmx += "<group>";
    tmx += "<layer width=\"1\" height=\"1\"><data encoding=\"csv\">5</data></layer>";
    for (int i = 0; i < depth; i++) tmx += "</group>";
    tmx += "</map>";
    auto l = newlevel();
    readtmx(tmx.data(), tmx.size(), *l);
    // Gid 5 gives block 4.
    EXPECT_EQ(l->map[0], 4);
}

// Several tile layers: an error naming them, unless one is chosen by name.
TEST(Tiled, SeveralTileLayers)
{
    // Turns "tttt" into "t,t,t,t", inserting commas from the right so the earlier positions do not
    // shift.
    auto tmxlayer = [](const char *name, int tile) {
        return "<layer name=\"" + std::string(name) + "\" width=\"2\" height=\"2\"><data encoding=\"csv\">" +
               std::string(4, '0' + tile).insert(3, ",").insert(2, ",").insert(1, ",") + "</data></layer>";
    };
    auto tmjlayer = [](const char *name, int tile) {
        std::string t = std::to_string(tile);
        return tilelayer("\"data\": [" + t + "," + t + "," + t + "," + t + "]", name);
    };
    // A "map" layer of gid 1, then group g holding "decor" and a layer named sky plus a newline
    // (&#10;), then a second "decor" outside the group.
    const std::string tmx = tmxwith("<data encoding=\"csv\">1,1,1,1</data>", "width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\"",
                                    "<group name=\"g\">" + tmxlayer("decor", 2) + tmxlayer("sky&#10;", 3) + "</group>" + tmxlayer("decor", 4));
    const std::string tmj = tmjwith(tmjlayer("map", 1) + ", {\"type\": \"group\", \"layers\": [" + tmjlayer("decor", 2) + "," +
                                    tmjlayer("sky\\n", 3) + "]}, " + tmjlayer("decor", 4));
    for (const std::string &map : {tmx, tmj}) {
        auto l = newlevel();
        // Layers are listed in document order, group contents included, with the newline shown as
        // ?.
        EXPECT_EQ(failureof([&] { readtmx(map.data(), map.size(), *l); }),
                  "the map has 4 tile layers (\"map\", \"decor\", \"sky?\", \"decor\"); choose one with --layer NAME");
        // A name that two layers share cannot choose between them.
        EXPECT_EQ(failureof([&] { readtmx(map.data(), map.size(), *l, "decor"); }), "the map has 2 tile layers named \"decor\"");
        EXPECT_EQ(failureof([&] { readtmx(map.data(), map.size(), *l, "ground"); }),
                  "the map has no tile layer \"ground\"; its tile layers: \"map\", \"decor\", \"sky?\", \"decor\"");
        // Chosen by its exact name, newline included. Its gid 3 gives block 2.
        readtmx(map.data(), map.size(), *l, "sky\n");
        EXPECT_EQ(l->map[0], 2);
        // Choosing "map" gives gid 1, block 0.
        readtmx(map.data(), map.size(), *l, "map");
        EXPECT_EQ(l->map[256], 0);
    }
    // Many layers: the first ten named.
    std::string layers;
    // Twelve layers named "0" to "11".
    for (int i = 0; i < 12; i++) layers += (i ? "," : "") + tmjlayer(std::to_string(i).c_str(), 1);
    std::string many = tmjwith(layers);
    auto l = newlevel();
    // Past ten names, the rest are only counted.
    EXPECT_EQ(failureof([&] { readtmx(many.data(), many.size(), *l); }),
              "the map has 12 tile layers (\"0\", \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\" and 2 more); "
              "choose one with --layer NAME");
    // Only an object layer, so there is no tile layer at all.
    std::string none = tmjwith("{\"type\": \"objectgroup\", \"name\": \"actors\"}");
    EXPECT_EQ(failureof([&] { readtmx(none.data(), none.size(), *l); }), "the map has no tile layer");
}

// ---------------------------------------------------------------------------
// Assembler source
// ---------------------------------------------------------------------------
TEST(Asm, LabelsAndDirectives)
{
    auto l = smalllevel();
    struct {
        syntax s;
        const char *label, *line;
    } cases[] = {
        {syntax::acme, "\nlev_zonebg\n", "        !byte $06,$00"},
        {syntax::ca65, "\nlev_zonebg:\n", "        .byte $06,$00"},
        {syntax::dasm, "\nlev_zonebg\n", "        dc.b $06,$00"},
        {syntax::tass64, "\nlev_zonebg\n", "        .byte $06,$00"},
    };
    for (auto &c : cases) {
        // Checks only the start of the line after the label, since more zones follow the first two
        // backgrounds, 6 and 0.
        std::string s = writeasm(*l, "lev", c.s);
        size_t at = s.find(c.label);
        ASSERT_NE(at, std::string::npos) << c.label;
        EXPECT_EQ(s.compare(at + std::strlen(c.label), std::strlen(c.line), c.line), 0) << c.label;
    }
    // The expected label shows that a prefix beginning with a digit gets "level" put before it,
    // and a space becomes an underscore.
    std::string s = writeasm(*l, "3d level", syntax::acme);
    EXPECT_NE(s.find("\nlevel3d_level_mapdata\n"), std::string::npos);
    syntax got;
    // syntaxnamed returns true and sets got for a known name; "64tass" names tass64.
    EXPECT_TRUE(syntaxnamed("64tass", got));
    EXPECT_EQ(got, syntax::tass64);
    // An unknown name returns false.
    EXPECT_FALSE(syntaxnamed("kickass", got));
}
