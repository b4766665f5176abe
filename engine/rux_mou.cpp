// rux_mou: polling mouse interface over the input globals that
// win_checkmessages fills. No state of its own.
#include "rux_internal.h"

void mou_init()
{
    win_mousebuttons = 0;
    win_mousewheel = 0;
}

void mou_uninit()
{
}

// Position in virtual-screen pixels: the window's position through the
// picture's place and scale, clamped to the screen.
void mou_getpos(int *x, int *y)
{
    int px = 0, py = 0;
    gfx_windowtoscreen(win_mousexpos, win_mouseypos, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void mou_getmove(int *dx, int *dy)
{
    if (dx) *dx = win_mousexrel;
    if (dy) *dy = win_mouseyrel;
    win_mousexrel = 0;
    win_mouseyrel = 0;
}

int mou_getbuttons()
{
    return win_mousebuttons;
}

int mou_getwheel()
{
    int n = win_mousewheel;
    win_mousewheel = 0;
    return n;
}
