// levelport's command line as a user meets it: no output may land on a file
// of the level it reads; import-png does not replace a level, nor tmx a
// blocks sheet it did not write, without --force; --help and --version;
// data alone on standard output, "-" for standard input and output;
// import-chars with raw and C64 program files.
#include "levelport.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace levelfile;

namespace {

const std::string sample = SAMPLE_DIR "/demo";

class commands : public scratchtest {
protected:
    // levelport run in the scratch folder, standard output and error apart.
    runresult lp(const std::vector<std::string> &args, const std::string *input = nullptr)
    {
        std::vector<std::string> all = {LEVELPORT_PATH};
        all.insert(all.end(), args.begin(), args.end());
        runoptions o;
        o.cwd = dir.string();
        o.captureerror = true;
        o.input = input;
        return run(all, o);
    }

    void copylevel(const std::string &from, const std::string &to)
    {
        for (const filelayout &f : files) fs::copy_file(from + f.extension, path(to + f.extension));
    }

    // Every file in the scratch folder (folders and links as such) and its
    // contents.
    std::map<std::string, std::string> snapshot()
    {
        std::map<std::string, std::string> out;
        for (const auto &e : fs::recursive_directory_iterator(dir)) {
            std::string name = fs::relative(e.path(), dir).string();
            if (e.is_symlink()) out[name] = "link to " + fs::read_symlink(e.path()).string();
            else if (e.is_directory()) out[name] = "folder";
            else out[name] = slurp(e.path());
        }
        return out;
    }

    std::string levelbytes(const std::string &base)
    {
        std::string all;
        for (const filelayout &f : files) all += slurp(path(base + f.extension));
        return all;
    }
};

// ---------------------------------------------------------------------------
// Outputs onto the level's own files
// ---------------------------------------------------------------------------
struct outputcommand {
    const char *name;
    std::vector<std::string> args;  // "OUT" stands for the output
};

const outputcommand outputcommands[] = {
    {"png", {"png", "lev", "OUT"}},
    {"chars", {"chars", "lev", "OUT"}},
    {"blocks", {"blocks", "lev", "OUT"}},
    {"asm", {"asm", "lev", "OUT", "--syntax", "acme"}},
    {"tmx", {"tmx", "lev", "OUT"}},
};

std::vector<std::string> withoutput(const outputcommand &c, const std::string &out)
{
    std::vector<std::string> args = c.args;
    for (std::string &a : args)
        if (a == "OUT") a = out;
    return args;
}

struct naming {
    const char *what;
    std::function<void()> setup;  // in the scratch folder, the demo as lev
    std::string output;                      // "@" is the scratch folder
    std::string message;                     // likewise
};

// Each command refuses each of the level's files (and its save journal) as
// its output, however it is named, before anything is written: the level,
// and everything else in the folder, stays as it was.
TEST_F(commands, outputs_onto_the_levels_own_files_are_refused)
{
    auto own = [](const std::string &out, const std::string &file) {
        return out + ": is " + file + ", one of the files of the level lev; choose another output";
    };
    std::vector<naming> namings;
    std::vector<std::string> extensions;
    for (const filelayout &f : files) extensions.push_back(f.extension);
    extensions.push_back(journalextension);
    for (const std::string &ext : extensions)
        namings.push_back({"as the level names it", nullptr, "lev" + ext,
                           "lev" + ext + ": is one of the files of the level lev; choose another output"});
    namings.push_back({"through a link", [this]() { fs::create_symlink("lev.chr", path("link")); }, "link",
                       own("link", "lev.chr")});
    namings.push_back({"through a link to a missing file",
                       [this]() {
                           fs::remove(path("lev.lva"));
                           fs::create_symlink("lev.lva", path("link"));
                       },
                       "link", own("link", "lev.lva")});
    namings.push_back({"a missing file of the level",
                       [this]() { fs::remove(path("lev.lvd")); }, "lev.lvd",
                       "lev.lvd: is one of the files of the level lev; choose another output"});
    namings.push_back({"a hard link", [this]() { fs::create_hard_link(path("lev.blk"), path("hard")); },
                       "hard", own("hard", "lev.blk")});
    namings.push_back({"through another folder", [this]() { fs::create_directory(path("sub")); },
                       "sub/../lev.map", own("sub/../lev.map", "lev.map")});
    namings.push_back({"by its whole path", nullptr, "@lev.chi", own("@lev.chi", "lev.chi")});
    auto infolder = [this](std::string s) {
        for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir.string() + "/");
        return s;
    };
    for (const outputcommand &c : outputcommands)
        for (const naming &n : namings) {
            // Every command checks its output alike: the other ways of
            // naming a file are shown on two of them.
            bool plain = n.output.find('/') == std::string::npos && n.output.rfind("lev", 0) == 0 && !n.setup;
            std::string name = c.name;
            if (!plain && name != "png" && name != "tmx") continue;
            SCOPED_TRACE(std::string(c.name) + ", " + n.what + ": " + n.output);
            fs::remove_all(dir);
            fs::create_directory(dir);
            copylevel(sample, "lev");
            if (n.setup) n.setup();
            auto before = snapshot();
            runresult r = lp(withoutput(c, infolder(n.output)));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, infolder(n.message) + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(snapshot(), before);
        }
}

