// The safe-file library on real files: the write policy (permissions, pipes
// and devices, links, read-only files without root's override), the order
// of the steps (every file flushed before anything is renamed, with the
// system's own fsync made to fail), a failure at every step of a commit of
// several files, commits killed between their renames and their recovery,
// hostile journals, and the temporary files of killed runs.
#include "fileio.h"

#include "childprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<unsigned char>;

// A private folder that goes with the test.
struct folder {
    fs::path path;
    folder()
    {
        std::string t = (fs::temp_directory_path() / ("fileio-" + std::to_string(getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator()(const std::string &name) const { return (path / name).string(); }
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(path)) out.insert(e.path().filename().string());
        return out;
    }
};

bytes slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string &name, const bytes &data)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

bytes text(const std::string &s) { return bytes(s.begin(), s.end()); }

unsigned modeof(const std::string &name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// The seam is global: every test leaves it as it found it.
struct seamguard {
    std::vector<std::string> steps;
    explicit seamguard(bool logging = true)
    {
        if (logging) fileio::seam.steps = &steps;
    }
    ~seamguard() { fileio::seam = {}; }
    long position(const std::string &step) const
    {
        auto it = std::find(steps.begin(), steps.end(), step);
        return it == steps.end() ? -1 : long(it - steps.begin());
    }
};

// Files a, b, c with old contents; the commit gives each new contents.
struct threefiles {
    const folder &dir;
    std::vector<fileio::newfile> files;
    std::string journal;
    explicit threefiles(const folder &d) : dir(d), journal(d("set.journal"))
    {
        for (const char *n : {"a", "b", "c"}) {
            spit(dir(n), text(std::string("old ") + n));
            files.push_back({dir(n), text(std::string("new contents of ") + n)});
        }
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &f : files) out.push_back(f.name);
        return out;
    }
    bool old() const
    {
        for (const char *n : {"a", "b", "c"})
            if (slurp(dir(n)) != text(std::string("old ") + n)) return false;
        return true;
    }
    bool renewed() const
    {
        for (const auto &f : files)
            if (slurp(f.name) != f.bytes) return false;
        return true;
    }
};

const std::set<std::string> abc = {"a", "b", "c"};

//----------------------------------------------------------------------------
// The policy
//----------------------------------------------------------------------------

TEST(Policy, PermissionsOfToolFilesAndLevelFiles)
{
    folder dir;
    mode_t mask = umask(0);
    umask(mask);
    spit(dir("old"), text("x"));
    ASSERT_EQ(chmod(dir("old").c_str(), 0604), 0);
    spit(dir("oldlevel"), text("x"));
    ASSERT_EQ(chmod(dir("oldlevel").c_str(), 0644), 0);
    fileio::writefailure why;
    struct {
        const char *name;
        fileio::policy policy;
        unsigned mode;
    } cases[] = {
        {"old", fileio::toolfiles, 0604},
        {"new", fileio::toolfiles, 0666 & ~unsigned(mask)},
        {"oldlevel", fileio::levelfiles, 0600},
        {"newlevel", fileio::levelfiles, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fileio::writefile(dir(c.name).c_str(), "abc", 3, c.policy, why)) << why.error;
        EXPECT_EQ(slurp(dir(c.name)), text("abc"));
        EXPECT_EQ(modeof(dir(c.name)), c.mode);
    }
}

TEST(Policy, PipesDevicesAndFoldersInTheWay)
{
    folder dir;
    ASSERT_EQ(mkfifo(dir("pipe").c_str(), 0600), 0);
    fs::create_directory(dir("folder"));
    struct {
        std::string name;
        fileio::policy policy;
        bool written;
        int error;
        unsigned kind;
        const char *said;
    } cases[] = {
        {"/dev/null", fileio::toolfiles, true, 0, 0, ""},
        {"/dev/null", fileio::levelfiles, false, EINVAL, S_IFCHR, "is a device"},
        {dir("pipe"), fileio::levelfiles, false, EINVAL, S_IFIFO, "is a named pipe"},  // refused without waiting
        {dir("folder"), fileio::toolfiles, false, EISDIR, S_IFDIR, "is a folder"},
        {dir("folder"), fileio::levelfiles, false, EISDIR, S_IFDIR, "is a folder"},
        {dir("none/x"), fileio::toolfiles, false, ENOENT, 0, "No such file or directory"},
        {"", fileio::toolfiles, false, ENOENT, 0, "No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fileio::writefailure why;
        EXPECT_EQ(fileio::writefile(c.name.c_str(), "abc", 3, c.policy, why), c.written);
        if (c.written) continue;
        EXPECT_EQ(why.name, c.name);
        EXPECT_EQ(why.error, c.error);
        EXPECT_EQ(why.kind, c.kind);
        EXPECT_EQ(fileio::describe(why.error, why.kind), c.said);
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"pipe", "folder"}));
    // A commit of several files takes no pipe, whatever the policy.
    threefiles set(dir);
    fs::remove(dir("b"));
    ASSERT_EQ(mkfifo(dir("b").c_str(), 0600), 0);
    fileio::writefailure why;
    EXPECT_FALSE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
    EXPECT_EQ(why.name, dir("b"));
    EXPECT_EQ(why.kind, unsigned(S_IFIFO));
}

