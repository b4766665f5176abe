// File input: plain files and "DAT!" data files, linked or on disk.
#include "rux.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Entry {
    std::string name;   // stored as given, up to 13 bytes
    Bytes data;
};

void putlong(Bytes &b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

// A data file with the entries' data packed after the directory.
Bytes makedatafile(const std::vector<Entry> &entries)
{
    Bytes b(8 + 21 * entries.size());
    memcpy(b.data(), "DAT!", 4);
    putlong(b, 4, (unsigned)entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        size_t d = 8 + 21 * i;
        putlong(b, d, (unsigned)b.size());
        putlong(b, d + 4, (unsigned)entries[i].data.size());
        memcpy(&b[d + 8], entries[i].name.data(), std::min<size_t>(13, entries[i].name.size()));
        b.insert(b.end(), entries[i].data.begin(), entries[i].data.end());
    }
    return b;
}

Bytes counting(size_t n, int start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (unsigned char)(start + i);
    return b;
}

std::string writetemp(const std::string &name, const Bytes &bytes)
{
    return writetempfile(name, bytes);
}

const std::vector<Entry> sample = {
    {"EDITOR.SPR", counting(1797)},
    {"EDITFONT.SPR", counting(4446, 7)},
    {"EDITOR.PAL", counting(768, 3)},
    {"lower.txt", counting(10)},
    {"ABCDEFGHIJKLM", counting(5)},   // 13 bytes: no terminating zero
};

// Every test starts from the same linked image, with no handle open.
class LinkedImage : public ::testing::Test {
protected:
    Bytes image = makedatafile(sample);
    void SetUp() override { ASSERT_EQ(io_openlinkeddatafile(image.data(), image.size()), 1); }
};

TEST_F(LinkedImage, NamesAreUpperCasedAndWholeNamesCompared)
{
    struct Case {
        const char *name;
        bool found;
    } cases[] = {
        {"EDITOR.SPR", true},     {"editor.spr", true},     {"EdItOr.PaL", true},
        {"EDITFONT.SPR", true},   {"EDITFONT.SPRX", false}, {"EDITOR", false},
        {"EDITOR.SP", false},     {"EDITOR.SPR ", false},   {"lower.txt", false},
        {"LOWER.TXT", false},     {"", false},              {"ABCDEFGHIJKL", false},
        {"ABCDEFGHIJKLM", false}, {"MISSING", false},
    };
    for (const Case &c : cases) {
        int h = io_open(c.name);
        EXPECT_EQ(h >= 0, c.found) << c.name;
        if (h >= 0) io_close(h);
    }
    EXPECT_EQ(io_open(nullptr), -1);
}

TEST_F(LinkedImage, EntryContentAndLengthComeFromTheDirectory)
{
    int h = io_open("editfont.spr");
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_lseek(h, 0, IO_SEEKEND), 4446);
    EXPECT_EQ(io_lseek(h, 0, IO_SEEKSET), 0);
    Bytes got(5000, 0xee);
    EXPECT_EQ(io_read(h, got.data(), 5000), 4446);
    EXPECT_TRUE(std::equal(sample[1].data.begin(), sample[1].data.end(), got.begin()));
    EXPECT_EQ(got[4446], 0xee);   // nothing written past what was read
    EXPECT_EQ(io_read(h, got.data(), 10), 0);
    io_close(h);
}

TEST_F(LinkedImage, ReadsStopAtTheEndOfTheEntry)
{
    int h = io_open("editor.pal");
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_lseek(h, 700, IO_SEEKSET), 700);
    unsigned char buf[1000];
    EXPECT_EQ(io_read(h, buf, 1000), 68);
    EXPECT_EQ(buf[0], (unsigned char)(700 + 3));
    EXPECT_EQ(io_read(h, buf, 1000), 0);
    EXPECT_EQ(io_read(h, buf, 0), 0);
    EXPECT_EQ(io_read(h, buf, -5), 0);
    io_close(h);
}