// tmx's blocks sheet goes beside the map under a name of its own: a link
// there onto a file of the level is refused like the map itself.
TEST_F(commands, a_blocks_sheet_onto_the_levels_own_files_is_refused)
{
    for (const filelayout &f : files) {
        SCOPED_TRACE(f.extension);
        fs::remove_all(dir);
        fs::create_directory(dir);
        copylevel(sample, "lev");
        fs::create_symlink(std::string("lev") + f.extension, path("map-blocks.png"));
        auto before = snapshot();
        runresult r = lp({"tmx", "lev", "map.tmx"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("map-blocks.png: is lev") + f.extension +
                             ", one of the files of the level lev; choose another output\n");
        EXPECT_EQ(snapshot(), before);
    }
    // A map that is its own sheet would be half a map.
    fs::remove(path("map-blocks.png"));
    fs::create_symlink("map-blocks.png", path("map.tmx"));
    auto before = snapshot();
    runresult r = lp({"tmx", "lev", "map.tmx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "map.tmx: is map-blocks.png, the map's blocks sheet\n");
    EXPECT_EQ(snapshot(), before);
}

// ---------------------------------------------------------------------------
// import-png over a level
// ---------------------------------------------------------------------------
// A picture replaces the whole level, so a level that exists is replaced
// only with --force; the refusal names what would be lost.
TEST_F(commands, import_png_replaces_a_level_only_with_force)
{
    struct existing {
        const char *what;
        std::function<void()> make;  // the level lev
        std::string lost;                      // as the message says it
    };
    auto saved = [this](std::function<void(level &)> change) {
        return [this, change]() {
            level l;
            change(l);
            levelport::savelevel(path("lev"), l);
        };
    };
    const existing cases[] = {
        {"the demo", [this]() { copylevel(sample, "lev"); }, " and lose its 5 actors, 2 doors and 2 zones"},
        {"a new level", saved([](level &) {}), ""},
        {"one actor and one door", saved([](level &l) {
             l.actor[actor_type][7] = 3;
             l.door[door_dest][0] = 1;
         }),
         " and lose its 1 actor and 1 door"},
        {"zones only", saved([](level &l) {
             l.zone[zone_bg][3] = 6;
             l.zone[zone_x2][15] = 40;
             l.zone[zone_music][9] = 2;
         }),
         " and lose its 3 zones"},
        {"a damaged level", [this]() {
             copylevel(sample, "lev");
             fs::resize_file(path("lev.map"), 20);
         },
         " and lose its actors, doors and zones"},
        {"a char file alone", [this]() { fs::copy_file(sample + ".chr", path("lev.chr")); },
         " and lose its actors, doors and zones"},
    };
    // The picture, and the level it makes where there was none.
    copylevel(sample, "pic");
    ASSERT_EQ(lp({"png", "pic", "in.png", "--zone", "0"}).status, 0);
    ASSERT_EQ(lp({"import-png", "in.png", "fresh", "--multicolour"}).status, 0);
    const std::string fresh = levelbytes("fresh");
    for (const existing &c : cases) {
        SCOPED_TRACE(c.what);
        for (const filelayout &f : files) fs::remove(path(std::string("lev") + f.extension));
        c.make();
        auto before = snapshot();
        runresult r = lp({"import-png", "in.png", "lev", "--multicolour"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lev: the level exists; import-png would replace it" + c.lost + " (give --force to replace it)\n");
        EXPECT_EQ(snapshot(), before);
        r = lp({"import-png", "in.png", "lev", "--multicolour", "--force"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "in.png: colours matched to the levelsmith palette\n");
        EXPECT_EQ(levelbytes("lev"), fresh);
    }
}

// ---------------------------------------------------------------------------
// tmx and the blocks sheet beside the map
// ---------------------------------------------------------------------------
// tmx replaces a sheet it wrote (as it left it) or one that holds the new
// picture already; any other file there only with --force, and without it
// neither the sheet nor the map is written.
TEST_F(commands, tmx_replaces_only_its_own_blocks_sheet_without_force)
{
    struct sheetcase {
        const char *what;
        std::function<void()> setup;  // what lies at map-blocks.png
        bool replaced;                          // without --force
    };
    const sheetcase cases[] = {
        {"none", nullptr, true},
        {"tmx's own, in other colours", [this]() { ASSERT_EQ(lp({"tmx", "lev", "map.tmx", "--zone", "1"}).status, 0); }, true},
        {"tmx's own, of a level changed since", [this]() {
             ASSERT_EQ(lp({"tmx", "lev", "map.tmx"}).status, 0);
             std::string blk = slurp(path("lev.blk"));
             blk[3] = char(blk[3] + 1);
             spit(path("lev.blk"), blk);
         }, true},
        {"the same picture from blocks", [this]() { ASSERT_EQ(lp({"blocks", "lev", "map-blocks.png"}).status, 0); }, true},
        {"a picture of the user's", [this]() { ASSERT_EQ(lp({"png", "lev", "map-blocks.png"}).status, 0); }, false},
        {"a file of text", [this]() { spit(path("map-blocks.png"), "my blocks"); }, false},
        {"tmx's own with a byte of its image changed", [this]() {
             ASSERT_EQ(lp({"tmx", "lev", "map.tmx", "--zone", "1"}).status, 0);
             std::string png = slurp(path("map-blocks.png"));
             size_t idat = png.find("IDAT");
             ASSERT_NE(idat, std::string::npos);
             png[idat + 20] = char(png[idat + 20] ^ 1);
             spit(path("map-blocks.png"), png);
         }, false},
        {"tmx's own saved again by netpbm", [this]() {
             ASSERT_EQ(lp({"tmx", "lev", "map.tmx", "--zone", "1"}).status, 0);
             ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " PNGTOPNM " map-blocks.png | " PNMTOPNG
                                    " > again.png 2>/dev/null && mv again.png map-blocks.png").c_str()), 0);
         }, false},
        {"a folder", [this]() { fs::create_directory(path("map-blocks.png")); }, false},
    };
    for (const sheetcase &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::create_directory(path("want"));
        copylevel(sample, "lev");
        if (c.setup) c.setup();
        // What tmx writes where there is no sheet.
        ASSERT_EQ(lp({"tmx", "lev", "want/map.tmx"}).status, 0);
        auto before = snapshot();
        runresult r = lp({"tmx", "lev", "map.tmx"});
        if (c.replaced) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(slurp(path("map-blocks.png")), slurp(path("want/map-blocks.png")));
            EXPECT_EQ(slurp(path("map.tmx")), slurp(path("want/map.tmx")));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "map-blocks.png: exists and is not a blocks sheet levelport wrote (or was changed since); "
                         "give --force to replace it\n");
        EXPECT_EQ(snapshot(), before);
        r = lp({"tmx", "lev", "map.tmx", "--force"});
        if (fs::is_directory(path("map-blocks.png"))) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "map-blocks.png: cannot write: is a folder\n");
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(path("map-blocks.png")), slurp(path("want/map-blocks.png")));
        EXPECT_EQ(slurp(path("map.tmx")), slurp(path("want/map.tmx")));
    }
}

