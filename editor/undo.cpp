// levelsmith - undo and redo of every change to the level, the unsaved-changes
// mark, and the brief messages of the editing screens.
//
// The history never asks the editing code what it did. A committed copy of
// every level array is kept; at the end of each frame's input handling the
// level is compared with it, and a difference becomes one step holding only
// the changed byte ranges (old and new bytes). So a key operation, a load or
// a whole mouse stroke (frames with a button held throughout) is one step,
// whatever code made it.
//
// The level name belongs to the history too, by this rule: a step that
// named the level (a whole-level load) gives back the name from before it
// when undone and its own name when redone; other steps leave the name as
// it is. A save names the level as it is now without being a step: it
// renames the run of states between the nearest naming steps before and
// after it, so undoing a load later gives back the name the level before
// it was last saved under, never one it had before that save.
//
// The history is held within UNDODEPTH steps and undobudget bytes, the
// oldest steps going first; the newest step always stays. When memory runs
// out while a step is made, the oldest half of the history goes and the
// step is made again; only an empty history that still finds no memory
// leaves it to the editor's out-of-memory guard.
#include "level.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

// The regions compared and restored are the entries of the level's array
// table (level.h), in its order.
enum { NUMREGIONS = levelfile::numparts };

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------
// What the user looks at; a step brings it back so that the change is seen.
struct cursor {
    int charnum, blocknum, zonenum, scrollx, scrolly;
    int privateedit, privateblock, privatesavedchar, privatefrommap;
};

// One changed byte range; its old bytes, then its new bytes, lie in the
// step's data at dataoffset.
struct change {
    uint16_t region;
    uint32_t offset, length, dataoffset;
};

struct step {
    uint64_t id;
    std::vector<change> changes;
    std::vector<unsigned char> data;
    cursor before, after;
    std::string label;
    bool renames = false;            // the step named the level
    std::string namebefore, nameafter;
};

static std::vector<unsigned char> committed;   // every region, back to back
static int regionstart[NUMREGIONS];
static std::deque<step> history;
static size_t position = 0;                     // steps applied; redo from here
static uint64_t nextid = 1;
static uint64_t baseid = 0;                     // state before history[0]
static uint64_t savedid = 0;
static bool savedvalid = true;                  // the saved state can be reached
static cursor pendingbefore;
static std::string pendinglabel;
static bool pendingrename = false;               // the change being made names the level
static std::string pendingnamebefore;
static size_t historybytes = 0;                 // what the steps hold, as undomemory counts it

size_t undobudget = UNDOBUDGET;

static cursor currentcursor()
{
    return {charnum, blocknum, zonenum, scrollx, scrolly,
            privateedit, privateblock, privatesavedchar, privatefrommap};
}

static void setcursor(const cursor &c)
{
    charnum = static_cast<unsigned char>(c.charnum);
    blocknum = c.blocknum;
    zonenum = c.zonenum;
    scrollx = c.scrollx;
    scrolly = c.scrolly;
    privateedit = c.privateedit;
    privateblock = static_cast<unsigned char>(c.privateblock);
    privatesavedchar = static_cast<unsigned char>(c.privatesavedchar);
    privatefrommap = static_cast<unsigned char>(c.privatefrommap);
}

static void takecopy()
{
    int total = 0;
    for (int r = 0; r < NUMREGIONS; r++) {
        regionstart[r] = total;
        total += levelarrays[r].size;
    }
    committed.resize(total);
    for (int r = 0; r < NUMREGIONS; r++)
        std::memcpy(committed.data() + regionstart[r], arraybytes(levelarrays[r]), levelarrays[r].size);
}

static uint64_t currentid() { return position ? history[position - 1].id : baseid; }

void undoreset()
{
    takecopy();
    history.clear();
    historybytes = 0;
    pendingrename = false;
    position = 0;
    baseid = nextid++;
    savedid = baseid;
    savedvalid = true;
    pendingbefore = currentcursor();
    pendinglabel.clear();
    clearmessage();
}

