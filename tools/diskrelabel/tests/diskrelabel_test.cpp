// diskrelabel on images made by cc1541 and on damaged copies of them. After
// every run the image must differ from before in at most the 16 name bytes
// of the one entry renamed.
#include "d64_testkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace d64test;

namespace {

const std::string usage =
    "Usage: diskrelabel <d64 image name> <old name> <new name>\n"
    "Use _ to represent spaces in the filename.\n";

bytes namebytes(const std::string &text)
{
    return bytes(text.begin(), text.end());
}

// The image with the 16 name bytes of an entry replaced.
bytes renamed(bytes image, long entry, const bytes &name)
{
    for (int i = 0; i < 16; i++) image[entry + 5 + i] = name.at(i);
    return image;
}

class DiskRelabel : public scratch {
protected:
    runresult relabel(const std::vector<std::string> &args) { return run(DISKRELABEL_PATH, args); }

    // cc1541's own directory listing of a copy of the image.
    std::string listing(const std::string &image)
    {
        std::filesystem::copy_file(image, path("list.d64"), std::filesystem::copy_options::overwrite_existing);
        return run(CC1541_PATH, {"-U", "0", path("list.d64")}).out;
    }
};

}  // namespace

TEST_F(DiskRelabel, FewerThanThreeArgumentsPrintUsage)
{
    std::vector<std::vector<std::string>> cases = {{}, {"a.d64"}, {"a.d64", "OLD"}};
    for (const auto &args : cases) {
        runresult r = relabel(args);
        EXPECT_EQ(r.status, 1) << args.size() << " arguments";
        EXPECT_EQ(r.out, usage) << args.size() << " arguments";
    }
}

TEST_F(DiskRelabel, WritesOnlyTheNameBytes)
{
    std::vector<diskfile> files = {
        {"first game", program(10, 1), {}},
        {"notes", program(30, 2), {"-T", "SEQ"}},
        {"#66#69#72#73#74 lower", program(20, 3), {}},   // stored as lower-case ASCII
        {"four", program(600, 4), {}},
        {"five", program(20, 5), {}},
        {"six", program(20, 6), {}},
        {"seven", program(20, 7), {}},
        {"eight", program(20, 8), {}},
        {"second sector", program(2000, 9), {}},
    };
    bytes image = makeimage("disk.d64", files);
    const std::string pad(16, '\xa0');

    struct {
        const char *oldname, *newname;
        int entry;
        std::string stored;   // the 16 bytes written
    } cases[] = {
        {"FIRST GAME", "NEW_ONE", 0, "NEW ONE" + pad.substr(0, 9)},
        {"first g", "new_one", 0, "new one" + pad.substr(0, 9)},  // kept as typed
        {"F", "A", 0, "A" + pad.substr(0, 15)},
        {"first lower", "X", 2, "X" + pad.substr(0, 15)},
        {"FIRST LOWER", "X", 2, "X" + pad.substr(0, 15)},
        {"SECOND SECTOR", "SIXTEEN_CHARS_AB", 8, "SIXTEEN CHARS AB"},
        {"second", "", 8, pad},
        {"six", "__", 5, "  " + pad.substr(0, 14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.oldname) + " -> " + c.newname);
        writefile(path("disk.d64"), image);
        runresult r = relabel({path("disk.d64"), c.oldname, c.newname});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "File name changed.\n");
        EXPECT_EQ(readfile(path("disk.d64")), renamed(image, entryoffset(image, c.entry), namebytes(c.stored)));
    }
}

TEST_F(DiskRelabel, NewNameShowsInTheDirectoryListing)
{
    makeimage("disk.d64", {{"old name", program(10, 1), {}}, {"keep", program(10, 2), {}}});
    // cc1541 lists PETSCII letters 0x41-0x5A in lower case.
    runresult r = relabel({path("disk.d64"), "old name", "FRESH_ONE"});
    ASSERT_EQ(r.status, 0);
    std::string list = listing(path("disk.d64"));
    EXPECT_NE(list.find("\"fresh one\""), std::string::npos) << list;
    EXPECT_EQ(list.find("\"old name\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"keep\""), std::string::npos) << list;

    // cbmconvert finds the program's data under the new name.
    std::filesystem::create_directory(path("cbm"));
    runresult c = ::run({CBMCONVERT_PATH, "-N", "-d", path("disk.d64")}, path("cbm"));
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(readfile(path("cbm/fresh one.prg")), program(10, 1));
    EXPECT_FALSE(std::filesystem::exists(path("cbm/old name.prg")));
}

TEST_F(DiskRelabel, FindsOnlyClosedProgramsByStoredNames)
{
    bytes image = makeimage("kinds.d64", {
        {"my game", program(40, 1), {"-T", "SEQ"}},
        {"my game", program(41, 2), {"-T", "USR", "-N"}},
        {"my game", program(43, 3), {"-O", "-N"}},    // open program
        {"my game", program(44, 4), {"-N"}},          // scratched below
        {"my game", program(45, 5), {"-P", "-N"}},    // locked: counts
    });
    image[entryoffset(image, 3) + 2] = 0x00;
    struct { const char *oldname; int status; const char *out; } cases[] = {
        {"my_game", 1, "File not found.\n"},   // '_' never stands for a stored blank
        {"MY GAMES", 1, "File not found.\n"},
        {"my game\xa0", 0, "File name changed.\n"},  // padding matched as stored
        {"MY GAME", 0, "File name changed.\n"},
    };
    for (const auto &c : cases) {
        writefile(path("kinds.d64"), image);
        runresult r = relabel({path("kinds.d64"), c.oldname, "B"});
        EXPECT_EQ(r.status, c.status) << c.oldname;
        EXPECT_EQ(r.out, c.out) << c.oldname;
        bytes want = c.status ? image : renamed(image, entryoffset(image, 4), namebytes("B" + std::string(15, '\xa0')));
        EXPECT_EQ(readfile(path("kinds.d64")), want) << c.oldname;
    }
}