// ---------------------------------------------------------------------------
// --help and --version
// ---------------------------------------------------------------------------
TEST_F(commands, help_names_every_command_and_option)
{
    // The usage line of a wrong command line names them all.
    runresult usage = lp({});
    ASSERT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "");
    std::set<std::string> words;
    for (size_t at = 0; (at = usage.err.find_first_of("-abcdefghijklmnopqrstuvwxyz", at)) != std::string::npos;) {
        size_t end = usage.err.find_first_not_of("-abcdefghijklmnopqrstuvwxyz0123456789", at);
        std::string w = usage.err.substr(at, end - at);
        if (w.rfind("--", 0) == 0 || (w.size() > 2 && w.find('-') != std::string::npos) ||
            w == "png" || w == "chars" || w == "blocks" || w == "tmx" || w == "asm")
            words.insert(w);
        at = end;
    }
    for (const char *w : {"--zone", "--scale", "--force", "--at", "--load-address", "--syntax", "import-chars",
                          "import-png", "import-tmx", "asm", "--help", "--version"})
        EXPECT_EQ(words.count(w), 1u) << w;
    // --help, alone or on any command line, anywhere in it.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"--help"}, {"png", "--help"}, {"asm", "lev", "out.s", "--bogus", "--help"}}) {
        runresult r = lp(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const std::string &w : words) EXPECT_NE(r.out.find(" " + w), std::string::npos) << w;
    }
    EXPECT_EQ(snapshot().size(), 0u);
}

