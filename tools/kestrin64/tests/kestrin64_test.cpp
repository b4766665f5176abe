// kestrin64 run as a program: command line, messages, the sprite
// encodings and the file it writes.

#include "testsupport.h"

namespace {

const std::string banner = "KESTRIN64 - IFF picture to C64 sprite converter\n";

// The lines printed by a conversion that worked.
const std::string success = banner +
                            "* PROCESSING COMMAND LINE\n"
                            "* LOADING PICTURE\n"
                            "* CREATING DESTINATION FILE\n"
                            "* CLOSING DESTINATION & EXITING\n";

std::string pbmfile(const indexpicture &p)
{
    return iffform("PBM ", iffchunk("BMHD", bmhddata({(unsigned)p.width, (unsigned)p.height, 8, 0, 0})) +
                               iffchunk("BODY", chunkybody(p)));
}

class kestrin64 : public scratch {
protected:
    // Runs in the test folder: names are relative, as an argument that
    // starts with "/" is a switch.
    runresult convert(std::vector<std::string> args)
    {
        args.insert(args.begin(), KESTRIN64_PATH);
        return run(args, dir.string());
    }
    // Converts `p` (as a PBM) with the switches and gives the file written,
    // without its start address.
    std::string sprites(const indexpicture &p, std::vector<std::string> switches)
    {
        spit(dir / "in.lbm", pbmfile(p));
        switches.insert(switches.begin(), {"in.lbm", "out.prg"});
        switches.push_back("/r");
        runresult r = convert(switches);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, success);
        return slurp(dir / "out.prg");
    }
};

std::string sprite(std::initializer_list<int> firstbytes, int colorbyte)
{
    std::string s(64, '\0');
    size_t i = 0;
    for (int b : firstbytes)
        s[i++] = (char)b;
    s[63] = (char)colorbyte;
    return s;
}

//----------------------------------------------------------------------------
// Command line and messages
//----------------------------------------------------------------------------

TEST_F(kestrin64, no_arguments_print_the_usage)
{
    runresult r = convert({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner +
                         "Usage: KESTRIN64 <lbm> <prg> + switches\n"
                         "\n"
                         "Switches are:\n"
                         "/hXX Clip picture height to XX sprites\n"
                         "/wXX Clip picture width to XX sprites\n"
                         "/bXX Set background color to XX. Default 0.\n"
                         "/mXX Set sprite multicolor 1 to XX.\n"
                         "/nXX Set sprite multicolor 2 to XX.\n"
                         "/sXX Set data start address in hex (default a000)\n"
                         "/r   Raw save (no .PRG start address included)\n"
                         "/1   Singlecolor\n");
}

TEST_F(kestrin64, both_file_names_are_needed)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"pic.lbm"}, {"/w1", "-h2"}, {"/r", "pic.lbm", "/1"}}) {
        runresult r = convert(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner + "* PROCESSING COMMAND LINE\n  Source & destination filenames needed!\n");
    }
}

// Switches and what they make of the file: its length and first bytes.
struct switchcase {
    std::vector<std::string> args;  // besides the two file names
    size_t length;
    std::string start;
};

TEST_F(kestrin64, switches_set_grid_address_and_raw_output)
{
    const switchcase cases[] = {
        {{}, 2 + 12 * 64, std::string("\x00\xa0", 2)},  // 4 x 3 sprites at a000
        {{"/s2000"}, 2 + 12 * 64, std::string("\x00\x20", 2)},
        {{"-sC0fF"}, 2 + 12 * 64, std::string("\xff\xc0", 2)},
        {{"/S1234"}, 2 + 12 * 64, std::string("\x34\x12", 2)},
        {{"/s"}, 2 + 12 * 64, std::string("\x00\x00", 2)},  // no value: 0
        {{"/r"}, 12 * 64, ""},
        {{"-R", "/s2000"}, 12 * 64, ""},
        {{"/W5", "/h1"}, 2 + 5 * 64, std::string("\x00\xa0", 2)},
        {{"-w2", "-H2"}, 2 + 4 * 64, std::string("\x00\xa0", 2)},
        {{"/w1", "/w2"}, 2 + 2 * 3 * 64, std::string("\x00\xa0", 2)},  // the last one counts
        {{"/w0"}, 2, std::string("\x00\xa0", 2)},
        {{"/q", "/", "-", "/x99"}, 2 + 12 * 64, std::string("\x00\xa0", 2)},  // ignored
        {{"third.prg", "fourth"}, 2 + 12 * 64, std::string("\x00\xa0", 2)},   // ignored
    };
    spit(dir / "in.lbm", pbmfile(blankpicture(96, 63)));
    for (const switchcase &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        fs::remove(dir / "out.prg");
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "in.lbm");
        args.insert(args.begin() + 1, "out.prg");
        runresult r = convert(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, success);
        std::string out = slurp(dir / "out.prg");
        ASSERT_EQ(out.size(), c.length);
        EXPECT_EQ(out.substr(0, c.start.size()), c.start);
        EXPECT_FALSE(fs::exists(dir / "third.prg"));
    }
}