TEST(Policy, LinksAreWrittenThroughAndStay)
{
    folder dir;
    fs::create_directory(dir("elsewhere"));
    spit(dir("elsewhere/real"), text("old"));
    struct {
        const char *link;
        std::string to;      // what the link holds
        std::string target;  // the file that gets the contents
    } cases[] = {
        {"tofile", dir("elsewhere/real"), dir("elsewhere/real")},
        {"relative", "elsewhere/real", dir("elsewhere/real")},
        {"dangling", "elsewhere/made", dir("elsewhere/made")},
        {"chain", "dangling", dir("elsewhere/made")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.to, dir(c.link));
        fs::remove(dir("elsewhere/made"));
        fileio::writefailure why;
        ASSERT_TRUE(fileio::writefile(dir(c.link).c_str(), "new", 3, fileio::toolfiles, why)) << why.error;
        EXPECT_TRUE(fs::is_symlink(dir(c.link)));
        EXPECT_EQ(slurp(c.target), text("new"));
    }
    // The tools' old interface goes the same way.
    fs::remove(dir("elsewhere/made"));
    EXPECT_EQ(fileio::writefile(dir("dangling").c_str(), "ab", 2, "cd", 2), fileio::write_ok);
    EXPECT_TRUE(fs::is_symlink(dir("dangling")));
    EXPECT_EQ(slurp(dir("elsewhere/made")), text("abcd"));
    // A loop of links is no file.
    fs::create_symlink("loop2", dir("loop1"));
    fs::create_symlink("loop1", dir("loop2"));
    fileio::writefailure why;
    EXPECT_FALSE(fileio::writefile(dir("loop1").c_str(), "x", 1, fileio::toolfiles, why));
    EXPECT_EQ(why.error, ELOOP);
}

// Root writes any file; the refusal is only seen without that override.
TEST(Policy, AReadOnlyFileIsRefusedWithoutRootsOverride)
{
    folder dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    threefiles set(dir);
    for (const char *n : {"a", "b", "c"}) ASSERT_EQ(chmod(dir(n).c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir("b").c_str(), 0444), 0);
    int result = childprocess::run([&] {
        if (!childprocess::droproot()) return 2;
        fileio::writefailure why;
        if (fileio::writefile(dir("b").c_str(), "x", 1, fileio::toolfiles, why) || why.error != EACCES) return 3;
        if (fileio::writefile(dir("b").c_str(), "x", 1, fileio::levelfiles, why) || why.error != EACCES) return 4;
        fileio::output out;
        if (fileio::openoutput(out, dir("b").c_str()) || out.error != EACCES) return 5;
        if (fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why) || why.name != dir("b") ||
            why.error != EACCES)
            return 6;
        // The folder is writable: a file of its own goes in.
        if (!fileio::writefile(dir("a").c_str(), "x", 1, fileio::toolfiles, why)) return 7;
        return 0;
    });
    if (result == 2) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slurp(dir("b")), text("old b"));
    EXPECT_EQ(slurp(dir("c")), text("old c"));
    EXPECT_EQ(dir.names(), abc);
}