TEST_F(commands, version_is_the_projects)
{
    runresult r = lp({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "levelport " LEVELPORT_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// ---------------------------------------------------------------------------
// Standard output and input
// ---------------------------------------------------------------------------
// "-" as the output writes exactly the file's bytes to standard output, and
// nothing else goes there; a failure writes nothing there.
TEST_F(commands, a_dash_output_is_standard_output_and_carries_only_data)
{
    copylevel(sample, "lev");
    for (const outputcommand &c : outputcommands) {
        if (std::string(c.name) == "tmx") continue;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(lp(withoutput(c, "file")).status, 0);
        runresult r = lp(withoutput(c, "-"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, slurp(path("file")));
        EXPECT_GT(r.out.size(), 100u);
        fs::remove(path("file"));
        // A level that is not there: the message on standard error only.
        std::vector<std::string> missing = withoutput(c, "-");
        missing[1] = "none";
        r = lp(missing);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "none.map: cannot open: No such file or directory\n");
    }
    // Through the shell into a file: a picture netpbm reads.
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" LEVELPORT_PATH "' png lev - > x.png && " PNGTOPNM
                           " x.png > x.ppm 2>/dev/null").c_str()), 0);
    EXPECT_EQ(slurp(path("x.ppm")).substr(0, 15), "P6\n1280 384\n255");
    // A standard output that takes nothing is a failure, said on standard
    // error.
    if (fs::exists("/dev/full"))
        for (const char *args : {"png lev -", "asm lev - --syntax dasm", "--help", "--version"}) {
            SCOPED_TRACE(args);
            runoptions o;
            o.cwd = dir.string();
            o.captureerror = true;
            runresult r = run({"/bin/sh", "-c", "'" LEVELPORT_PATH "' " + std::string(args) + " > /dev/full"}, o);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "standard output: cannot write: No space left on device\n");
        }
    // A file named "-" is ./-.
    ASSERT_EQ(lp({"png", "lev", "./-"}).status, 0);
    EXPECT_EQ(slurp(path("-")), slurp(path("x.png")));
    // tmx writes its sheet beside the map: it has no "-".
    fs::remove(path("-"));
    auto before = snapshot();
    runresult r = lp({"tmx", "lev", "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tmx cannot write to standard output (-): it writes the blocks sheet beside the map; name a file\n");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(commands, a_dash_input_of_import_png_is_standard_input)
{
    copylevel(sample, "lev");
    ASSERT_EQ(lp({"png", "lev", "in.png", "--zone", "0"}).status, 0);
    ASSERT_EQ(lp({"import-png", "in.png", "fromfile", "--multicolour"}).status, 0);
    std::string png = slurp(path("in.png"));
    runresult r = lp({"import-png", "-", "fromstdin", "--multicolour"}, &png);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "standard input: colours matched to the levelsmith palette\n");
    EXPECT_EQ(levelbytes("fromstdin"), levelbytes("fromfile"));
    // Messages name standard input.
    for (const std::string &bad : {std::string(), std::string("GIF89a"), png.substr(0, png.size() / 2)}) {
        SCOPED_TRACE(bad.size());
        r = lp({"import-png", "-", "bad", "--multicolour"}, &bad);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("standard input: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(path("bad.map")));
    }
}

// ---------------------------------------------------------------------------
// import-chars
// ---------------------------------------------------------------------------
// n chars of recognisable bytes: char k is 8 times (k + seed).
std::string chardata(int n, int seed)
{
    std::string out;
    for (int k = 0; k < n; k++) out += std::string(8, char(k + seed));
    return out;
}

const std::string loadaddress = std::string("\x00\x38", 2);  // $3800

struct charscase {
    const char *what;
    std::string file, contents;
    std::vector<std::string> options;
    int at, count, seed;      // the chars that change, from char `at`
    std::string warning;      // on standard error, with success
};

// Into the demo level: only the chars change, the other seven files stay
// byte for byte; into a level that does not exist: a new level with those
// chars. Each from a raw file, a .64c or .prg (load address by extension),
// a file of any name with --load-address, and standard input.
TEST_F(commands, import_chars_puts_the_chars_and_nothing_else)
{
    const charscase cases[] = {
        {"raw", "set.bin", chardata(16, 1), {}, 0, 16, 1, ""},
        {"raw, --at", "set.raw", chardata(3, 40), {"--at", "200"}, 200, 3, 40, ""},
        {".64c", "font.64c", loadaddress + chardata(64, 7), {}, 0, 64, 7, ""},
        {".PRG", "FONT.PRG", loadaddress + chardata(5, 9), {"--at", "250"}, 250, 5, 9, ""},
        {"--load-address", "font.bin", loadaddress + chardata(32, 2), {"--load-address"}, 0, 32, 2, ""},
        {"a whole set: char 255 cannot be kept", "all.64c", loadaddress + chardata(256, 2), {}, 0, 255, 2,
         "all.64c: char 255 is not kept (a level's char file holds chars 0-254)\n"},
        {"up to char 255, which is empty", "end.bin", chardata(5, 0) + std::string(8, '\0'), {"--at", "250"}, 250, 5, 0, ""},
        {"standard input", "-", chardata(10, 3), {"--at", "1"}, 1, 10, 3, ""},
        {"standard input, --load-address", "-", loadaddress + chardata(10, 3), {"--load-address"}, 0, 10, 3, ""},
    };
    for (const charscase &c : cases)
        for (bool exists : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (exists ? ", into the demo" : ", a new level"));
            fs::remove_all(dir);
            fs::create_directory(dir);
            auto old = std::make_unique<level>();
            if (exists) {
                copylevel(sample, "lev");
                old = levelport::loadlevel(path("lev"));
            }
            std::vector<std::string> args = {"import-chars", c.file, "lev"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            if (c.file != "-") spit(path(c.file), c.contents);
            runresult r = lp(args, c.file == "-" ? &c.contents : nullptr);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.warning);
            auto got = levelport::loadlevel(path("lev"));
            level want = *old;
            for (int k = 0; k < c.count; k++)
                for (int b = 0; b < 8; b++) want.chars[size_t((c.at + k) * 8 + b)] = static_cast<unsigned char>(k + c.seed);
            for (int f = 0; f < numfiles; f++) {
                fileid id = static_cast<fileid>(f);
                EXPECT_EQ(writebytes(got->view(), id), writebytes(want.view(), id)) << files[f].extension;
            }
            if (!exists) continue;
            for (const filelayout &f : files)
                if (std::string(f.extension) != ".chr") {
                    EXPECT_EQ(slurp(path(std::string("lev") + f.extension)), slurp(sample + f.extension)) << f.extension;
                }
        }
}

