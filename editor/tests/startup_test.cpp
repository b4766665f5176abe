// Start-up: initeditor with the linked data image, its fatal errors, the
// mode loop, and the whole program from names.txt to Escape.
#include "editortest.h"

#include "data/editordata.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The linked image with one directory name changed, so that entry is gone.
std::vector<unsigned char> imagewithout(const char *name)
{
    std::vector<unsigned char> image(editordatafile, editordatafile + sizeof editordatafile);
    size_t len = std::strlen(name);
    auto at = std::search(image.begin(), image.begin() + 8 + 21 * 3, name, name + len);
    if (at == image.begin() + 8 + 21 * 3) return {};
    at[static_cast<long>(len) - 1] = 'X';
    return image;
}

} // namespace

TEST(Startup, InitEditorStartsEverything)
{
    ASSERT_EQ(io_openlinkeddatafile(editordatafile, sizeof editordatafile), 1);
    ASSERT_EQ(win_openwindow("levelsmith test", nullptr), 1);
    initeditor();
    EXPECT_EQ(blocksinuse, 1);
    EXPECT_EQ(doordest[41], 255);
    EXPECT_EQ(gfx_virtualxsize, 320);
    EXPECT_EQ(gfx_virtualysize, 200);
    EXPECT_EQ(win_mousemode, 2);
    gfx_getspriteinfo((1 << 16) + glyphsprite('A'));
    EXPECT_EQ(spr_xsize, 8);
    EXPECT_EQ(spr_ysize, 9);
    gfx_getspriteinfo((0 << 16) + 33);  // the pointer
    EXPECT_GT(spr_xsize, 0);
}

TEST(Startup, MissingResourcesEndTheProgramWithCode1)
{
    const char *missing[] = {"EDITOR.SPR", "EDITFONT.SPR", "EDITOR.PAL"};
    for (const char *name : missing) {
        std::vector<unsigned char> image = imagewithout(name);
        ASSERT_FALSE(image.empty()) << name;
        EXPECT_EXIT(
            {
                io_openlinkeddatafile(image.data(), image.size());
                win_openwindow("levelsmith test", nullptr);
                initeditor();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "")
            << name;
    }
}

TEST(Startup, EmptyDataImageEndsTheProgramWithCode1)
{
    static const unsigned char empty[8] = {'D', 'A', 'T', '!', 0, 0, 0, 0};
    EXPECT_EXIT(
        {
            io_openlinkeddatafile(empty, sizeof empty);
            win_openwindow("levelsmith test", nullptr);
            initeditor();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ModeLoop, EndsOnZeroAndOnNumbersThatNameNoMode)
{
    for (int mode : {0, 5, -1, 99}) {
        editmode = mode;
        modeloop();  // returns at once
        EXPECT_EQ(editmode, mode);
    }
    editmode = 1;
}

// The program as a user starts it: names from names.txt in the current
// folder, the screen in a window, and Escape ends it with code 0.
TEST(Program, RunsUntilEscape)
{
    tempfolder dir;
    char *old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    writetext("names.txt", "NOBODY\nITEM\nHERO\nend\n");
    std::strcpy(levelname, "stale");
    editmode = 1;
    win_fullscreen = 1;
    resetscript();
    typekeys("\x1b");
    EXPECT_EQ(runeditor(), 0);
    EXPECT_FALSE(scriptoverrun);
    EXPECT_EQ(editmode, 0);
    EXPECT_EQ(win_fullscreen, 0);
    EXPECT_STREQ(actornames[2], "HERO");
    EXPECT_STREQ(weaponnames[0], " ");
    EXPECT_STREQ(levelname, "");
    char *title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Quorl Background Editor");
    EXPECT_EQ(chdir(old), 0);
    std::free(old);
}
