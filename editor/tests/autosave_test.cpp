// Where unsaved work goes when the editor must end: a signal or running out
// of memory autosaves in the start folder, else in $HOME, else in $TMPDIR
// (or /tmp), and says where with a full path. Each case runs in a child
// process (the death-test fork) so that the editor may end as it would.
#include "modetest.h"

#include <csignal>
#include <new>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Autosave : public ::testing::Test {
protected:
    tempfolder dir;
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
        // A user other than root must reach the folders inside.
        ::chmod(dir.path.c_str(), 0755);
    }
    std::string at(const std::string &name) const { return dir.file(name); }
};

// The change the child makes, and how to see it in a saved map file.
void makechange() { mapdata[2 * 255 + 3] = 42; }
bool haschange(const std::string &base)
{
    std::vector<unsigned char> map = readbytes(base + ".map");
    return map.size() == 2005u && map[5 + 2 * 100 + 3] == 42;
}

struct places {
    std::string start;      // the folder the editor was started in
    bool deletestart;       // deleted under the running editor
    bool asnobody;          // the child gives up root (a read-only folder then holds)
    const char *home;       // $HOME, null: unset
    const char *tmpdir;     // $TMPDIR, null: unset
};

// Enters the start folder as the editor finds it, with standard output
// going to `out`.
void enter(const places &p, const std::string &out)
{
    if (!std::freopen(out.c_str(), "w", stdout)) std::exit(8);
    if (::chdir(p.start.c_str()) != 0) std::exit(9);
    if (p.deletestart && ::rmdir(p.start.c_str()) != 0) std::exit(10);
    if (p.asnobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(11);
    if (p.home) setenv("HOME", p.home, 1); else unsetenv("HOME");
    if (p.tmpdir) setenv("TMPDIR", p.tmpdir, 1); else unsetenv("TMPDIR");
}

void signalchild(const places &p, const std::string &out)
{
    enter(p, out);
    installquitsignals();
    makechange();
    std::raise(SIGTERM);
    runmode(mapmode, {idle(), idle()});
    std::exit(7);  // not reached: the signal ends the program
}

TEST_F(Autosave, ItTriesTheStartFolderThenHomeThenTheTemporaryFolder)
{
    std::filesystem::create_directories(at("home"));
    std::filesystem::create_directories(at("tmp"));
    std::filesystem::create_directories(at("readonly"));
    ::chmod(at("home").c_str(), 0777);
    ::chmod(at("tmp").c_str(), 0777);
    ::chmod(at("readonly").c_str(), 0555);
    const std::string home = at("home"), tmp = at("tmp"), missing = at("missing"), homeslash = home + "//";
    struct kase {
        const char *name;
        places where;
        std::string lands;      // the base name the autosave goes to; "" none
        const char *stderrtext; // what standard error says (a regular expression)
    } cases[] = {
        {"the start folder", {at("start"), false, false, home.c_str(), tmp.c_str()}, at("start/autosave-1"), ""},
        {"start folder deleted: home",
         {at("gone1"), true, false, home.c_str(), tmp.c_str()}, at("home/autosave-1"),
         "can't autosave in the start folder: CAN'T WRITE autosave-1.*: NO SUCH FOLDER"},
        {"start folder read-only: home",
         {at("readonly"), false, true, home.c_str(), tmp.c_str()}, at("home/autosave-2"),
         "can't autosave in the start folder: CAN'T WRITE autosave-1.*: PERMISSION DENIED"},
        {"home with a slash at its end", {at("gone2"), true, false, homeslash.c_str(), tmp.c_str()},
         at("home/autosave-3"), ""},
        {"start folder and home fail: the temporary folder",
         {at("gone3"), true, false, missing.c_str(), tmp.c_str()}, at("tmp/autosave-1"),
         "can't autosave in .*/missing/"},
        {"no home", {at("gone4"), true, false, nullptr, tmp.c_str()}, at("tmp/autosave-2"), ""},
        {"nowhere", {at("gone5"), true, false, missing.c_str(), missing.c_str()}, "",
         "no folder took the autosave; unsaved work is lost"},
    };
    for (const kase &k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::create_directories(k.where.start);
        resetall();
        editmode = 2;
        std::string out = at("out.txt");
        EXPECT_EXIT(signalchild(k.where, out), testing::ExitedWithCode(k.lands.empty() ? 1 : 0), k.stderrtext);
        if (k.lands.empty()) {
            EXPECT_EQ(readbytes(out).size(), 0u);
            continue;
        }
        std::string said(reinterpret_cast<const char *>(readbytes(out).data()), readbytes(out).size());
        EXPECT_EQ(said, k.lands + "\n") << "the full base name on standard output";
        EXPECT_TRUE(haschange(k.lands));
        for (const char *ext : levelextensions())
            EXPECT_TRUE(std::filesystem::exists(k.lands + ext)) << ext;
    }
    EXPECT_TRUE(std::filesystem::is_empty(at("readonly")));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---------------------------------------------------------------------------
// Out of memory
// ---------------------------------------------------------------------------
enum trigger { callhandler, addressspacelimit };

void memorychild(const places &p, const std::string &out, trigger how, bool change)
{
    enter(p, out);
    installmemoryguard();
    if (change) makechange();
    if (how == callhandler) {
        // What every failed allocation calls.
        std::new_handler handler = std::get_new_handler();
        if (handler) handler();
        std::exit(7);
    }
    // Allocations go on until the address space is used up.
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = addressspace() + (16 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
    std::vector<char *> held;
    held.reserve(1000);
    for (int i = 0; i < 1000; i++) {
        char *block = new char[1 << 20];
        block[0] = static_cast<char>(i);
        held.push_back(block);
    }
    std::exit(7);  // not reached: memory runs out long before
}

TEST_F(Autosave, OutOfMemoryAutosavesAndEndsWithAMessage)
{
    std::vector<trigger> triggers = {callhandler};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (The sanitizers' own allocator reports instead of calling the handler.)
    triggers.push_back(addressspacelimit);
#endif
    std::filesystem::create_directories(at("home"));
    // No temporary folder: a failure must not write into the real one.
    const std::string home = at("home"), missing = at("missing");
    for (trigger how : triggers) {
        SCOPED_TRACE(how == callhandler ? "the handler" : "a memory limit");
        for (const char *ext : levelextensions()) {
            std::filesystem::remove(at(std::string("home/autosave-1") + ext));
            std::filesystem::remove(at(std::string("start/autosave-1") + ext));
        }
        std::filesystem::create_directories(at("start"));
        std::string out = at("out.txt"), base = at("start/autosave-1");
        places inplace{at("start"), false, false, home.c_str(), missing.c_str()};
        resetall();
        editmode = 2;
        EXPECT_EXIT(memorychild(inplace, out, how, true), testing::ExitedWithCode(1),
                    "levelsmith: out of memory; unsaved work saved as " + base);
        EXPECT_TRUE(haschange(base));
        // The same with the start folder gone: the autosave goes home.
        std::filesystem::create_directories(at("gone"));
        places gone{at("gone"), true, false, home.c_str(), missing.c_str()};
        EXPECT_EXIT(memorychild(gone, out, how, true), testing::ExitedWithCode(1),
                    "unsaved work saved as " + at("home/autosave-1"));
        EXPECT_TRUE(haschange(at("home/autosave-1")));
        // Nothing unsaved: nothing written.
        std::filesystem::create_directories(at("empty"));
        places nothing{at("empty"), false, false, home.c_str(), missing.c_str()};
        EXPECT_EXIT(memorychild(nothing, out, how, false), testing::ExitedWithCode(1),
                    "levelsmith: out of memory; nothing was unsaved");
        EXPECT_TRUE(std::filesystem::is_empty(at("empty")));
    }
}

} // namespace
