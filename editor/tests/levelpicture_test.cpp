// Key p of mode 2: the level's picture, NAME.png beside the level files,
// shows every cell as the editor's own block images do, in the colours of
// the cell's zone; without a level name nothing is written.
#include "modetest.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

// The palette indices of an 8-bit indexed PNG (what the picture library
// writes), read with libpng alone.
struct indexedpicture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

indexedpicture readindexedpng(const std::vector<unsigned char> &file)
{
    indexedpicture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return p;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image)), colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, colormap.data())) return p;
    // The colour map libpng gives back may be ordered its own way: map each
    // entry to the C64 colour of the same RGB.
    std::vector<unsigned char> c64(256, 255);
    for (unsigned e = 0; e < image.colormap_entries; e++)
        for (int c = 0; c < 16; c++)
            if (colormap[e * 3] == levelfile::c64rgb[c][0] && colormap[e * 3 + 1] == levelfile::c64rgb[c][1] &&
                colormap[e * 3 + 2] == levelfile::c64rgb[c][2])
                c64[e] = static_cast<unsigned char>(c);
    for (unsigned char &px : pixels) px = c64[px];
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.pixels = std::move(pixels);
    return p;
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override
    {
        starteditor();
        resetall();
        editmode = 2;
    }
};

// The mode's line under the map view (left of the current block's image),
// where the message stands in for the mode's name.
std::vector<unsigned char> messageline()
{
    std::vector<unsigned char> line;
    for (int y = 185; y < 195; y++) line.insert(line.end(), gfx_vbuffer + y * 320, gfx_vbuffer + y * 320 + 280);
    return line;
}

// The line of a frame of mode 2 without the key (after the frames of any
// earlier message).
std::vector<unsigned char> usualline()
{
    editmode = 2;
    runmode(mapmode, std::vector<frame>(211, idle()));
    editmode = 2;
    runmode(mapmode, {idle()});  // a fresh run draws its first frame
    editmode = 2;  // Escape at the end of the run quit
    return messageline();
}

TEST_F(Picture, KeyPWritesTheMapAsTheEditorDrawsIt)
{
    tempfolder dir;
    std::string base = dir.file("lev");
    std::snprintf(levelname, sizeof levelname, "%s", base.c_str());
    // Chars 1 (single colour) and 2 (multicolour) in blocks 1 and 2, a map
    // of 12 x 7 with both, and zone 1 on its right part in other colours.
    chardata[8] = 0x81;
    charcolor[1] = 3;
    chardata[16] = 0x1B;
    charcolor[2] = 14;
    blockdata[16] = 1;
    blockdata[32 + 5] = 2;
    mapsizex = 12;
    mapsizey = 7;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 12; c++) mapdata[r * 255 + c] = static_cast<unsigned char>((r + c) % 3);
    zonex1[0] = 0, zonex2[0] = 8, zoney1[0] = 0, zoney2[0] = 7;
    zonebg[0] = 6, zonemc1[0] = 9, zonemc2[0] = 10;
    zonex1[1] = 8, zonex2[1] = 12, zoney1[1] = 0, zoney2[1] = 7;
    zonebg[1] = 0, zonemc1[1] = 2, zonemc2[1] = 4;
    std::vector<unsigned char> usual = usualline();
    std::vector<unsigned char> shown;
    runmode(mapmode, {press('p'), idle(), idle()}, [&](int f) {
        if (f == 2) shown = messageline();
    });
    EXPECT_NE(shown, usual) << "the message shows";
    indexedpicture p = readindexedpng(readbytes(base + ".png"));
    ASSERT_EQ(p.width, 12 * 32);
    ASSERT_EQ(p.height, 7 * 32);
    // Every pixel against the editor's block images of the cell's zone.
    for (int zone : {0, 1}) {
        zonenum = zone;
        renderall();
        for (int r = 0; r < 7; r++)
            for (int c = zone ? 8 : 0; c < (zone ? 12 : 8); c++)
                for (int y = 0; y < 32; y++)
                    for (int x = 0; x < 32; x++)
                        ASSERT_EQ(p.pixels[(r * 32 + y) * p.width + c * 32 + x],
                                  blockimage[mapblock(c, r) * 1024 + y * 32 + x])
                            << "cell " << c << "," << r << " pixel " << x << "," << y;
    }
}

