// levelsmith - mode 3, actors and doors: selection by block, placing, moving
// and deleting actors, their property keys, copying an actor to other blocks
// (Ctrl+C, Ctrl+V), placing and removing doors and stepping their
// destinations.
#include "level.h"
#include "modes.h"

#include "rux.h"

// ---------------------------------------------------------------------------
// Actors
// ---------------------------------------------------------------------------
static void placetypekeys()
{
    switch (keycode) {
    case '1': case 'z': placetype = static_cast<unsigned char>(placetype - 1); break;
    case '2': case 'x': placetype = static_cast<unsigned char>(placetype + 1); break;
    case '3': placetype = static_cast<unsigned char>(placetype - 16); break;
    case '4': placetype = static_cast<unsigned char>(placetype + 16); break;
    default: break;
    }
}

static void selectactor(int bx, int by)
{
    selactorvalid = 0;
    for (int i = 0; i < NUMACTORS; i++)
        if (acttype[i] && actx[i] == bx && acty[i] == by) {
            selactor = i;
            selactorvalid = 1;
            return;
        }
}

static void actorkeys(int s)
{
    unsigned char &flags = actflags[s];
    switch (keycode) {
    case 'a': flags = levelfile::withmidfield(flags, levelfile::midfield(flags) + 1); break;
    case 'd': flags ^= levelfile::flag_left; break;
    case 'g': flags = levelfile::withlowfield(flags, levelfile::lowfield(flags) + 1); break;
    case '5': case ',': actparam[s]--; break;
    case '6': case '.': actparam[s]++; break;
    case '7': case 'c': case 'q': actweapon[s]--; break;
    case '8': case 'v': case 'w': actweapon[s]++; break;
    case 'n': case 'i': actattr[s] = static_cast<unsigned char>((actattr[s] + 1) & 127); break;
    case 'm': actattr[s] = static_cast<unsigned char>((actattr[s] - 1) & 127); break;
    default: break;
    }
}

static int freeactorslot()
{
    for (int i = 0; i < NUMACTORS; i++)
        if (!acttype[i]) return i;
    return -1;
}

static void placeactor(int bx, int by, int fine)
{
    int i = freeactorslot();
    if (i >= 0) {
        actx[i] = static_cast<unsigned char>(bx);
        acty[i] = static_cast<unsigned char>(by);
        actfine[i] = static_cast<unsigned char>(fine);
        acttype[i] = placetype;
        actflags[i] = 0;
        actattr[i] = 0;
        actweapon[i] = placetype == 1 ? 1 : 0;
        actparam[i] = placetype == 1 ? 0 : 255;
    }
}

static void deleteactor(int s)
{
    actx[s] = acty[s] = actfine[s] = acttype[s] = 0;
    actparam[s] = actflags[s] = actweapon[s] = actattr[s] = 0;
}

// ---------------------------------------------------------------------------
// Actor copies: every field but the place (block and fine position), which
// the paste takes from the pointer. The copy lasts until the editor ends, so
// it reaches other levels.
// ---------------------------------------------------------------------------
struct actorcopy {
    int valid = 0;
    unsigned char type, param, flags, weapon, attr;
};
static actorcopy copied;

void forgetactorcopy() { copied = actorcopy{}; }

static void copyactor(int s)
{
    copied = {1, acttype[s], actparam[s], actflags[s], actweapon[s], actattr[s]};
    showmessage("ACTOR COPIED", MESSAGEFRAMES);
}

// The copy on block (bx, by), which holds no actor, at the fine position of
// the pointer (as a left click places one).
static void pasteactor(int bx, int by, int fine)
{
    if (!copied.valid) {
        showmessage("NOTHING COPIED", MESSAGEFRAMES);
        return;
    }
    int i = freeactorslot();
    if (i < 0) {
        showmessage("NO FREE ACTOR SLOT", MESSAGEFRAMES);
        return;
    }
    actx[i] = static_cast<unsigned char>(bx);
    acty[i] = static_cast<unsigned char>(by);
    actfine[i] = static_cast<unsigned char>(fine);
    acttype[i] = copied.type;
    actparam[i] = copied.param;
    actflags[i] = copied.flags;
    actweapon[i] = copied.weapon;
    actattr[i] = copied.attr;
    selactor = i;
    selactorvalid = 1;
}

static void copykeys(int bx, int by, int fine)
{
    if (ctrlkey == 'c' && selactorvalid) copyactor(selactor);
    if (ctrlkey != 'v') return;
    if (selactorvalid)
        showmessage("BLOCK HAS AN ACTOR", MESSAGEFRAMES);
    else
        pasteactor(bx, by, fine);
}

// ---------------------------------------------------------------------------
// Doors
// ---------------------------------------------------------------------------
static void selectdoor(int bx, int by)
{
    seldoorvalid = 0;
    for (int i = 0; i < NUMDOORS; i++)
        if (doordest[i] != DOORFREE && doorx[i] == bx && doory[i] == by) {
            seldoor = i;
            seldoorvalid = 1;
            return;
        }
}

// Destinations run 0-254; 255 marks a free slot and is stepped over.
static void stepdest(int s, int delta)
{
    int d = (doordest[s] + delta) & 255;
    if (d == DOORFREE) d = (d + delta) & 255;
    doordest[s] = static_cast<unsigned char>(d);
}

static void doorkeys(int bx, int by)
{
    if (keycode == 'e') {
        if (seldoorvalid) {
            doorx[seldoor] = doory[seldoor] = 0;
            doordest[seldoor] = DOORFREE;
            return;
        }
        for (int i = 0; i < NUMDOORS; i++)
            if (doordest[i] == DOORFREE) {
                doorx[i] = static_cast<unsigned char>(bx);
                doory[i] = static_cast<unsigned char>(by);
                doordest[i] = static_cast<unsigned char>(i);
                return;
            }
        return;
    }
    if (!seldoorvalid) return;
    if (keycode == ',' || keycode == '5') stepdest(seldoor, -1);
    if (keycode == '.' || keycode == '6') stepdest(seldoor, 1);
}

// ---------------------------------------------------------------------------
// The mode
// ---------------------------------------------------------------------------
void actormode()
{
    renderallblocks();
    for (;;) {
        frameinput(1);
        if (modeswitchkeys()) return;
        scrollkeys();
        viewaidkeys();
        placetypekeys();
        placetype = static_cast<unsigned char>(placetype + mousewheel);  // as z and x
        mapfilekeys();
        if (mouseovermap()) {
            int bx = mousecolumn(), by = mouserow();
            // Across, the middle of the quarter block under the mouse; down,
            // its top.
            int quarterx = mousex & 24, quartery = mousey & 24;
            int fine = levelfile::makefine((quarterx + 4) / levelfile::finestep,
                                           quartery / levelfile::finestep);
            selectactor(bx, by);
            if (selactorvalid) actorkeys(selactor);
            copykeys(bx, by, fine);
            if (mousebuttons == MOUSE_LEFT && placetype) {
                if (selactorvalid)
                    actfine[selactor] = static_cast<unsigned char>(fine);
                else
                    placeactor(bx, by, fine);
            }
            if (mousebuttons == MOUSE_RIGHT && selactorvalid) deleteactor(selactor);
            selectdoor(bx, by);
            doorkeys(bx, by);
            if (keyascii == KEY_RETURN)
                valuepanel(selactorvalid ? selactor : -1, seldoorvalid ? seldoor : -1);
        }
        drawmapframe();
        idleafterframe(1);
    }
}