// Sizes that are not whole chars, more chars than fit, a damaged level:
// one line, exit 1, nothing written.
TEST_F(commands, import_chars_refuses_what_does_not_fit)
{
    const struct {
        const char *what;
        std::string file, contents;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"raw, 13 bytes", "set.bin", std::string(13, 'x'), {}, "set.bin: 13 bytes, not a whole number of 8-byte chars"},
        {"raw with a load address", "set.bin", loadaddress + chardata(4, 1), {},
         "set.bin: 34 bytes, not a whole number of 8-byte chars; a file with a 2-byte load address in front needs "
         "--load-address"},
        {".64c without its load address", "set.64c", chardata(4, 1), {},
         "set.64c: 30 bytes after the 2-byte load address, not a whole number of 8-byte chars"},
        {"--load-address, 8n bytes", "set.raw", chardata(4, 1), {"--load-address"},
         "set.raw: 30 bytes after the 2-byte load address, not a whole number of 8-byte chars"},
        {"empty", "set.bin", "", {}, "set.bin: no char data"},
        {"a load address alone", "set.prg", loadaddress, {}, "set.prg: no char data after the 2-byte load address"},
        {"one byte .prg", "set.prg", "x", {}, "set.prg: too short for a 2-byte load address"},
        {"past char 255", "set.bin", chardata(20, 1), {"--at", "240"}, "set.bin: 20 chars from char 240 run past char 255; 16 fit"},
        {"257 chars", "set.64c", loadaddress + chardata(257, 1), {}, "set.64c: 257 chars from char 0 run past char 255; 256 fit"},
        {"--at 256", "set.bin", chardata(1, 1), {"--at", "256"}, "--at takes a number from 0 to 255, not \"256\""},
        {"standard input", "-", std::string(7, 'x'), {}, "standard input: 7 bytes, not a whole number of 8-byte chars"},
        {"no such file", "none.bin", "", {}, "none.bin: cannot open: No such file or directory"},
        {"the level's map damaged", "set.bin", chardata(1, 1), {}, "lev.map: header gives 256 map bytes for 40 x 12 blocks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        copylevel(sample, "lev");
        if (std::string(c.what) == "the level's map damaged") {
            std::string m = slurp(path("lev.map"));
            m[4] = 0;
            spit(path("lev.map"), m);
        }
        if (c.file != "-" && c.file != "none.bin") spit(path(c.file), c.contents);
        std::vector<std::string> args = {"import-chars", c.file, "lev"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto before = snapshot();
        runresult r = lp(args, c.file == "-" ? &c.contents : nullptr);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(snapshot(), before);
        // Into a level that does not exist: none is made.
        if (std::string(c.what) == "the level's map damaged") continue;
        args[2] = "new";
        r = lp(args, c.file == "-" ? &c.contents : nullptr);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
