// The table of the level's arrays: every entry is the global it names, and
// a byte changed in any of them is seen by everything that walks the whole
// level (undo, the level file library's view and the picture's copy, the
// resets, the whole-level save), while the save holds nothing else.
#include "editortest.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <random>

namespace {

// One byte of one entry: its first or its last.
struct onebyte {
    const levelarray *entry;
    int index;      // in the entry
    size_t offset;  // in levelbytes()
};

std::vector<onebyte> firstandlastbytes()
{
    std::vector<onebyte> cases;
    size_t start = 0;
    for (const levelarray &a : levelarrays) {
        cases.push_back({&a, 0, start});
        cases.push_back({&a, a.size - 1, start + static_cast<size_t>(a.size) - 1});
        start += static_cast<size_t>(a.size);
    }
    return cases;
}

std::string nameof(const onebyte &c) { return std::string(c.entry->name) + "[" + std::to_string(c.index) + "]"; }

void flip(const onebyte &c) { arraybytes(*c.entry)[c.index] ^= 0x5a; }

// Every byte of a level record, part after part (the order of the table).
std::vector<unsigned char> recordbytes(const levelfile::level &l)
{
    std::vector<unsigned char> v;
    levelfile::arrays view = l.view();
    for (int p = 0; p < levelfile::numparts; p++) {
        const unsigned char *b = levelfile::partbytes(view, p);
        v.insert(v.end(), b, b + levelfile::partsize(p));
    }
    return v;
}

// The eight files of a whole-level save, back to back.
std::vector<unsigned char> savedfiles(const std::string &base)
{
    std::vector<unsigned char> all;
    EXPECT_EQ(savelevel(base.c_str()), 1) << base;
    for (const char *ext : levelextensions()) {
        std::vector<unsigned char> file = readbytes(base + ext);
        all.insert(all.end(), file.begin(), file.end());
    }
    return all;
}

} // namespace

TEST(LevelArrays, EntriesAreTheirGlobals)
{
    newlevel();
    const struct {
        const char *name;
        const void *where;
    } globals[] = {
        {"mapdata", mapdata}, {"mapsizex", &mapsizex}, {"mapsizey", &mapsizey}, {"chardata", chardata},
        {"charcolor", charcolor}, {"charinfo", charinfo}, {"blockdata", blockdata}, {"zonex1", zonex1},
        {"zonex2", zonex2}, {"zoney1", zoney1}, {"zoney2", zoney2}, {"zonebg", zonebg},
        {"zonemc1", zonemc1}, {"zonemc2", zonemc2}, {"zonemusic", zonemusic}, {"actx", actx},
        {"acty", acty}, {"actfine", actfine}, {"acttype", acttype}, {"actparam", actparam},
        {"actflags", actflags}, {"actweapon", actweapon}, {"actattr", actattr}, {"doorx", doorx},
        {"doory", doory}, {"doordest", doordest},
    };
    ASSERT_EQ(std::size(globals), std::size(levelarrays));
    for (size_t i = 0; i < std::size(globals); i++) {
        EXPECT_STREQ(levelarrays[i].name, globals[i].name);
        EXPECT_EQ(static_cast<const void *>(arraybytes(levelarrays[i])), globals[i].where) << globals[i].name;
        // The library's view of the editor's level points at the same place.
        EXPECT_EQ(levelfile::partbytes(editorarrays(), levelarrays[i].part), arraybytes(levelarrays[i]))
            << globals[i].name;
    }
}

// A change of one byte is one step, named by the entry's word; undo takes it
// back to the byte and redo does it again.
TEST(LevelArrays, UndoSeesEveryByteOfEveryArray)
{
    for (const onebyte &c : firstandlastbytes()) {
        newlevel();
        std::vector<unsigned char> fresh = levelbytes();
        flip(c);
        std::vector<unsigned char> changed = levelbytes();
        ASSERT_NE(changed[c.offset], fresh[c.offset]) << nameof(c);
        undocommit();
        ASSERT_EQ(undosteps(), 1) << nameof(c);
        ASSERT_EQ(undo(), 1) << nameof(c);
        EXPECT_EQ(std::string(messagetext), std::string("UNDO: ") + c.entry->undoword) << nameof(c);
        EXPECT_EQ(levelbytes(), fresh) << nameof(c);
        ASSERT_EQ(redo(), 1) << nameof(c);
        EXPECT_EQ(levelbytes(), changed) << nameof(c);
    }
    newlevel();
}

// The picture copies the level through the library's view into a record.
TEST(LevelArrays, PictureCopySeesEveryByteOfEveryArray)
{
    auto record = std::make_unique<levelfile::level>();
    for (const onebyte &c : firstandlastbytes()) {
        newlevel();
        flip(c);
        levelfile::copylevel(editorarrays(), record->view());
        std::vector<unsigned char> copied = recordbytes(*record);
        EXPECT_EQ(copied, levelbytes()) << nameof(c);
        EXPECT_EQ(copied[c.offset], arraybytes(*c.entry)[c.index]) << nameof(c);
    }
    newlevel();
}

// The level reset of the tests and clearlevel both undo any change.
TEST(LevelArrays, ResetsClearEveryByteOfEveryArray)
{
    newlevel();
    const std::vector<unsigned char> fresh = levelbytes();
    for (void (*reset)() : {+[] { newlevel(); }, clearlevel}) {
        for (const onebyte &c : firstandlastbytes()) {
            flip(c);
            reset();
            EXPECT_EQ(levelbytes(), fresh) << nameof(c);
        }
    }
}

// A new level's first byte of every array and map size is saved: changed,
// the eight files differ. (The saved parts of the char set, the blocks and
// the map always hold their first byte.)
TEST(LevelArrays, WholeLevelSaveSeesEveryArray)
{
    tempfolder dir;
    newlevel();
    const std::vector<unsigned char> fresh = savedfiles(dir.file("new"));
    for (const onebyte &c : firstandlastbytes()) {
        if (c.index != 0) continue;
        newlevel();
        flip(c);
        EXPECT_NE(savedfiles(dir.file(c.entry->name)), fresh) << nameof(c);
    }
    newlevel();
}

// The save holds nothing but the table's bytes: the files of a busy level
// are the files of a record that was given the table's bytes and nothing
// else.
TEST(LevelArrays, WholeLevelSaveHoldsOnlyTheTable)
{
    tempfolder dir;
    newlevel();
    std::vector<unsigned char> bytes(LEVELBYTES);
    std::mt19937 rng(21);
    for (unsigned char &b : bytes) b = static_cast<unsigned char>(rng());
    setlevelbytes(bytes.data());
    mapsizex = 77;
    mapsizey = 201;

    auto record = std::make_unique<levelfile::level>();
    levelfile::arrays view = record->view();
    for (const levelarray &a : levelarrays)
        std::memcpy(levelfile::partbytes(view, a.part), arraybytes(a), static_cast<size_t>(a.size));
    std::vector<unsigned char> expected;
    for (int f = 0; f < levelfile::numfiles; f++) {
        std::vector<unsigned char> file = levelfile::writebytes(view, levelfile::fileid(f));
        expected.insert(expected.end(), file.begin(), file.end());
    }
    EXPECT_EQ(savedfiles(dir.file("busy")), expected);
    newlevel();
}
