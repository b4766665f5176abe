// levelsmith - the load and save commands of the modes: the prompt screen
// on which they ask for a file name or a number, and the eight commands,
// each a prompt followed by the file work of files.cpp.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Prompt screen
// ---------------------------------------------------------------------------
// Caption y of each field for one, two and three fields; the input line is
// 10 pixels lower.
static const int promptcaptiony[3][3] = {
    {90, 0, 0},
    {70, 95, 0},
    {60, 85, 110},
};

// The prompt that shows: its fields, the active one and how it ended.
static struct {
    int fields;
    const char *const *captions;
    char *const *buffers;
    const int *limits;
    int active;
    int confirmed;
} prompt;

static void drawprompt()
{
    gfx_fillscreen(BGCOLOR);
    for (int f = 0; f <= prompt.active; f++) {
        int y = promptcaptiony[prompt.fields - 1][f];
        printtextcentered(prompt.captions[f], y, 0);
        printtextcentered(prompt.buffers[f], y + 10, 1);
    }
    gfx_showscreen();
}

// Only typed characters count; Return confirms a field, Escape cancels.
static int promptinput()
{
    int r = edittext(prompt.buffers[prompt.active], prompt.limits[prompt.active], keyascii);
    if (r < 0) return 1;
    if (r > 0 && ++prompt.active == prompt.fields) {
        prompt.confirmed = 1;
        return 1;
    }
    return 0;
}

// No undo while typing; a close request waits for the mode.
static const screendef promptscreen = {drawprompt, promptinput, 0, 0};

int textprompt(int fields, const char *const captions[], char *const buffers[], const int limits[])
{
    if (fields < 1 || fields > 3) return 0;
    for (int f = 0; f < fields; f++)
        if (limits[f] > 0) buffers[f][limits[f] - 1] = 0;  // always terminated
    prompt = {fields, captions, buffers, limits, 0, 0};
    runscreen(promptscreen);
    return prompt.confirmed;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
// One file name field, starting empty; 1 when confirmed.
static int askname(const char *caption, char *name)
{
    const char *captions[1] = {caption};
    char *const buffers[1] = {name};
    const int limits[1] = {NAMEFIELDBYTES};
    return textprompt(1, captions, buffers, limits);
}

// The base name of the whole-level commands, offered from levelname.
static int asklevelname(const char *caption, char *name)
{
    std::memcpy(name, levelname, TEXTBYTES);
    name[TEXTBYTES - 1] = 0;
    return askname(caption, name);
}

// A load is one undo step of its own, named after what was loaded.
static void beginload() { undocommit(); }

static void endload(const char *what)
{
    undolabel(what);
    undocommit();
}

void saveall()
{
    char name[NAMEFIELDBYTES] = "";
    if (!asklevelname("SAVE ALL LEVELDATA:", name)) return;
    if (!mayreplace(name)) return;
    savenamedlevel(name);
}

void savenamedlevel(const char *name)
{
    int saved = savelevel(name);
    io_syncfiles();
    if (!saved) return;
    // The name is remembered once the command has worked, as typed: a save
    // names the level as it is now, which is no undo step.
    marksaved();
    setsavedname(name);
}

void loadall()
{
    char name[NAMEFIELDBYTES] = "";
    if (!asklevelname("LOAD ALL LEVELDATA:", name)) return;
    loadnamedlevel(name);
}

void loadnamedlevel(const char *name)
{
    beginload();
    std::string loaded;  // the name typed, or the level it meant but for case
    if (!loadlevel(name, &loaded)) return;
    // The name comes with the load's undo step.
    setloadedname(loaded.c_str());
    endload("LOAD LEVEL");
    marksaved();
}

void savemap()
{
    char name[NAMEFIELDBYTES] = "";
    if (askname("SAVE MAPFILE:", name)) {
        savemapfile(name);
        io_syncfiles();
    }
}

void loadmap()
{
    char name[NAMEFIELDBYTES] = "";
    if (!askname("LOAD MAPFILE:", name)) return;
    beginload();
    loadmapfile(name);
    endload("LOAD MAP");
}

void saveblocks()
{
    char name[NAMEFIELDBYTES] = "";
    if (askname("SAVE BLOCKFILE:", name)) {
        saveblockfile(name);
        io_syncfiles();
    }
}

void loadblocks()
{
    char name[NAMEFIELDBYTES] = "";
    if (!askname("LOAD BLOCKFILE:", name)) return;
    beginload();
    loadblockfile(name);
    endload("LOAD BLOCKS");
}

void savechars()
{
    char name[NAMEFIELDBYTES] = "", first[NUMBERFIELDBYTES] = "", count[NUMBERFIELDBYTES] = "";
    const char *captions[3] = {"SAVE CHARFILE:", "SAVE FROM CHARNUM:", "SAVE HOW MANY:"};
    char *const buffers[3] = {name, first, count};
    const int limits[3] = {NAMEFIELDBYTES, NUMBERFIELDBYTES, NUMBERFIELDBYTES};
    if (textprompt(3, captions, buffers, limits)) {
        savecharfile(name, readnumber(first), readnumber(count));
        io_syncfiles();
    }
}

void loadchars()
{
    char name[NAMEFIELDBYTES] = "", at[NUMBERFIELDBYTES] = "";
    const char *captions[2] = {"LOAD CHARFILE:", "LOAD AT CHARNUM:"};
    char *const buffers[2] = {name, at};
    const int limits[2] = {NAMEFIELDBYTES, NUMBERFIELDBYTES};
    if (!textprompt(2, captions, buffers, limits)) return;
    beginload();
    loadcharfile(name, readnumber(at));
    endload("LOAD CHARS");
}
