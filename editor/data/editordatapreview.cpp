// editordatapreview: draws the editor's font and icons from the linked data
// image through the engine, as the editor draws them, and writes the screen
// as a PPM picture enlarged three times, for a person to check the drawings.
//
//   editordatapreview <picture.ppm>      (then: pnmtopng picture.ppm > x.png)
#include "editordata.h"
#include "rux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void text(int x, int y, const char *s, const unsigned char *table)
{
    for (; *s; s++) {
        int c = *s >= 'a' && *s <= 'z' ? *s - 32 : *s;
        if (c >= 32 && c <= 90) gfx_drawspritex(x, y, (1u << 16) + (unsigned)(c - 31), table);
        x += 8;
    }
}

static int writeppm(const char *path, int scale)
{
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    fprintf(f, "P6 %d %d 255\n", gfx_virtualxsize * scale, gfx_virtualysize * scale);
    for (int y = 0; y < gfx_virtualysize * scale; y++)
        for (int x = 0; x < gfx_virtualxsize * scale; x++) {
            const unsigned char *c = gfx_palette + 3 * gfx_vbuffer[(y / scale) * gfx_virtualxsize + x / scale];
            for (int k = 0; k < 3; k++) fputc(c[k] * 4 + (c[k] & 3), f);
        }
    return fclose(f) == 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: editordatapreview <picture.ppm>\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!io_openlinkeddatafile(editordatafile, sizeof editordatafile) || !win_openwindow("preview", nullptr) ||
        !gfx_init(320, 200, 70, GFX_SCALE1) || !gfx_loadpalette("editor.pal") || !gfx_loadsprites(0, "editor.spr") ||
        !gfx_loadsprites(1, "editfont.spr")) {
        fprintf(stderr, "editordatapreview: cannot start (error %d)\n", rux_error);
        return 1;
    }
    unsigned char white[17] = {}, yellow[17] = {};
    white[16] = 16;
    yellow[16] = 7;
    gfx_fillscreen(17);

    // Every glyph, in code order.
    for (int c = 32; c <= 90; c++) gfx_drawspritex(8 + ((c - 32) % 30) * 10, 6 + ((c - 32) / 30) * 12, (1u << 16) + (unsigned)(c - 31), white);
    text(8, 36, "THE QUICK BROWN FOX JUMPS OVER", white);
    text(8, 46, "THE LAZY DOG. 0123456789", white);
    text(8, 56, "MAP 32X20, ZONE 3: 50% (A+B)=C?", yellow);
    text(8, 66, "SAVE AS: LEVEL1 #$&*'\"/<>;@!", yellow);

    // Squares, bars, pointer, frame and bits.
    for (unsigned n = 1; n <= 16; n++) gfx_drawsprite(8 + (int)(n - 1) * 6, 84, n);
    for (unsigned n = 17; n <= 32; n++) gfx_drawsprite(8 + (int)(n - 17) % 8 * 11, 94 + (int)(n - 17) / 8 * 6, n);
    gfx_drawsprite(110, 84, 33);
    gfx_drawsprite(130, 86, 34);
    for (int b = 0; b < 8; b++) gfx_drawsprite(150 + b * 5, 88, (b & 1) ? 35 : 36);
    // The pointer over a frame, as the editor shows it.
    gfx_drawsprite(200, 84, 34);
    gfx_drawsprite(204, 88, 33);

    if (!writeppm(argv[1], 3)) {
        fprintf(stderr, "editordatapreview: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
