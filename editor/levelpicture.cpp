// levelsmith - the picture of the level: key p of mode 2 writes NAME.png
// beside the level files (NAME the base name of the last whole-level load
// or save), drawn and written by levelport's own code, and says so on the
// mode's line under the map view for three seconds. Before any whole-level
// load or save there is no name, and nothing is written. The browser build
// links no PNG library: there the key only says so.
#include "level.h"
#include "modes.h"

#ifndef __EMSCRIPTEN__
#include "levelport.h"
#endif
#include "rux.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

static const int messageframes = 3 * 70;
static char message[TEXTBYTES];
static int messageleft;

#ifdef __EMSCRIPTEN__
int savelevelpicture(const char *) { return 0; }
#else
int savelevelpicture(const char *name)
{
    try {
        auto l = std::make_unique<levelfile::level>();
        levelfile::copylevel(editorarrays(), l->view());
        if (!levelport::checkcolours(*l).empty()) return 0;
        // One strip: the editor keeps to its one thread.
        levelport::bytes png = levelport::encodepng(levelport::drawmap(*l, -1), 1, 1);
        levelport::writefile(name, png.data(), png.size());
    } catch (const levelport::failure &) {
        return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}
#endif

void writepicture()
{
#ifdef __EMSCRIPTEN__
    std::snprintf(message, sizeof message, "NO PICTURES IN THE BROWSER");
    messageleft = messageframes;
    return;
#endif
    if (!levelname[0]) {
        std::snprintf(message, sizeof message, "NO NAME YET: F9 OR F10 FIRST");
    } else {
        std::string name = std::string(levelname) + ".png";
        int ok = savelevelpicture(name.c_str());
        std::snprintf(message, sizeof message, "%s %s", ok ? "WROTE" : "CANNOT WRITE", name.c_str());
    }
    messageleft = messageframes;
}

// The message counts drawn frames, so mode 2 does not sleep while it shows.
void pictureidle()
{
    if (messageleft > 0) win_setidleframes(1);
}

int drawpicturemessage()
{
    if (messageleft <= 0) return 0;
    messageleft--;
    printtext(message, 0, 185, 0);
    return 1;
}