//----------------------------------------------------------------------------
// The order of the steps
//----------------------------------------------------------------------------

TEST(Steps, OneFileIsFlushedBeforeItIsRenamedAndTheFolderAfter)
{
    folder dir;
    seamguard seam;
    fileio::writefailure why;
    ASSERT_TRUE(fileio::writefile(dir("f").c_str(), "abc", 3, fileio::toolfiles, why));
    EXPECT_EQ(seam.steps, (std::vector<std::string>{"create " + dir("f"), "write " + dir("f"), "sync " + dir("f"),
                                                    "rename " + dir("f"), "syncfolder " + dir.path.string()}));
}

TEST(Steps, ACommitFlushesEveryFileAndTheJournalBeforeTheFirstRename)
{
    folder dir;
    threefiles set(dir);
    seamguard seam;
    fileio::writefailure why;
    ASSERT_TRUE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
    EXPECT_TRUE(set.renewed());
    EXPECT_EQ(dir.names(), abc);
    long firstrename = seam.position("rename " + dir("a"));
    ASSERT_GE(firstrename, 0);
    for (const char *n : {"a", "b", "c"}) {
        SCOPED_TRACE(n);
        EXPECT_LT(seam.position("sync " + dir(n)), seam.position("rename " + set.journal));
        EXPECT_GT(seam.position("rename " + dir(n)), seam.position("syncfolder " + dir.path.string()));
    }
    EXPECT_LT(seam.position("rename " + set.journal), firstrename);
    EXPECT_EQ(seam.steps.back(), "remove " + set.journal);
    EXPECT_EQ(seam.steps[seam.steps.size() - 2], "syncfolder " + dir.path.string());
}

// The system's own fsync fails (a seccomp filter in a child): no file may
// change, which it would if the fsync were left out, came after the rename
// or had its failure ignored.
TEST(Steps, TheSystemsFsyncFailingChangesNoFile)
{
    folder dir;
    threefiles set(dir);
    spit(dir("single"), text("old single"));
    int result = childprocess::run([&] {
        if (!childprocess::failfsync()) return 2;
        fileio::writefailure why;
        if (fileio::writefile(dir("single").c_str(), "new", 3, fileio::toolfiles, why) || why.error != EIO) return 3;
        if (fileio::commitfiles(set.files, set.journal, fileio::levelfiles, why) || why.error != EIO) return 4;
        fileio::output out;
        if (!fileio::openoutput(out, dir("single").c_str())) return 5;
        fileio::writeoutput(out, "new", 3);
        if (fileio::commitoutput(out) || out.error != EIO) return 6;
        return 0;
    });
    if (result == 2) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(set.old());
    EXPECT_EQ(slurp(dir("single")), text("old single"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "b", "c", "single"}));
}

