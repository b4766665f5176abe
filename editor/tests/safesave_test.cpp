// Saving never destroys a good file: every failure leaves the old files byte
// for byte as they were and no temporary file behind, and says which file
// failed and why. Loads that cannot read a file say so and change nothing.
#include "editortest.h"

#include "childprocess.h"
#include "fileio.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <set>

namespace {

const std::vector<const char *> exts = levelextensions();

class SafeSave : public ::testing::Test {
protected:
    tempfolder dir;
    void SetUp() override
    {
        startscreen();
        resetscript();
        newlevel();
        levelname[0] = 0;
        clearmessage();
    }
    std::string at(const std::string &name) const { return dir.file(name); }

    // A saved level "old" in the folder, then a different level in memory.
    std::map<std::string, std::vector<unsigned char>> saveold(const std::string &folder)
    {
        for (int i = 0; i < 300; i++) mapdata[i] = static_cast<unsigned char>(i);
        chardata[9] = 0x81;
        EXPECT_EQ(savelevel((folder + "/old").c_str()), 1);
        std::map<std::string, std::vector<unsigned char>> files;
        for (const char *e : exts) files[e] = readbytes(folder + "/old" + e);
        for (int i = 0; i < 300; i++) mapdata[i] = 77;
        chardata[9] = 0x18;
        acttype[3] = 5;
        return files;
    }

