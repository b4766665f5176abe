// Mouse: position in virtual-screen pixels, summed motion and buttons, fed
// through SDL's own event queue.
#include "testsdl.h"

#include <string>

namespace {

// Each test starts the SDL harness in windowed mode with input cleared, then initialises the
// mouse.
class Mou : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsdl_start();
        win_fullscreen = 0;
        resetinput();
        mou_init();
    }
    void TearDown() override { mou_uninit(); }
};

TEST_F(Mou, PositionIsScaledToTheVirtualScreen)
{
    // GFX_SCALE2 and GFX_SCANLINES halve the window position and round down, so 1,1 gives 0,0 and
    // 333,77 gives 166,38. GFX_SCALE1 passes positions through.
    struct Case {
        int w, h, flags;
        int wx, wy, x, y;
    } cases[] = {
        {320, 200, GFX_SCALE2, 639, 399, 319, 199},    {320, 200, GFX_SCALE2, 0, 0, 0, 0},
        {320, 200, GFX_SCALE2, 1, 1, 0, 0},            {320, 200, GFX_SCANLINES, 333, 77, 166, 38},
        {320, 200, GFX_SCALE1, 319, 199, 319, 199},    {330, 200, GFX_SCALE1, 100, 50, 100, 50},
        {320, 200, GFX_SCALE2, 65535, 65535, 319, 199},   // clamped to the screen
    };
    for (const Case &c : cases) {
        // The screen is re-initialised for each case without gfx_uninit in between.
        ASSERT_EQ(gfx_init(c.w, c.h, 70, c.flags), 1);
        testsdl_motion(c.wx, c.wy, 0, 0);
        win_checkmessages();
        int x = -1, y = -1;
        mou_getpos(&x, &y);
        EXPECT_EQ(x, c.x) << c.wx << "," << c.wy << " mode " << c.flags;
        EXPECT_EQ(y, c.y) << c.wx << "," << c.wy << " mode " << c.flags;
    }
    gfx_uninit();   // without a screen the window position comes back
    int x = -1, y = -1;
    mou_getpos(&x, &y);
    EXPECT_EQ(x, 65535);
    EXPECT_EQ(y, 65535);
}

// SDL's dummy display is 1024x768: full screen shows the 320x200 screen
// tripled at (32, 84), a 640x480 one at 1x at (192, 144).
TEST_F(Mou, PositionFollowsTheWindowScaleAndTheFullScreenBorders)
{
    // In a window, positions are divided by the set scale: 302/3 gives 100 and 3/3 gives 1. In
    // full screen, the fixed factor of 3 for 320x200 applies whatever scale was set: (334 - 32)/3
    // = 100 and (992 - 32)/3 = 320, which clamps to 319.
    struct Case {
        int w, h, scale, full;
        int wx, wy, x, y;
    } cases[] = {
        {320, 200, 1, 0, 100, 50, 100, 50},      {320, 200, 1, 0, 400, 300, 319, 199},
        {320, 200, 3, 0, 302, 152, 100, 50},     {320, 200, 3, 0, 959, 599, 319, 199},
        {320, 200, 3, 0, 3, 2, 1, 0},            {320, 200, 4, 0, 403, 203, 100, 50},
        {320, 200, 4, 0, 1279, 799, 319, 199},   {320, 200, 4, 0, 1280, 800, 319, 199},
        {320, 200, 2, 1, 32, 84, 0, 0},          {320, 200, 2, 1, 31, 83, 0, 0},
        {320, 200, 2, 1, 0, 0, 0, 0},            {320, 200, 2, 1, 334, 236, 100, 50},
        {320, 200, 4, 1, 991, 683, 319, 199},    {320, 200, 1, 1, 992, 684, 319, 199},
        {320, 200, 2, 1, 1023, 767, 319, 199},   {640, 480, 2, 1, 192, 144, 0, 0},
        {640, 480, 2, 1, 831, 623, 639, 479},    {640, 480, 2, 1, 500, 300, 308, 156},
    };
    for (const Case &c : cases) {
        win_fullscreen = c.full;
        ASSERT_EQ(gfx_init(c.w, c.h, 70, GFX_SCALE2), 1);
        gfx_setscale(c.scale);
        testsdl_motion(c.wx, c.wy, 0, 0);
        win_checkmessages();
        int x = -1, y = -1;
        mou_getpos(&x, &y);
        SCOPED_TRACE(std::to_string(c.wx) + "," + std::to_string(c.wy) + " scale " + std::to_string(c.scale) +
                     (c.full ? " full screen" : ""));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Later tests expect windowed mode.
    win_fullscreen = 0;
}

// Relative motion adds up across passes, 4 + 2 - 3 = 3 and -3 - 2 + 1 = -4, and a read clears the
// sum.
TEST_F(Mou, MotionIsSummedUntilRead)
{
    testsdl_motion(10, 10, 4, -3);
    testsdl_motion(12, 8, 2, -2);
    win_checkmessages();
    testsdl_motion(9, 9, -3, 1);
    win_checkmessages();
    int dx = 0, dy = 0;
    mou_getmove(&dx, &dy);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -4);
    mou_getmove(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

// From these results, left is bit 1, middle bit 4 and right bit 2. Left with middle gives 5, and
// middle with right gives 6.
TEST_F(Mou, ButtonsAreHeldUntilReleasedAndInitClearsThem)
{
    testsdl_button(SDL_BUTTON_LEFT, true);
    testsdl_button(SDL_BUTTON_MIDDLE, true);
    win_checkmessages();
    EXPECT_EQ(mou_getbuttons(), 5);
    EXPECT_EQ(mou_getbuttons(), 5);   // reading consumes nothing
    testsdl_button(SDL_BUTTON_LEFT, false);
    testsdl_button(SDL_BUTTON_RIGHT, true);
    win_checkmessages();
    EXPECT_EQ(mou_getbuttons(), 6);
    // mou_init clears any held buttons.
    mou_init();
    EXPECT_EQ(mou_getbuttons(), 0);
}

// Three notches down and one up sum to 2, with down counted as positive. The wheel sets no button
// bits.
TEST_F(Mou, WheelNotchesAreSummedUntilReadAndAreNoButtons)
{
    // SDL 1.2 sends a press and a release of button 4 (up) or 5 (down) per notch.
    for (int n = 0; n < 3; n++) {
        testsdl_button(SDL_BUTTON_WHEELDOWN, true);
        testsdl_button(SDL_BUTTON_WHEELDOWN, false);
    }
    testsdl_button(SDL_BUTTON_WHEELUP, true);
    testsdl_button(SDL_BUTTON_WHEELUP, false);
    win_checkmessages();
    EXPECT_EQ(mou_getbuttons(), 0);
    EXPECT_EQ(mou_getwheel(), 2);
    EXPECT_EQ(mou_getwheel(), 0);   // reading consumes the notches
    testsdl_button(SDL_BUTTON_WHEELUP, true);
    testsdl_button(SDL_BUTTON_WHEELUP, false);
    win_checkmessages();
    EXPECT_EQ(mou_getwheel(), -1);
    // mou_init drops any notches already taken in.
    testsdl_button(SDL_BUTTON_WHEELUP, true);
    win_checkmessages();
    mou_init();
    EXPECT_EQ(mou_getwheel(), 0);
}

}  // namespace
