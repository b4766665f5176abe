// levelport writes a level's eight files all or none: a failure on any one
// of them (something in its place, a full disk, a failing flush, a
// read-only file) changes none; a save killed between its renames is
// finished by the next load, which says so on standard error; temporary
// files of killed runs go with the next save; links are written through.
#include "levelport.h"

#include "childprocess.h"
#include "fileio.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>

using namespace levelfile;

namespace {

// Two different levels: the one on disk and the one being saved over it.
std::unique_ptr<level> makelevel(int seed)
{
    auto l = std::make_unique<level>();
    for (int i = 0; i < 300; i++) l->map[size_t(i)] = static_cast<unsigned char>(i * seed);
    l->chars[9] = static_cast<unsigned char>(seed);
    l->actor[actor_type][3] = static_cast<unsigned char>(seed);
    l->mapwidth = 20 + seed;
    return l;
}

class levelfiles : public scratchtest {
protected:
    std::unique_ptr<level> next = makelevel(7);

    std::string base() const { return path("lev"); }
    std::string file(const char *ext) const { return base() + ext; }

    // The old level saved; its files' contents.
    std::map<std::string, std::string> saveold()
    {
        levelport::savelevel(base(), *makelevel(3));
        std::map<std::string, std::string> old;
        for (const filelayout &f : files) old[f.extension] = slurp(file(f.extension));
        return old;
    }

    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }

    std::set<std::string> levelnames() const
    {
        std::set<std::string> out;
        for (const filelayout &f : files) out.insert(std::string("lev") + f.extension);
        return out;
    }

    // Every file of the level holds what `old` says.
    void expectold(const std::map<std::string, std::string> &old)
    {
        for (const filelayout &f : files) EXPECT_EQ(slurp(file(f.extension)), old.at(f.extension)) << f.extension;
    }

    // levelport's message of a save, or "" when it worked.
    std::string save()
    {
        try {
            levelport::savelevel(base(), *next);
        } catch (const levelport::failure &f) {
            return f.message;
        }
        return "";
    }

    // levelport as a program, its standard output and standard error apart.
    runresult program(const std::string &arguments)
    {
        runoptions o;
        o.captureerror = true;
        return run({"/bin/sh", "-c", "'" LEVELPORT_PATH "' " + arguments}, o);
    }
};

// ---------------------------------------------------------------------------
// All or none
// ---------------------------------------------------------------------------
TEST_F(levelfiles, a_failure_on_any_one_of_the_eight_changes_none)
{
    struct way {
        const char *what;
        std::function<void(const std::string &file)> setup;
        const char *reason;
    };
    const way ways[] = {
        {"a folder in its place", [](const std::string &file) {
             fs::remove(file);
             fs::create_directory(file);
         }, "is a folder"},
        {"a named pipe in its place", [](const std::string &file) {
             fs::remove(file);
             mkfifo(file.c_str(), 0600);
         }, "is a named pipe"},
        {"a full disk while writing it", [](const std::string &file) {
             fileio::seam.failstep = "write " + file;
             fileio::seam.failerror = ENOSPC;
         }, "No space left on device"},
        {"its flush failing", [](const std::string &file) {
             fileio::seam.failstep = "sync " + file;
             fileio::seam.failerror = EIO;
         }, "Input/output error"},
    };
    for (const way &w : ways)
        for (const filelayout &f : files) {
            SCOPED_TRACE(std::string(w.what) + ", " + f.extension);
            fs::remove_all(dir);
            fs::create_directory(dir);
            auto old = saveold();
            w.setup(file(f.extension));
            std::set<std::string> before = names();
            std::string message = save();
            fileio::seam = {};
            EXPECT_EQ(message, file(f.extension) + ": cannot write: " + w.reason);
            EXPECT_EQ(names(), before) << "no temporary file or journal left";
            for (const filelayout &g : files)
                if (fs::is_regular_file(fs::symlink_status(file(g.extension)))) {
                    EXPECT_EQ(slurp(file(g.extension)), old[g.extension]) << g.extension;
                }
        }
}

// The same through the program: import-png onto a level whose map file has
// a folder in its place.
TEST_F(levelfiles, import_png_writes_none_of_the_eight_when_one_fails)
{
    auto old = saveold();
    ASSERT_EQ(program("png '" + base() + "' '" + path("in.png") + "' --zone 0").status, 0);
    fs::remove(file(".map"));
    fs::create_directory(file(".map"));
    old.erase(".map");
    // The palette named, so that the one line is the failure.
    runresult r = program("import-png '" + path("in.png") + "' '" + base() + "' --force --palette levelsmith");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, file(".map") + ": cannot write: is a folder\n");
    for (const auto &[ext, bytes] : old) EXPECT_EQ(slurp(file(ext.c_str())), bytes) << ext;
    std::set<std::string> want = levelnames();
    want.insert("in.png");
    EXPECT_EQ(names(), want);
}