TEST_F(LinkedImage, SeeksAreClampedToTheEntry)
{
    int h = io_open("EDITOR.PAL");
    ASSERT_GE(h, 0);
    struct Case {
        int start, offset, whence, expect;
    } cases[] = {
        {0, -5, IO_SEEKSET, 0},         {0, 778, IO_SEEKSET, 768},    {0, 0, IO_SEEKEND, 768},
        {0, -3, IO_SEEKEND, 765},       {0, 10, IO_SEEKEND, 768},     {0, -800, IO_SEEKEND, 0},
        {100, 50, IO_SEEKCUR, 150},     {100, -150, IO_SEEKCUR, 0},   {700, 100, IO_SEEKCUR, 768},
        {100, 7, 9, 7},                 // an unknown mode seeks from the start
        {0, 2147483647, IO_SEEKCUR, 768}, {768, -2147483647 - 1, IO_SEEKCUR, 0},
    };
    for (const Case &c : cases) {
        io_lseek(h, c.start, IO_SEEKSET);
        EXPECT_EQ(io_lseek(h, c.offset, c.whence), c.expect)
            << c.start << " " << c.offset << " " << c.whence;
        EXPECT_EQ(io_lseek(h, 0, IO_SEEKCUR), c.expect);
    }
    io_close(h);
}

TEST_F(LinkedImage, TwoHandlesOnOneEntryKeepTheirOwnPositions)
{
    int a = io_open("editor.spr"), b = io_open("EDITOR.SPR");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    unsigned char buf[8];
    EXPECT_EQ(io_read(a, buf, 8), 8);
    EXPECT_EQ(io_readbyte(b), 0);
    EXPECT_EQ(io_readbyte(a), 8);
    EXPECT_EQ(io_lseek(a, 0, IO_SEEKCUR), 9);
    EXPECT_EQ(io_lseek(b, 0, IO_SEEKCUR), 1);
    io_close(a);
    io_close(b);
}

TEST_F(LinkedImage, ReadersTakeBothByteOrdersAndFillPastTheEndWithZero)
{
    Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xff};
    Bytes img = makedatafile({{"NUMBERS", data}});
    ASSERT_EQ(io_openlinkeddatafile(img.data(), img.size()), 1);
    int h = io_open("numbers");
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_readbyte(h), 0x12);
    EXPECT_EQ(io_readword(h), 0x5634);
    EXPECT_EQ(io_readwordbe(h), 0x789a);
    EXPECT_EQ(io_readlong(h), 0x01f0debcu);
    EXPECT_EQ(io_readlongbe(h), 0x02030405u);
    EXPECT_EQ(io_readlong(h), 0xffu);     // one byte left, the rest is 0
    EXPECT_EQ(io_readbyte(h), 0);
    EXPECT_EQ(io_readwordbe(h), 0);
    io_close(h);
}

TEST_F(LinkedImage, BadHandlesAreRefused)
{
    unsigned char buf[4];
    for (int h : {-1, 16, 1000, 3}) {   // 3 is in range but not open
        EXPECT_EQ(io_read(h, buf, 4), -1) << h;
        EXPECT_EQ(io_lseek(h, 0, IO_SEEKSET), -1) << h;
        io_close(h);   // ignored
    }
    int h = io_open("editor.pal");
    io_close(h);
    EXPECT_EQ(io_read(h, buf, 4), -1);
}

TEST_F(LinkedImage, SeventeenthOpenFailsUntilAHandleIsClosed)
{
    std::vector<int> handles;
    for (int i = 0; i < 16; i++) handles.push_back(io_open("editor.pal"));
    for (int i = 0; i < 16; i++) EXPECT_EQ(handles[i], i);
    EXPECT_EQ(io_open("editor.pal"), -1);
    io_close(5);
    EXPECT_EQ(io_open("editor.spr"), 5);
    for (int h = 0; h < 16; h++) io_close(h);
}

TEST_F(LinkedImage, OpeningADataFileClosesItsHandles)
{
    int h = io_open("editor.pal");
    ASSERT_GE(h, 0);
    ASSERT_EQ(io_openlinkeddatafile(image.data(), image.size()), 1);
    EXPECT_EQ(io_readbyte(h), 0);
    unsigned char buf[1];
    EXPECT_EQ(io_read(h, buf, 1), -1);
}

TEST_F(LinkedImage, DiskFilesNeedPlainFileMode)
{
    std::string path = writetemp("plain.bin", counting(20, 40));
    EXPECT_EQ(io_open(path.c_str()), -1);
    io_usedatafile(0);
    int h = io_open(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_readbyte(h), 40);
    io_close(h);
    io_usedatafile(1);
    EXPECT_EQ(io_open(path.c_str()), -1);
    h = io_open("editor.pal");
    EXPECT_GE(h, 0);
    io_close(h);
}

