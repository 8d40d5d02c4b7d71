// Whether a path lies inside a folder as the file system resolves both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/textconv.h"
#include "process/fileapi.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

class PathInside : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_dir.path();
        fs::create_directories(m_root / "box" / "sub");
        fs::create_directories(m_root / "boxes");
        fs::create_directories(m_root / "outside");
        std::ofstream(m_root / "box" / "file.txt") << "x";
        std::ofstream(m_root / "outside" / "secret.txt") << "s";
        fs::create_symlink(m_root / "outside" / "secret.txt", m_root / "box" / "link-out.txt");
        fs::create_symlink(m_root / "outside" / "missing.txt", m_root / "box" / "dangling-out.txt");
        fs::create_symlink(m_root / "box" / "file.txt", m_root / "box" / "link-in.txt");
        fs::create_directory_symlink(m_root / "outside", m_root / "box" / "dir-out");
        fs::create_symlink(m_root / "box" / "loop-b", m_root / "box" / "loop-a");
        fs::create_symlink(m_root / "box" / "loop-a", m_root / "box" / "loop-b");
    }
    std::wstring In(const std::string& relative) const { return orv::Utf8ToWide((m_root / relative).string()); }
    orvtest::TempDir m_dir{"pathinside"};
    fs::path m_root;
};

TEST_F(PathInside, ResolvesDotsAndLinksBeforeDeciding) {
    const std::wstring box = In("box");
    struct Case {
        std::wstring path;
        BOOL inside;
    };
    const Case cases[] = {
        {In("box/file.txt"), TRUE},
        {In("box/new-file.txt"), TRUE},            // not there yet
        {In("box/sub/deeper/new.txt"), TRUE},
        {In("box/sub/../file.txt"), TRUE},
        {In("box/link-in.txt"), TRUE},             // a link that stays inside
        {In("box"), FALSE},                        // the folder itself
        {In("box/"), FALSE},
        {In("box/../outside/secret.txt"), FALSE},
        {In("box/sub/../../outside/x.txt"), FALSE},
        {In("boxes/file.txt"), FALSE},             // a sibling whose name starts alike
        {In("box/link-out.txt"), FALSE},           // a link out of the folder
        {In("box/dangling-out.txt"), FALSE},       // a link to a file not there yet
        {In("box/dir-out/secret.txt"), FALSE},     // a linked directory out of it
        {In("box/loop-a"), FALSE},                 // a loop of links
        {L"", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orv::IsPathInsideFolder(c.path.c_str(), box.c_str()), c.inside) << orv::WideToUtf8(c.path);
}

TEST_F(PathInside, TakesBackslashesAndAFolderWithATrailingSeparator) {
    std::wstring path = In("box/sub/new.txt");
    std::wstring folder = In("box") + L"\\";
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    EXPECT_TRUE(orv::IsPathInsideFolder(path.c_str(), folder.c_str()));
    EXPECT_FALSE(orv::IsPathInsideFolder(path.c_str(), L""));
    EXPECT_FALSE(orv::IsPathInsideFolder(nullptr, folder.c_str()));
}

}  // namespace
