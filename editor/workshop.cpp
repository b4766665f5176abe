// levelsmith - the level workshop: the keys every mode shares for working
// with the levels of a folder. Ctrl+O lists the levels of the current folder
// (each base name with a map file) with their map sizes and a small picture
// of the highlighted one; Return loads it as F9 does, Ctrl+T takes only its
// tile set. Ctrl+N starts a new level, Ctrl+S saves under the level's name.
// A whole-level save that would replace another level's files asks first.
#include "level.h"
#include "modes.h"

#include "levelpicture.h"
#include "rux.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

static std::string levelfilename(const std::string &base, levelfile::fileid f)
{
    return base + levelfile::files[f].extension;
}

// ---------------------------------------------------------------------------
// The levels of the folder
// ---------------------------------------------------------------------------
// More than any folder of one game holds; a bound on the work of a listing.
enum { MOSTLEVELS = 4096 };

static bool showablename(const std::string &base)
{
    if (base.empty() || base.size() >= NAMEFIELDBYTES) return false;
    for (unsigned char c : base)
        if (c < 32 || c > 126) return false;
    return true;
}

std::vector<levelentry> listlevels(const char *folder)
{
    std::vector<levelentry> levels;
    DIR *d = ::opendir(folder);
    if (!d) return levels;
    const std::string ext = levelfile::files[levelfile::mapfile].extension;
    while (dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
        levelentry l;
        l.base = name.substr(0, name.size() - ext.size());
        if (!showablename(l.base)) continue;
        std::vector<unsigned char> head;
        std::string path = std::string(folder) == "." ? name : std::string(folder) + "/" + name;
        if (!readfilestart(path, levelfile::mapheader, head)) continue;
        if (head.size() >= 2) {
            l.width = head[0];
            l.height = head[1];
        }
        levels.push_back(l);
        if (levels.size() >= MOSTLEVELS) break;
    }
    ::closedir(d);
    std::sort(levels.begin(), levels.end(), [](const levelentry &a, const levelentry &b) {
        int c = ::strcasecmp(a.base.c_str(), b.base.c_str());
        return c != 0 ? c < 0 : a.base < b.base;
    });
    return levels;
}

// ---------------------------------------------------------------------------
// The picture of a level
// ---------------------------------------------------------------------------
enum { SHEETSIDE = 16 * BLOCKPIXELS };   // 16 x 16 block images

// A level read from its files as a whole-level load reads them.
static std::unique_ptr<levelfile::level> readwholelevel(const std::string &base)
{
    auto l = std::make_unique<levelfile::level>();
    for (int f = 0; f < levelfile::numfiles; f++) {
        std::vector<unsigned char> bytes;
        auto id = static_cast<levelfile::fileid>(f);
        if (readfilestart(levelfilename(base, id), levelfile::files[f].readlimit, bytes))
            levelfile::readbytes(l->view(), id, bytes.data(), bytes.size());
    }
    return l;
}

struct smallpicture {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
};

// The map scaled down (never up) to fit w x h, keeping its shape, sampled
// from the level picture's block images.
static smallpicture drawsmallmap(const levelfile::level &l, int w, int h)
{
    smallpicture p;
    int mw = clampto(l.mapwidth, 0, MAPMAXX) * BLOCKPIXELS, mh = clampto(l.mapheight, 0, MAPMAXY) * BLOCKPIXELS;
    if (mw <= 0 || mh <= 0) return p;
    if (mw * h >= mh * w) {
        p.w = std::min(mw, w);
        p.h = std::max(1, mh * p.w / mw);
    } else {
        p.h = std::min(mh, h);
        p.w = std::max(1, mw * p.h / mh);
    }
    p.pixels.assign(static_cast<size_t>(p.w) * p.h, 0);
    std::vector<unsigned char> sheets[NUMZONES];
    for (int py = 0; py < p.h; py++) {
        int sy = py * mh / p.h;
        for (int px = 0; px < p.w; px++) {
            int sx = px * mw / p.w;
            int c = sx / BLOCKPIXELS, r = sy / BLOCKPIXELS;
            int z = levelfile::zoneat(l.view(), c, r);
            if (sheets[z].empty()) sheets[z] = levelpicture::drawblocks(l, z).pixels;
            int b = l.map[r * MAPSTRIDE + c];
            p.pixels[py * p.w + px] = sheets[z][((b / 16) * BLOCKPIXELS + sy % BLOCKPIXELS) * SHEETSIDE +
                                                (b % 16) * BLOCKPIXELS + sx % BLOCKPIXELS];
        }
    }
    return p;
}

