// levelsmith - the mode table: for each editing mode its number, name, frame
// loop, panel, help page, the modes that Tab, F5, F6 and F7 lead to, and
// where its panel shows the level name. The mode loop, the mode keys, the
// help page and the panels all read it; a new mode is one more row.
#include "level.h"
#include "modes.h"

#include "rux.h"

// ---------------------------------------------------------------------------
// Help pages: every key and mouse action of each mode
// ---------------------------------------------------------------------------
// Ends each table.
static const helpline helpend = {nullptr, nullptr};

static const helpline blockshelp[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 2 3 4"},
    {"F1 F2", "LOAD/SAVE CHR"},
    {"F3 F4", "LOAD/SAVE BLK"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"RETURN", "PRIVATE CHAR"},
    {"O", "OPTIMIZE CHARS"},
    {"U", "CLEAR UNUSED"},
    {"Z X", "BLOCK -/+"},
    {"K", "CHOOSE BLOCK"},
    {", .", "CHAR -/+"},
    {"Q W", "COPY/PASTE BLK"},
    {"P T", "COPY/PASTE CHAR"},
    {"C", "CLEAR CHAR"},
    {"M", "MULTICOLOR"},
    {"R", "INVERT CHAR"},
    {"V", "SWAP MC1 MC2"},
    {"B", "SWAP MC1 CHAR"},
    {"N", "SWAP MC2 CHAR"},
    {"ARROWS", "SHIFT/ROLL"},
    {"CTRL+H", "FLIP L/R"},
    {"CTRL+J", "FLIP UP/DOWN"},
    {"CTRL+R", "ROTATE CW 90"},
    {"1-8", "INFO BITS"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"CTRL+O", "LEVEL LIST"},
    {"CTRL+N", "NEW LEVEL"},
    {"CTRL+S", "SAVE LEVEL"},
    {"CTRL+G", "GRID"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"GRID", "PAINT/ERASE"},
    {"SHEET", "PICK CHAR"},
    {"BLOCK", "DROP CHAR"},
    {"LABELS", "PAINT COLOR"},
    {"SWATCH", "COLOR +/-"},
    {"WHEEL", "BLOCK -/+"},
    {"ON SHEET", "CHAR -/+"},
    helpend,
};

static const helpline maphelp[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 3 4"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"ARROWS", "SCROLL"},
    {"Z X", "BLOCK -/+"},
    {"B SPACE", "CHOOSER"},
    {"G", "PICK BLOCK"},
    {"RETURN", "EDIT BLOCK"},
    {"I M", "ROWS -/+"},
    {"J K", "COLUMNS -/+"},
    {"V", "OVERVIEW"},
    {"L", "FLOOD FILL"},
    {"P", "LEVEL PICTURE"},
    {"F", "FILL SELECTION"},
    {"CTRL+F", "FILL BORDER"},
    {"DEL", "CLEAR SELECTION"},
    {"CTRL+C", "COPY"},
    {"CTRL+X", "CUT"},
    {"CTRL+V", "PASTE STAMP"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"CTRL+O", "LEVEL LIST"},
    {"CTRL+N", "NEW LEVEL"},
    {"CTRL+S", "SAVE LEVEL"},
    {"CTRL+G", "GRID"},
    {"CTRL+L", "LAYERS"},
    {"CTRL+PGDN", "ZOOM OUT"},
    {"CTRL+PGUP", "ZOOM IN"},
    {"H", "THIS HELP"},
    {"MOUSE:", ""},
    {"BUTTON", "PAINT BLOCK"},
    {"SHIFT+DRAG", "SELECT"},
    {"STAMP: LEFT", "PLACE"},
    {"RIGHT ESC", "DROP"},
    {"WHEEL", "BLOCK -/+"},
    {"CTRL+WHEEL", "ZOOM -/+"},
    helpend,
};

