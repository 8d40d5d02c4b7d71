// The string-table file format, and every string table of the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/resources.h"
#include "support/test_env.h"

using namespace std::string_literals;

TEST(StringTableFormat, AcceptedForms) {
    std::map<UINT, std::wstring> table;
    std::string error;
    ASSERT_TRUE(orv::ParseStringTable("\xEF\xBB\xBF# comment\n\n   \t\n  # indented comment\r\n"
                                      "1\tplain\r\n"
                                      "2\t\\n\\r\\t\\\\\\\"\\'\\0.\n"
                                      "3\t\\u00e9\\U0001F600\\u20AC\n"
                                      "4\t\n"
                                      "65535\tno final line end",
                                      table, error))
        << error;
    EXPECT_EQ(table.at(1), L"plain");
    EXPECT_EQ(table.at(2), L"\n\r\t\\\"'\0."s);
    EXPECT_EQ(table.at(3), L"\u00e9\U0001F600\u20ac");
    EXPECT_EQ(table.at(4), L"");
    EXPECT_EQ(table.at(65535), L"no final line end");
    EXPECT_EQ(table.size(), 5u);
}

TEST(StringTableFormat, FaultsNameTheLineAndLoadNothing) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"1\tok\nabc\ttext\n", "line 2: an entry must start with a decimal id"},
        {"1 text\n", "line 1: the id must be followed by one TAB"},
        {"12\n", "line 1: the id must be followed by one TAB"},
        {"-1\tx\n", "line 1: an entry must start with a decimal id"},
        {"65536\tx\n", "line 1: id out of range 0..65535"},
        {"1234567\tx\n", "line 1: id out of range 0..65535"},
        {"5\ta\n5\tb\n", "line 2: id 5 appears twice"},
        {"5\t\n5\tb\n", "line 2: id 5 appears twice"},
        {"1\tbad \\q\n", "line 1: unknown escape \\q"},
        {"1\tends with \\", "line 1: backslash at the end of the line"},
        {"1\t\\u12\n", "line 1: escape \\u needs 4 hex digits"},
        {"1\t\\u12G4\n", "line 1: escape \\u needs 4 hex digits"},
        {"1\t\\uD800\n", "line 1: escape gives no valid character"},
        {"1\t\\U00110000\n", "line 1: escape gives no valid character"},
        {"# x\n1\tGr\xC3\n", "line 2: text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        std::map<UINT, std::wstring> table{{9, L"old"}};
        std::string error;
        EXPECT_FALSE(orv::ParseStringTable(c.text, table, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(table.empty()) << c.text;
    }
}

// Every module's string table in the source tree must load: a fault here would leave a
// module without any of its texts at run time.
TEST(StringTableFormat, EverySourceTableParses) {
    namespace fs = std::filesystem;
    const fs::path root = orvtest::SourceDir();
    ASSERT_TRUE(fs::exists(root / "platform" / "base" / "resources.h")) << root;
    int checked = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0)) {
            it.disable_recursion_pending();
            continue;
        }
        if (name != "strings.txt" || it->path().parent_path().filename() != "resources") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::map<UINT, std::wstring> table;
        std::string error;
        EXPECT_TRUE(orv::ParseStringTable(content.str(), table, error)) << it->path() << ": " << error;
        ++checked;
    }
    EXPECT_GE(checked, 5);  // the five deliverables have one each
}
