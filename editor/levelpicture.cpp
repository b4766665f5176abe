// levelsmith - the picture of the level: key p of mode 2 writes NAME.png
// beside the level files (NAME the base name of the last whole-level load
// or save), drawn and written by the level picture library (the code
// levelport draws with), and says so on the editor's message line. Before
// any whole-level load or save there is no name, and nothing is written. The browser build
// links no PNG library: there the key only says so.
#include "level.h"
#include "modes.h"

#ifndef __EMSCRIPTEN__
#include "fileio.h"
#include "levelpicture.h"
#endif
#include "rux.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#ifdef __EMSCRIPTEN__
int savelevelpicture(const char *) { return 0; }
#else
int savelevelpicture(const char *name)
{
    try {
        auto l = std::make_unique<levelfile::level>();
        levelfile::copylevel(editorarrays(), l->view());
        if (!levelpicture::checkcolours(*l).empty()) return 0;
        // One strip: the editor keeps to its one thread.
        std::string why;
        levelpicture::bytes png = levelpicture::encodepng(levelpicture::drawmap(*l, -1), 1, 1, why);
        if (png.empty()) return 0;
        if (fileio::writefile(name, png.data(), png.size(), nullptr, 0) != fileio::write_ok) return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}
#endif

void writepicture()
{
#ifdef __EMSCRIPTEN__
    showmessage("NO PICTURES IN THE BROWSER", MESSAGEFRAMES);
    return;
#endif
    if (!levelname[0]) {
        showmessage("NO NAME YET: F9 OR F10 FIRST", 0);
        return;
    }
    std::string name = std::string(levelname) + ".png";
    if (savelevelpicture(name.c_str()))
        showmessage(("WROTE " + name).c_str(), MESSAGEFRAMES);
    else
        showmessage(("CAN'T WRITE " + name).c_str(), 0);  // stays until the next key
}
