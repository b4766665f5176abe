// names.txt: the five name lists, comments, long lines, "end" markers.
#include "editortest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Runs readnames in a private directory holding the given names.txt (or
// none when text is null).
class Names : public ::testing::Test {
protected:
    tempfolder dir;
    char *old = nullptr;
    void SetUp() override
    {
        old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(old), 0);
        std::free(old);
    }
    void read(const char *text)
    {
        std::strcpy(levelname, "old");
        resetnames();
        if (text) writetext("names.txt", text);
        readnames();
    }
};

// Counts entries that differ from the shared default.
int named(const char **list, int count)
{
    int n = 0;
    for (int i = 0; i < count; i++)
        if (list[i] != defaultname) n++;
    return n;
}

int allnamed()
{
    return named(actornames, 256) + named(weaponnames, 256) + named(lowfieldnames, 8) +
           named(attrnames, 128) + named(midfieldnames, 4);
}

// Every entry of the five lists, in order.
std::vector<std::string> allnames()
{
    std::vector<std::string> all;
    for (auto *list : {actornames, weaponnames}) for (int i = 0; i < 256; i++) all.push_back(list[i]);
    for (int i = 0; i < 8; i++) all.push_back(lowfieldnames[i]);
    for (int i = 0; i < 128; i++) all.push_back(attrnames[i]);
    for (int i = 0; i < 4; i++) all.push_back(midfieldnames[i]);
    return all;
}

std::string lines(const char *prefix, int count)
{
    std::string out;
    for (int i = 0; i < count; i++) out += prefix + std::to_string(i) + "\n";
    return out;
}

} // namespace

TEST_F(Names, MissingFileLeavesEveryNameBlank)
{
    read(nullptr);
    EXPECT_EQ(allnamed(), 0);
    EXPECT_STREQ(actornames[0], " ");
    EXPECT_STREQ(midfieldnames[3], " ");
    EXPECT_STREQ(levelname, "");
}

struct namescase {
    const char *what;
    const char *text;
    // expected: list, index, text
    struct entry {
        const char **list;
        int index;
        const char *name;
    };
    std::vector<entry> entries;
    int count;  // entries named in all lists
};

TEST_F(Names, SectionsAndLines)
{
    const namescase cases[] = {
        {"three actors, two weapons",
         "PLAYER\nGUARD\nDRONE\nend\nPISTOL\nLASER\nend\n",
         {{actornames, 0, "PLAYER"}, {actornames, 2, "DRONE"}, {weaponnames, 1, "LASER"},
          {actornames, 3, " "}, {weaponnames, 2, " "}, {lowfieldnames, 0, " "}},
         5},
        {"comments are skipped wherever they stand",
         "; actors\nPLAYER\n  indented\nGUARD\n;x\nend\n",
         {{actornames, 0, "PLAYER"}, {actornames, 1, "GUARD"}},
         2},
        {"an empty line takes an entry",
         "A\n\nC\n",
         {{actornames, 0, "A"}, {actornames, 1, "\n"}, {actornames, 2, "C"}},
         3},
        {"last line without newline loses its last character",
         "ALPHA\nOMEGA",
         {{actornames, 0, "ALPHA"}, {actornames, 1, "OMEG"}},
         2},
        {"a one-character last line keeps it",
         "X",
         {{actornames, 0, "X"}},
         1},
        {"end is compared exactly",
         "end \nend\nW\n",
         {{actornames, 0, "end "}, {weaponnames, 0, "W"}},
         2},
        {"empty sections",
         "end\nend\nSTAND\nend\nNONE\nend\nM0\nend\nM2\nM3\nextra\n",
         {{lowfieldnames, 0, "STAND"}, {attrnames, 0, "NONE"}, {midfieldnames, 0, "M0"},
          {midfieldnames, 1, "end"}, {midfieldnames, 2, "M2"}, {midfieldnames, 3, "M3"}},
         6},
        {"CR LF line ends read as LF",
         "A\r\nend\r\nB\r\n\r\nC\r",
         {{actornames, 0, "A"}, {weaponnames, 0, "B"}, {weaponnames, 1, "\n"}, {weaponnames, 2, "C"}},
         4},
        {"a CR alone is part of the name",
         "A\rB\nend\r\n",
         {{actornames, 0, "A\rB"}},
         1},
    };
    for (const namescase &c : cases) {
        read(c.text);
        for (auto &e : c.entries) EXPECT_STREQ(e.list[e.index], e.name) << c.what;
        EXPECT_EQ(allnamed(), c.count) << c.what;
    }
}

