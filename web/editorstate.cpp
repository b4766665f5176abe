// What the editor and the page ask each other in the browser build:
//   - whether leaving the page would lose the level's unsaved changes (the
//     "*" beside the level name);
//   - key p's level picture, which the page encodes as a PNG and downloads.
#include "level.h"
#include "levelfile.h"
#include "levelpicture.h"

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