// Every handle stays the file it was opened as while the mode switches under
// it, and closing it in either mode gives back its own slot: all 16 slots
// of both tables are free again afterwards.
TEST_F(LinkedImage, HandlesKeepTheirFileAcrossModeSwitches)
{
    std::string path = writetemp("switch.bin", counting(20, 40));
    int entry = io_open("EDITOR.PAL");                 // data-file mode
    ASSERT_GE(entry, 0);
    io_usedatafile(0);
    int plain = io_open(path.c_str());
    ASSERT_GE(plain, 0);
    EXPECT_NE(plain, entry);
    struct Step {
        int mode, handle, expect;   // mode while reading, the byte read
    } steps[] = {
        {0, entry, 3}, {0, plain, 40}, {1, entry, 4}, {1, plain, 41},
    };
    for (const Step &s : steps) {
        io_usedatafile(s.mode);
        EXPECT_EQ(io_readbyte(s.handle), s.expect) << s.mode << " " << s.handle;
    }
    io_usedatafile(1);
    io_close(plain);                                   // a plain file, closed in data-file mode
    io_usedatafile(0);
    io_close(entry);                                   // an entry, closed in plain-file mode
    unsigned char buf[1];
    EXPECT_EQ(io_read(plain, buf, 1), -1);
    EXPECT_EQ(io_read(entry, buf, 1), -1);

    for (int mode : {0, 1}) {
        io_usedatafile(mode);
        std::vector<int> handles;
        for (int i = 0; i < 16; i++) handles.push_back(io_open(mode ? "EDITOR.PAL" : path.c_str()));
        for (int h : handles) EXPECT_GE(h, 0) << "mode " << mode << ": a slot was not given back";
        io_usedatafile(!mode);
        for (int h : handles) io_close(h);
    }
    io_usedatafile(1);
}

//-----------------------------------------------------------------------------
// Hostile images and data files
//-----------------------------------------------------------------------------

TEST(DataFileErrors, ImagesThatAreNotWholeDataFilesAreRefused)
{
    Bytes good = makedatafile(sample);
    Bytes notdat = good;
    notdat[3] = '?';
    Bytes hugecount = good;
    putlong(hugecount, 4, 0xffffffffu);
    Bytes onemore = good;
    putlong(onemore, 4, (unsigned)sample.size() + 400);   // directory runs past the end
    Bytes headonly(good.begin(), good.begin() + 6);
    struct Case {
        const char *what;
        const Bytes *image;
        size_t size;
        int error;
    } cases[] = {
        {"not DAT!", &notdat, notdat.size(), -3},
        {"enormous count", &hugecount, hugecount.size(), -2},
        {"directory past the end", &onemore, onemore.size(), -2},
        {"cut inside the count", &headonly, headonly.size(), -2},
        {"cut inside the directory", &good, 8 + 21 * 2, -2},
        {"empty", &good, 0, -3},
        {"cut inside the name", &good, 3, -3},
    };
    for (const Case &c : cases) {
        rux_error = 1;
        // A copy of exactly the given size lets the address sanitizer see
        // any read past the end.
        Bytes img(c.image->begin(), c.image->begin() + c.size);
        EXPECT_EQ(io_openlinkeddatafile(img.data(), img.size()), 0) << c.what;
        EXPECT_EQ(rux_error, c.error) << c.what;
        EXPECT_EQ(io_open("EDITOR.PAL"), -1) << c.what;   // nothing of the old directory
    }
    EXPECT_EQ(io_openlinkeddatafile(nullptr, 100), 0);
    EXPECT_EQ(rux_error, -3);
}