// Every command that writes a level, with each of the eight files in turn
// unwritable: a folder in its place, or a read-only file (the program runs
// as nobody, whom the read-only bit binds). The other seven stay as they
// were and nothing is left behind. import-tmx and import-chars read the
// level first, so a folder stops them there.
TEST_F(levelfiles, every_import_writes_none_of_the_eight_when_one_fails)
{
    constexpr int nobody = 65534;
    if (!canrunas(nobody)) GTEST_SKIP() << "cannot run as nobody here";
    struct command {
        const char *name;
        std::string arguments;  // after the program, the level last
        bool readsthelevel;
    };
    const command commands[] = {
        {"import-png", "import-png in.png lev --force --palette levelsmith", false},
        {"import-tmx", "import-tmx in.tmx lev", true},
        {"import-chars", "import-chars in.64c lev --at 40", true},
    };
    // The old level and the inputs, made once and copied for every case.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const fs::path made = dir / "made", work = dir / "work";
    fs::create_directory(made);
    levelport::savelevel((made / "lev").string(), *makelevel(3));
    runoptions o;
    o.cwd = made.string();
    o.captureerror = true;
    ASSERT_EQ(run({LEVELPORT_PATH, "png", "lev", "in.png", "--zone", "0"}, o).status, 0);
    ASSERT_EQ(run({LEVELPORT_PATH, "tmx", "lev", "in.tmx"}, o).status, 0);
    spit(made / "in.64c", std::string(2 + 8 * 4, '\x55'));
    auto workfiles = [&] {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(work)) out.insert(e.path().filename().string());
        return out;
    };
    o.cwd = work.string();
    for (bool folder : {true, false})
        for (const command &c : commands)
            for (const filelayout &f : files) {
                // A folder stops the commands that read the level before
                // they write: one file shows that.
                if (folder && c.readsthelevel && std::string(f.extension) != ".chr") continue;
                SCOPED_TRACE(std::string(c.name) + (folder ? ", a folder in place of " : ", read-only ") +
                             f.extension);
                fs::remove_all(work);
                fs::copy(made, work);
                ASSERT_EQ(chmod(work.c_str(), 0777), 0);
                const fs::path target = work / (std::string("lev") + f.extension);
                std::map<std::string, std::string> old;
                for (const filelayout &g : files) old[g.extension] = slurp(work / (std::string("lev") + g.extension));
                std::string message;
                if (folder) {
                    fs::remove(target);
                    fs::create_directory(target);
                    old.erase(f.extension);
                    message = std::string("lev") + f.extension + (c.readsthelevel ? ": not a plain file"
                                                                                   : ": cannot write: is a folder");
                    o.runas = -1;
                } else {
                    for (const filelayout &g : files)
                        ASSERT_EQ(chmod((work / (std::string("lev") + g.extension)).c_str(), 0666), 0);
                    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
                    o.runas = nobody;
                    message = std::string("lev") + f.extension + ": cannot write: Permission denied";
                }
                std::set<std::string> before = workfiles();
                std::vector<std::string> args = {LEVELPORT_PATH};
                std::istringstream words(c.arguments);
                for (std::string w; words >> w;) args.push_back(w);
                runresult r = run(args, o);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, message + "\n");
                EXPECT_EQ(r.out, "");
                for (const auto &[ext, bytes] : old) EXPECT_EQ(slurp(work / ("lev" + ext)), bytes) << ext;
                EXPECT_EQ(workfiles(), before);
            }
}

// The system's own fsync fails (a seccomp filter, in a child).
TEST_F(levelfiles, every_file_is_flushed_before_any_is_replaced)
{
    auto old = saveold();
    int result = childprocess::run([&] {
        if (!childprocess::failfsync()) return 2;
        return save() == file(".lvz") + ": cannot write: Input/output error" ? 0 : 3;
    });
    if (result == 2) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(result, 0);
    expectold(old);
    EXPECT_EQ(names(), levelnames());
}

// Root writes any file, so the child gives up root first.
TEST_F(levelfiles, a_read_only_file_is_refused)
{
    auto old = saveold();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    for (const filelayout &f : files) ASSERT_EQ(chmod(file(f.extension).c_str(), 0666), 0);
    ASSERT_EQ(chmod(file(".chi").c_str(), 0444), 0);
    int result = childprocess::run([&] {
        if (!childprocess::droproot()) return 2;
        return save() == file(".chi") + ": cannot write: Permission denied" ? 0 : 3;
    });
    if (result == 2) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    expectold(old);
    EXPECT_EQ(names(), levelnames());
}