    // The folder holds exactly the names given: no temporary file is left.
    static std::set<std::string> listing(const std::string &folder)
    {
        std::set<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
};

std::set<std::string> oldnames()
{
    std::set<std::string> names;
    for (const char *e : exts) names.insert(std::string("old") + e);
    return names;
}

TEST_F(SafeSave, ASaveReplacesTheFilesWithMode0600AndSaysSo)
{
    auto old = saveold(dir.path.string());
    ::chmod(at("old.map").c_str(), 0644);
    ASSERT_EQ(savelevel(at("old").c_str()), 1);
    EXPECT_STREQ(messagetext, "SAVED old (8 FILES)");
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    EXPECT_NE(readbytes(at("old.map")), old[".map"]);
    for (const char *e : exts) {
        struct stat st;
        ASSERT_EQ(::stat(at(std::string("old") + e).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e;
    }
    ASSERT_EQ(savemapfile(at("one.map").c_str()), 1);
    EXPECT_STREQ(messagetext, "SAVED one.map");
}

struct failure {
    const char *name;
    std::function<std::string(const std::string &folder)> setup;  // returns the base name to save
    const char *message;
};

TEST_F(SafeSave, AWholeLevelSaveThatFailsChangesNoFile)
{
    const failure failures[] = {
        {"missing folder", [](const std::string &f) { return f + "/none/old"; }, "CAN'T WRITE old.lvz: NO SUCH FOLDER"},
        {"a folder in the way", [](const std::string &f) {
             std::filesystem::remove(f + "/old.chr");
             std::filesystem::create_directory(f + "/old.chr");
             return f + "/old";
         }, "CAN'T WRITE old.chr: IS A FOLDER"},
        {"a named pipe in the way", [](const std::string &f) {
             std::filesystem::remove(f + "/old.map");
             EXPECT_EQ(mkfifo((f + "/old.map").c_str(), 0600), 0);
             return f + "/old";
         }, "CAN'T WRITE old.map: IS A PIPE"},
    };
    for (const failure &c : failures) {
        SCOPED_TRACE(c.name);
        tempfolder folder;
        auto old = saveold(folder.path.string());
        std::string base = c.setup(folder.path.string());
        std::set<std::string> before = listing(folder.path.string());
        EXPECT_EQ(savelevel(base.c_str()), 0);
        EXPECT_STREQ(messagetext, c.message);
        EXPECT_EQ(listing(folder.path.string()), before) << "no temporary file left";
        for (const char *e : exts) {
            std::string file = folder.file(std::string("old") + e);
            if (std::filesystem::is_regular_file(file)) {
                EXPECT_EQ(readbytes(file), old[e]) << e;
            }
        }
    }
}

TEST_F(SafeSave, AFileSizeLimitStopsTheSavePartWay)
{
    auto old = saveold(dir.path.string());
    // The zone file (128 bytes) fits, the actor file (1,024) does not.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = savelevel(at("old").c_str());
    int single = savemapfile(at("old.map").c_str());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(single, 0);
    EXPECT_STREQ(messagetext, "CAN'T WRITE old.map: FILE TOO LARGE");
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    for (const char *e : exts) EXPECT_EQ(readbytes(at(std::string("old") + e)), old[e]) << e;
}

TEST_F(SafeSave, AReadOnlyFolderRefusesTheSave)
{
    auto old = saveold(dir.path.string());
    // The save runs in a child without the rights of the folder's owner
    // (root ignores permissions, so the child gives them up).
    EXPECT_EXIT(
        {
            if (::chmod(dir.path.c_str(), 0555) != 0) std::exit(2);
            if (geteuid() == 0 && setuid(65534) != 0) std::exit(3);
            int r = savelevel(at("old").c_str());
            std::fprintf(stderr, "%s\n", messagetext);
            std::exit(r == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "CAN'T WRITE old.lvz: PERMISSION DENIED");
    ::chmod(dir.path.c_str(), 0700);
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    for (const char *e : exts) EXPECT_EQ(readbytes(at(std::string("old") + e)), old[e]) << e;
}

// A failure on any one of the eight files, whether something stands in its
// place or writing it fails, leaves all eight exactly as they were.
TEST_F(SafeSave, AFailureOnAnyOneOfTheEightChangesNone)
{
    struct way {
        const char *what;
        std::function<void(const std::string &file)> setup;  // file: the one that fails
        const char *reason;
    };
    const way ways[] = {
        {"a folder in its place", [](const std::string &file) {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         }, "IS A FOLDER"},
        {"a full disk while writing it", [](const std::string &file) {
             fileio::seam.failstep = "write " + file;
             fileio::seam.failerror = ENOSPC;
         }, "DISK FULL"},
        {"its flush failing", [](const std::string &file) {
             fileio::seam.failstep = "sync " + file;
             fileio::seam.failerror = EIO;
         }, "DISK ERROR"},
    };
    for (const way &w : ways)
        for (const char *e : exts) {
            SCOPED_TRACE(std::string(w.what) + ", " + e);
            tempfolder folder;
            auto old = saveold(folder.path.string());
            w.setup(folder.file(std::string("old") + e));
            std::set<std::string> before = listing(folder.path.string());
            int saved = savelevel(folder.file("old").c_str());
            fileio::seam = {};
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(std::string(messagetext), std::string("CAN'T WRITE old") + e + ": " + w.reason);
            EXPECT_EQ(listing(folder.path.string()), before) << "no temporary file or journal left";
            for (const char *other : exts)
                if (std::filesystem::is_regular_file(folder.file(std::string("old") + other))) {
                    EXPECT_EQ(readbytes(folder.file(std::string("old") + other)), old[other]) << other;
                }
        }
}

// The system's own fsync fails (a seccomp filter, in a child): were the
// flush left out, or done after the rename, the files would change.
TEST_F(SafeSave, EveryFileIsFlushedBeforeAnyIsReplaced)
{
    auto old = saveold(dir.path.string());
    int result = childprocess::run([&] {
        if (!childprocess::failfsync()) return 2;
        if (savelevel(at("old").c_str()) != 0) return 3;
        if (std::string(messagetext) != "CAN'T WRITE old.lvz: DISK ERROR") return 4;
        if (savemapfile(at("old.map").c_str()) != 0) return 5;
        return 0;
    });
    if (result == 2) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    for (const char *e : exts) EXPECT_EQ(readbytes(at(std::string("old") + e)), old[e]) << e;
}

// Root writes any file, so the child gives up root first.
TEST_F(SafeSave, AReadOnlyFileIsRefused)
{
    auto old = saveold(dir.path.string());
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    for (const char *e : exts) ASSERT_EQ(::chmod(at(std::string("old") + e).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(at("old.chc").c_str(), 0444), 0);
    int result = childprocess::run([&] {
        if (!childprocess::droproot()) return 2;
        if (savelevel(at("old").c_str()) != 0) return 3;
        if (std::string(messagetext) != "CAN'T WRITE old.chc: PERMISSION DENIED") return 4;
        if (savemapfile(at("old.chc").c_str()) != 0) return 5;
        if (std::string(messagetext) != "CAN'T WRITE old.chc: PERMISSION DENIED") return 6;
        return 0;
    });
    if (result == 2) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    for (const char *e : exts) EXPECT_EQ(readbytes(at(std::string("old") + e)), old[e]) << e;
}

// A save killed between two renames leaves some files new and some old;
// the next load of the level finishes it, and the files are then byte for
// byte what an uninterrupted save writes.
TEST_F(SafeSave, ASaveKilledBetweenRenamesIsFinishedByTheNextLoad)
{
    for (int k = 0; k <= 8; k++) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " renames");
        tempfolder folder, reference;
        auto old = saveold(folder.path.string());
        int died = childprocess::run([&] {
            fileio::seam.killafterrenames = k;
            savelevel(folder.file("old").c_str());
            return 1;
        });
        ASSERT_EQ(died, 128 + SIGKILL);
        ASSERT_EQ(savelevel(reference.file("old").c_str()), 1);
        EXPECT_TRUE(std::filesystem::exists(folder.file("old.lvjournal")));
        for (int f = 0; f < 8; f++) {
            std::string name = std::string("old") + exts[size_t(f)];
            EXPECT_EQ(readbytes(folder.file(name)), f < k ? readbytes(reference.file(name)) : old[exts[size_t(f)]])
                << name;
        }
        newlevel();
        ASSERT_EQ(loadlevel(folder.file("old").c_str()), 1);
        EXPECT_STREQ(messagetext, "LOADED old: FINISHED ITS INTERRUPTED SAVE");
        EXPECT_EQ(listing(folder.path.string()), oldnames());
        for (const char *e : exts)
            EXPECT_EQ(readbytes(folder.file(std::string("old") + e)), readbytes(reference.file(std::string("old") + e)))
                << e;
        EXPECT_EQ(mapdata[0], 77);  // the level in memory is the new one
        EXPECT_EQ(acttype[3], 5);
    }
}

TEST_F(SafeSave, F9FinishesAnInterruptedSaveOrUndoesIt)
{
    auto old = saveold(dir.path.string());
    ASSERT_EQ(childprocess::run([&] {
                  fileio::seam.killafterrenames = 0;
                  savelevel(at("old").c_str());
                  return 1;
              }),
              128 + SIGKILL);
    // Nothing renamed and a new file lost: the old level stays.
    for (const std::string &n : listing(dir.path.string()))
        if (n.rfind(".old.map.tmp-", 0) == 0) std::filesystem::remove(at(n));
    typekeys(at("old") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "LOADED old: UNDID ITS INTERRUPTED SAVE");
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    for (const char *e : exts) EXPECT_EQ(readbytes(at(std::string("old") + e)), old[e]) << e;
    // A journal that is no journal is removed and said so.
    writetext(at("old.lvjournal"), "nonsense\n");
    typekeys(std::string(std::strlen(levelname), '\b') + at("old") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "LOADED old: REMOVED A DAMAGED SAVE JOURNAL");
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    // Some files renamed, then the new map lost: the rest goes in place and
    // the map is named.
    mapdata[0] = 99;
    ASSERT_EQ(childprocess::run([&] {
                  fileio::seam.killafterrenames = 2;
                  savelevel(at("old").c_str());
                  return 1;
              }),
              128 + SIGKILL);
    for (const std::string &n : listing(dir.path.string()))
        if (n.rfind(".old.map.tmp-", 0) == 0) std::filesystem::resize_file(at(n), 3);
    typekeys(std::string(std::strlen(levelname), '\b') + at("old") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "LOADED old: ITS INTERRUPTED SAVE LEFT old.map OLD");
    EXPECT_EQ(listing(dir.path.string()), oldnames());
    EXPECT_EQ(readbytes(at("old.map")), old[".map"]);
}

TEST_F(SafeSave, TemporaryFilesOfAKilledRunGoWithTheNextSave)
{
    saveold(dir.path.string());
    long gone = childprocess::goneprocess();
    std::set<std::string> stale;
    for (const char *e : exts) {
        std::string n = std::string(".old") + e + ".tmp-" + std::to_string(gone) + "-Ab3dE9";
        writetext(at(n), "half written");
        stale.insert(n);
    }
    std::string running = ".old.map.tmp-1-Ab3dE9";  // init's: still running
    writetext(at(running), "being written");
    ASSERT_EQ(savelevel(at("old").c_str()), 1);
    std::set<std::string> want = oldnames();
    want.insert(running);
    EXPECT_EQ(listing(dir.path.string()), want);
}

TEST_F(SafeSave, ADanglingLinkIsWrittenThrough)
{
    std::filesystem::create_directory(at("elsewhere"));
    std::filesystem::create_symlink("elsewhere/real.map", at("link.map"));
    ASSERT_EQ(savemapfile(at("link.map").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(at("link.map")));
    EXPECT_EQ(readbytes(at("elsewhere/real.map")).size(), 2005u);
    // One of the eight files a dangling link: the level goes through it too.
    std::filesystem::create_symlink("elsewhere/lev.chr", at("lev.chr"));
    ASSERT_EQ(savelevel(at("lev").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(at("lev.chr")));
    EXPECT_EQ(readbytes(at("elsewhere/lev.chr")).size(), 2040u);
    struct stat st;
    ASSERT_EQ(::stat(at("elsewhere/lev.chr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeSave, SingleFileSavesRefuseWhatIsNoFile)
{
    std::filesystem::create_directory(at("folder"));
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    struct { std::string name; const char *message; } cases[] = {
        {at("folder"), "CAN'T WRITE folder: IS A FOLDER"},
        {at("pipe"), "CAN'T WRITE pipe: IS A PIPE"},
        {"/dev/null", "CAN'T WRITE null: IS A DEVICE"},
        {at("none/x.map"), "CAN'T WRITE x.map: NO SUCH FOLDER"},
        {"", "NO FILE NAME GIVEN"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(savemapfile(c.name.c_str()), 0);
        EXPECT_STREQ(messagetext, c.message);
        EXPECT_EQ(saveblockfile(c.name.c_str()), 0);
        EXPECT_EQ(savecharfile(c.name.c_str(), 0, 1), 0);
    }
    EXPECT_EQ(listing(dir.path.string()), (std::set<std::string>{"folder", "pipe"}));
}

TEST_F(SafeSave, SavingThroughALinkReplacesItsTarget)
{
    writebytes(at("real.map"), {1, 2, 3});
    std::filesystem::create_symlink(at("real.map"), at("link.map"));
    ASSERT_EQ(savemapfile(at("link.map").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(at("link.map")));
    EXPECT_EQ(readbytes(at("real.map")).size(), 2005u);
}

TEST_F(SafeSave, LoadsThatCannotReadSaySoAndChangeNothing)
{
    auto old = saveold(dir.path.string());
    std::filesystem::create_directory(at("d.map"));
    ASSERT_EQ(mkfifo(at("p.blk").c_str(), 0600), 0);
    std::vector<unsigned char> map(mapdata, mapdata + MAPBYTES);
    EXPECT_EQ(loadmapfile(at("d.map").c_str()), 0);
    EXPECT_STREQ(messagetext, "CAN'T READ d.map: IS A FOLDER");
    EXPECT_EQ(loadblockfile(at("p.blk").c_str()), 0);
    EXPECT_STREQ(messagetext, "CAN'T READ p.blk: IS A PIPE");
    EXPECT_EQ(loadcharfile(at("nothing").c_str(), 0), 0);
    EXPECT_STREQ(messagetext, "CAN'T READ nothing: NO SUCH FILE");
    // A whole level with one file that is there but unreadable loads nothing.
    std::filesystem::remove(at("old.lva"));
    std::filesystem::create_directory(at("old.lva"));
    EXPECT_EQ(loadlevel(at("old").c_str()), 0);
    EXPECT_STREQ(messagetext, "CAN'T READ old.lva: IS A FOLDER");
    EXPECT_EQ(acttype[3], 5);
    EXPECT_EQ(std::vector<unsigned char>(mapdata, mapdata + MAPBYTES), map);
}

TEST_F(SafeSave, LoadAllWithNoneOfTheFilesChangesNothingAndSaysSo)
{
    std::strcpy(levelname, "keep");
    mapdata[3] = 8;
    acttype[0] = 2;
    doordest[0] = 4;
    undoreset();
    mapdata[4] = 9;  // unsaved
    typekeys("\b\b\b\b" + at("nothing") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "NO LEVEL FILES NAMED nothing");
    EXPECT_STREQ(levelname, "keep");
    EXPECT_EQ(acttype[0], 2) << "actors not reset";
    EXPECT_EQ(doordest[0], 4);
    EXPECT_EQ(levelunsaved(), 1);
    // Some of the files: the rest is reset as ever.
    mapsizex = 30;
    ASSERT_EQ(savemapfile(at("part.map").c_str()), 1);
    typekeys(std::string(std::strlen(levelname), '\b') + at("part") + "\r");
    loadall();
    EXPECT_STREQ(messagetext, "LOADED part (1 OF 8 FILES)");
    EXPECT_EQ(acttype[0], 0);
    EXPECT_EQ(mapsizex, 30);
    EXPECT_EQ(std::string(levelname), at("part"));
    EXPECT_EQ(levelunsaved(), 0);
}

} // namespace