static bool levelchanged()
{
    if (committed.empty()) return false;
    for (int r = 0; r < NUMREGIONS; r++)
        if (std::memcmp(committed.data() + regionstart[r], arraybytes(levelarrays[r]), levelarrays[r].size))
            return true;
    return false;
}

// Two changed bytes closer than this share one range: fewer ranges cost less
// than the few equal bytes stored between them.
enum { JOINGAP = 16 };

static void diffregion(int r, step &s)
{
    const unsigned char *old = committed.data() + regionstart[r];
    const unsigned char *now = arraybytes(levelarrays[r]);
    size_t n = static_cast<size_t>(levelarrays[r].size);
    if (std::memcmp(old, now, n) == 0) return;
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && std::memcmp(old + i, now + i, 8) == 0) {
            i += 8;
            continue;
        }
        if (old[i] == now[i]) {
            i++;
            continue;
        }
        size_t start = i, end = i + 1;
        for (size_t j = end; j < n && j - end < JOINGAP; j++)
            if (old[j] != now[j]) end = j + 1;
        change c;
        c.region = static_cast<uint16_t>(r);
        c.offset = static_cast<uint32_t>(start);
        c.length = static_cast<uint32_t>(end - start);
        c.dataoffset = static_cast<uint32_t>(s.data.size());
        s.data.insert(s.data.end(), old + start, old + end);
        s.data.insert(s.data.end(), now + start, now + end);
        s.changes.push_back(c);
        i = end;
    }
}

// "MAP, CHARS" from the regions a step touched, each name once.
static std::string describe(const step &s)
{
    std::string label;
    const char *last = nullptr;
    for (const change &c : s.changes) {
        const char *name = levelarrays[c.region].undoword;
        if (name == last || (label.find(name) != std::string::npos)) continue;
        if (!label.empty()) label += ", ";
        label += name;
        last = name;
    }
    return label;
}

static size_t stepbytes(const step &s)
{
    return sizeof s + s.changes.capacity() * sizeof(change) + s.data.capacity() + s.label.capacity() +
           s.namebefore.capacity() + s.nameafter.capacity();
}

static void dropoldest()
{
    historybytes -= stepbytes(history.front());
    baseid = history.front().id;
    history.pop_front();
    position--;
}

// The step of the change since the last commit; may run out of memory.
static void makestep(step &s, bool renamed)
{
    for (int r = 0; r < NUMREGIONS; r++) diffregion(r, s);
    s.before = pendingbefore;
    s.after = currentcursor();
    s.label = pendinglabel.empty() ? describe(s) : pendinglabel;
    if (renamed) {
        s.renames = true;
        s.namebefore = pendingnamebefore;
        s.nameafter = levelname;
    }
    s.changes.shrink_to_fit();
    s.data.shrink_to_fit();
}

// Allocation failures inside come back as std::bad_alloc instead of going
// to the editor's out-of-memory guard.
struct ownallocationfailures {
    std::new_handler guard = std::set_new_handler(nullptr);
    ~ownallocationfailures() { std::set_new_handler(guard); }
};

void undocommit()
{
    bool renamed = pendingrename && pendingnamebefore != levelname;
    pendingrename = false;
    if (!levelchanged() && !renamed) {
        pendinglabel.clear();
        return;
    }
    // A new change drops the steps that could have been redone.
    while (history.size() > position) {
        if (history.back().id == savedid) savedvalid = false;
        historybytes -= stepbytes(history.back());
        history.pop_back();
    }
    step s;
    for (;;) {
        try {
            ownallocationfailures own;
            s = step{};
            makestep(s, renamed);
            history.push_back(std::move(s));
            break;
        } catch (const std::bad_alloc &) {
            if (history.empty()) outofmemory();
            size_t drop = (history.size() + 1) / 2;
            while (drop--) dropoldest();
        }
    }
    pendinglabel.clear();
    step &added = history.back();
    added.id = nextid++;
    historybytes += stepbytes(added);
    position++;
    // The committed copy takes the new bytes: only what changed is copied.
    for (const change &c : added.changes)
        std::memcpy(committed.data() + regionstart[c.region] + c.offset,
                    added.data.data() + c.dataoffset + c.length, c.length);
    while (history.size() > UNDODEPTH || (history.size() > 1 && historybytes > undobudget)) dropoldest();
}