TEST_F(DiskRelabel, LongerImageKeepsEveryByte)
{
    bytes image = makeimage("disk.d64", {{"game", program(100, 1), {}}});
    bytes longer = image;
    for (int i = 0; i < 683; i++) longer.push_back(static_cast<unsigned char>(i * 13));
    writefile(path("long.d64"), longer);
    runresult r = relabel({path("long.d64"), "game", "level_two"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(path("long.d64")),
              renamed(longer, entryoffset(image, 0), namebytes("level two" + std::string(7, '\xa0'))));
}

TEST_F(DiskRelabel, RefusalsLeaveTheImageAlone)
{
    bytes image = makeimage("disk.d64", {{"game", program(100, 1), {}}});
    writefile(path("short.d64"), bytes(image.begin(), image.begin() + 174847));
    std::filesystem::create_directory(path("folder.d64"));
    bytes dirloop = image;
    dirloop[sectoroffset(18, 1)] = 18;
    dirloop[sectoroffset(18, 1) + 1] = 1;
    dirloop[entryoffset(image, 0) + 2] = 0x02;     // now open: no match in the first sector
    writefile(path("loop.d64"), dirloop);
    bytes badlink = image;
    badlink[sectoroffset(18, 1)] = 99;
    badlink[entryoffset(image, 0) + 2] = 0x81;     // now a sequential file
    writefile(path("badlink.d64"), badlink);

    struct {
        const char *what;
        std::string image;
        const char *oldname, *newname;
        std::string out;
    } cases[] = {
        {"missing image", path("none.d64"), "game", "x", "Couldn't open d64 image.\n"},
        {"short image", path("short.d64"), "game", "x", "D64 image is shorter than 174848 bytes.\n"},
        {"folder as image", path("folder.d64"), "game", "x", "Couldn't read d64 image.\n"},
        {"new name of 17", path("disk.d64"), "game", "SEVENTEEN_CHARS_X", "New name is longer than 16 characters.\n"},
        {"not there", path("disk.d64"), "games", "x", "File not found.\n"},
        {"directory loop", path("loop.d64"), "game", "x", "Directory chain loops at track 18 sector 1.\n"},
        {"directory link", path("badlink.d64"), "game", "x",
         "Bad directory link to track 99 sector " + std::to_string(image[sectoroffset(18, 1) + 1]) + ".\n"},
    };
    for (const auto &c : cases) {
        bytes before = readfile(c.image);
        runresult r = relabel({c.image, c.oldname, c.newname});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(readfile(c.image), before) << c.what;
    }
}

// An image that can be read but not written: exit 1 and a message. Root
// writes to read-only files, so then the program runs as "nobody" from a copy
// in the scratch folder.
TEST_F(DiskRelabel, ImageNotWritableIsReported)
{
    bytes image = makeimage("disk.d64", {{"game", program(100, 1), {}}});
    ASSERT_EQ(chmod(path("disk.d64").c_str(), 0444), 0);
    runresult r;
    if (geteuid() == 0) {
        if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to drop root";
        std::filesystem::copy_file(DISKRELABEL_PATH, path("diskrelabel"));
        ASSERT_EQ(chmod(path("diskrelabel").c_str(), 0755), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        r = run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", path("diskrelabel"),
                                     path("disk.d64"), "game", "x"});
    } else {
        r = relabel({path("disk.d64"), "game", "x"});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Couldn't write d64 image.\n");
    EXPECT_EQ(readfile(path("disk.d64")), image);
}

// Under a file size limit (ulimit -f) the write is refused with a message,
// never a silent death by SIGXFSZ; a limit inside the 16 name bytes must not
// leave half a new name. A limit just past them lets the rename through.
TEST_F(DiskRelabel, FileSizeLimitIsReported)
{
    bytes image = makeimage("disk.d64", {{"game", program(100, 1), {}}});
    long name = entryoffset(image, 0) + 5;
    bytes done = renamed(image, entryoffset(image, 0), namebytes("level two" + std::string(7, '\xa0')));
    struct {
        const char *what;
        long long limit;
        bool fits;
    } cases[] = {
        {"no file at all", 0, false},
        {"up to the name", name, false},
        {"half the name", name + 8, false},
        {"all but the last name byte", name + 15, false},
        {"the whole name", name + 16, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writefile(path("disk.d64"), image);
        runoptions o;
        o.filesizelimit = c.limit;
        runresult r = ::run({DISKRELABEL_PATH, path("disk.d64"), "game", "level_two"}, o);
        EXPECT_EQ(r.status, c.fits ? 0 : 1);
        EXPECT_EQ(r.out, c.fits ? "File name changed.\n" : "Couldn't write d64 image.\n");
        EXPECT_EQ(readfile(path("disk.d64")), c.fits ? done : image);
    }
}