TEST_F(kestrin64, switches_may_come_before_the_names)
{
    spit(dir / "in.lbm", pbmfile(blankpicture(24, 21)));
    runresult r = convert({"/w1", "/R", "in.lbm", "-h1", "out.prg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "out.prg").size(), 64u);
}

//----------------------------------------------------------------------------
// Encodings
//----------------------------------------------------------------------------

TEST_F(kestrin64, multicolour_tests_multicolour_2_then_1_then_background)
{
    // One line of 12 pixel pairs; only left pixels matter.
    indexpicture p = blankpicture(24, 21, 9);
    const int line[12] = {3, 5, 1, 9, 7, 7, 3, 1, 5, 4, 9, 9};
    for (int k = 0; k < 12; k++) {
        p.at(2 * k, 0) = (unsigned char)line[k];
        p.at(2 * k + 1, 0) = 4;  // right pixels are never looked at
    }
    // /b1 /m5 /n3: 3 -> 11, 5 -> 01, 1 -> 00, anything else 10 with its
    // colour in the colour byte.
    std::string got = sprites(p, {"/w1", "/h1", "/b1", "/m5", "/n3"});
    std::string want(64, '\0');
    want[0] = (char)0xd2;  // 11 01 00 10
    want[1] = (char)0xac;  // 10 10 11 00
    want[2] = (char)0x6a;  // 01 10 10 10
    for (int l = 1; l < 21; l++)
        for (int b = 0; b < 3; b++)
            want[(size_t)(3 * l + b)] = (char)0xaa;  // colour 9 everywhere: 10
    want[63] = 9;  // the last pixel of the last line wins
    EXPECT_EQ(got, want);

    // With the same number for all three, multicolour 2 wins.
    p = blankpicture(24, 21, 6);
    p.at(0, 0) = 2;
    got = sprites(p, {"/w1", "/h1", "/b6", "/m6", "/n6"});
    EXPECT_EQ((unsigned char)got[0], 0xbf);  // 10 11 11 11
    EXPECT_EQ((unsigned char)got[3], 0xff);
    EXPECT_EQ(got[63], 2);
}

TEST_F(kestrin64, multicolour_defaults_make_colour_0_the_pair_11)
{
    indexpicture p = blankpicture(24, 21);
    p.at(0, 0) = 12;
    p.at(3, 0) = 13;  // a right pixel is not looked at: its pair stays 11
    p.at(22, 20) = 200;
    std::string got = sprites(p, {"/w1", "/h1"});
    EXPECT_EQ((unsigned char)got[0], 0xbf);  // 10 11 11 11
    EXPECT_EQ((unsigned char)got[1], 0xff);
    EXPECT_EQ((unsigned char)got[62], 0xfe);  // pair 11 of the last line: 10
    EXPECT_EQ((unsigned char)got[63], 200);
}

TEST_F(kestrin64, a_right_pixel_alone_gives_00)
{
    indexpicture p = blankpicture(24, 21, 2);  // background 2
    p.at(1, 0) = 7;
    p.at(23, 5) = 7;
    std::string got = sprites(p, {"/w1", "/h1", "/b2", "/m3", "/n4"});
    EXPECT_EQ(got, std::string(64, '\0'));
}

TEST_F(kestrin64, singlecolour_sets_bits_and_colour_plus_16)
{
    indexpicture p = blankpicture(24, 21);
    p.at(0, 0) = 5;
    p.at(9, 0) = 5;
    p.at(23, 0) = 5;
    p.at(12, 20) = 5;
    std::string got = sprites(p, {"/w1", "/h1", "/1"});
    std::string want(64, '\0');
    want[0] = (char)0x80;
    want[1] = (char)0x40;
    want[2] = 0x01;
    want[61] = 0x08;
    want[63] = 21;
    EXPECT_EQ(got, want);

    // Colour byte modulo 256, the last pixel wins, background is any index.
    p = blankpicture(24, 21, 100);
    p.at(4, 3) = 250;
    p.at(2, 3) = 0;
    got = sprites(p, {"/w1", "/h1", "/1", "/b100"});
    EXPECT_EQ((unsigned char)got[9], 0x28);
    EXPECT_EQ((unsigned char)got[63], 10);  // 250 + 16 - 256
}

TEST_F(kestrin64, sprites_follow_the_grid_row_by_row)
{
    // 3 x 2 sprites, each filled with its own colour; the sprite of grid
    // row R, column S is number R * 3 + S in the file.
    indexpicture p = blankpicture(72, 42);
    for (int y = 0; y < 42; y++)
        for (int x = 0; x < 72; x++)
            p.at(x, y) = (unsigned char)(10 + (y / 21) * 3 + x / 24);
    std::string got = sprites(p, {"/w3", "/h2", "/1"});
    ASSERT_EQ(got.size(), 6u * 64);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        std::string want(63, '\xff');
        want += (char)(10 + i + 16);
        EXPECT_EQ(got.substr((size_t)i * 64, 64), want);
    }
}

TEST_F(kestrin64, a_grid_larger_than_the_picture_sees_background_outside)
{
    // A picture of 30 x 25 in colour 1; the 2 x 2 grid needs 48 x 42.
    indexpicture p = blankpicture(30, 25, 1);
    std::string got = sprites(p, {"/w2", "/h2", "/1", "/b3"});
    ASSERT_EQ(got.size(), 4u * 64);
    // Sprite 0 is all inside.
    EXPECT_EQ(got.substr(0, 64), std::string(63, '\xff') + (char)17);
    // Sprite 1: six pixels of each of its 21 lines are inside.
    std::string right = sprite({}, 17);
    for (int l = 0; l < 21; l++)
        right[(size_t)(3 * l)] = (char)0xfc;
    EXPECT_EQ(got.substr(64, 64), right);
    // Sprite 2: four lines inside, 24 pixels each.
    std::string below = sprite({}, 17);
    for (int i = 0; i < 12; i++)
        below[(size_t)i] = (char)0xff;
    EXPECT_EQ(got.substr(128, 64), below);
    // Sprite 3: four lines of six pixels.
    std::string corner = sprite({0xfc, 0, 0, 0xfc, 0, 0, 0xfc, 0, 0, 0xfc}, 17);
    EXPECT_EQ(got.substr(192, 64), corner);

    // A picture of no pixels at all is all outside.
    spit(dir / "none.lbm", iffform("PBM ", iffchunk("BMHD", bmhddata({0, 0, 8, 0, 0})) + iffchunk("BODY", "?")));
    runresult r = convert({"none.lbm", "none.prg", "/w1", "/h1", "/1", "/b3", "/r"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "none.prg"), sprite({}, 0));

    // In multicolour the outside is background too: 00.
    got = sprites(blankpicture(1, 1, 1), {"/w1", "/h1", "/b3", "/m1", "/n2"});
    EXPECT_EQ(got, sprite({0x40}, 0));
}

//----------------------------------------------------------------------------
// Pictures made by netpbm, end to end
//----------------------------------------------------------------------------

// The sprites of a picture the slow, obvious way, one pixel at a time.
std::string expectedsprites(const indexpicture &p, int across, int down, int bg, int mc1, int mc2, bool single)
{
    std::string out((size_t)(across * down * 64), '\0');
    for (int r = 0; r < down; r++)
        for (int s = 0; s < across; s++)
            for (int l = 0; l < 21; l++)
                for (int x = 0; x < 24; x++) {
                    size_t base = (size_t)((r * across + s) * 64);
                    int px = p.pixels[(size_t)((21 * r + l) * p.width + 24 * s + x)];
                    if (single) {
                        if (px != bg) {
                            out[base + (size_t)(3 * l + x / 8)] |= (char)(0x80 >> (x % 8));
                            out[base + 63] = (char)(px + 16);
                        }
                    } else if (x % 2 == 0) {
                        int v = px == mc2 ? 3 : px == mc1 ? 1 : px == bg ? 0 : 2;
                        if (v == 2)
                            out[base + 63] = (char)px;
                        out[base + (size_t)(3 * l + x / 8)] |= (char)(v << (6 - (x % 8)));
                    }
                }
    return out;
}

TEST_F(kestrin64, converts_ilbm_pictures_made_by_netpbm)
{
    indexpicture p = noisepicture(72, 63, 16, 2024);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        spit(dir / "in.lbm", netpbmilbm(dir, p, 16, compress));
        runresult r = convert({"in.lbm", "multi.prg", "/w3", "/b4", "/m7", "/n11", "/sc000"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, success);
        EXPECT_EQ(slurp(dir / "multi.prg"),
                  std::string("\x00\xc0", 2) + expectedsprites(p, 3, 3, 4, 7, 11, false));
        r = convert({"in.lbm", "single.prg", "/1", "/r", "/h2", "/w2", "/b3"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(slurp(dir / "single.prg"), expectedsprites(p, 2, 2, 3, 0, 0, true));
    }
}

//----------------------------------------------------------------------------
// Failures
//----------------------------------------------------------------------------

// A failure, its output after the banner, and whether the destination was
// reached.
struct failcase {
    const char *name;
    std::vector<std::string> args;  // "@in" and "@out" stand for the files
    std::string lines;
};

TEST_F(kestrin64, failures_say_so_and_keep_the_old_destination)
{
    const std::string head = "* PROCESSING COMMAND LINE\n* LOADING PICTURE\n";
    const std::string created = head + "* CREATING DESTINATION FILE\n";
    const failcase cases[] = {
        {"missing picture", {"@missing", "@out"}, head + "Shit happened!\n"},
        {"not a picture", {"@text", "@out"}, head + "Shit happened!\n"},
        {"truncated picture", {"@cut", "@out"}, head + "Shit happened!\n"},
        {"picture is a folder", {"@folder", "@out"}, head + "Shit happened!\n"},
        {"negative width", {"@in", "@out", "/w-1"}, created + "Out of memory while processing!\n"},
        {"negative height", {"@in", "@out", "/h-3"}, created + "Out of memory while processing!\n"},
        {"both negative", {"@in", "@out", "/w-2", "/h-2"}, created + "Out of memory while processing!\n"},
        {"huge grid", {"@in", "@out", "/w100000", "/h100000"}, created + "Out of memory while processing!\n"},
        {"grid past any number", {"@in", "@out", "/w99999999999999999999999"},
         created + "Out of memory while processing!\n"},
        {"destination folder missing", {"@in", "@nodir"}, created + "Shit happened!\n"},
    };
    indexpicture p = noisepicture(96, 63, 4, 1);
    std::string pic = pbmfile(p);
    spit(dir / "in.lbm", pic);
    spit(dir / "text.lbm", "just words, not a picture\n");
    spit(dir / "cut.lbm", pic.substr(0, pic.size() - 10));
    fs::create_directory(dir / "folder");
    for (const failcase &c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / "out.prg", "old contents");
        std::vector<std::string> args;
        for (const std::string &a : c.args)
            args.push_back(a == "@in"        ? "in.lbm"
                           : a == "@out"     ? "out.prg"
                           : a == "@missing" ? "missing.lbm"
                           : a == "@text"    ? "text.lbm"
                           : a == "@cut"     ? "cut.lbm"
                           : a == "@folder"  ? "folder"
                           : a == "@nodir"   ? "nodir/out.prg"
                                             : a);
        runresult r = convert(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner + c.lines);
        EXPECT_EQ(slurp(dir / "out.prg"), "old contents");
    }
}

TEST_F(kestrin64, a_failed_write_is_reported)
{
    spit(dir / "in.lbm", pbmfile(blankpicture(96, 63)));
    runresult r = convert({"in.lbm", "--", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner +
                         "* PROCESSING COMMAND LINE\n* LOADING PICTURE\n* CREATING DESTINATION FILE\n"
                         "* CLOSING DESTINATION & EXITING\nShit happened!\n");
}

}  // namespace