TEST_F(Names, LongLineGivesTwoEntries)
{
    std::string first(79, 'a'), rest(21, 'b');
    read((first + rest + "\nNEXT\n").c_str());
    EXPECT_EQ(std::string(actornames[0]), first.substr(0, 78));
    EXPECT_EQ(std::string(actornames[1]), rest);
    EXPECT_STREQ(actornames[2], "NEXT");
}

TEST_F(Names, LongCommentContinuesAsAName)
{
    // Only the first 79 characters of a long line are the comment; the rest
    // arrives as a line of its own.
    read((";" + std::string(78, 'c') + "TAIL\n").c_str());
    EXPECT_STREQ(actornames[0], "TAIL");
}

TEST_F(Names, FullSectionClosesWithoutEnd)
{
    // 256 actor names and an "end": the section is full before the "end",
    // which then closes the weapon section at once, empty.
    std::string text = lines("ACT", 256) + "end\n" + "SHOTGUN\n" + "end\n";
    read(text.c_str());
    EXPECT_STREQ(actornames[255], "ACT255");
    EXPECT_EQ(named(weaponnames, 256), 0);
    EXPECT_STREQ(lowfieldnames[0], "SHOTGUN");
    EXPECT_EQ(named(attrnames, 128), 0);
}

TEST_F(Names, EveryListFilled)
{
    std::string text = lines("A", 256) + lines("W", 256) + lines("L", 8) + lines("T", 128) + lines("M", 5);
    read(text.c_str());
    EXPECT_EQ(allnamed(), 652);
    EXPECT_STREQ(weaponnames[255], "W255");
    EXPECT_STREQ(lowfieldnames[7], "L7");
    EXPECT_STREQ(attrnames[127], "T127");
    EXPECT_STREQ(midfieldnames[3], "M3");
}

TEST_F(Names, ReadingAgainStartsFromBlanks)
{
    read("ONE\nTWO\n");
    read("THREE\n");
    EXPECT_STREQ(actornames[0], "THREE");
    EXPECT_STREQ(actornames[1], " ");
}

TEST_F(Names, BinaryGarbageIsHarmless)
{
    std::string text;
    for (int i = 0; i < 5000; i++) text += static_cast<char>((i * 131 + 7) % 256);
    read(text.c_str());
    for (const char **list : {actornames, weaponnames}) 
        for (int i = 0; i < 256; i++) ASSERT_LT(std::strlen(list[i]), 80u);
}

