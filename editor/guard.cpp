// levelsmith - the guard on quitting: the question before unsaved changes are
// thrown away, the window's close button, and the signals that end the
// program (SIGINT, SIGTERM, SIGHUP), which save unsaved work under a new
// autosave name first.
#include "level.h"

#include "rux.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

enum { K_FIRSTMODIFIER = KEY_NUMLOCK, K_LASTMODIFIER = KEY_MENU };

// ---------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------
static volatile std::sig_atomic_t quitsignal = 0;

static void onquitsignal(int) { quitsignal = 1; }

void installquitsignals()
{
    // Installed after the window system, whose own handlers these replace.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onquitsignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// A level file, or the journal of a save of that level that was interrupted.
static bool anylevelfile(const std::string &base)
{
    struct stat st;
    for (const levelfile::filelayout &file : levelfile::files)
        if (::lstat((base + file.extension).c_str(), &st) == 0) return true;
    return ::lstat((base + levelfile::journalextension).c_str(), &st) == 0;
}

// The first autosave-N of which no file exists, so that it overwrites nothing.
static std::string autosavename()
{
    for (int n = 1;; n++) {
        std::string base = "autosave-" + std::to_string(n);
        if (!anylevelfile(base)) return base;
    }
}

void checkquitsignal()
{
    if (!quitsignal) return;
    if (!levelunsaved()) std::exit(0);
    std::string base = autosavename();
    if (!savelevel(base.c_str())) {
        std::fprintf(stderr, "levelsmith: can't write %s: %s\n", base.c_str(), messagetext);
        std::exit(1);
    }
    std::printf("%s\n", base.c_str());
    std::fflush(stdout);
    std::exit(0);
}

// ---------------------------------------------------------------------------
// The question
// ---------------------------------------------------------------------------
static void drawquestion()
{
    gfx_fillscreen(17);
    printtextcentered("THE LEVEL HAS UNSAVED CHANGES", 60, 0);
    printtextcentered("ESC AGAIN: QUIT WITHOUT SAVING", 90, 0);
    printtextcentered("F10: SAVE, THEN QUIT", 105, 0);
    printtextcentered("ANY OTHER KEY: BACK TO EDITING", 120, 0);
    drawmessage();
    gfx_showscreen();
}

int askquit()
{
    if (!levelunsaved()) return 1;
    // Only a fresh press of Escape answers, never the repeats of a held one.
    for (;;) {
        win_waitframe(70);
        checkquitsignal();
        drawquestion();
        int key = kbd_getkey();
        unsigned char typed = kbd_getascii();
        if (win_quitted) {  // the window's close button again
            win_quitted = 0;
            return 1;
        }
        bool escape = key == KEY_ESCAPE || typed == KEY_ESCAPE;
        if (escape && !win_keyrepeat[KEY_ESCAPE]) return 1;
        if (escape) continue;
        if (key == KEY_F10) {
            saveall();
            if (!levelunsaved()) return 1;
            return 0;
        }
        if ((key && (key < K_FIRSTMODIFIER || key > K_LASTMODIFIER)) || typed) return 0;
        win_setidleframes(WIN_IDLEUNTILINPUT);  // the question stays as it is until a key
    }
}

// ---------------------------------------------------------------------------
// Level name and unsaved mark
// ---------------------------------------------------------------------------
static void drawlevelname(int x, int y, int maxchars)
{
    std::string text = levelname[0] ? levelname : "NEW LEVEL";
    bool unsaved = levelunsaved();
    if (maxchars < 2) maxchars = 2;
    size_t room = static_cast<size_t>(maxchars - (unsaved ? 1 : 0));
    if (text.size() > room) text = text.substr(text.size() - room);  // the end names the file
    if (unsaved) text += "*";
    printtext(text.c_str(), x, y, 0);
}

void drawlevelstatus()
{
    switch (editmode) {
    case 1: drawlevelname(240, 0, 10); break;
    case 2: drawlevelname(200, 165, 11); break;
    case 4: drawlevelname(200, 175, 15); break;
    default:
        // The actor panel has no free column: the mark alone, bottom right.
        if (levelunsaved()) printtext("*", 312, 192, 0);
        break;
    }
}
