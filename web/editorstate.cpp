// What the page asks the editor: whether leaving the page would lose the
// level's unsaved changes (the "*" beside the level name).
#include "level.h"

#include <emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE int editorunsaved()
{
    return levelunsaved();
}
