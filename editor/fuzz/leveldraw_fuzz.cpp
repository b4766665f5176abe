// Fuzzes drawing over a loaded level: the eight level files held in memory
// (input layout in levelinput.h) loaded as the editor loads them, then one
// drawn frame of every mode with the current zone, block, map view and
// mouse taken from the control bytes (the actor mode shows the names of the
// actor under the mouse).
#include "editorfuzz.h"
#include "levelinput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    editorfuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    static levelinput in;
    levelinput_split(data, size, in);
    levelinput_load(in);
    renderall();
    editorfuzz_state(data[0], data[1], data[2], data[3]);
    editorfuzz_drawmodes(data[4] % 40 * 8 + 4, data[5] % 25 * 8 + 4);
    return 0;
}