// Every step up to the journal's rename, made to fail in turn, leaves every
// file as it was and nothing behind.
TEST(Steps, AFailureAtAnyStepBeforeTheRenamesChangesNoFile)
{
    std::vector<std::string> steps;
    {
        folder dir;
        threefiles set(dir);
        seamguard seam;
        fileio::writefailure why;
        ASSERT_TRUE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
        long firstrename = seam.position("rename " + dir("a"));
        for (long i = 0; i < firstrename; i++) {
            std::string s = seam.steps[size_t(i)];
            if (s.rfind("syncfolder ", 0) != 0) steps.push_back(s.substr(0, s.find(' ')) + " " + fs::path(s.substr(s.find(' ') + 1)).filename().string());
        }
    }
    ASSERT_EQ(steps.size(), 13u) << "create, write and sync of three files and the journal, and its rename";
    for (const std::string &step : steps) {
        SCOPED_TRACE(step);
        folder dir;
        threefiles set(dir);
        seamguard seam(false);
        fileio::seam.failstep = step.substr(0, step.find(' ')) + " " + dir(step.substr(step.find(' ') + 1));
        fileio::seam.failerror = ENOSPC;
        fileio::writefailure why;
        EXPECT_FALSE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
        std::string failed = step.substr(step.find(' ') + 1);
        EXPECT_EQ(why.name, failed == "set.journal" ? set.journal : dir(failed));
        EXPECT_EQ(why.error, ENOSPC);
        EXPECT_EQ(fileio::describe(why.error, why.kind), "No space left on device");
        EXPECT_TRUE(set.old());
        EXPECT_EQ(dir.names(), abc);
    }
}

//----------------------------------------------------------------------------
// Interrupted commits
//----------------------------------------------------------------------------

// A commit killed after `renames` renames, in a child; true when it died so.
bool killedcommit(const threefiles &set, int renames)
{
    int result = childprocess::run([&] {
        fileio::seam.killafterrenames = renames;
        fileio::writefailure why;
        fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why);
        return 1;  // never killed
    });
    return result == 128 + SIGKILL;
}

TEST(Recovery, ACommitKilledBetweenRenamesIsFinished)
{
    for (int k = 0; k <= 3; k++) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " renames");
        folder dir;
        threefiles set(dir);
        ASSERT_TRUE(killedcommit(set, k));
        EXPECT_TRUE(fs::exists(set.journal));
        for (size_t i = 0; i < 3; i++) EXPECT_EQ(slurp(set.files[i].name) == set.files[i].bytes, i < size_t(k));
        EXPECT_EQ(dir.names().size(), 4u + unsigned(3 - k)) << "the journal and the temporary files of the rest";
        fileio::recovery r = fileio::recovercommit(set.journal, set.names());
        EXPECT_EQ(r.state, fileio::recovery_finished);
        EXPECT_EQ(r.renamed, 3 - k);
        EXPECT_TRUE(set.renewed());
        EXPECT_EQ(dir.names(), abc);
        // Once done, nothing more.
        EXPECT_EQ(fileio::recovercommit(set.journal, set.names()).state, fileio::recovery_none);
    }
}

TEST(Recovery, ALostFileRollsBackOnlyWhileNothingIsRenamed)
{
    struct {
        int renames;
        const char *damage;  // the temporary file of this file is removed or cut
        bool cut;
        fileio::recoverystate state;
    } cases[] = {
        {0, "b", false, fileio::recovery_rolledback},
        {0, "c", true, fileio::recovery_rolledback},
        {1, "c", false, fileio::recovery_incomplete},
        {2, "c", true, fileio::recovery_incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.renames) + " renames, " + c.damage);
        folder dir;
        threefiles set(dir);
        ASSERT_TRUE(killedcommit(set, c.renames));
        for (const std::string &n : dir.names())
            if (n.rfind(std::string(".") + c.damage + ".tmp-", 0) == 0) {
                if (c.cut) fs::resize_file(dir(n), 3);
                else fs::remove(dir(n));
            }
        fileio::recovery r = fileio::recovercommit(set.journal, set.names());
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.problem.name, dir(c.damage));
        EXPECT_EQ(dir.names(), abc);
        if (c.state == fileio::recovery_rolledback) {
            EXPECT_TRUE(set.old());
            continue;
        }
        // Forward as far as it goes: every file but the lost one is new.
        for (const auto &f : set.files)
            EXPECT_EQ(slurp(f.name) == f.bytes, f.name != dir(c.damage)) << f.name;
    }
}

