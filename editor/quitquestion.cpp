// levelsmith - the question before unsaved changes are thrown away: Escape
// or the window's close button in a mode asks it when the level has changes
// that no save holds. A fresh Escape quits, F10 saves first, any other key
// goes back to editing. Further close requests while it shows only leave it
// asking: the editor never ends on them with the work unsaved.
#include "level.h"
#include "modes.h"

#include "rux.h"

enum answer { ASKING, QUIT, SAVETHENQUIT, BACK };
static answer questionanswer;

static void drawquestion()
{
    gfx_fillscreen(BGCOLOR);
    printtextcentered("THE LEVEL HAS UNSAVED CHANGES", 60, 0);
    printtextcentered("ESC AGAIN: QUIT WITHOUT SAVING", 90, 0);
    printtextcentered("F10: SAVE, THEN QUIT", 105, 0);
    printtextcentered("ANY OTHER KEY: BACK TO EDITING", 120, 0);
    drawmessage();
    gfx_showscreen();
}

static int questioninput()
{
    if (closerequested) return 0;  // it asks again
    // Only a fresh press of Escape answers, never the repeats of a held one.
    bool escape = keycode == KEY_ESCAPE || keyascii == KEY_ESCAPE;
    if (escape && !win_keyrepeat[KEY_ESCAPE]) questionanswer = QUIT;
    else if (escape) return 0;
    else if (keycode == KEY_F10) questionanswer = SAVETHENQUIT;
    else if ((keycode && !modifierkey(keycode)) || keyascii || ctrlkey) questionanswer = BACK;
    return questionanswer != ASKING;
}

// The undo keys do not act here: an undo could make the question's premise
// untrue while it asks.
static const screendef questionscreen = {drawquestion, questioninput, 0, 1};

int askquit()
{
    if (!levelunsaved()) return 1;
    questionanswer = ASKING;
    runscreen(questionscreen);
    if (questionanswer != SAVETHENQUIT) return questionanswer == QUIT;
    saveall();
    return !levelunsaved();
}
