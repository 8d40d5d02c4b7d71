// The collection interface on the check list box: owned records freed with their items and
// the window, export of the rows with separator quoting (compared byte for byte with fixture
// files), the clipboard copy of the selection, the enabled-message question and the
// selection-change message the parent gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "base/file.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/ovapp.h"
#include "process/globalmem.h"
#include "support/scoped_home.h"
#include "support/text.h"
#include "control_test_util.h"
#include "item_list_dialog.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "win/clipboard.h"

namespace collectiontest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr int kListId = 1241;

// A record that counts its own deletion.
class CCountedRecord : public CMapWordToString {
public:
    CCountedRecord(int* deleted, const wchar_t* name) : m_deleted(deleted) { SetAt(1, name); }
    ~CCountedRecord() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// A check list that shows three named columns, as the grids do.
class CColumnCheckList : public CCheckListBoxCtrl {
public:
    BOOL GetColumnNames(CStringArray& names) override {
        names.RemoveAll();
        for (const wchar_t* name : {L"Name", L"City", L"Note"}) names.Add(name);
        return TRUE;
    }
    BOOL GetColumnHeader(CString& header) override {
        header = L"Name\tCity\tNote";
        return TRUE;
    }
};

// A dialog that notes the selection-change messages of its list.
class CSelChangeDialog : public CDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CCollectionCtrl::SelChangeMessage()) notes.push_back({wParam, reinterpret_cast<HWND>(lParam)});
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, HWND>> notes;
};

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

// Notes the status progress it shows; answers a break request after `breakAfter` questions
// (-1: never).
class CExportNotingApp : public COVApp {
public:
    using COVApp::COVApp;
    BOOL IsBreakRequested() override { return breakAfter >= 0 && questions++ >= breakAfter; }
    void ShowStatusProgress(const orv::TextOrId& text, int position, int maximum) override {
        progress.push_back(Narrow(text.Resolve()) + "|" + std::to_string(position) + "|" + std::to_string(maximum));
    }
    int breakAfter = -1;
    int questions = 0;
    std::vector<std::string> progress;
};

class CollectionCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CExportNotingApp>(L"CollectionCtrlTest");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orvtest::MakeItemListDialog(m_dialog, m_list, kListId);
        if (HasFatalFailure()) return;
        m_dir = m_home.path() / "export";
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
    }
    void AddRows() {
        for (const wchar_t* row : {L"Ann\tParis, France\tplain", L"Bob\tsays \"hi\"\tQ%Z!@#Q%Z",
                                   L"Cy\t\"a\",b\tline1\r\nline2", L"D\u00e9\t\u20ac12\t"})
            ASSERT_GE(m_list.AddItem(row), 0);
    }
    // Exports into a new file; the answer and the file's bytes.
    std::pair<int, std::string> Export(const char* name, BOOL selectedOnly, const CStringArray* columns, BOOL ansi) {
        const std::filesystem::path path = m_dir / name;
        int rows = 0;
        {
            CFile file(CString(path.wstring().c_str()), CFile::modeCreate | CFile::modeWrite);
            rows = m_list.ExportRows(&file, L",", L"\r\n", selectedOnly, columns, ansi);
        }
        return {rows, ReadBytes(path)};
    }
    std::vector<int> Selected() {
        CArray<int, int> indexes;
        m_list.GetSelectedIndices(indexes);
        return std::vector<int>(indexes.GetData(), indexes.GetData() + indexes.GetSize());
    }

    orvtest::ScopedHome m_home;
    std::unique_ptr<CExportNotingApp> m_app;
    CSelChangeDialog m_dialog;
    CColumnCheckList m_list;
    std::filesystem::path m_dir;
};

TEST_F(CollectionCtrlTest, OwnedRecordsGoWithTheirItemsAndWithTheWindow) {
    int deleted = 0;
    EXPECT_EQ(-1, m_list.DeleteItemData(0));  // owns nothing yet
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        ASSERT_GE(m_list.AddRecordItem(name, new CCountedRecord(&deleted, name)), 0);
    ASSERT_TRUE(m_list.GetOwnsRecords());
    CMapWordToString wanted;
    wanted.SetAt(1, L"c");
    EXPECT_EQ(2, m_list.FindItemByRecord(wanted, -5));
    EXPECT_EQ(-1, m_list.FindItemByRecord(wanted, 3));

    EXPECT_EQ(3, m_list.DeleteItem(0));
    EXPECT_EQ(1, deleted);
    // A new text keeps a copy of the record in the item's place; the old record goes.
    ASSERT_TRUE(m_list.SetItemText(1, L"renamed"));
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(1, m_list.FindItemByRecord(wanted, 0));
    CString text;
    ASSERT_TRUE(m_list.GetItemText(1, text));
    EXPECT_EQ(CString(L"renamed"), text);

    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"renamed"));
    ASSERT_NE(nullptr, m_list.GetSelectedRecord());
    EXPECT_TRUE(m_list.GetSelectedRecord()->IsEqual(wanted));
    EXPECT_EQ(nullptr, m_list.GetItemRecord(-1));

    m_dialog.DestroyWindow();  // the last two counted records go with the window
    EXPECT_EQ(4, deleted);
    EXPECT_FALSE(m_list.GetOwnsRecords());
}