// ---------------------------------------------------------------------------
// The level list screen
// ---------------------------------------------------------------------------
#ifdef __EMSCRIPTEN__
// The page's part (web/editorstate.cpp): whether the level list shows (the
// page's tile set button acts only then).
void pagelevellist(int showing);
#endif

int folderchanged = 0;

enum listchoice { LIST_BACK, LIST_LOAD, LIST_TILES };
enum { DOUBLECLICKFRAMES = 25 };  // a second click this soon on the same row loads
enum { HIGHLIGHTCOLOR = 6 };         // the bar behind the highlighted row

static struct {
    std::vector<levelentry> levels;
    int selected, top;
    std::string typed;              // what typing has jumped to so far
    listchoice choice;
    int pictured;                   // the level the picture shows, -1 none
    smallpicture picture;
    int frame, clickframe, clickrow; // for double clicks
} list;

static int listrows() { return screenregions[RGN_LEVELLIST].h / screenregions[RGN_LEVELLIST].rowpitch; }
static int levelcount() { return static_cast<int>(list.levels.size()); }

static void keepselectedinview()
{
    list.selected = clampto(list.selected, 0, std::max(0, levelcount() - 1));
    if (list.selected < list.top) list.top = list.selected;
    if (list.selected >= list.top + listrows()) list.top = list.selected - listrows() + 1;
    list.top = clampto(list.top, 0, std::max(0, levelcount() - listrows()));
}

static void updatepicture()
{
    if (list.pictured == list.selected || list.levels.empty()) return;
    list.pictured = list.selected;
    const screenregion &r = screenregions[RGN_LEVELPICTURE];
    try {
        auto l = readwholelevel(list.levels[list.selected].base);
        list.picture = drawsmallmap(*l, r.w, r.h);
    } catch (const std::bad_alloc &) {
        list.picture = smallpicture{};
    }
}

// A bar behind the highlighted row, a pixel wider than the row each side.
static void highlightrow(int y)
{
    const screenregion &r = screenregions[RGN_LEVELLIST];
    for (int line = y - 1; line < y + r.rowheight && line < gfx_virtualysize; line++)
        if (line >= 0) std::memset(gfx_vbuffer + line * gfx_virtualxsize + r.x - 2, HIGHLIGHTCOLOR, r.w + 4);
}