static const helpline actorshelp[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 2 4"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"ARROWS", "SCROLL"},
    {"Z X 1 2", "TYPE -/+"},
    {"3 4", "TYPE -/+ 16"},
    {"A", "MIDDLE FIELD"},
    {"G", "LOW FIELD"},
    {"D", "DIRECTION"},
    {", . 5 6", "PARAM -/+"},
    {"7 C Q", "WEAPON -"},
    {"8 V W", "WEAPON +"},
    {"N I", "ATTRIBUTE +"},
    {"M", "ATTRIBUTE -"},
    {"E", "DOOR ON/OFF"},
    {"(DOOR)", "DEST -/+"},
    {"RETURN", "VALUE PANEL"},
    {"CTRL+C", "COPY ACTOR"},
    {"CTRL+V", "PASTE ACTOR"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"CTRL+O", "LEVEL LIST"},
    {"CTRL+N", "NEW LEVEL"},
    {"CTRL+S", "SAVE LEVEL"},
    {"CTRL+G", "GRID"},
    {"H", "THIS HELP"},
    {"", "MAP AT FULL SIZE"},
    {"PANEL:", ""},
    {"UP DOWN", "FIELD"},
    {"0-9 BKSP", "TYPE VALUE"},
    {"RETURN", "KEEP VALUES"},
    {"ESC", "DROP VALUES"},
    {"MOUSE:", ""},
    {"LEFT", "PLACE/MOVE"},
    {"RIGHT", "DELETE ACTOR"},
    {"WHEEL", "TYPE -/+"},
    helpend,
};

static const helpline zoneshelp[] = {
    {"ESC", "QUIT"},
    {"TAB", "NEXT MODE"},
    {"F5 F6 F7", "MODE 1 3 2"},
    {"F1 F2", "LOAD/SAVE MAP"},
    {"F9/10", "LOAD/SAVE ALL"},
    {"ARROWS", "SCROLL"},
    {"Z X 1 2", "ZONE -/+"},
    {"N M", "MUSIC -/+"},
    {"V B", "MUSIC -/+ 8"},
    {"K", "TOP LEFT"},
    {"L", "BOTTOM RIGHT"},
    {"CTRL+Z", "UNDO"},
    {"CTRL+Y", "REDO"},
    {"CTRL+O", "LEVEL LIST"},
    {"CTRL+N", "NEW LEVEL"},
    {"CTRL+S", "SAVE LEVEL"},
    {"CTRL+G", "GRID"},
    {"H", "THIS HELP"},
    {"", "MAP AT FULL SIZE"},
    {"MOUSE:", ""},
    {"LEFT", "TOP LEFT"},
    {"RIGHT", "BOTTOM RIGHT"},
    helpend,
};

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------
const modeinfo modetable[NUMMODES + 1] = {
    // Row 0 is no mode: editmode 0 ends the program. A frame drawn while it
    // is set has the unsaved mark alone, bottom right.
    {MODE_QUIT, "", nullptr, nullptr, nullptr, MODE_QUIT, MODE_QUIT, MODE_QUIT, MODE_QUIT, 312, 192, 0},
    {MODE_BLOCKS, "CHARS/BLOCKS", blockmode, nullptr, blockshelp,
     MODE_MAP, MODE_MAP, MODE_ACTORS, MODE_ZONES, 240, 0, 10},
    {MODE_MAP, "MAP", mapmode, drawmappanel, maphelp,
     MODE_ACTORS, MODE_BLOCKS, MODE_ACTORS, MODE_ZONES, 200, 165, 11},
    // The actor panel has no free column: the unsaved mark alone, bottom right.
    {MODE_ACTORS, "ACTORS/DOORS", actormode, drawactorpanel, actorshelp,
     MODE_ZONES, MODE_BLOCKS, MODE_MAP, MODE_ZONES, 312, 192, 0},
    {MODE_ZONES, "ZONES", zonemode, drawzonepanel, zoneshelp,
     MODE_BLOCKS, MODE_BLOCKS, MODE_ACTORS, MODE_MAP, 200, 175, 15},
};

const modeinfo &modeof(int m)
{
    return m >= MODE_QUIT && m <= NUMMODES ? modetable[m] : modetable[MODE_QUIT];
}

int nextmode(int m) { return modeof(m).tab; }

int modeswitchkey(int key)
{
    const modeinfo &mode = modeof(editmode);
    int to = MODE_QUIT;
    switch (key) {
    case KEY_TAB: to = mode.tab; break;
    case KEY_F5: to = mode.f5; break;
    case KEY_F6: to = mode.f6; break;
    case KEY_F7: to = mode.f7; break;
    default: break;
    }
    if (to == MODE_QUIT) return 0;
    bool mapviews = editmode != MODE_BLOCKS && to != MODE_BLOCKS;
    if (mapviews)
        switchmapmode(to);
    else
        editmode = to;
    return 1;
}