TEST_F(Names, SampleNamesFile)
{
    std::string text;
    {
        std::ifstream in(samplefile("names.txt"), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(text.empty());
    read(text.c_str());
    EXPECT_STREQ(actornames[1], "ITEM");
    EXPECT_STREQ(actornames[2], "PLAYER");
    EXPECT_STREQ(weaponnames[5], "MEDKIT");
    EXPECT_STREQ(lowfieldnames[7], "SCRIPTED");
    EXPECT_STREQ(attrnames[5], "EXPLODES");
    EXPECT_STREQ(midfieldnames[0], "ALWAYS");
    EXPECT_STREQ(midfieldnames[3], "NEVER");
}

// A names.txt saved with CR LF line ends reads exactly like the same file
// with LF ends: no name keeps a CR and "end" closes its section.
TEST_F(Names, CrLfFileReadsLikeLf)
{
    std::ifstream in(std::string(EDITOR_TEST_DATA) + "/names-crlf.txt", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(text.empty());
    read(text.c_str());
    std::vector<std::string> crlf = allnames();
    std::string lf;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    read(lf.c_str());
    EXPECT_EQ(crlf, allnames());
    EXPECT_STREQ(actornames[0], "PLAYER");
    EXPECT_STREQ(actornames[1], "GUARD");
    EXPECT_STREQ(weaponnames[0], "PISTOL");
    EXPECT_EQ(allnamed(), 3);
}

namespace {

// The reading rules one character at a time, as the reader must apply them:
// a line is at most 79 characters up to and with its LF, a CR LF reads as
// one LF, lines starting with a space or ';' are comments, a kept line
// loses its last character when it has more than one, and "end" closes
// every section but the last.
std::vector<std::string> namesbyrule(const std::string &text)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size();) {
        std::string line;
        while (line.size() < 79 && i < text.size()) {
            char c = text[i++];
            if (c == '\r' && i < text.size() && text[i] == '\n') c = text[i++];
            line += c;
            if (c == '\n') break;
        }
        if (line[0] == ' ' || line[0] == ';') continue;
        line = line.substr(0, std::strlen(line.c_str()));   // a zero byte ends the name
        if (line.size() > 1) line.pop_back();
        lines.push_back(line);
    }
    std::vector<std::string> all;
    size_t next = 0;
    const int counts[5] = {256, 256, 8, 128, 4};
    for (int sec = 0; sec < 5; sec++) {
        int i = 0;
        for (; i < counts[sec] && next < lines.size(); i++) {
            if (sec < 4 && lines[next] == "end") {
                next++;
                break;
            }
            all.push_back(lines[next++]);
        }
        for (; i < counts[sec]; i++) all.push_back(" ");
    }
    return all;
}

} // namespace

// The file is read through a buffer refilled every few kilobytes and text
// in memory in one piece; both must follow the rules exactly, also where a
// line, a CR LF or a 79-character cut meets the end of a refill.
TEST_F(Names, FileAndMemoryFollowTheRulesAcrossRefills)
{
    std::vector<std::string> texts;
    // A line of 77 to 81 characters ending in CR LF, starting at each of the
    // 90 places before the end of the first 4096 bytes, so that every part
    // of it in turn meets the end of the buffer.
    for (size_t len = 77; len <= 81; len++)
        for (size_t shift = 1; shift <= 90; shift++) {
            std::string t = "X" + std::string(4096 - shift - 2, ';') + "\n";
            texts.push_back(t + std::string(len, 'n') + "\r\nend\r\nLAST\r");
        }
    // Random texts of the characters that matter, up to 12 KB.
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char alphabet[] = {'a', 'b', '\r', '\n', '\n', ' ', ';', 'e', 'n', 'd', '\0'};
    for (int t = 0; t < 150; t++) {
        std::string text;
        size_t len = next() % 12000;
        for (size_t i = 0; i < len; i++) text += alphabet[next() % sizeof alphabet];
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        std::vector<std::string> expected = namesbyrule(text);
        resetnames();
        writetext("names.txt", text);
        readnames();
        ASSERT_EQ(allnames(), expected) << ::testing::PrintToString(text);
        resetnames();
        readnamesfrom(text.data(), text.size());
        ASSERT_EQ(allnames(), expected) << ::testing::PrintToString(text);
    }
}

namespace {

// A names.txt that is a FIFO with no writer, or a folder, would block the
// start or never end: it counts as missing and the lists keep their
// defaults. (A blocking open would hang this test, not fail it: the FIFO
// case has no writer at all.)
TEST_F(Names, OnlyAPlainFileIsRead)
{
    struct notplain {
        const char *what;
        int (*make)(const char *);
    };
    const notplain cases[] = {
        {"fifo", [](const char *n) { return mkfifo(n, 0600); }},
        {"folder", [](const char *n) { return mkdir(n, 0700); }},
    };
    for (const notplain &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make("names.txt"), 0);
        read(nullptr);
        EXPECT_EQ(allnamed(), 0);
        ASSERT_EQ(std::remove("names.txt"), 0);
    }
}

}  // namespace
