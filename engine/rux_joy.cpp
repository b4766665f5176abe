// rux_joy: joysticks read as a digital direction plus buttons, the way a game
// reads a joystick port. The window module owns the joystick tables and
// stores the axis and button values from the events; this module opens the
// devices and turns those values into one bit mask with a dead zone. No
// state of its own.
#include "rux.h"

#include <SDL.h>

// Negative numbers are out of range too: they index nothing.
static bool joy_inrange(int n)
{
    return n >= 0 && n < JOY_MAXSTICKS;
}

int joy_detect(int n)
{
    if (!joy_inrange(n)) return 0;
    if (SDL_NumJoysticks() <= 0) return 0;
    // Close before reopening: SDL counts opens, and a handle left open here
    // would keep the device open after the program's last close.
    if (joy[n]) {
        SDL_JoystickClose(joy[n]);
        joy[n] = nullptr;
    }
    joy[n] = SDL_JoystickOpen(n);
    return joy[n] ? 1 : 0;
}

int joy_getstatus(int n, int threshold)
{
    if (!joy_inrange(n) || !joy[n]) return 0;
    // Signed, strict comparisons: an axis exactly at the threshold is still
    // inside the dead zone. Wide enough that -threshold cannot overflow.
    long long x = joyx[n], y = joyy[n], t = threshold;
    int status = 0;
    if (x < -t) status |= JOY_LEFT;
    if (x > t) status |= JOY_RIGHT;
    if (y < -t) status |= JOY_UP;
    if (y > t) status |= JOY_DOWN;
    status |= (int)((unsigned)joybuttons[n] << JOY_BUTTONSHIFT);
    return status;
}
