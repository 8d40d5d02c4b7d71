// The file and folder pickers answered through their sink: a path taken as a person gives it,
// the checks a picker makes before it takes one, and no answer cancelling.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/quiet_sinks.h"
#include "support/test_env.h"
#include "ui/msgbox.h"
#include "ui/pickers.h"
#include "win/window.h"

namespace {

class PickerTest : public ::testing::Test {
protected:
    std::wstring Dir() const { return dir.path().wstring(); }
    orvtest::QuietSinks sinks;
    orvtest::TempDir dir{"pickers"};
};

struct PickerFile {
    std::wstring folder;
    wchar_t path[MAX_PATH] = {};
    wchar_t title[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    PickerFile(const std::wstring& initialDir, DWORD flags) : folder(initialDir) {
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFile = path;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = MAX_PATH;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrFilter = L"XML Files (*.xml)\0*.xml\0All files (*.*)\0*.*\0\0";
        ofn.lpstrDefExt = L"xml";
        ofn.Flags = flags;
    }
};

TEST_F(PickerTest, FilePickersTakeTheAnswerWithItsDefaultExtensionOrAreCancelled) {
    std::ofstream(dir.path() / "links.xml") << "<links/>";
    struct Case {
        const char* what;
        bool save;
        DWORD flags;
        orv::PickerSink::Answer answer;
        std::vector<int> boxAnswers;
        BOOL result;
        std::wstring path;  // relative to the folder; empty: none taken
        std::size_t boxes;
    };
    const std::vector<Case> cases = {
        {"open an existing file", false, OFN_FILEMUSTEXIST, L"links", {}, TRUE, L"links.xml", 0},
        {"open a missing file", false, OFN_FILEMUSTEXIST, L"missing.xml", {}, FALSE, L"", 1},
        {"open in a missing folder", false, OFN_PATHMUSTEXIST, L"nowhere/a.xml", {}, FALSE, L"", 1},
        {"save a new file", true, OFN_OVERWRITEPROMPT, L"new", {}, TRUE, L"new.xml", 0},
        {"save over a file, unattended", true, OFN_OVERWRITEPROMPT, L"links.xml", {}, FALSE, L"", 1},
        {"save over a file, agreed", true, OFN_OVERWRITEPROMPT, L"links.xml", {IDYES}, TRUE, L"links.xml", 1},
        {"cancelled by the person", true, 0, std::nullopt, {}, FALSE, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        for (int a : c.boxAnswers) orv::MessageBoxSink::ScriptAnswers({a});
        orv::PickerSink::ScriptAnswers({c.answer});
        PickerFile f(Dir(), c.flags);
        BOOL r = c.save ? GetSaveFileNameW(&f.ofn) : GetOpenFileNameW(&f.ofn);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(orv::MessageBoxSink::ShownCount(), c.boxes);
        if (c.result) {
            EXPECT_EQ(std::wstring(f.path), Dir() + L"/" + c.path);
            EXPECT_EQ(std::wstring(f.title), c.path);
            EXPECT_EQ(std::wstring(f.path + f.ofn.nFileOffset), c.path);
            EXPECT_EQ(std::wstring(f.path + f.ofn.nFileExtension), L"xml");
        }
    }
    // The file the unattended box protected is as it was: pickers never write.
    std::ifstream in(dir.path() / "links.xml");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "<links/>");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.xml"));
    std::vector<orv::PickerRecord> shown = orv::PickerSink::Shown();
    ASSERT_EQ(shown.size(), cases.size());
    EXPECT_EQ(shown[0].kind, orv::PickerKind::Open);
    EXPECT_EQ(shown[3].kind, orv::PickerKind::Save);
    EXPECT_EQ(shown[0].filters.size(), 2u);
    EXPECT_EQ(shown[0].filters[0].second, L"*.xml");
    EXPECT_EQ(shown[0].defaultExt, L"xml");
}

TEST_F(PickerTest, NobodyAnsweringCancelsAndBadBuffersAnswerTheirError) {
    PickerFile f(Dir(), OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(GetSaveFileNameW(&f.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(orv::PickerSink::Shown().size(), 1u);
    EXPECT_TRUE(orv::PickerSink::Shown()[0].unattended);
    EXPECT_TRUE(orv::PickerSink::Shown()[0].cancelled);

    orv::PickerSink::SetHandler([](const orv::PickerRecord& r) -> orv::PickerSink::Answer {
        return r.initialDir + L"/" + std::wstring(300, L'x');
    });
    EXPECT_FALSE(GetSaveFileNameW(&f.ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

int CALLBACK PickerFolderCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    auto* initial = reinterpret_cast<const std::wstring*>(data);
    if (msg == BFFM_INITIALIZED && !initial->empty())
        SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(initial->c_str()));
    if (msg == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

TEST_F(PickerTest, FolderPickerTalksToItsCallbackAndReturnsTheChosenPath) {
    std::filesystem::create_directory(dir.path() / "Attachments");
    const std::wstring initial = Dir();
    const std::wstring chosen = Dir() + L"/Attachments";
    std::wstring seenSelection;
    orv::PickerSink::SetHandler([&](const orv::PickerRecord& r) -> orv::PickerSink::Answer {
        seenSelection = r.initialDir;
        EXPECT_TRUE(IsWindow(r.window));
        return chosen;
    });
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW bi{};
    bi.pszDisplayName = display;
    bi.lpszTitle = L"Extract attachments to a folder";
    bi.ulFlags = BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    bi.lpfn = PickerFolderCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&initial);
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
    EXPECT_EQ(std::wstring(path), chosen);
    EXPECT_EQ(std::wstring(display), L"Attachments");
    IMalloc* shellMemory = nullptr;
    ASSERT_EQ(SHGetMalloc(&shellMemory), S_OK);
    shellMemory->Free(pidl);
    EXPECT_EQ(seenSelection, initial);
    std::vector<orv::PickerRecord> shown = orv::PickerSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, orv::PickerKind::Folder);
    EXPECT_EQ(shown[0].statusText, chosen);
    EXPECT_EQ(shown[0].flags, 0x54u);

    // A folder without a file-system path, a path that is not an existing folder where one is
    // required, and no answer at all.
    orv::PickerSink::SetHandler(nullptr);
    orv::PickerSink::ScriptAnswers({L"", Dir() + L"/none", std::nullopt});
    pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    EXPECT_FALSE(SHGetPathFromIDListW(pidl, path));
    ILFree(pidl);
    bi.ulFlags |= BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    ITEMIDLIST foreign{{sizeof(ITEMIDLIST), {0}}};
    EXPECT_FALSE(SHGetPathFromIDListW(&foreign, path));
}

}  // namespace
