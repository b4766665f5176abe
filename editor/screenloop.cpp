// levelsmith - the frame: the input that every frame of a mode starts with,
// and the one frame loop of the screens over the modes (block chooser, map
// overview, help page, prompt, quit question).
//
// A screen over a mode owns the input while it shows: what opens it and
// what closes it is consumed, so that a key or button held at either moment
// reaches nothing (not the screen, not the mode under it) until it is
// released. Each screen says whether the undo keys act while it shows and
// whether the window's close button reaches it.
#include "level.h"
#include "modes.h"

#include "rux.h"

int closerequested = 0;

// Ctrl and Alt combinations are taken out of the keys: with Ctrl or Alt held
// no key reaches the plain key table of a mode. Letters, digits and
// punctuation go to ctrlkey (Ctrl) or nowhere (Alt), and no character is
// typed (Ctrl+M would be Return, Ctrl+[ Escape). With undokeys set, Ctrl+Z
// undoes and Ctrl+Y or Ctrl+Shift+Z redoes; otherwise they arrive as
// ctrlkey like any other combination.
static void combokeys(int undokeys)
{
    ctrlkey = 0;
    int ctrl = ctrlheld(), alt = altheld();
    if (!ctrl && !alt) return;
    keyascii = 0;
    if (keycode < 32 || keycode > 126) return;
    int key = keycode;
    keycode = 0;
    if (!ctrl || alt) return;
    if (undokeys && key == 'z' && !shiftheld())
        undo();
    else if (undokeys && (key == 'y' || key == 'z'))
        redo();
    else
        ctrlkey = key;
}

// One frame: wait for it, read the input, answer a quit signal, record the
// level's change of the frame before, count the message down. A close
// request from the window becomes a typed Escape when takeclose is set;
// otherwise it waits for a frame that takes it.
static void takeframe(int blink, int undokeys, int takeclose)
{
    int frames = win_waitframe(70);
    if (blink) blinkcounter = (blinkcounter + frames) & 31;
    readinput();
    checkquitsignal();
    undoframe();
    // Modifier keys alone do not end a message: they begin a combination.
    bool modifier = keycode >= KEY_RSHIFT && keycode <= KEY_LALT;
    messageframe(frames, (keycode && !modifier) || keyascii);
    combokeys(undokeys);
    closerequested = 0;
    if (takeclose && win_quitted) {
        win_quitted = 0;
        closerequested = 1;
        keycode = 0;
        keyascii = KEY_ESCAPE;
    }
}

void frameinput(int blink)
{
    takeframe(blink, 1, 1);
    workshopkeys();  // Ctrl+O, Ctrl+N, Ctrl+S in every mode
}

void runscreen(const screendef &screen)
{
    consumeheldinput();  // the key or click that opened it
    for (;;) {
        screen.draw();
        // Nothing moves until input comes; characters typed faster than one
        // a frame are still taken one a frame.
        if (!win_asciikey) idleafterframe(0);
        takeframe(0, screen.undokeys, screen.takeclose);
        if (screen.input()) break;
    }
    consumeheldinput();  // the key or click that closed it
    closerequested = 0;
}
