// diskpull on images made by cc1541, and on copies of them damaged by hand
// in the ways no drive writes: each must end with one clear line and exit 1.
#include "d64_testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace d64test;

namespace {

const std::string usage =
    "Usage: diskpull <d64 image name> <program to extract> <dos filename for prg>\n"
    "Use _ to represent spaces in the c64 filename. Use -h switch after the\n"
    "to skip the startaddress.\n";

// What a successful run prints for a file of the given data length.
std::string successtext(const bytes &image, long entry, size_t length)
{
    size_t sectors = length == 0 ? 1 : (length + 253) / 254;
    return "Found on track " + std::to_string(image[entry + 3]) + " sector " +
           std::to_string(image[entry + 4]) + "\n" + std::string(sectors - 1, '.') +
           ".\nFile extracted successfully.\n";
}

bytes without_address(const bytes &data)
{
    return bytes(data.begin() + 2, data.end());
}

class DiskPull : public scratch {
protected:
    runresult pull(const std::vector<std::string> &args) { return run(DISKPULL_PATH, args); }
};

}  // namespace

TEST_F(DiskPull, FewerThanThreeArgumentsPrintUsage)
{
    std::vector<std::vector<std::string>> cases = {{}, {"a.d64"}, {"a.d64", "NAME"}};
    for (const auto &args : cases) {
        runresult r = pull(args);
        EXPECT_EQ(r.status, 1) << args.size() << " arguments";
        EXPECT_EQ(r.out, usage) << args.size() << " arguments";
    }
}

// One disk with many files: names with blanks and mixed case, a one-sector
// file, a file crossing the directory track, and more files than one
// directory sector holds.
TEST_F(DiskPull, ExtractsEveryKindOfFileByteForByte)
{
    std::vector<diskfile> files = {
        {"ten bytes", program(10, 1), {}},
        {"three sectors", program(254 + 254 + 100, 2), {}},
        {"long game", program(60000, 3), {}},        // tracks 1-17 and past 18
        {"exact", program(254, 4), {}},              // last offset 255
        {"two exact", program(508, 5), {}},
        {"one byte", program(1, 6), {}},
        {"address only", program(2, 7), {}},
        {"#68#69#64#64#65#6e", program(300, 8), {}}, // stored as lower-case ASCII
        {"ninth entry", program(777, 9), {}},
        {"tenth entry", program(5000, 10), {}},
    };
    bytes image = makeimage("many.d64", files);
    ASSERT_EQ(image.size(), 174848u);
    ASSERT_NE(image[sectoroffset(18, 1)], 0) << "directory should span two sectors";

    struct {
        const char *given;
        int file;
        std::vector<std::string> switches;
        bool skip;
    } cases[] = {
        {"ten_bytes", 0, {}, false},
        {"TEN_BYTES", 0, {}, false},
        {"ten_bytes", 0, {"-h"}, true},
        {"t", 0, {}, false},           // first of four names starting with "t"
        {"th", 1, {}, false},
        {"tw", 4, {}, false},
        {"three_sectors", 1, {}, false},
        {"three", 1, {"/H"}, true},
        {"long_game", 2, {}, false},
        {"LONG", 2, {"-help"}, true},
        {"exact", 3, {}, false},
        {"two_exact", 4, {"x", "-h"}, true},
        {"one_byte", 5, {}, false},
        {"address_only", 6, {}, false},
        {"HIDDEN", 7, {}, false},
        {"hidd", 7, {"-Hx"}, true},
        {"NINTH_ENTRY", 8, {}, false},
        {"tenth_entry____", 9, {}, false},       // padding is written as '_' too
        {"tenth", 9, {"-x", "h", "-"}, false},   // none of these is the skip switch
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        std::string out = path("out.prg");
        std::vector<std::string> args = {path("many.d64"), c.given, out};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        runresult r = pull(args);
        const bytes &data = files[c.file].data;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, successtext(image, entryoffset(image, c.file), data.size()));
        EXPECT_EQ(readfile(out), c.skip ? without_address(data) : data);
    }
    EXPECT_EQ(readfile(path("many.d64")), image) << "the image must not change";
}