void undolabel(const char *label) { pendinglabel = label; }

void undoframe()
{
    // A stroke lasts while some button stays held from one frame to the
    // next; everything else ends with its frame.
    bool stroke = mousebuttons && prevmousebuttons;
    if (!stroke) undocommit();
    if (!levelchanged()) pendingbefore = currentcursor();
}

// Writes the old (undo) or new (redo) bytes of a step into the level and the
// committed copy.
static void apply(const step &s, bool forward)
{
    for (const change &c : s.changes) {
        const unsigned char *bytes = s.data.data() + c.dataoffset + (forward ? c.length : 0);
        std::memcpy(arraybytes(levelarrays[c.region]) + c.offset, bytes, c.length);
        std::memcpy(committed.data() + regionstart[c.region] + c.offset, bytes, c.length);
    }
    setcursor(forward ? s.after : s.before);
    if (s.renames) {
        const std::string &name = forward ? s.nameafter : s.namebefore;
        std::snprintf(levelname, sizeof levelname, "%s", name.c_str());
    }
    if (blocknum < 0 || blocknum > 255) blocknum = 0;
    zonenum &= NUMZONES - 1;
    clampscroll();
    renderall();
    pendingbefore = currentcursor();
}

int undo()
{
    undocommit();
    if (position == 0) {
        showmessage("NOTHING TO UNDO", MESSAGEFRAMES);
        return 0;
    }
    const step &s = history[--position];
    apply(s, false);
    showmessage(("UNDO: " + s.label).c_str(), MESSAGEFRAMES);
    return 1;
}

int redo()
{
    undocommit();
    if (position == history.size()) {
        showmessage("NOTHING TO REDO", MESSAGEFRAMES);
        return 0;
    }
    const step &s = history[position++];
    apply(s, true);
    showmessage(("REDO: " + s.label).c_str(), MESSAGEFRAMES);
    return 1;
}

int undosteps() { return static_cast<int>(position); }
int redosteps() { return static_cast<int>(history.size() - position); }

size_t undomemory() { return historybytes; }

// ---------------------------------------------------------------------------
// Level name
// ---------------------------------------------------------------------------
void setloadedname(const char *name)
{
    if (!pendingrename) pendingnamebefore = levelname;
    pendingrename = true;
    std::snprintf(levelname, sizeof levelname, "%s", name);
}

// The name in the naming step into the state now (nearest before it) and
// out of it (nearest after it).
void setsavedname(const char *name)
{
    std::snprintf(levelname, sizeof levelname, "%s", name);
    auto rename = [](step &s, std::string &field) {
        historybytes -= stepbytes(s);
        field = levelname;
        historybytes += stepbytes(s);
    };
    for (size_t i = position; i > 0; i--)
        if (history[i - 1].renames) {
            rename(history[i - 1], history[i - 1].nameafter);
            break;
        }
    for (size_t i = position; i < history.size(); i++)
        if (history[i].renames) {
            rename(history[i], history[i].namebefore);
            break;
        }
}

// ---------------------------------------------------------------------------
// Unsaved changes
// ---------------------------------------------------------------------------
int levelunsaved()
{
    if (levelchanged()) return 1;
    return !savedvalid || currentid() != savedid;
}

void marksaved()
{
    undocommit();
    savedid = currentid();
    savedvalid = true;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
char messagetext[TEXTBYTES];
static int messageframes = 0;   // frames left; 0 with text: until the next key

void showmessage(const char *text, int frames)
{
    std::snprintf(messagetext, sizeof messagetext, "%s", text);
    messageframes = frames;
}

int messageframesleft() { return messagetext[0] ? messageframes : 0; }

void clearmessage()
{
    messagetext[0] = 0;
    messageframes = 0;
}

void messageframe(int frames, int key)
{
    if (!messagetext[0]) return;
    if (key) {
        clearmessage();
        return;
    }
    if (messageframes > 0) {
        messageframes -= frames;
        if (messageframes <= 0) clearmessage();
    }
}