TEST_F(CollectionCtrlTest, AComboBoxFreesItsRecordsWhenItsDialogGoes) {
    CDialog dialog;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(dialog, combo, 1243);
    if (HasFatalFailure()) return;
    int deleted = 0;
    for (const wchar_t* name : {L"a", L"b", L"c"})
        ASSERT_GE(combo.AddRecordItem(name, new CCountedRecord(&deleted, name)), 0);
    EXPECT_EQ(2, combo.DeleteItem(0));
    EXPECT_EQ(1, deleted);
    dialog.DestroyWindow();  // its popup list goes before the combo box
    EXPECT_EQ(3, deleted);
}

TEST_F(CollectionCtrlTest, AComboBoxFindsTheFirstEntryBeginningWithTheTextIgnoringCase) {
    CDialog dialog;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(dialog, combo, 1243);
    if (HasFatalFailure()) return;
    for (const wchar_t* text : {L"Amsterdam\tNL", L"Berlin\tDE", L"Bern\tCH"}) ASSERT_GE(combo.AddItem(text, 7), 0);
    struct Case {
        const wchar_t* text;
        int want;
    } cases[] = {{L"", 0}, {nullptr, -1}, {L"erl", -1}, {L"ber", 1}, {L"bern\tch", 2}, {L"BERLIN", 1}, {L"Paris", -1}};
    for (const Case& c : cases) EXPECT_EQ(c.want, combo.FindItemText(c.text)) << (c.text ? Narrow(c.text) : "null");
    const UINT ask = CCollectionCtrl::IsMsgEnabledMessage();
    EXPECT_EQ(0, ::SendMessageW(combo.GetSafeHwnd(), ask, WM_COPY, 0));
    EXPECT_EQ(2, combo.SelectItemText(L"Bern"));
    EXPECT_EQ(1, ::SendMessageW(combo.GetSafeHwnd(), ask, WM_COPY, 0));
    CStringArray columns;
    ASSERT_TRUE(combo.GetItemColumns(2, columns));
    EXPECT_EQ(2, columns.GetSize());
    dialog.DestroyWindow();
}

TEST_F(CollectionCtrlTest, ResetContentFreesEveryRecordAndPlainDataIsNeverFreed) {
    int deleted = 0;
    m_list.AddRecordItem(L"a", new CCountedRecord(&deleted, L"a"));
    m_list.AddRecordItem(L"b", new CCountedRecord(&deleted, L"b"));
    m_list.ResetContent();
    EXPECT_EQ(2, deleted);
    EXPECT_FALSE(m_list.GetOwnsRecords());
    EXPECT_EQ(0, m_list.AddItem(L"plain", 12345));  // a plain data word is not a record
    EXPECT_EQ(-1, m_list.DeleteItemData(0));
    EXPECT_EQ(nullptr, m_list.GetItemRecord(0));
}

TEST_F(CollectionCtrlTest, ExportWritesQuotedValuesByteForByte) {
    AddRows();
    CStringArray same, differing;
    for (const wchar_t* name : {L"Name", L"City", L"Note"}) same.Add(name);
    for (const wchar_t* name : {L"Note", L"Name", L"Phone"}) differing.Add(name);
    struct Case {
        const char* name;
        const CStringArray* columns;
        BOOL ansi;
        const char* fixture;
    } cases[] = {
        {"all, ansi", nullptr, TRUE, "export_all_ansi.csv"},
        {"all, utf-16", nullptr, FALSE, "export_all_utf16.csv"},
        {"columns as the control's", &same, TRUE, "export_all_ansi.csv"},
        {"columns differing", &differing, TRUE, "export_mapped_ansi.csv"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto [rows, bytes] = Export(("case" + std::to_string(n++) + ".csv").c_str(), FALSE, c.columns, c.ansi);
        EXPECT_EQ(4, rows) << c.name;
        EXPECT_EQ(ReadBytes(Fixture(c.fixture)), bytes) << c.name;
    }
}

TEST_F(CollectionCtrlTest, ExportOfTheSelectionTakesTheSelectedRowsOrTheCurrentOne) {
    AddRows();
    // Nothing selected, no current row: the header alone.
    auto [rows, bytes] = Export("none.csv", TRUE, nullptr, TRUE);
    EXPECT_EQ(0, rows);
    EXPECT_EQ("Name,City,Note\r\n", bytes);

    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"Bob\tsays \"hi\"\tQ%Z!@#Q%Z"));
    WindowDriver::PressWith({VK_SHIFT}, VK_DOWN);
    EXPECT_EQ((std::vector<int>{1, 2}), Selected());
    std::tie(rows, bytes) = Export("selected.csv", TRUE, nullptr, TRUE);
    EXPECT_EQ(2, rows);
    EXPECT_EQ("Name,City,Note\r\nBob,says \"hi\",Q%Z!@#Q%Z\r\nCy,\"\"\"a\"\",b\",\"line1\r\nline2\"\r\n", bytes);
}

