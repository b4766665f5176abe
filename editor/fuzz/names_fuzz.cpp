// Fuzzes names.txt: reading it into the five name lists, then one drawn
// frame of every mode (the actor mode shows the names). Every entry must be
// the default or a text that fits its 80-byte buffer.
#include "editorfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    editorfuzz_start();
    return 0;
}

static void checklist(const char *const *list, int count)
{
    for (int i = 0; i < count; i++)
        if (!list[i] || strnlen(list[i], TEXTBYTES) >= TEXTBYTES) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_writefile("names.txt", data, size);
    resetnames();
    readnames();
    checklist(actornames, 256);
    checklist(weaponnames, 256);
    checklist(lowfieldnames, 8);
    checklist(attrnames, 128);
    checklist(midfieldnames, 4);
    // Actors of every type in view, so the actor mode prints their names.
    mapsizex = 100;
    mapsizey = 20;
    if (!initlevel()) std::abort();
    for (int a = 0; a < NUMACTORS; a++) {
        actx[a] = (unsigned char)(a % 10);
        acty[a] = (unsigned char)(a / 10 % 5);
        acttype[a] = (unsigned char)(a * 2 + 1);
        actweapon[a] = (unsigned char)(255 - a);
        actattr[a] = (unsigned char)a;
        actflags[a] = (unsigned char)(a * 37);
    }
    // The mouse over one of the cells, so the actor mode shows that actor's
    // names; the type to place (shown when no actor is under the mouse) varies too.
    editorfuzz_state(0, 0, 0, 0);
    placetype = (unsigned char)(size * 7);
    int cell = (int)(size % 50);
    editorfuzz_drawmodes(cell % 10 * 32 + 16, cell / 10 * 32 + 16);
    return 0;
}
