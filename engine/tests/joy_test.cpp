// Joysticks through SDL: events pushed into SDL's own queue, and a virtual
// joystick of the SDL 2 library underneath the SDL 1.2 layer, driven through
// that library's own calls and seen by the engine as a real device.
#include "rux.h"
#include "testsdl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

namespace {

// The SDL 2 calls for a virtual joystick, reached in the library the SDL 1.2
// layer itself loaded. Their absence only skips the tests that need them.
struct VirtualPad {
    void *lib = nullptr;
    void *(*open)(int) = nullptr;
    int (*setaxis)(void *, int, Sint16) = nullptr;
    int (*setbutton)(void *, int, Uint8) = nullptr;
    void *device = nullptr;
};

VirtualPad pad;

// Attaches one virtual joystick (2 axes, 4 buttons) before the window system
// starts, so SDL lists it as joystick 0.
void attachvirtualpad()
{
    static bool tried = false;
    if (tried) return;
    tried = true;
    pad.lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!pad.lib) return;
    auto init = (int (*)(Uint32))dlsym(pad.lib, "SDL_InitSubSystem");
    auto attach = (int (*)(int, int, int, int))dlsym(pad.lib, "SDL_JoystickAttachVirtual");
    pad.open = (void *(*)(int))dlsym(pad.lib, "SDL_JoystickOpen");
    pad.setaxis = (int (*)(void *, int, Sint16))dlsym(pad.lib, "SDL_JoystickSetVirtualAxis");
    pad.setbutton = (int (*)(void *, int, Uint8))dlsym(pad.lib, "SDL_JoystickSetVirtualButton");
    if (!init || !attach || !pad.open || !pad.setaxis || !pad.setbutton) return;
    const Uint32 sdl2joystick = 0x200;
    if (init(sdl2joystick) != 0) return;
    int index = attach(1 /* joystick */, 2, 4, 0);
    if (index < 0) return;
    pad.device = pad.open(index);
}

class Joy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        attachvirtualpad();
        testsdl_start();
    }
    void SetUp() override
    {
        if (!pad.device || SDL_NumJoysticks() < 1) GTEST_SKIP() << "no virtual joystick in this SDL";
        ASSERT_EQ(joy_detect(0), 1);
        clear();
    }
    // Takes in what is pending and centres every stick.
    static void clear()
    {
        resetinput();
        for (int n = 0; n < 16; n++) joyx[n] = joyy[n] = (short)(joybuttons[n] = 0);
    }
};

void pushaxis(int which, int axis, int value)
{
    SDL_Event ev{};
    ev.type = SDL_JOYAXISMOTION;
    ev.jaxis.which = (Uint8)which;
    ev.jaxis.axis = (Uint8)axis;
    ev.jaxis.value = (Sint16)value;
    testsdl_push(ev);
}

void pushbutton(int which, int button, bool down)
{
    SDL_Event ev{};
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.which = (Uint8)which;
    ev.jbutton.button = (Uint8)button;
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    testsdl_push(ev);
}

// ---------------------------------------------------------------------------
// Status from pushed events
// ---------------------------------------------------------------------------
struct StatusCase {
    int x, y;
    std::vector<int> buttons;
    int threshold;
    int expected;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << "x" << c.x << "_y" << c.y << "_threshold" << c.threshold;
    for (int b : c.buttons) *os << "_button" << b;
}

class JoyStatus : public Joy, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(JoyStatus, DirectionsBeyondTheThresholdAndButtonsFromBit4)
{
    const StatusCase &c = GetParam();
    pushaxis(0, 0, c.x);
    pushaxis(0, 1, c.y);
    for (int b : c.buttons) pushbutton(0, b, true);
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, c.threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(JoyCases, JoyStatus, ::testing::Values(
    StatusCase{-12000, 10000, {}, 10000, JOY_LEFT},              // equal to the threshold: no direction
    StatusCase{20000, -20000, {}, 10000, JOY_RIGHT | JOY_UP},
    StatusCase{0, 0, {0, 2}, 10000, 16 + 64},
    StatusCase{-10000, 10001, {}, 10000, JOY_DOWN},
    StatusCase{-32768, 32767, {1}, 32767, JOY_LEFT | 32},
    StatusCase{0, 0, {}, 0, 0},
    StatusCase{1, -1, {}, 0, JOY_RIGHT | JOY_UP},
    StatusCase{0, 0, {}, -1, JOY_LEFT | JOY_RIGHT | JOY_UP | JOY_DOWN},  // signed: a negative dead zone
    StatusCase{32767, 0, {}, INT_MIN, 15},
    StatusCase{-32768, 0, {}, INT_MAX, 0},
    StatusCase{0, 0, {27}, 10000, INT_MIN},                      // button 27 is the top bit
    StatusCase{0, 0, {31}, 10000, 0}));                          // shifted out of the mask

TEST_F(Joy, ReleasedButtonsAndOtherAxesAreNotReported)
{
    pushbutton(0, 3, true);
    pushbutton(0, 1, true);
    pushbutton(0, 3, false);
    pushaxis(0, 2, -30000);   // a third axis changes nothing
    pushaxis(0, 0, 30000);
    pushaxis(0, 0, 0);        // the last value counts
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, 100), 32);
}