TEST_F(CollectionCtrlTest, ABreakStopsTheExportAfterTheCurrentRowWhileTheBarCountsTheRows) {
    AddRows();
    m_app->breakAfter = 2;  // the third question finds a break
    const auto [rows, bytes] = Export("break.csv", FALSE, nullptr, TRUE);
    EXPECT_EQ(2, rows);
    EXPECT_EQ("Name,City,Note\r\nAnn,\"Paris, France\",plain\r\nBob,says \"hi\",Q%Z!@#Q%Z\r\n", bytes);
    EXPECT_EQ((std::vector<std::string>{"break.csv Data is being saved:|0|4", "break.csv Data is being saved:|1|4",
                                        "break.csv Data is being saved:|2|4", "|0|0"}),
              m_app->progress);
}

TEST_F(CollectionCtrlTest, ExportIntoAFileThatRefusesBytesAnswersMinusOneAndLeavesItAsItWas) {
    AddRows();
    const std::filesystem::path path = m_dir / "kept.csv";
    std::ofstream(path, std::ios::binary) << "earlier content";
    CFile file(CString(path.wstring().c_str()), CFile::modeRead);  // open, but not for writing
    EXPECT_EQ(-1, m_list.ExportRows(&file, L",", L"\r\n", FALSE, nullptr, TRUE));
    file.Close();
    EXPECT_EQ("earlier content", ReadBytes(path));
}

TEST_F(CollectionCtrlTest, CopyPutsTheSelectedTextsOnTheClipboardUnlessItIsHeldOpen) {
    AddRows();
    EXPECT_FALSE(m_list.CopyToClipboard());  // nothing selected
    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"Ann\tParis, France\tplain"));
    WindowDriver::PressWith({VK_SHIFT}, VK_DOWN);
    ASSERT_TRUE(m_list.CopyToClipboard());
    EXPECT_EQ(std::wstring(L"Ann\tParis, France\tplain\r\nBob\tsays \"hi\"\tQ%Z!@#Q%Z"), controltest::ClipboardText());

    // Another thread holds the clipboard open: the copy fails and says so.
    BOOL copied = TRUE;
    {
        controltest::ClipboardHeldElsewhere held;
        copied = m_list.CopyToClipboard();
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(std::wstring(L"Ann\tParis, France\tplain\r\nBob\tsays \"hi\"\tQ%Z!@#Q%Z"), controltest::ClipboardText());
}

TEST_F(CollectionCtrlTest, CopyIsEnabledWithASelectionAndCutNever) {
    AddRows();
    HWND list = m_list.GetSafeHwnd();
    const UINT ask = CCollectionCtrl::IsMsgEnabledMessage();
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_COPY, 0));
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_CUT, 0));
    ASSERT_TRUE(WindowDriver::Pick(list, L"Cy\t\"a\",b\tline1\r\nline2"));
    EXPECT_EQ(1, ::SendMessageW(list, ask, WM_COPY, 0));
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_CUT, 0));
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_PASTE, 0));
}

TEST_F(CollectionCtrlTest, SelChangeGoesToTheParentWithTheControlsIdAndWindow) {
    m_list.NotifySelChange();
    ASSERT_EQ(1u, m_dialog.notes.size());
    EXPECT_EQ(static_cast<WPARAM>(kListId), m_dialog.notes[0].first);
    EXPECT_EQ(m_list.GetSafeHwnd(), m_dialog.notes[0].second);
    CColumnCheckList unattached;
    unattached.NotifySelChange();  // no window: nothing
    EXPECT_EQ(1u, m_dialog.notes.size());
}

TEST_F(CollectionCtrlTest, ItemTextsSearchesAndColumnsFollowTheTabs) {
    AddRows();
    EXPECT_EQ(-1, m_list.FindItemText(nullptr));
    CStringArray columns;
    ASSERT_TRUE(m_list.GetItemColumns(2, columns));
    ASSERT_EQ(3, columns.GetSize());
    EXPECT_EQ(CString(L"\"a\",b"), columns[1]);
    EXPECT_FALSE(m_list.GetItemColumns(9, columns));
    EXPECT_EQ(0, columns.GetSize());
    EXPECT_EQ(1, m_list.SelectItemText(L"BOB"));  // the check list finds beginnings, ignoring case
    EXPECT_EQ(1, m_list.GetCurSel());
    EXPECT_EQ(-1, m_list.SelectItemText(L"nobody"));
    EXPECT_EQ(4000, m_list.GetMaxItems());
}

}  // namespace collectiontest
