// Shared helpers of the levelsmith tests.
#ifndef LEVELSMITH_EDITORTEST_H
#define LEVELSMITH_EDITORTEST_H

#include "level.h"

#include "rux.h"
#include "testsupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

// A fresh new level with the editor state at its start values.
inline void newlevel()
{
    zonenum = 0;
    scrollx = scrolly = 0;
    ASSERT_EQ(initlevel(), 1);
    // initlevel keeps the map size; the size of a new level is no change
    // to undo.
    clearlevel();
    undoreset();
}

// Every byte of the level: all its arrays and the map size.
inline std::vector<unsigned char> levelbytes()
{
    std::vector<unsigned char> v(LEVELBYTES);
    copylevelbytes(v.data());
    return v;
}

// The address space of this process now, in bytes (for tests that set a
// memory limit a little above it).
inline size_t addressspace()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

inline std::vector<unsigned char> readbytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void writebytes(const std::string &name, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writetext(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

// The extensions of the eight level files, in the order they are saved.
inline std::vector<const char *> levelextensions()
{
    std::vector<const char *> exts;
    for (const levelfile::filelayout &f : levelfile::files) exts.push_back(f.extension);
    return exts;
}

// A file of the sample folder at the top of the source tree.
inline std::string samplefile(const std::string &name)
{
    std::string data = EDITOR_TEST_DATA;  // <top>/editor/tests/data
    return data.substr(0, data.rfind("/editor/tests/data")) + "/sample/" + name;
}

// Pixel of the char sheet / of a block image.
inline int sheetpixel(int x, int y) { return charsheet[y * 256 + x]; }
inline int blockpixel(int b, int x, int y) { return blockimage[b * 1024 + y * 32 + x]; }

// ---------------------------------------------------------------------------
// Scripted keyboard
// ---------------------------------------------------------------------------
// The frame clock of the tests: every tick request moves time on by one
// frame and hands SDL the next scripted key, which the next win_waitframe
// takes in. So a prompt sees exactly one typed character per frame, with no
// real waiting.
struct scriptedkey {
    int sym;
    int unicode;
};
inline std::deque<scriptedkey> keyscript;
inline int idleframes = 0;
inline bool scriptoverrun = false;

inline void pushkeyevent(int type, int sym, int unicode)
{
    SDL_Event ev{};
    ev.type = static_cast<Uint8>(type);
    ev.key.type = static_cast<Uint8>(type);
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = static_cast<SDLKey>(sym);
    ev.key.keysym.unicode = static_cast<Uint16>(unicode);
    SDL_PushEvent(&ev);
}

// A whole key stroke at once: its character arrives, its key code does not
// (the key is up again before anyone looks).
inline void pushkey(int sym, int unicode)
{
    pushkeyevent(SDL_KEYDOWN, sym, unicode);
    pushkeyevent(SDL_KEYUP, sym, unicode);
}

inline int pendingkeyup = -1;
inline uint32_t scriptnow = 0;

inline uint32_t scriptticks()
{
    scriptnow += 15;  // just over one frame at 70 per second
    // Each scripted key goes down in one frame and up in the next, so both
    // its key code and its character are seen once.
    if (pendingkeyup >= 0) {
        pushkeyevent(SDL_KEYUP, pendingkeyup, 0);
        pendingkeyup = -1;
    }
    if (!keyscript.empty()) {
        pushkeyevent(SDL_KEYDOWN, keyscript.front().sym, keyscript.front().unicode);
        pendingkeyup = keyscript.front().sym;
        keyscript.pop_front();
        idleframes = 0;
    } else if (++idleframes > 500) {
        // A prompt waiting beyond its script is a failure, not a hang.
        scriptoverrun = true;
        pushkey(27, 27);
        idleframes = 0;
    }
    return scriptnow;
}

inline void scriptdelay(uint32_t) {}

// Queue typed text; "\r" is Return, "\x1b" Escape, "\b" Backspace.
inline void typekeys(const std::string &text)
{
    for (unsigned char c : text) {
        int sym = c >= 'A' && c <= 'Z' ? c + 32 : c;
        keyscript.push_back({sym, c});
    }
}

// Window, keyboard and 320 x 200 screen on the dummy driver, the frame clock
// above, and the editor's own sprites, font and palette when linked in.
inline void startscreen()
{
    static bool started = false;
    if (started) return;
    ASSERT_EQ(win_openwindow("levelsmith test", nullptr), 1);
    ASSERT_EQ(kbd_init(), 1);
    ASSERT_EQ(gfx_init(320, 200, 70, GFX_SCALE2), 1);
    win_settimesource(scriptticks, scriptdelay);
    started = true;
}

inline void resetscript()
{
    keyscript.clear();
    pendingkeyup = -1;
    scriptnow = 0;
    win_settimesource(scriptticks, scriptdelay);  // the clock starts again at 0
    scriptoverrun = false;
    idleframes = 0;
    resetinput();
}

#endif