// Entries that point past the end are cut to the bytes that exist, so their
// loaders see a short file instead of reading outside the image.
TEST(DataFileErrors, EntriesPointingPastTheEndAreCutToWhatExists)
{
    Bytes img = makedatafile({{"A", counting(10)}, {"B", counting(10, 100)}, {"C", counting(4)}});
    size_t dir = 8;
    putlong(img, dir + 4, 1000);                          // A: length too big
    putlong(img, dir + 21, (unsigned)img.size() + 50);    // B: offset past the end
    putlong(img, dir + 42, 0xfffffff0u);                  // C: offset + length wraps
    putlong(img, dir + 46, 0x20u);
    ASSERT_EQ(io_openlinkeddatafile(img.data(), img.size()), 1);
    struct Case {
        const char *name;
        int length;
    } cases[] = {{"A", 24}, {"B", 0}, {"C", 0}};   // A runs to the image's end
    for (const Case &c : cases) {
        int h = io_open(c.name);
        ASSERT_GE(h, 0);
        EXPECT_EQ(io_lseek(h, 0, IO_SEEKEND), c.length) << c.name;
        io_lseek(h, 0, IO_SEEKSET);
        unsigned char buf[2000];
        EXPECT_EQ(io_read(h, buf, 2000), c.length) << c.name;
        io_close(h);
    }
}

TEST(DiskDataFile, ReadsEntriesThroughSharedFileWithOwnPositions)
{
    std::string path = writetemp("data.dat", makedatafile(sample));
    ASSERT_EQ(io_opendatafile(path.c_str()), 1);
    EXPECT_EQ(rux_error, 1);
    int pal = io_open("editor.pal"), font = io_open("editfont.spr");
    ASSERT_GE(pal, 0);
    ASSERT_GE(font, 0);
    EXPECT_EQ(io_lseek(font, 0, IO_SEEKEND), 4446);
    io_lseek(font, 100, IO_SEEKSET);
    EXPECT_EQ(io_readbyte(pal), 3);
    EXPECT_EQ(io_readbyte(font), (100 + 7) & 255);
    EXPECT_EQ(io_readbyte(pal), 4);
    io_lseek(pal, 700, IO_SEEKSET);
    unsigned char buf[1000];
    EXPECT_EQ(io_read(pal, buf, 1000), 68);
    EXPECT_EQ(buf[67], (unsigned char)(767 + 3));
    EXPECT_EQ(io_open("lower.txt"), -1);
    EXPECT_EQ(io_open("EDITFONT.SPRX"), -1);
    for (int i = 2; i < 16; i++) EXPECT_GE(io_open("EDITOR.SPR"), 0);
    EXPECT_EQ(io_open("EDITOR.SPR"), -1);
    for (int h = 0; h < 16; h++) io_close(h);
}

TEST(DiskDataFile, BadFilesAreReported)
{
    Bytes good = makedatafile(sample);
    Bytes notdat = good;
    notdat[0] = 'd';
    Bytes hugecount = good;
    putlong(hugecount, 4, 0x7fffffffu);
    Bytes cut(good.begin(), good.begin() + 8 + 21 * 3 + 5);
    Bytes pastend = good;
    putlong(pastend, 8 + 4, 100000);   // first entry runs past the end
    struct Case {
        const char *what;
        const Bytes *file;
        int result, error;
    } cases[] = {
        {"not DAT!", &notdat, 0, -3},
        {"enormous count", &hugecount, 0, -2},
        {"cut inside the directory", &cut, 0, -2},
        {"entry past the end", &pastend, 1, 1},
    };
    for (const Case &c : cases) {
        std::string path = writetemp("bad.dat", *c.file);
        EXPECT_EQ(io_opendatafile(path.c_str()), c.result) << c.what;
        EXPECT_EQ(rux_error, c.error) << c.what;
    }
    int h = io_open("EDITOR.SPR");   // from the last case: cut to the file's end
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_lseek(h, 0, IO_SEEKEND), (int)(good.size() - (8 + 21 * sample.size())));
    io_close(h);

    EXPECT_EQ(io_opendatafile(programfolder().file("no/such/file.dat").c_str()), 0);
    EXPECT_EQ(rux_error, -1);
}

TEST(DiskDataFile, OpensFromTheCurrentPositionOfTheOpenFile)
{
    // A failed check leaves the file open as the data file; a second call
    // without a name goes on from where the file stands.
    Bytes file = {'J', 'U', 'N', 'K'};
    Bytes dat = makedatafile({{"X", counting(3, 9)}});
    // Offsets count from the start of the disk file: shift them by 4.
    putlong(dat, 8, 8 + 21 + 4);
    file.insert(file.end(), dat.begin(), dat.end());
    std::string path = writetemp("prefixed.dat", file);
    EXPECT_EQ(io_opendatafile(path.c_str()), 0);
    EXPECT_EQ(rux_error, -3);
    EXPECT_EQ(io_opendatafile(nullptr), 1);
    int h = io_open("x");
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_readbyte(h), 9);
    io_close(h);
}

