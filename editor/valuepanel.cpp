// levelsmith - the value panel of mode 3: every field of the selected actor,
// and the destination of a door on the same block, as numbers typed in.
//
// A panel opens on the field picked when the last one of its kind (with an
// actor, or a door alone) closed, so that a run of actors takes the same
// field without arrow presses.
//
// The panel edits a copy of the values. Return closes it and writes the
// changed fields into the level, Escape closes it and drops them. The
// fields are written together after the panel's last frame, so one panel
// is one undo step however many fields it changed.
#include "level.h"
#include "modes.h"

#include "rux.h"

#include <cstdlib>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------
enum {
    PF_TYPE,
    PF_WEAPON,
    PF_PARAM,
    PF_DIRECTION,
    PF_MIDDLE,
    PF_LOW,
    PF_ATTR,
    PF_FINEX,
    PF_FINEY,
    PF_DEST,
    PF_COUNT
};

struct panelfield {
    const char *label;
    int min, max;       // what typing may set
};

// Type 0 marks a free actor slot: the right button deletes an actor, so a
// typed type starts at 1. Destination 255 marks a free door slot.
static const panelfield panelfields[PF_COUNT] = {
    {"TYPE", 1, 255},
    {"WEAPON", 0, 255},
    {"HP", 0, 255},         // "AMOUNT" for type 1
    {"DIRECTION", 0, 1},
    {"MIDDLE", 0, 3},
    {"LOW", 0, 7},
    {"ATTRIBUTE", 0, 127},
    {"FINE X", 0, 15},
    {"FINE Y", 0, 15},
    {"DEST", 0, DOORFREE - 1},
};

// Geometry: a box over the map view, a row of text every ROWPITCH lines.
enum {
    BOXX = 16,
    BOXY = 4,
    BOXW = 288,
    BOXH = 152,
    ROWPITCH = 10,
    FIRSTROW = BOXY + 16,       // first field, under the title
    LABELX = BOXX + 8,
    VALUEX = BOXX + 88,
    VALUEW = 34,                // the frame round the picked field's value
    NAMEX = BOXX + 128,
    HINTY = BOXY + BOXH - 22    // two lines of keys at the bottom
};

static int panelactor, paneldoor;          // slots, -1 when absent
static int shown[PF_COUNT], shownfields;   // the fields present, in order
static int current;                        // index into shown
static int value[PF_COUNT], opened[PF_COUNT];
static std::string typed;                  // digits typed into the current field
static int typing;                         // typed holds the current field's text
static int keep;                           // Return closed the panel
// The field picked when the last panel of each kind closed (a panel with
// an actor, or a door's alone): the next one opens on it.
enum { KIND_ACTOR, KIND_DOOR };
static int lastfield[2] = {PF_TYPE, PF_DEST};
static int kind() { return panelactor >= 0 ? KIND_ACTOR : KIND_DOOR; }

void resetpanelfields()
{
    lastfield[KIND_ACTOR] = PF_TYPE;
    lastfield[KIND_DOOR] = PF_DEST;
}

static int field() { return shown[current]; }

static const char *label(int f)
{
    if (f == PF_PARAM && value[PF_TYPE] == 1) return "AMOUNT";
    return panelfields[f].label;
}

static void refuse(int f)
{
    formattext("%s MUST BE %d-%d", label(f), panelfields[f].min, panelfields[f].max);
    showmessage(textbuffer, MESSAGEFRAMES);
}

static int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// ---------------------------------------------------------------------------
// Typing
// ---------------------------------------------------------------------------
// An emptied field goes back to the value it had when the panel opened.
static void settyped()
{
    int f = field();
    if (typed.empty()) {
        value[f] = opened[f];
        return;
    }
    int v = std::atoi(typed.c_str());
    if (v >= panelfields[f].min && v <= panelfields[f].max) value[f] = v;
}

static void typedigit(int d)
{
    int f = field();
    std::string next = (typing ? typed : std::string()) + static_cast<char>('0' + d);
    if (static_cast<int>(next.size()) > digits(panelfields[f].max) || std::atoi(next.c_str()) > panelfields[f].max) {
        refuse(f);
        return;
    }
    typed = next;
    typing = 1;
    settyped();
}

static void backspace()
{
    if (!typing) {
        typed = std::to_string(value[field()]);
        typing = 1;
    }
    if (!typed.empty()) typed.pop_back();
    settyped();
}

// The typed text of the current field is done with (another field is picked
// or the panel closes); refused while it is below the field's range.
static int finishfield()
{
    if (typing && !typed.empty() && std::atoi(typed.c_str()) < panelfields[field()].min) {
        refuse(field());
        return 0;
    }
    typing = 0;
    typed.clear();
    return 1;
}