// The message of a written picture goes after its time, as every brief
// message of the editor does.
TEST_F(Picture, TheMessageGoesAfterItsTime)
{
    tempfolder dir;
    std::snprintf(levelname, sizeof levelname, "%s", dir.file("lev").c_str());
    std::vector<unsigned char> usual = usualline();
    std::vector<frame> script = {press('p')};
    script.resize(MESSAGEFRAMES + 10, idle());
    std::vector<unsigned char> shown, later;
    runmode(mapmode, script, [&](int f) {
        if (f == 2) shown = messageline();
        if (f == MESSAGEFRAMES + 9) later = messageline();
    });
    EXPECT_NE(shown, usual) << "the message shows";
    EXPECT_EQ(later, usual) << "and goes";
}

TEST_F(Picture, WithoutALevelNameNothingIsWritten)
{
    tempfolder dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    levelname[0] = 0;
    std::vector<unsigned char> usual = usualline();
    std::vector<unsigned char> shown;
    runmode(mapmode, {press('p'), idle(), idle()}, [&](int f) {
        if (f == 2) shown = messageline();
    });
    EXPECT_NE(shown, usual) << "the message says why";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    std::filesystem::current_path(before);
}

// A level name in a folder that is not there: a message that stays until the
// next key, no file, and the editor goes on.
TEST_F(Picture, AnUnwritableNameSaysSo)
{
    tempfolder dir;
    std::snprintf(levelname, sizeof levelname, "%s", dir.file("none/lev").c_str());
    std::vector<unsigned char> usual = usualline();
    std::vector<unsigned char> shown, afterkey;
    std::vector<frame> script = {press('p')};
    script.resize(MESSAGEFRAMES + 10, idle());
    script.push_back(press('x'));
    script.push_back(idle());
    script.push_back(idle());
    runmode(mapmode, script, [&](int f) {
        if (f == MESSAGEFRAMES + 9) shown = messageline();
        if (f == MESSAGEFRAMES + 12) afterkey = messageline();
    });
    EXPECT_NE(shown, usual) << "still there without a key";
    EXPECT_EQ(afterkey, usual) << "gone after one";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    EXPECT_EQ(blocknum, 1);
}

// A pipe, a device or a folder in the picture's place is refused at once
// with the reason; nothing waits for a reader. Run in a child whose alarm
// turns a wait into a failure instead of a hung test.
void picturechild(const std::string &base, const char *expected)
{
    alarm(20);
    std::snprintf(levelname, sizeof levelname, "%s", base.c_str());
    std::string seen;
    runmode(mapmode, {press('p'), idle(), idle()}, [&](int f) {
        if (f == 2) seen = messagetext;
    });
    if (seen != expected) {
        std::fprintf(stderr, "message: %s\n", seen.c_str());
        std::exit(1);
    }
    std::exit(0);
}

TEST_F(Picture, APipeDeviceOrFolderInThePicturesPlaceIsRefusedAtOnce)
{
    tempfolder dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.file("device.png"));
    std::filesystem::create_directory(dir.file("folder.png"));
    struct refused {
        const char *base;
        const char *reason;
    } cases[] = {
        {"pipe", "IS A NAMED PIPE"},
        {"device", "IS A DEVICE"},
        {"folder", "IS A FOLDER"},
    };
    for (const refused &c : cases) {
        SCOPED_TRACE(c.base);
        std::string base = dir.file(c.base);
        std::string expected = "CAN'T WRITE " + base + ".png: " + c.reason;
        EXPECT_EXIT(picturechild(base, expected.c_str()), testing::ExitedWithCode(0), "");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe.png")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("device.png")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.png")));
}

}  // namespace
