// The private append-only file (the SQL trace's file): created for the owner alone, never
// through a link, appended to by several writers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileapi.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring Path(const fs::path& file) { return orv::Utf8ToWide(file.string()); }

TEST(PrivateAppendFile, CreatesForTheOwnerOnlyAndAppendsFromEveryWriter) {
    orvtest::TempDir dir("append");
    const fs::path file = dir.path() / "log.TRC";
    orv::PrivateAppendFile first, second;
    ASSERT_TRUE(first.Open(Path(file).c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(second.Open(Path(file).c_str()));  // an existing file is opened, not replaced
    EXPECT_TRUE(first.Append("one ", 4));
    EXPECT_TRUE(second.Append("two ", 4));
    EXPECT_TRUE(first.Append("three", 5));  // at the end, after the other writer's bytes
    EXPECT_EQ(Content(file), "one two three");
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(first.Append("x", 1));
    // Reopened later: appended, never truncated.
    ASSERT_TRUE(first.Open(Path(file).c_str()));
    EXPECT_TRUE(first.Append("!", 1));
    EXPECT_EQ(Content(file), "one two three!");
}

TEST(PrivateAppendFile, RefusesLinksDirectoriesAndWriteProtectedFiles) {
    orvtest::TempDir dir("append");
    const fs::path target = dir.path() / "elsewhere.txt";
    std::ofstream(target) << "keep";
    const fs::path link = dir.path() / "link.TRC";
    fs::create_symlink(target, link);
    const fs::path dangling = dir.path() / "dangling.TRC";
    fs::create_symlink(dir.path() / "missing.txt", dangling);
    const fs::path readOnly = dir.path() / "readonly.TRC";
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read);
    struct Case {
        fs::path path;
        const char* what;
    };
    for (const Case& c : {Case{link, "a link to a file"}, Case{dangling, "a link to nothing"},
                          Case{dir.path(), "a directory"}, Case{readOnly, "a write-protected file"}}) {
        orv::PrivateAppendFile file;
        EXPECT_FALSE(file.Open(Path(c.path).c_str())) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
        EXPECT_FALSE(file.IsOpen()) << c.what;
    }
    EXPECT_EQ(Content(target), "keep");
    EXPECT_FALSE(fs::exists(dir.path() / "missing.txt"));  // nothing made through the link
    EXPECT_EQ(Content(readOnly), "old");

    orv::PrivateAppendFile file;
    EXPECT_FALSE(file.Open(Path(dir.path() / "no-such-dir" / "x.TRC").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(file.Open(L""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