// A file saved with the contents it had counts as renamed whatever became
// of its temporary file, which goes.
TEST(Recovery, AFileWhoseNewContentsAreItsOldOnesCountsAsDone)
{
    folder dir;
    threefiles set(dir);
    set.files[1].bytes = text("old b");
    ASSERT_TRUE(killedcommit(set, 0));
    for (const std::string &n : dir.names())
        if (n.rfind(".b.tmp-", 0) == 0) fs::resize_file(dir(n), 1);
    fileio::recovery r = fileio::recovercommit(set.journal, set.names());
    EXPECT_EQ(r.state, fileio::recovery_finished);
    EXPECT_EQ(r.renamed, 2);
    EXPECT_TRUE(set.renewed());
    EXPECT_EQ(dir.names(), abc);
}

TEST(Recovery, AFailedRenameLeavesTheJournalForTheNextLoad)
{
    folder dir;
    threefiles set(dir);
    {
        seamguard seam(false);
        fileio::seam.failstep = "rename " + dir("b");
        fileio::writefailure why;
        EXPECT_FALSE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
        EXPECT_EQ(why.name, dir("b"));
        // And the recovery meets the same failure: the journal stays.
        fileio::recovery r = fileio::recovercommit(set.journal, set.names());
        EXPECT_EQ(r.state, fileio::recovery_incomplete);
        EXPECT_EQ(r.problem.name, dir("b"));
        EXPECT_EQ(r.problem.error, EIO);
    }
    EXPECT_TRUE(fs::exists(set.journal));
    fileio::recovery r = fileio::recovercommit(set.journal, set.names());
    EXPECT_EQ(r.state, fileio::recovery_finished);
    EXPECT_EQ(r.renamed, 2);
    EXPECT_TRUE(set.renewed());
    EXPECT_EQ(dir.names(), abc);
}

TEST(Recovery, ANewCommitFinishesTheInterruptedOneFirst)
{
    folder dir;
    threefiles set(dir);
    ASSERT_TRUE(killedcommit(set, 1));
    // The next commit fails at once; the interrupted one is finished anyway
    // and no file is left half old, half new.
    std::vector<fileio::newfile> third = set.files;
    for (auto &f : third) f.bytes = text("third");
    seamguard seam(false);
    fileio::seam.failstep = "create " + dir("a");
    fileio::writefailure why;
    EXPECT_FALSE(fileio::commitfiles(third, set.journal, fileio::toolfiles, why));
    EXPECT_TRUE(set.renewed());
    EXPECT_EQ(dir.names(), abc);
}

TEST(Recovery, TheJournalOfARunningProcessIsLeftAlone)
{
    folder dir;
    threefiles set(dir);
    ASSERT_TRUE(killedcommit(set, 1));
    bytes journal = slurp(set.journal);
    std::string t(journal.begin(), journal.end());
    size_t pid = t.find("\npid ") + 5;
    t.replace(pid, t.find('\n', pid) - pid, "1");  // init runs as long as the system
    spit(set.journal, text(t));
    EXPECT_EQ(fileio::recovercommit(set.journal, set.names()).state, fileio::recovery_busy);
    EXPECT_TRUE(fs::exists(set.journal));
    EXPECT_EQ(slurp(dir("b")), text("old b"));
}

