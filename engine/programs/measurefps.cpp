// measurefps: runs an editor-like frame loop in a real window and reports
// frames per second and the process's CPU time per frame.
//
//   measurefps [seconds] [still|moving]
//
// Every frame redraws the whole 320x200 screen (doubled into a 640x400
// window) the way the editor does and calls gfx_showscreen; "still" draws
// the same picture every frame, "moving" moves a bar and a line across it.
// Prints one line: frames, seconds, fps, CPU ms per frame, CPU percent.
#include "rux.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static double cpuseconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static void makepalette()
{
    for (int c = 0; c < 256; c++) {
        gfx_palette[c * 3] = (unsigned char)(c & 63);
        gfx_palette[c * 3 + 1] = (unsigned char)((c * 3) & 63);
        gfx_palette[c * 3 + 2] = (unsigned char)((c * 7) & 63);
    }
    gfx_fadepalette(64, 0, 0, 0);
    gfx_setpalette();
}

static void drawframe(int frame, bool moving)
{
    int t = moving ? frame : 0;
    gfx_fillscreen(17);
    for (int i = 0; i < 50; i++) {   // a 10x5 grid of 32x32 blocks
        int bx = (i % 10) * 32, by = (i / 10) * 32;
        for (int y = 0; y < 32; y++) memset(gfx_vbuffer + (by + y) * 320 + bx, (i * 5 + y / 8) & 255, 32);
    }
    for (int y = 160; y < 200; y += 10) gfx_line(0, y, 319, y, 1);
    int x = t % 320;
    for (int y = 0; y < 200; y++) gfx_plot(x, y, 2);
    gfx_line(0, 0, 319, t % 200, 7);
}

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    bool moving = argc > 2 && strcmp(argv[2], "moving") == 0;
    if (seconds <= 0) seconds = 10.0;
    if (!win_openwindow("measurefps", nullptr)) {
        fprintf(stderr, "measurefps: the window system did not start (no display?)\n");
        return 1;
    }
    if (!gfx_init(320, 200, 70, GFX_SCALE2)) {
        fprintf(stderr, "measurefps: the screen could not be opened\n");
        return 1;
    }
    makepalette();
    win_setmousemode(MOUSE_HIDDEN);

    auto start = std::chrono::steady_clock::now();
    double cpu0 = cpuseconds();
    long frames = 0;
    double elapsed = 0;
    while (elapsed < seconds && !win_quitted) {
        win_waitframe(70);
        drawframe((int)frames, moving);
        gfx_showscreen();
        frames++;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double cpu = cpuseconds() - cpu0;
    printf("frames %ld seconds %.2f fps %.1f cpu_ms_per_frame %.3f cpu_percent %.1f\n", frames, elapsed,
           frames / elapsed, frames ? cpu * 1000 / frames : 0.0, cpu * 100 / elapsed);
    return 0;
}
