// levelsmith - the picture of the level: key p of mode 2 writes NAME.png
// beside the level files (NAME the base name of the last whole-level load
// or save), drawn and written by the level picture library (the code
// levelport draws with), and says so on the editor's message line. Before
// any whole-level load or save there is no name, and nothing is written.
// The picture is written safely as the level files are (the same policy: a
// pipe or device in its place is refused at once instead of waited on); a
// failure says why. The browser build links no PNG library: there the page
// encodes the picture the library drew and downloads it as NAME.png.
#include "level.h"
#include "modes.h"

#include "levelpicture.h"
#ifndef __EMSCRIPTEN__
#include "fileio.h"
#endif
#include "rux.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

// Why the last savelevelpicture wrote nothing, for the message line.
static std::string picturefailure;

#ifdef __EMSCRIPTEN__
// The page's part (web/editorstate.cpp): 1 when it took the picture.
int pagepicture(const char *name, const levelpicture::picture &p);
#endif

static std::string uppercase(std::string text)
{
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int savelevelpicture(const char *name)
{
    picturefailure.clear();
    // A picture too big for the memory left is this command's failure, not
    // the editor's: no out-of-memory guard while it is made.
    std::new_handler guard = std::set_new_handler(nullptr);
    int written = 0;
    try {
        auto l = std::make_unique<levelfile::level>();
        levelfile::copylevel(editorarrays(), l->view());
        std::string why = levelpicture::checkcolours(*l);
        if (!why.empty()) {
            picturefailure = uppercase(why);
        } else {
#ifdef __EMSCRIPTEN__
            written = pagepicture(name, levelpicture::drawmap(*l, -1));
            if (!written) picturefailure = "THE PAGE TOOK NO PICTURE";
#else
            // One strip: the editor keeps to its one thread.
            levelpicture::bytes png = levelpicture::encodepng(levelpicture::drawmap(*l, -1), 1, 1, why);
            fileio::writefailure failure;
            if (png.empty())
                picturefailure = uppercase(why);
            else if (!fileio::writefile(name, png.data(), png.size(), fileio::levelfiles, failure))
                picturefailure = uppercase(fileio::describe(failure.error, failure.kind));
            else
                written = 1;
#endif
        }
    } catch (const std::bad_alloc &) {
        picturefailure = "OUT OF MEMORY";
    }
    std::set_new_handler(guard);
    return written;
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
    else  // stays until the next key
        showmessage(("CAN'T WRITE " + name + (picturefailure.empty() ? "" : ": " + picturefailure)).c_str(), 0);
}