TEST_F(Joy, EventsOfJoysticksFrom16OnAreNotStored)
{
    for (int which : {16, 17, 255}) {
        pushaxis(which, 0, -30000);
        pushaxis(which, 1, 30000);
        pushbutton(which, 0, true);
    }
    win_checkmessages();
    for (int n = 0; n < 16; n++) {
        EXPECT_EQ(joyx[n], 0) << n;
        EXPECT_EQ(joyy[n], 0) << n;
        EXPECT_EQ(joybuttons[n], 0) << n;
    }
    pushaxis(15, 0, -30000);
    win_checkmessages();
    EXPECT_EQ(joyx[15], -30000);
}

TEST_F(Joy, OnlyOpenJoysticksInRangeReport)
{
    pushaxis(1, 0, -30000);
    pushaxis(0, 0, -30000);
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, 0), JOY_LEFT);
    EXPECT_EQ(joy_getstatus(1, 0), 0);        // stored, but joystick 1 is not open
    for (int n : {16, 17, -1, INT_MIN, INT_MAX}) EXPECT_EQ(joy_getstatus(n, 0), 0) << n;
}

TEST_F(Joy, DetectOutOfRangeOrMissingGivesZeroAndChangesNothing)
{
    SDL_Joystick *open = joy[0];
    for (int n : {16, -1, 1000, INT_MIN}) EXPECT_EQ(joy_detect(n), 0) << n;
    EXPECT_EQ(joy_detect(SDL_NumJoysticks()), 0);   // no such device: the entry stays empty
    EXPECT_EQ(joy[SDL_NumJoysticks()], nullptr);
    EXPECT_EQ(joy[0], open);
    EXPECT_EQ(SDL_JoystickOpened(0), 1);
}

// SDL counts opens: if detecting again did not close first, one close
// would leave the device open.
TEST_F(Joy, DetectAgainClosesBeforeReopening)
{
    ASSERT_EQ(joy_detect(0), 1);
    ASSERT_EQ(joy_detect(0), 1);
    ASSERT_NE(joy[0], nullptr);
    SDL_JoystickClose(joy[0]);
    joy[0] = nullptr;
    EXPECT_EQ(SDL_JoystickOpened(0), 0);
}

// The whole way: the device moves, SDL sends its events, the window module
// stores them and the status follows.
TEST_F(Joy, VirtualDeviceDrivesTheStatus)
{
    ASSERT_EQ(pad.setaxis(pad.device, 0, 25000), 0);
    ASSERT_EQ(pad.setaxis(pad.device, 1, -25000), 0);
    ASSERT_EQ(pad.setbutton(pad.device, 3, 1), 0);
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, 8000), JOY_RIGHT | JOY_UP | (1 << 7));
    ASSERT_EQ(pad.setaxis(pad.device, 0, -8001), 0);
    ASSERT_EQ(pad.setaxis(pad.device, 1, 8000), 0);
    ASSERT_EQ(pad.setbutton(pad.device, 3, 0), 0);
    ASSERT_EQ(pad.setbutton(pad.device, 0, 1), 0);
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, 8000), JOY_LEFT | 16);
    ASSERT_EQ(pad.setbutton(pad.device, 0, 0), 0);
    ASSERT_EQ(pad.setaxis(pad.device, 0, 0), 0);
    win_checkmessages();
    EXPECT_EQ(joy_getstatus(0, 8000), 0);
}

// Without any joystick attached (the normal headless case).
TEST(JoyNone, NothingToDetect)
{
    testsdl_start();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a joystick is attached";
    for (int n = 0; n < 16; n++) EXPECT_EQ(joy_detect(n), 0) << n;
    for (int n = 0; n < 16; n++) EXPECT_EQ(joy_getstatus(n, 0), 0) << n;
}

}  // namespace
