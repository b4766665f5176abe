// levelsmith - the level editor. Takes no arguments.
//
// Running out of memory anywhere ends the editor through its out-of-memory
// guard (autosave, a message, exit code 1), never an abort: the guard is the
// new-handler of every allocation, and an allocation failure thrown past it
// ends up in the same place.
#include "level.h"

#include <new>

int main()
{
    installmemoryguard();
    try {
        return runeditor();
    } catch (const std::bad_alloc &) {
        outofmemory();
    }
}
