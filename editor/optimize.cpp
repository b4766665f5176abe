// levelsmith - char optimiser: merge duplicate chars, pack the rest low.
//
// Every move rewrites the block references in the same step, so no run ever
// changes how a block looks.
#include "level.h"

#include <cstdint>
#include <cstring>

static unsigned char occupied[NUMCHARS];

static inline uint64_t charbits(int c)
{
    uint64_t v;
    std::memcpy(&v, chardata + c * 8, 8);
    return v;
}

static bool charempty(int c)
{
    return charbits(c) == 0;
}

// True when some bit pair of char c holds 11 (drawn in the char's own colour
// when multicolour).
static bool haspair11(int c)
{
    uint64_t v = charbits(c);
    return ((v & (v >> 1)) & 0x5555555555555555ULL) != 0;
}

int charsequal(int j, int i)
{
    if (charbits(j) != charbits(i)) return 0;
    if (charinfo[j] != charinfo[i]) return 0;
    if (charempty(j)) return 1;                 // only the background shows
    bool mcj = levelfile::ismulticolour(charcolor[j]), mci = levelfile::ismulticolour(charcolor[i]);
    if (mcj && mci && !haspair11(j)) return 1;  // own colour never shows
    // A multicolour char and a single-colour char with the same bytes look
    // different whatever their colours; only the very same colour byte makes
    // two non-empty chars alike in every other case.
    return charcolor[j] == charcolor[i];
}

void movechar(int j, int k)
{
    j &= 255;
    k &= 255;
    std::memcpy(chardata + k * 8, chardata + j * 8, 8);
    std::memset(chardata + j * 8, 0, 8);
    unsigned char from = static_cast<unsigned char>(j), to = static_cast<unsigned char>(k);
    // A local pointer and no branch let the compiler vectorise the scan.
    unsigned char *blocks = blockdata;
    for (int n = 0; n < BLOCKBYTES; n++) blocks[n] = blocks[n] == from ? to : blocks[n];
    charinfo[k] = charinfo[j];
    charcolor[k] = charcolor[j];
    charinfo[j] = 0;
}

void optimizechars()
{
    std::memset(occupied, 1, sizeof occupied);

    // Merge each char into the lowest earlier char it duplicates.
    for (int j = 1; j < NUMCHARS; j++) {
        for (int i = 0; i < j; i++) {
            if (charsequal(j, i)) {
                movechar(j, i);
                occupied[j] = 0;
                occupied[i] = 1;
                break;
            }
        }
    }

    // Move every non-empty char down into the lowest vacated number.
    for (int j = 1; j < NUMCHARS; j++) {
        if (charempty(j)) continue;
        int k = 0;
        while (k < j && occupied[k]) k++;
        if (k == j) continue;
        movechar(j, k);
        occupied[j] = 0;
        occupied[k] = 1;
    }

    renderall();
}

void removeunusedchars()
{
    renderallblocks();
    for (int c = 0; c < NUMCHARS; c++) {
        if (charinuse[c]) continue;
        std::memset(chardata + c * 8, 0, 8);
        charinfo[c] = 0;
    }
    optimizechars();
}
