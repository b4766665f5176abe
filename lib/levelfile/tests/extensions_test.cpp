// The lists of level file extensions that the build writes for the scripts
// and the web page (extensions.cmake reads them out of the file table's
// source): they must name the compiled table's files, in its order.
#include "levelfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string filetext(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(LevelFileExtensionLists, TextListIsTheTable)
{
    std::string expected;
    for (const levelfile::filelayout &f : levelfile::files) {
        ASSERT_EQ(f.extension[0], '.');
        expected += std::string(f.extension + 1) + "\n";
    }
    EXPECT_EQ(filetext(LEVELFILE_EXTENSIONS_TEXT), expected);
}

TEST(LevelFileExtensionLists, ScriptListIsTheTable)
{
    std::string list;
    for (const levelfile::filelayout &f : levelfile::files)
        list += std::string(list.empty() ? "" : ", ") + "'" + f.extension + "'";
    std::string script = filetext(LEVELFILE_EXTENSIONS_JS);
    EXPECT_NE(script.find("\nconst LEVELFILE_EXTENSIONS = [" + list + "];\n"), std::string::npos) << script;
}
