// levelsmith - the picture of the level: key p of mode 2 writes NAME.png
// beside the level files (NAME the base name of the last whole-level load
// or save), drawn and written by the level picture library (the code
// levelport draws with), and says so on the editor's message line. Before
// any whole-level load or save there is no name, and nothing is written. The browser build
// links no PNG library: there the page encodes the picture the library drew
// and downloads it as NAME.png.
#include "level.h"
#include "modes.h"

#include "levelpicture.h"
#ifndef __EMSCRIPTEN__
#include "fileio.h"
#endif
#include "rux.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#ifdef __EMSCRIPTEN__
// The page's part (web/editorstate.cpp): 1 when it took the picture.
int pagepicture(const char *name, const levelpicture::picture &p);
#endif

int savelevelpicture(const char *name)
{
    try {
        auto l = std::make_unique<levelfile::level>();
        levelfile::copylevel(editorarrays(), l->view());
        if (!levelpicture::checkcolours(*l).empty()) return 0;
#ifdef __EMSCRIPTEN__
        return pagepicture(name, levelpicture::drawmap(*l, -1));
#else
        // One strip: the editor keeps to its one thread.
        std::string why;
        levelpicture::bytes png = levelpicture::encodepng(levelpicture::drawmap(*l, -1), 1, 1, why);
        if (png.empty()) return 0;
        if (fileio::writefile(name, png.data(), png.size(), nullptr, 0) != fileio::write_ok) return 0;
#endif
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

void writepicture()
{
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
