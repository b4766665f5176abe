// What the editor and the page ask each other in the browser build:
//   - whether leaving the page would lose the level's unsaved changes (the
//     "*" beside the level name);
//   - key p's level picture, which the page encodes as a PNG and downloads;
//   - whether the level list shows (the page's tile set button acts only
//     then), and that the folder's files changed under the editor.
#include "level.h"
#include "levelfile.h"
#include "levelpicture.h"
#include "modes.h"

#include <emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE int editorunsaved()
{
    return levelunsaved();
}

// Hands the page the picture's colour numbers (one byte a pixel, row after
// row) and the 16 colours as red, green, blue; the page copies both before
// it returns. 1 when the page took the picture. Module.ruxpicture(name,
// width, height, pixels, palette) is the page's.
int pagepicture(const char *name, const levelpicture::picture &p)
{
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != (size_t)p.width * (size_t)p.height) return 0;
    return EM_ASM_INT({
        if (!Module['ruxpicture']) return 0;
        return Module['ruxpicture'](UTF8ToString($0), $1, $2, HEAPU8.subarray($3, $3 + $1 * $2),
                                    HEAPU8.subarray($4, $4 + 48)) ? 1 : 0;
    }, name, p.width, p.height, p.pixels.data(), &levelfile::c64rgb[0][0]);
}

// Module.ruxlevellist(showing) is the page's.
void pagelevellist(int showing)
{
    EM_ASM({
        if (Module['ruxlevellist']) Module['ruxlevellist']($0 !== 0);
    }, showing);
}

// The page stored files another tab saved, or uploaded some: a level list
// that shows reads the folder again at its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void editorfolderchanged()
{
    folderchanged = 1;
}