static void pickfield(int delta)
{
    int next = current + delta;
    if (next < 0 || next >= shownfields) return;
    if (finishfield()) current = next;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------
static void openpanel(int actor, int door)
{
    panelactor = actor;
    paneldoor = door;
    shownfields = 0;
    if (actor >= 0) {
        unsigned char flags = actflags[actor];
        value[PF_TYPE] = acttype[actor];
        value[PF_WEAPON] = actweapon[actor];
        value[PF_PARAM] = actparam[actor];
        value[PF_DIRECTION] = levelfile::facingleft(flags) ? 1 : 0;
        value[PF_MIDDLE] = levelfile::midfield(flags);
        value[PF_LOW] = levelfile::lowfield(flags);
        value[PF_ATTR] = actattr[actor];
        value[PF_FINEX] = levelfile::finex(actfine[actor]);
        value[PF_FINEY] = levelfile::finey(actfine[actor]);
        for (int f = PF_TYPE; f <= PF_FINEY; f++) shown[shownfields++] = f;
    }
    if (door >= 0) {
        value[PF_DEST] = doordest[door];
        shown[shownfields++] = PF_DEST;
    }
    std::memcpy(opened, value, sizeof opened);
    current = 0;
    for (int i = 0; i < shownfields; i++)
        if (shown[i] == lastfield[kind()]) current = i;
    typing = 0;
    typed.clear();
    keep = 0;
}

static int changed(int f) { return value[f] != opened[f]; }

// Only the fields that changed are written: a loaded value outside a
// field's range stays as it is unless the designer types a new one.
static void writevalues()
{
    if (panelactor >= 0) {
        int s = panelactor;
        if (changed(PF_TYPE)) acttype[s] = static_cast<unsigned char>(value[PF_TYPE]);
        if (changed(PF_WEAPON)) actweapon[s] = static_cast<unsigned char>(value[PF_WEAPON]);
        if (changed(PF_PARAM)) actparam[s] = static_cast<unsigned char>(value[PF_PARAM]);
        unsigned char flags = actflags[s];
        if (changed(PF_DIRECTION))
            flags = static_cast<unsigned char>(value[PF_DIRECTION] ? flags | levelfile::flag_left
                                                                   : flags & ~levelfile::flag_left);
        if (changed(PF_MIDDLE)) flags = levelfile::withmidfield(flags, value[PF_MIDDLE]);
        if (changed(PF_LOW)) flags = levelfile::withlowfield(flags, value[PF_LOW]);
        actflags[s] = flags;
        if (changed(PF_ATTR)) actattr[s] = static_cast<unsigned char>(value[PF_ATTR]);
        if (changed(PF_FINEX) || changed(PF_FINEY))
            actfine[s] = levelfile::makefine(value[PF_FINEX], value[PF_FINEY]);
    }
    if (paneldoor >= 0 && changed(PF_DEST)) doordest[paneldoor] = static_cast<unsigned char>(value[PF_DEST]);
}

static int panelinput()
{
    if (keyascii == KEY_ESCAPE) return 1;  // the typed values are dropped
    if (keyascii == KEY_RETURN) {
        if (!finishfield()) return 0;
        keep = 1;
        return 1;
    }
    switch (keycode) {
    case KEY_UP: pickfield(-1); return 0;
    case KEY_DOWN: pickfield(1); return 0;
    case KEY_BACKSPACE: backspace(); return 0;
    default: break;
    }
    if (keyascii >= '0' && keyascii <= '9') typedigit(keyascii - '0');
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
// The name that the name list (or the field itself) gives a value.
static const char *valuename(int f, int v)
{
    switch (f) {
    case PF_TYPE: return actornames[v & 255];
    case PF_WEAPON: return weaponnames[v & 255];
    case PF_PARAM:
        if (value[PF_TYPE] == 1) return v == 0 ? "DEFAULT" : "";
        return v == 255 ? "DEFAULT" : "";
    case PF_DIRECTION: return v ? "LEFT" : "RIGHT";
    case PF_MIDDLE: return midfieldnames[v & 3];
    case PF_LOW: return lowfieldnames[v & 7];
    case PF_ATTR: return attrnames[v & 127];
    default: return "";
    }
}

// Text cut at its end to the width left before the box's right edge.
static void printfitted(const char *text, int x, int y)
{
    std::string s = text;
    while (!s.empty() && x + textwidth(s.c_str()) > BOXX + BOXW - 4) s.pop_back();
    printtext(s.c_str(), x, y, 0);
}

static void drawpanel()
{
    gfx_fillscreen(BGCOLOR);
    drawinfo();
    for (int y = BOXY; y < BOXY + BOXH; y++) gfx_line(BOXX, y, BOXX + BOXW - 1, y, BGCOLOR);
    outline(BOXX, BOXY, BOXW, BOXH, 1);
    if (panelactor >= 0 && paneldoor >= 0)
        formattext("ACTOR %03d, DOOR %02d", panelactor, paneldoor);
    else if (panelactor >= 0)
        formattext("ACTOR %03d", panelactor);
    else
        formattext("DOOR %02d", paneldoor);
    printtext(textbuffer, LABELX, BOXY + 4, 2);
    for (int i = 0; i < shownfields; i++) {
        int f = shown[i], y = FIRSTROW + i * ROWPITCH, table = i == current ? 1 : 0;
        printtext(label(f), LABELX, y, table);
        if (i == current && typing)
            formattext("%s", typed.c_str());
        else
            formattext("%d", value[f]);
        printtext(textbuffer, VALUEX, y, i == current ? 2 : 0);
        if (i == current) outline(VALUEX - 3, y - 2, VALUEW, ROWPITCH + 1, 1);
        printfitted(valuename(f, value[f]), NAMEX, y);
    }
    printtext("UP DOWN: FIELD  0-9 BKSP: VALUE", LABELX, HINTY, 0);
    printtext("RETURN: KEEP  ESC: DROP", LABELX, HINTY + ROWPITCH, 0);
    drawmessage();
    gfx_drawsprite(mousex, mousey, SPR_POINTER);
    gfx_showscreen();
}

// Undo acts on the level, not on the values typed here: the undo keys wait
// until the panel is closed.
static const screendef panelscreen = {drawpanel, panelinput, 0, 1};

void valuepanel(int actor, int door)
{
    if (actor < 0 && door < 0) return;
    openpanel(actor, door);
    runscreen(panelscreen);
    lastfield[kind()] = field();
    if (!keep) return;
    writevalues();
    int actorchanged = 0;
    for (int f = PF_TYPE; f <= PF_FINEY; f++) actorchanged |= panelactor >= 0 && changed(f);
    undolabel(actorchanged ? "ACTOR VALUES" : "DOOR");
    undocommit();
}