// Everything the entries named in an image's directory give through the
// readers, as one text: length, content, then the readers at both ends.
std::string readeverything(const Bytes &image)
{
    std::vector<std::string> names = {"NOSUCHNAME", "", "a"};
    for (size_t i = 0; 8 + (i + 1) * 21 <= image.size() && i < 8; i++)
        names.emplace_back((const char *)&image[8 + i * 21 + 8], strnlen((const char *)&image[8 + i * 21 + 8], 13));
    std::string out;
    for (const std::string &name : names) {
        int h = io_open(name.c_str());
        out += name + "=";
        if (h < 0) {
            out += "-|";
            continue;
        }
        out += std::to_string(io_lseek(h, 0, IO_SEEKEND)) + ":";
        io_lseek(h, 0, IO_SEEKSET);
        char buf[37];
        int got;
        while ((got = io_read(h, buf, sizeof buf)) > 0) out.append(buf, (size_t)got);
        io_lseek(h, -3, IO_SEEKEND);
        out += std::to_string(io_readlong(h)) + ",";
        io_lseek(h, 1 << 30, IO_SEEKSET);
        out += std::to_string(io_readwordbe(h)) + "|";
        io_close(h);
    }
    return out;
}

// The disk reader and the image reader must agree on every damaged image:
// the same verdict, the same error, the same bytes. The damage is every cut
// of a small image and every byte of its head and directory replaced by a
// few telling values.
TEST(DiskDataFile, ReadsEveryDamagedImageAsTheImageReaderDoes)
{
    Bytes good = makedatafile({{"ONE", counting(9, 1)}, {"two", counting(5, 50)}, {"ONE", counting(3, 90)},
                               {"ABCDEFGHIJKLM", counting(4, 120)}});
    std::vector<Bytes> damaged;
    for (size_t cut = 0; cut <= good.size(); cut++) damaged.emplace_back(good.begin(), good.begin() + cut);
    for (size_t at = 0; at < 8 + 21 * 4; at++)
        for (unsigned char v : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            damaged.push_back(good);
            damaged.back()[at] = v;
        }
    for (const Bytes &img : damaged) {
        SCOPED_TRACE(::testing::PrintToString(img));
        Bytes copy = img;   // exactly the image's bytes, for the sanitizer
        int inmemory = io_openlinkeddatafile(copy.data(), copy.size());
        int memerror = rux_error;
        std::string frommemory = inmemory ? readeverything(img) : "";
        int ondisk = io_opendatafile(writetemp("damaged.dat", img).c_str());
        int diskerror = rux_error;
        std::string fromdisk = ondisk ? readeverything(img) : "";
        ASSERT_EQ(ondisk, inmemory);
        ASSERT_EQ(diskerror, memerror);
        ASSERT_EQ(fromdisk, frommemory);
    }
}

//-----------------------------------------------------------------------------
// Plain files
//-----------------------------------------------------------------------------

TEST(PlainFiles, ReadSeekAndSixteenSlots)
{
    io_usedatafile(0);
    std::string path = writetemp("plain16.bin", counting(300));
    int h = io_open(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(io_lseek(h, 0, IO_SEEKEND), 300);
    EXPECT_EQ(io_lseek(h, 10, IO_SEEKSET), 10);
    EXPECT_EQ(io_readword(h), 0x0b0a);
    EXPECT_EQ(io_lseek(h, -2, IO_SEEKCUR), 10);
    unsigned char buf[400];
    EXPECT_EQ(io_read(h, buf, 400), 290);
    std::vector<int> more;
    for (int i = 1; i < 16; i++) more.push_back(io_open(path.c_str()));
    for (int m : more) EXPECT_GE(m, 0);
    EXPECT_EQ(io_open(path.c_str()), -1);
    io_close(h);
    for (int m : more) io_close(m);
    EXPECT_EQ(io_open((path + ".missing").c_str()), -1);
    EXPECT_EQ(io_read(h, buf, 1), -1);   // closed slot
}

}  // namespace