static void drawlevellist()
{
    updatepicture();  // the picture follows the highlight
    gfx_fillscreen(BGCOLOR);
    printtextcentered("LEVELS IN THIS FOLDER", 2, 0);
    printtextcentered("RETURN LOAD  CTRL+T TILES  ESC BACK", 190, 0);
    const screenregion &lr = screenregions[RGN_LEVELLIST];
    if (list.levels.empty()) printtextcentered("NO LEVELS IN THIS FOLDER", 90, 0);
    for (int row = 0; row < listrows() && list.top + row < levelcount(); row++) {
        const levelentry &e = list.levels[list.top + row];
        int y = regionrow(RGN_LEVELLIST, row), table = list.top + row == list.selected ? 1 : 0;
        if (table) highlightrow(y);
        char size[16];
        if (e.width >= 0) std::snprintf(size, sizeof size, "%dX%d", e.width, e.height);
        else std::snprintf(size, sizeof size, "?");
        int sizex = lr.x + lr.w - textwidth(size);
        // A long name loses its end to the size column.
        std::string name = e.base;
        while (name.size() > 1 && lr.x + textwidth(name.c_str()) > sizex - 6) name.pop_back();
        printtext(name.c_str(), lr.x, y, table);
        printtext(size, sizex, y, table);
    }
    if (levelcount() > listrows()) {
        formattext("%d-%d OF %d", list.top + 1, std::min(levelcount(), list.top + listrows()), levelcount());
        printtext(textbuffer, screenregions[RGN_LEVELPICTURE].x, 170, 0);
    }
    const smallpicture &p = list.picture;
    if (!list.levels.empty() && p.w > 0) {
        const screenregion &pr = screenregions[RGN_LEVELPICTURE];
        int x0 = pr.x + (pr.w - p.w) / 2, y0 = pr.y + (pr.h - p.h) / 2;
        for (int y = 0; y < p.h; y++) {
            unsigned char *dst = gfx_vbuffer + (y0 + y) * gfx_virtualxsize + x0;
            std::memcpy(dst, p.pixels.data() + y * p.w, static_cast<size_t>(p.w));
        }
        outline(x0 - 1, y0 - 1, p.w + 2, p.h + 2, 1);
    }
    if (!list.typed.empty()) {
        formattext("FIND: %s", list.typed.c_str());
        printtext(textbuffer, screenregions[RGN_LEVELPICTURE].x, 180, 2);
    }
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// The first level whose name starts with what was typed, ignoring case.
static void jumptotyped()
{
    if (list.typed.empty()) return;
    for (int i = 0; i < levelcount(); i++)
        if (::strncasecmp(list.levels[i].base.c_str(), list.typed.c_str(), list.typed.size()) == 0) {
            list.selected = i;
            return;
        }
}

static int listmouse()
{
    list.frame++;
    if (mousebuttons & 2 && !(prevmousebuttons & 2)) return 1;   // a right click leaves
    if (!(mousebuttons & 1) || prevmousebuttons & 1) return 0;
    int row = inregion(RGN_LEVELLIST, mousex, mousey) ? regionrowat(RGN_LEVELLIST, mousey) : -1;
    if (row < 0 || list.top + row >= levelcount()) return 0;
    int n = list.top + row;
    bool twice = n == list.clickrow && list.frame - list.clickframe <= DOUBLECLICKFRAMES;
    list.selected = n;
    list.typed.clear();
    list.clickrow = n;
    list.clickframe = list.frame;
    if (!twice) return 0;
    list.choice = LIST_LOAD;
    return 1;
}

// The folder read again, the highlight kept on the same name where it still
// is there.
static void rereadfolder()
{
    folderchanged = 0;
    std::string highlighted = list.levels.empty() ? "" : list.levels[list.selected].base;
    list.levels = listlevels(".");
    list.pictured = -1;
    for (int i = 0; i < levelcount(); i++)
        if (list.levels[i].base == highlighted) list.selected = i;
    keepselectedinview();
}

static int levellistinput()
{
    if (folderchanged) rereadfolder();
    if (keyascii == KEY_ESCAPE) return 1;
    if (listmouse()) return 1;
    bool any = !list.levels.empty();
    if (any && keyascii == KEY_RETURN) {
        list.choice = LIST_LOAD;
        return 1;
    }
    if (any && ctrlkey == 't') {
        list.choice = LIST_TILES;
        return 1;
    }
    int step = 0;
    switch (keycode) {
    case KEY_UP: step = -1; break;
    case KEY_DOWN: step = 1; break;
    case KEY_PAGEUP: step = -listrows(); break;
    case KEY_PAGEDOWN: step = listrows(); break;
    case KEY_HOME: step = -levelcount(); break;
    case KEY_END: step = levelcount(); break;
    default: break;
    }
    step += mousewheel;
    if (step) {
        list.selected += step;
        list.typed.clear();
    } else if (keycode == KEY_BACKSPACE || keyascii == KEY_BACKSPACE) {
        if (!list.typed.empty()) list.typed.pop_back();
        jumptotyped();
    } else if (keyascii >= 32 && keyascii <= 126 && list.typed.size() < NAMEFIELDBYTES - 1) {
        list.typed += static_cast<char>(keyascii);
        jumptotyped();
    }
    keepselectedinview();
    return 0;
}

// What it shows is read from the folder, not the level: no undo here.
static const screendef levellistscreen = {drawlevellist, levellistinput, 0, 1};

// ---------------------------------------------------------------------------
// Tile sets
// ---------------------------------------------------------------------------
// The chars, char colours, char info bits and blocks of the level base,
// read as a whole-level load reads them; map, actors, doors and zones stay.
// One undo step.
static void taketileset(const std::string &base)
{
    static const levelfile::fileid tilefiles[] = {levelfile::charfile, levelfile::colourfile,
                                                  levelfile::infofile, levelfile::blockfile};
    std::vector<unsigned char> bytes[4];
    int found = 0;
    for (int i = 0; i < 4; i++) {
        std::string name = levelfilename(base, tilefiles[i]);
        int missing;
        if (!readfilestart(name, levelfile::files[tilefiles[i]].readlimit, bytes[i], &missing)) {
            if (missing) continue;  // that part stays
            showmessage(("CAN'T READ " + name).c_str(), 0);
            return;
        }
        found |= 1 << i;
    }
    if (!found) {
        showmessage(("NO TILE SET NAMED " + base).c_str(), 0);
        return;
    }
    undocommit();
    for (int i = 0; i < 4; i++)
        if (found & (1 << i)) levelfile::readbytes(editorarrays(), tilefiles[i], bytes[i].data(), bytes[i].size());
    renderall();
    undolabel("TAKE TILES");
    undocommit();
    showmessage(("TOOK TILES OF " + base).c_str(), MESSAGEFRAMES);
}

void levellist()
{
    folderchanged = 0;
    list.levels = listlevels(".");
    list.selected = list.top = 0;
    list.typed.clear();
    list.choice = LIST_BACK;
    list.pictured = -1;
    list.picture = smallpicture{};
    list.frame = 0;
    list.clickframe = -DOUBLECLICKFRAMES - 1;
    list.clickrow = -1;
    // Start on the level being edited, when it is in the list.
    for (int i = 0; i < levelcount(); i++)
        if (list.levels[i].base == levelname) list.selected = i;
    keepselectedinview();
#ifdef __EMSCRIPTEN__
    pagelevellist(1);
    runscreen(levellistscreen);
    pagelevellist(0);
#else
    runscreen(levellistscreen);
#endif
    if (list.choice == LIST_BACK || list.levels.empty()) return;
    std::string base = list.levels[list.selected].base;
    list.levels.clear();
    list.picture = smallpicture{};
    if (list.choice == LIST_LOAD) loadnamedlevel(base.c_str());
    else taketileset(base);
}

// ---------------------------------------------------------------------------
// Questions: new level, replace
// ---------------------------------------------------------------------------
static const char *questiontext;
static int questionkey;             // the key that answered, 0 while asking

// A line wider than the screen breaks after its colon.
static void drawquestion()
{
    gfx_fillscreen(BGCOLOR);
    std::string text = questiontext;
    size_t colon = text.find(": ");
    if (textwidth(text.c_str()) > 316 && colon != std::string::npos) {
        printtextcentered(text.substr(0, colon + 1).c_str(), 85, 0);
        printtextcentered(text.substr(colon + 2).c_str(), 100, 0);
    } else {
        printtextcentered(text.c_str(), 90, 0);
    }
    drawmessage();
    gfx_showscreen();
}

// Any key answers (a click does not); Escape and the close button with
// KEY_ESCAPE, a Ctrl combination as no.
static int questioninput()
{
    if (keyascii == KEY_ESCAPE) questionkey = KEY_ESCAPE;
    else if (keycode && !modifierkey(keycode)) questionkey = keycode;
    else if (keyascii || ctrlkey) questionkey = -1;
    return questionkey != 0;
}

// The undo keys wait: an undo could change what is asked about.
static const screendef questionscreen = {drawquestion, questioninput, 0, 1};

static int ask(const char *text)
{
    questiontext = text;
    questionkey = 0;
    runscreen(questionscreen);
    return questionkey;
}

void asknewlevel()
{
    int answer = ask("NEW LEVEL: Y KEEPS CHARS AND BLOCKS, N CLEARS ALL");
    if (answer != 'y' && answer != 'n') return;
    static const int tileparts[] = {levelfile::part_chars, levelfile::part_colours, levelfile::part_info,
                                    levelfile::part_blocks};
    std::vector<unsigned char> kept[4];
    levelfile::arrays view = editorarrays();
    for (int i = 0; i < 4; i++) {
        unsigned char *p = levelfile::partbytes(view, tileparts[i]);
        kept[i].assign(p, p + levelfile::partsize(tileparts[i]));
    }
    undocommit();
    clearlevel();
    if (answer == 'y')
        for (int i = 0; i < 4; i++) std::memcpy(levelfile::partbytes(view, tileparts[i]), kept[i].data(), kept[i].size());
    levelname[0] = 0;
    selactorvalid = seldoorvalid = 0;
    dropselection();
    clampscroll();
    renderall();
    undolabel("NEW LEVEL");
    undocommit();
    showmessage(answer == 'y' ? "NEW LEVEL, CHARS AND BLOCKS KEPT" : "NEW LEVEL", MESSAGEFRAMES);
}

// The identity of a file, to tell two names of one file apart from two files.
static bool samefile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int mayreplace(const char *base)
{
    // A blank name (a folder alone, or spaces) asks nothing: the save refuses it.
    const char *slash = std::strrchr(base, '/');
    const char *file = slash ? slash + 1 : base;
    if (file[std::strspn(file, " ")] == '\0') return 1;
    bool exists = false, ours = levelname[0] && std::strcmp(base, levelname) == 0;
    for (int f = 0; f < levelfile::numfiles; f++) {
        auto id = static_cast<levelfile::fileid>(f);
        std::string name = levelfilename(base, id);
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) continue;
        exists = true;
        if (levelname[0] && samefile(name, levelfilename(levelname, id))) ours = true;
    }
    if (!exists || ours) return 1;
    return ask("LEVEL NAME EXISTS: REPLACE? Y/N") == 'y';
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------
void quicksave()
{
    if (!levelname[0]) {
        saveall();
        return;
    }
    char name[TEXTBYTES];
    std::memcpy(name, levelname, TEXTBYTES);
    savenamedlevel(name);
}

void workshopkeys()
{
    int key = ctrlkey;
    if (key != 'o' && key != 'n' && key != 's') return;
    ctrlkey = 0;
    if (key == 'o') levellist();
    else if (key == 'n') asknewlevel();
    else quicksave();
}