// Every program of a full disk, pulled by diskpull and unpacked by cbmconvert
// into a folder of its own, must come out the same.
TEST_F(DiskPull, AgreesWithCbmconvert)
{
    std::vector<diskfile> files;
    for (int i = 0; i < 20; i++) {
        std::string name = "prog " + std::string(1, char('a' + i));
        files.push_back({name, program(size_t(3 + i * 700), unsigned(i)), {}});
    }
    bytes image = makeimage("full.d64", files);
    std::filesystem::create_directory(path("cbm"));
    runresult c = ::run({CBMCONVERT_PATH, "-N", "-d", path("full.d64")}, path("cbm"));
    ASSERT_EQ(c.status, 0);
    for (size_t i = 0; i < files.size(); i++) {
        std::string cbmname = files[i].name + ".prg";   // cbmconvert lists PETSCII capitals in lower case
        SCOPED_TRACE(cbmname);
        bytes theirs = readfile(path("cbm") + "/" + cbmname);
        ASSERT_EQ(theirs.size(), files[i].data.size());
        std::string given = files[i].name;
        given[4] = '_';
        runresult r = pull({path("full.d64"), given, path("out.prg")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(readfile(path("out.prg")), theirs);
        r = pull({path("full.d64"), given, path("out.prg"), "-h"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(readfile(path("out.prg")), without_address(theirs));
    }
}

TEST_F(DiskPull, OnlyClosedProgramFilesCount)
{
    bytes image = makeimage("kinds.d64", {
        {"game", program(40, 1), {"-T", "SEQ"}},
        {"game", program(41, 2), {"-T", "USR", "-N"}},
        {"game", program(42, 3), {"-T", "DEL", "-N"}},
        {"game", program(43, 4), {"-O", "-N"}},     // open program
        {"game", program(44, 5), {"-N"}},           // made a scratched entry below
        {"game over", program(45, 6), {"-P"}},      // locked: counts
        {"game", program(46, 7), {"-N"}},
    });
    long scratched = entryoffset(image, 4);
    image[scratched + 2] = 0x00;
    writefile(path("kinds.d64"), image);

    runresult r = pull({path("kinds.d64"), "GAME", path("out.prg")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, successtext(image, entryoffset(image, 5), 45));
    EXPECT_EQ(readfile(path("out.prg")), program(45, 6));
}

TEST_F(DiskPull, NameWithBlankNeedsUnderscore)
{
    bytes image = makeimage("blank.d64", {{"my game", program(20, 1), {}}});
    runresult r = pull({path("blank.d64"), "my game", path("out.prg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File not found.\n");
    r = pull({path("blank.d64"), "my_game", path("out.prg")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(path("out.prg")), program(20, 1));
}

// The destination is replaced only by a whole extracted file: an old one
// stays as it was, and none is made where there was none.
TEST_F(DiskPull, NotFoundLeavesTheDestinationAsItWas)
{
    makeimage("one.d64", {{"game", program(20, 1), {}}});
    struct { const char *given; } cases[] = {{"gamex"}, {"other"}, {"game_____________"}};
    for (const auto &c : cases) {
        writefile(path("old.prg"), bytes(50, 0x77));
        runresult r = pull({path("one.d64"), c.given, path("old.prg")});
        EXPECT_EQ(r.status, 1) << c.given;
        EXPECT_EQ(r.out, "File not found.\n") << c.given;
        EXPECT_EQ(readfile(path("old.prg")), bytes(50, 0x77)) << c.given;
        r = pull({path("one.d64"), c.given, path("new.prg")});
        EXPECT_EQ(r.status, 1) << c.given;
        EXPECT_FALSE(std::filesystem::exists(path("new.prg"))) << c.given;
    }
    for (const auto &f : std::filesystem::directory_iterator(dir))
        EXPECT_NE(f.path().filename().string()[0], '.') << "temporary file left: " << f.path();
}

TEST_F(DiskPull, FileErrors)
{
    bytes image = makeimage("one.d64", {{"game", program(20, 1), {}}});
    // A longer file (an image with error bytes) is read for its first 174848 bytes.
    bytes longer = image;
    longer.resize(174848 + 683, 0xee);
    writefile(path("long.d64"), longer);
    writefile(path("short.d64"), bytes(image.begin(), image.end() - 1));
    writefile(path("empty.d64"), {});
    std::filesystem::create_directory(path("folder.d64"));

    struct {
        const char *what;
        std::string image, dest, out;
        int status;
        bool destmade;
    } cases[] = {
        {"missing image", path("none.d64"), path("o.prg"), "Couldn't open d64 image.\n", 1, false},
        {"no destination folder", path("one.d64"), path("no/o.prg"), "Couldn't open destination.\n", 1, false},
        {"short image", path("short.d64"), path("o.prg"), "D64 image is shorter than 174848 bytes.\n", 1, false},
        {"empty image", path("empty.d64"), path("o.prg"), "D64 image is shorter than 174848 bytes.\n", 1, false},
        {"folder as image", path("folder.d64"), path("o.prg"), "Couldn't read d64 image.\n", 1, false},
        {"longer image", path("long.d64"), path("o.prg"), successtext(image, entryoffset(image, 0), 20), 0, true},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(path("o.prg"));
        runresult r = pull({c.image, "game", c.dest});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(std::filesystem::exists(path("o.prg")), c.destmade) << c.what;
    }
}

TEST_F(DiskPull, DestinationNeverOverwritesTheImage)
{
    bytes image = makeimage("one.d64", {{"game", program(20, 1), {}}});
    std::filesystem::create_symlink(path("one.d64"), path("link.d64"));
    std::filesystem::create_hard_link(path("one.d64"), path("hard.d64"));
    for (const char *dest : {"one.d64", "link.d64", "hard.d64"}) {
        runresult r = pull({path("one.d64"), "game", path(dest)});
        EXPECT_EQ(r.status, 1) << dest;
        EXPECT_EQ(r.out, "Destination is the d64 image.\n") << dest;
        EXPECT_EQ(readfile(path("one.d64")), image) << dest;
    }
}

// Damaged copies of a real image. Each names where the fault is and leaves
// the destination as it was.
TEST_F(DiskPull, HostileImagesStopWithOneLine)
{
    bytes image = makeimage("good.d64", {
        {"short", program(10, 1), {}},
        {"long", program(254 * 4 + 50, 2), {}},
        {"game", program(30, 3), {}},
    });
    long dir = sectoroffset(18, 1);
    long shortentry = entryoffset(image, 0), longentry = entryoffset(image, 1);
    auto sector_of = [&](long entry, int n) {   // offset of the n-th sector of a file's chain
        int t = image[entry + 3], s = image[entry + 4];
        for (int i = 0; i < n; i++) {
            long b = sectoroffset(t, s);
            t = image[b];
            s = image[b + 1];
        }
        return sectoroffset(t, s);
    };
    long shortdata = sector_of(shortentry, 0);
    long long1 = sector_of(longentry, 1), long4 = sector_of(longentry, 4);
    int long2t = image[long1], long2s = image[long1 + 1];

    struct {
        const char *what;
        std::vector<std::pair<long, int>> pokes;  // offset, byte
        const char *given;
        std::vector<std::string> switches;
        std::string out;
    } cases[] = {
        {"directory link to track 36", {{dir, 36}, {dir + 1, 0}, {shortentry + 2, 0}, {longentry + 2, 0}, {longentry + 32 + 2, 0}}, "game", {},
         "Bad directory link to track 36 sector 0.\n"},
        {"directory link past track 18", {{dir, 18}, {dir + 1, 19}}, "nothing", {},
         "Bad directory link to track 18 sector 19.\n"},
        {"directory loops on itself", {{dir, 18}, {dir + 1, 1}}, "nothing", {},
         "Directory chain loops at track 18 sector 1.\n"},
        {"entry starts on track 0", {{shortentry + 3, 0}}, "short", {},
         "Bad file link to track 0 sector " + std::to_string(image[shortentry + 4]) + ".\n"},
        {"entry starts past the track", {{shortentry + 3, 35}, {shortentry + 4, 17}}, "short", {},
         "Bad file link to track 35 sector 17.\n"},
        {"file link to track 40", {{long1, 40}}, "long", {},
         "Bad file link to track 40 sector " + std::to_string(long2s) + ".\n"},
        {"file link past track 31", {{long1, 31}, {long1 + 1, 200}}, "long", {},
         "Bad file link to track 31 sector 200.\n"},
        {"file loops back", {{long4, image[long1]}, {long4 + 1, image[long1 + 1]}}, "long", {},
         "File chain loops at track " + std::to_string(long2t) + " sector " + std::to_string(long2s) + ".\n"},
        {"last offset 1", {{shortdata + 1, 1}}, "short", {},
         "Bad last sector offset 1 on track " + std::to_string(image[shortentry + 3]) + " sector " +
             std::to_string(image[shortentry + 4]) + ".\n"},
        {"last offset 0 after sectors", {{long4 + 1, 0}}, "long", {},
         "Bad last sector offset 0 on track " + std::to_string(image[sector_of(longentry, 3)]) + " sector " +
             std::to_string(image[sector_of(longentry, 3) + 1]) + ".\n"},
        {"one sector, skip, offset 2", {{shortdata + 1, 2}}, "short", {"-h"},
         "Bad last sector offset 2 on track " + std::to_string(image[shortentry + 3]) + " sector " +
             std::to_string(image[shortentry + 4]) + ".\n"},
        {"one sector, skip, nothing after the address", {{shortdata + 1, 3}}, "short", {"-h"},
         "Bad last sector offset 3 on track " + std::to_string(image[shortentry + 3]) + " sector " +
             std::to_string(image[shortentry + 4]) + ".\n"},
    };
    for (const auto &c : cases) {
        bytes bad = image;
        for (const auto &p : c.pokes) bad[p.first] = static_cast<unsigned char>(p.second);
        writefile(path("bad.d64"), bad);
        writefile(path("o.prg"), bytes(7, 0x55));
        std::vector<std::string> args = {path("bad.d64"), c.given, path("o.prg")};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        runresult r = pull(args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(readfile(path("o.prg")), bytes(7, 0x55)) << c.what;
        EXPECT_EQ(readfile(path("bad.d64")), bad) << c.what;
    }
}

// The same damaged offsets that are refused above are still valid at their
// lowest legal value.
TEST_F(DiskPull, LowestLegalLastOffsets)
{
    bytes image = makeimage("good.d64", {{"short", program(10, 1), {}}});
    long entry = entryoffset(image, 0);
    long data = sectoroffset(image[entry + 3], image[entry + 4]);
    struct { int offset; bool skip; size_t length; } cases[] = {
        {2, false, 1}, {4, true, 1},
    };
    for (const auto &c : cases) {
        bytes img = image;
        img[data + 1] = static_cast<unsigned char>(c.offset);
        writefile(path("img.d64"), img);
        std::vector<std::string> args = {path("img.d64"), "short", path("o.prg")};
        if (c.skip) args.push_back("-h");
        runresult r = pull(args);
        EXPECT_EQ(r.status, 0) << c.offset;
        bytes want(img.begin() + data + (c.skip ? 4 : 2), img.begin() + data + (c.skip ? 4 : 2) + long(c.length));
        EXPECT_EQ(readfile(path("o.prg")), want) << c.offset;
    }
}
