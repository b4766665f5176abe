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

// Position in virtual-screen pixels: a doubled window halves both.
void mou_getpos(int *x, int *y)
{
    unsigned px = (unsigned)win_mousexpos, py = (unsigned)win_mouseypos;
    if (gfx_initted && gfx_windowxsize > 0 && gfx_windowysize > 0) {
        px = (unsigned)((unsigned long long)px * (unsigned)gfx_virtualxsize / (unsigned)gfx_windowxsize);
        py = (unsigned)((unsigned long long)py * (unsigned)gfx_virtualysize / (unsigned)gfx_windowysize);
    }
    if (x) *x = (int)px;
    if (y) *y = (int)py;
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