// A journal is input like any other: what it names outside the commit's
// own files and their temporary files is never touched.
TEST(Recovery, HostileJournalsAreRemovedWithoutTouchingAFile)
{
    folder dir;
    spit(dir("victim"), text("keep"));
    struct {
        const char *what;
        std::function<std::string(const std::string &journal, const folder &dir)> edit;
    } cases[] = {
        {"empty", [](const std::string &, const folder &) { return std::string(); }},
        {"not a journal", [](const std::string &, const folder &) { return std::string("hello\n"); }},
        {"cut short", [](const std::string &j, const folder &) { return j.substr(0, j.size() / 2); }},
        {"no end", [](const std::string &j, const folder &) { return j.substr(0, j.size() - 4); }},
        {"pid 0", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t p = t.find("\npid ") + 5;
             return t.replace(p, t.find('\n', p) - p, "0");
         }},
        {"final elsewhere", [](const std::string &j, const folder &d) {
             std::string t = j;
             size_t p = t.find("\nfinal ") + 7;
             return t.replace(p, t.find('\n', p) - p, d("victim"));
         }},
        {"final outside", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t p = t.find("\nfinal ") + 7;
             return t.replace(p, t.find('\n', p) - p, "/etc/passwd");
         }},
        {"temp not a temporary file", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t p = t.find("\ntemp ") + 6;
             return t.replace(p, t.find('\n', p) - p, "victim");
         }},
        {"temp in another folder", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t p = t.find("\ntemp ") + 6;
             return t.replace(p, t.find('\n', p) - p, "../" + t.substr(p, t.find('\n', p) - p));
         }},
        {"a file twice", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t first = t.find("\nfile ") + 1, second = t.find("\nfile ", first) + 1;
             return t.insert(second, t.substr(first, second - first));
         }},
        {"bad escape", [](const std::string &j, const folder &) {
             std::string t = j;
             size_t p = t.find("\nfinal ") + 7;
             return t.insert(p, "\\q");
         }},
        {"huge", [](const std::string &j, const folder &) { return j + std::string(70000, '\n'); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        folder sub;
        threefiles set(sub);
        ASSERT_TRUE(killedcommit(set, 0));
        bytes j = slurp(set.journal);
        spit(set.journal, text(c.edit(std::string(j.begin(), j.end()), sub)));
        EXPECT_EQ(fileio::recovercommit(set.journal, set.names()).state, fileio::recovery_damaged);
        EXPECT_FALSE(fs::exists(set.journal));
        EXPECT_TRUE(set.old());
        EXPECT_EQ(slurp(dir("victim")), text("keep"));
    }
    // Something other than a plain file in the journal's place is no journal.
    folder sub;
    threefiles set(sub);
    fs::create_directory(set.journal);
    EXPECT_EQ(fileio::recovercommit(set.journal, set.names()).state, fileio::recovery_none);
    ASSERT_EQ(mkfifo(sub("pipe.journal").c_str(), 0600), 0);
    EXPECT_EQ(fileio::recovercommit(sub("pipe.journal"), set.names()).state, fileio::recovery_none);
}

//----------------------------------------------------------------------------
// Temporary files of killed runs
//----------------------------------------------------------------------------

TEST(StaleTemporaries, TheNextWriteRemovesThoseOfGoneProcesses)
{
    folder dir;
    long gone = childprocess::goneprocess();
    std::string dead = ".f.tmp-" + std::to_string(gone) + "-Ab3dE9";
    std::string mine = ".f.tmp-" + std::to_string(getpid()) + "-Zz0000";  // this process, not writing it now
    std::string running = ".f.tmp-1-Ab3dE9";                               // init's
    std::string other = ".g.tmp-" + std::to_string(gone) + "-Ab3dE9";      // another file's
    std::string lookalike = ".f.tmp-" + std::to_string(gone) + "-Ab3dE";   // not a temporary file's name
    for (const std::string &n : {dead, mine, running, other, lookalike}) spit(dir(n), text("left over"));
    fileio::writefailure why;
    ASSERT_TRUE(fileio::writefile(dir("f").c_str(), "new", 3, fileio::toolfiles, why));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"f", running, other, lookalike}));
    // A commit cleans up after its files and its journal alike.
    threefiles set(dir);
    ASSERT_TRUE(killedcommit(set, 2));
    std::set<std::string> left = dir.names();
    EXPECT_TRUE(fileio::commitfiles(set.files, set.journal, fileio::toolfiles, why));
    for (const std::string &n : left)
        if (n[0] == '.' && n.find(".tmp-1-") == std::string::npos && n != other && n != lookalike) {
            EXPECT_FALSE(fs::exists(dir(n))) << n;
        }
    EXPECT_TRUE(set.renewed());
}

}  // namespace