// ---------------------------------------------------------------------------
// Interrupted saves
// ---------------------------------------------------------------------------
TEST_F(levelfiles, a_save_killed_between_renames_is_finished_by_the_next_load)
{
    for (int k = 0; k <= 8; k++) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " renames");
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::create_directory(path("reference"));
        auto old = saveold();
        int died = childprocess::run([&] {
            fileio::seam.killafterrenames = k;
            save();
            return 1;
        });
        ASSERT_EQ(died, 128 + SIGKILL);
        levelport::savelevel(path("reference/lev"), *next);
        for (int f = 0; f < numfiles; f++) {
            const char *ext = files[f].extension;
            EXPECT_EQ(slurp(file(ext)), f < k ? slurp(path(std::string("reference/lev") + ext)) : old[ext]) << ext;
        }
        // Any command that reads the level finishes the save first.
        runresult r = program("asm '" + base() + "' '" + path("lev.s") + "' --syntax acme");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, base() + ": finished an interrupted save of the level\n");
        for (const filelayout &f : files)
            EXPECT_EQ(slurp(file(f.extension)), slurp(path(std::string("reference/lev") + f.extension))) << f.extension;
        std::set<std::string> want = levelnames();
        want.insert({"lev.s", "reference"});
        EXPECT_EQ(names(), want);
    }
}

// The new map file is cut short after the kill: before any rename the save
// is undone; after some, the rest is put in place and the map named.
TEST_F(levelfiles, a_save_that_lost_a_file_is_undone_or_finished_as_far_as_it_goes)
{
    for (int k : {0, 2}) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " renames");
        fs::remove_all(dir);
        fs::create_directory(dir);
        auto old = saveold();
        ASSERT_EQ(childprocess::run([&] {
                      fileio::seam.killafterrenames = k;
                      save();
                      return 1;
                  }),
                  128 + SIGKILL);
        for (const std::string &n : names())
            if (n.rfind(".lev.map.tmp-", 0) == 0) fs::resize_file(path(n), 1);
        runresult r = program("asm '" + base() + "' '" + path("lev.s") + "' --syntax acme");
        EXPECT_EQ(r.status, 0);
        std::set<std::string> want = levelnames();
        want.insert("lev.s");
        EXPECT_EQ(names(), want);
        if (k == 0) {
            EXPECT_EQ(r.err, base() + ": undid an interrupted save of the level (" + file(".map") +
                                 " was lost); the old files stay\n");
            expectold(old);
            continue;
        }
        EXPECT_EQ(r.err, base() + ": finished an interrupted save of the level, but " + file(".map") +
                             " keeps its old contents (the new ones were lost)\n");
        for (int f = 0; f < numfiles; f++) {
            std::string ext = files[f].extension;
            levelport::bytes fresh = writebytes(next->view(), fileid(f));
            EXPECT_EQ(slurp(file(ext.c_str())), ext == ".map" ? old[ext] : std::string(fresh.begin(), fresh.end()))
                << ext;
        }
    }
}

TEST_F(levelfiles, temporary_files_of_a_killed_run_go_with_the_next_save)
{
    saveold();
    long gone = childprocess::goneprocess();
    for (const filelayout &f : files)
        spit(dir / (std::string(".lev") + f.extension + ".tmp-" + std::to_string(gone) + "-Ab3dE9"), "half");
    spit(dir / ".lev.map.tmp-1-Ab3dE9", "being written");  // init's: still running
    EXPECT_EQ(save(), "");
    std::set<std::string> want = levelnames();
    want.insert(".lev.map.tmp-1-Ab3dE9");
    EXPECT_EQ(names(), want);
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
TEST_F(levelfiles, dangling_links_are_written_through_and_stay)
{
    fs::create_directory(path("elsewhere"));
    fs::create_symlink("elsewhere/lev.map", file(".map"));
    EXPECT_EQ(save(), "");
    EXPECT_TRUE(fs::is_symlink(file(".map")));
    EXPECT_EQ(slurp(path("elsewhere/lev.map")), slurp(file(".map")));
    EXPECT_EQ(slurp(file(".map")).size(), 5u + 27u * 20u);
    // A picture onto a dangling link, through the program.
    fs::create_symlink("elsewhere/pic.png", path("pic.png"));
    ASSERT_EQ(program("png '" + base() + "' '" + path("pic.png") + "'").status, 0);
    EXPECT_TRUE(fs::is_symlink(path("pic.png")));
    EXPECT_EQ(slurp(path("elsewhere/pic.png")).substr(1, 3), "PNG");
}

}  // namespace
