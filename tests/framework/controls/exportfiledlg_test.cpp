// The export file dialog, driven through its child template while the Save As picker is open:
// the first start (default separators, every column checked, "Default" pressed), moving
// columns up and down, "Default" and "Last export", separators typed by the user and offered
// again, and stored choices that are damaged or belong to other columns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "framework/controls/exportfiledlg.h"
#include "framework/core/ovapp.h"
#include "support/quiet_sinks.h"
#include "support/scoped_home.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "export_test_util.h"

namespace exportdlgtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr const wchar_t* kSection = L"Tests\\ExportDialog";

// The column list as the person sees it: each entry's text and check.
using Entries = std::vector<std::pair<std::wstring, int>>;

Entries ListEntries(HWND child) {
    Entries entries;
    HWND list = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST);
    auto* box = dynamic_cast<CCheckListBox*>(CWnd::FromHandlePermanent(list));
    if (!box) return entries;
    for (int i = 0; i < box->GetCount(); ++i) {
        CString text;
        box->GetText(i, text);
        entries.emplace_back(text.GetString(), box->GetCheck(i));
    }
    return entries;
}

std::wstring ControlText(HWND child, int id) {
    wchar_t text[256] = {};
    ::GetWindowTextW(WindowDriver::Find(child, id), text, 256);
    return text;
}

bool Checked(HWND child, int id) {
    return ::SendMessageW(WindowDriver::Find(child, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool Enabled(HWND child, int id) { return ::IsWindowEnabled(WindowDriver::Find(child, id)) != FALSE; }

// Selects entries of the column list as a person does: a click on the first, Shift+Down for
// `more` entries below it, then a Ctrl+click on `also` (when given).
void SelectEntries(HWND child, const std::wstring& first, int more, const wchar_t* also = nullptr) {
    HWND list = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST);
    ASSERT_TRUE(exporttest::ClickEntryText(list, first));
    for (int i = 0; i < more; ++i) WindowDriver::PressWith({VK_SHIFT}, VK_DOWN);
    if (also) {
        ASSERT_TRUE(exporttest::ClickEntryText(list, also, true));
    }
}

class ExportFileDlgTest : public testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"ExportFileDlgTest"); }
    void TearDown() override { m_app->ExitInstance(); }

    // Runs a dialog over the columns; `drive` acts on the child template and gives the answer.
    void Run(CExportFileDlg& dialog, const CStringArray& columns,
             std::function<orv::PickerSink::Answer(HWND child)> drive) {
        dialog.SetDefaultColumns(columns);
        dialog.EnableColumnList(columns.GetSize() > 1);
        dialog.LoadSettings(kSection);
        orv::PickerSink::SetHandler([&](const orv::PickerRecord& r) { return drive(r.window); });
        m_result = dialog.DoModal();
        orv::PickerSink::SetHandler(nullptr);
    }
    static CStringArray Columns(std::initializer_list<const wchar_t*> names) {
        CStringArray columns;
        for (const wchar_t* name : names) columns.Add(name);
        return columns;
    }
    CString Stored(const CString& value) { return m_app->GetProfileString(kSection, value, L"<none>"); }
    void Store(const CString& value, const CString& text) { m_app->WriteProfileString(kSection, value, text); }

    orvtest::ScopedHome m_home;
    orvtest::QuietSinks m_sinks;
    std::unique_ptr<COVApp> m_app;
    INT_PTR m_result = 0;
};

TEST_F(ExportFileDlgTest, TheFirstStartOffersTheDefaultSeparatorsAndEveryColumnChecked) {
    CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
    Entries shown;
    Run(dialog, Columns({L"Name", L"City", L"Note"}), [&](HWND child) -> orv::PickerSink::Answer {
        EXPECT_EQ(L";", ControlText(child, CExportFileDlg::IDC_COLUMN_SEPARATOR));
        EXPECT_EQ(L"Carriage return-New line", ControlText(child, CExportFileDlg::IDC_ROW_SEPARATOR));
        EXPECT_TRUE(Checked(child, CExportFileDlg::IDC_DEFAULT));
        EXPECT_FALSE(Enabled(child, CExportFileDlg::IDC_LAST_EXPORT));
        EXPECT_TRUE(Checked(child, CExportFileDlg::IDC_OPEN_FILE));
        EXPECT_FALSE(Checked(child, CExportFileDlg::IDC_SELECTION_ONLY));
        EXPECT_TRUE(Enabled(child, CExportFileDlg::IDC_COLUMN_LIST));
        // The move buttons carry their icons instead of their texts; nothing to move yet.
        for (int id : {CExportFileDlg::IDC_UP, CExportFileDlg::IDC_DOWN}) {
            HWND button = WindowDriver::Find(child, id);
            EXPECT_NE(0, ::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0)) << id;
            EXPECT_EQ(L"", ControlText(child, id));
            EXPECT_FALSE(Enabled(child, id));
        }
        shown = ListEntries(child);
        // The column separator emptied by the person: the one offered stays.
        WindowDriver::Click(::GetWindow(WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_SEPARATOR), GW_CHILD));
        WindowDriver::Press(VK_END);
        WindowDriver::Press(VK_BACK);
        EXPECT_EQ(L"", ControlText(child, CExportFileDlg::IDC_COLUMN_SEPARATOR));
        return std::nullopt;
    });
    EXPECT_EQ(IDCANCEL, m_result);
    EXPECT_EQ((Entries{{L"Name", 1}, {L"City", 1}, {L"Note", 1}}), shown);
    // Cancel still takes the choices, and stores nothing.
    EXPECT_EQ(CString(L";"), dialog.m_columnSeparator);
    EXPECT_EQ(CString(L"\r\n"), dialog.m_rowSeparator);
    EXPECT_EQ(3, dialog.m_chosenColumns.GetSize());
    EXPECT_EQ(CString(L"<none>"), Stored(CExportFileDlg::kLastColSep));
}

TEST_F(ExportFileDlgTest, UpAndDownMoveTheSelectedColumnsWithTheirChecksAndStopAtTheEdges) {
    struct Case {
        const char* name;
        const wchar_t* first;  // the first selected entry
        int more;              // entries selected below it
        const wchar_t* also;   // an entry added to the selection
        int button;
        bool upBefore, downBefore;  // the buttons' state once the entries are selected
        Entries after;
    } cases[] = {
        {"the first entry up stays", L"A", 0, nullptr, CExportFileDlg::IDC_UP, false, true,
         {{L"A", 1}, {L"B", 0}, {L"C", 1}, {L"D", 1}}},
        {"one entry up", L"C", 0, nullptr, CExportFileDlg::IDC_UP, true, true, {{L"A", 1}, {L"C", 1}, {L"B", 0}, {L"D", 1}}},
        {"one entry down keeps its check", L"B", 0, nullptr, CExportFileDlg::IDC_DOWN, true, true,
         {{L"A", 1}, {L"C", 1}, {L"B", 0}, {L"D", 1}}},
        {"a block down", L"A", 1, nullptr, CExportFileDlg::IDC_DOWN, false, true, {{L"C", 1}, {L"A", 1}, {L"B", 0}, {L"D", 1}}},
        {"a block at the bottom stays", L"C", 1, nullptr, CExportFileDlg::IDC_DOWN, true, false,
         {{L"A", 1}, {L"B", 0}, {L"C", 1}, {L"D", 1}}},
        {"a block up", L"B", 2, nullptr, CExportFileDlg::IDC_UP, true, false, {{L"B", 0}, {L"C", 1}, {L"D", 1}, {L"A", 1}}},
        {"a block at the top stays, a lone entry moves", L"A", 1, L"D", CExportFileDlg::IDC_UP, true, true,
         {{L"A", 1}, {L"B", 0}, {L"D", 1}, {L"C", 1}}},
        {"a block at the bottom stays, a lone entry moves", L"C", 1, L"A", CExportFileDlg::IDC_DOWN, true, true,
         {{L"B", 0}, {L"A", 1}, {L"C", 1}, {L"D", 1}}},
    };
    for (const Case& c : cases) {
        CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
        Entries after;
        bool up = false, down = false, pressed = false;
        Run(dialog, Columns({L"A", L"B", L"C", L"D"}), [&](HWND child) -> orv::PickerSink::Answer {
            // B is unchecked first (selected, Space), so the checks can be seen to travel.
            SelectEntries(child, L"B", 0);
            WindowDriver::Press(VK_SPACE);
            SelectEntries(child, c.first, c.more, c.also);
            up = Enabled(child, CExportFileDlg::IDC_UP);
            down = Enabled(child, CExportFileDlg::IDC_DOWN);
            WindowDriver::Click(WindowDriver::Find(child, c.button));
            after = ListEntries(child);
            // Pressing "Default" gives the columns back in their order, all checked.
            WindowDriver::Click(WindowDriver::Find(child, CExportFileDlg::IDC_DEFAULT));
            pressed = Checked(child, CExportFileDlg::IDC_DEFAULT);
            EXPECT_EQ((Entries{{L"A", 1}, {L"B", 1}, {L"C", 1}, {L"D", 1}}), ListEntries(child)) << c.name;
            return std::nullopt;
        });
        EXPECT_EQ(c.upBefore, up) << c.name;
        EXPECT_EQ(c.downBefore, down) << c.name;
        EXPECT_EQ(c.after, after) << c.name;
        EXPECT_TRUE(pressed) << c.name;
    }
}

TEST_F(ExportFileDlgTest, ChoicesComeBackFromTheSectionAndATypedSeparatorIsOfferedAgain) {
    const std::wstring path = (m_home.path() / "rows.csv").wstring();
    const CStringArray columns = Columns({L"Name", L"City", L"Note"});
    {
        CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
        Run(dialog, columns, [&](HWND child) -> orv::PickerSink::Answer {
            // The column separator typed over the offered one, the row separator picked.
            HWND edit = ::GetWindow(WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_SEPARATOR), GW_CHILD);
            WindowDriver::Click(edit);
            WindowDriver::Press(VK_END);
            WindowDriver::Press(VK_BACK);
            WindowDriver::Type(L"|");
            EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(child, CExportFileDlg::IDC_ROW_SEPARATOR), L"New line"));
            SelectEntries(child, L"City", 0);
            WindowDriver::Click(WindowDriver::Find(child, CExportFileDlg::IDC_UP));
            SelectEntries(child, L"Note", 0);
            WindowDriver::Press(VK_SPACE);
            WindowDriver::Check(WindowDriver::Find(child, CExportFileDlg::IDC_OPEN_FILE), BST_UNCHECKED);
            return path;
        });
        ASSERT_EQ(IDOK, m_result);
        EXPECT_EQ(CString(L"|"), dialog.m_columnSeparator);
        EXPECT_EQ(CString(L"\n"), dialog.m_rowSeparator);
        EXPECT_EQ(0, dialog.m_openFile);
        ASSERT_EQ(2, dialog.m_chosenColumns.GetSize());
        EXPECT_EQ(CString(L"City"), dialog.m_chosenColumns[0]);
        EXPECT_EQ(CString(L"Name"), dialog.m_chosenColumns[1]);
        dialog.SaveSettings(kSection);
    }
    EXPECT_EQ(CString(path.c_str()), Stored(CExportFileDlg::kLastExport));
    EXPECT_EQ(CString(L"|"), Stored(CExportFileDlg::kLastColSep));
    EXPECT_EQ(CString(L"\n"), Stored(CExportFileDlg::kLastRowSep));
    EXPECT_EQ(CString(L"City\tName\tNote"), Stored(L"Name-City-Note"));
    EXPECT_EQ(CString(L"0\t1"), Stored(L"Name-City-Note_Selected"));

    CExportFileDlg again(L"csv", L"Text (*.csv)|*.csv||");
    Entries shown;
    bool lastPressed = false, offered = false;
    std::wstring startName;
    orv::PickerSink::Answer none;
    Run(again, columns, [&](HWND child) -> orv::PickerSink::Answer {
        lastPressed = Checked(child, CExportFileDlg::IDC_LAST_EXPORT) && !Checked(child, CExportFileDlg::IDC_DEFAULT);
        EXPECT_EQ(L"|", ControlText(child, CExportFileDlg::IDC_COLUMN_SEPARATOR));
        EXPECT_EQ(L"New line", ControlText(child, CExportFileDlg::IDC_ROW_SEPARATOR));
        offered = ::SendMessageW(WindowDriver::Find(child, CExportFileDlg::IDC_ROW_SEPARATOR), CB_FINDSTRINGEXACT,
                                 static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"|")) >= 0;
        shown = ListEntries(child);
        // "Default" and back to "Last export".
        WindowDriver::Click(WindowDriver::Find(child, CExportFileDlg::IDC_DEFAULT));
        WindowDriver::Click(WindowDriver::Find(child, CExportFileDlg::IDC_LAST_EXPORT));
        EXPECT_EQ(shown, ListEntries(child));
        return none;
    });
    EXPECT_TRUE(lastPressed);
    EXPECT_TRUE(offered);  // the typed separator is a choice of both combos now
    EXPECT_EQ(path, orv::PickerSink::Shown().back().fileName);
    EXPECT_EQ((Entries{{L"City", 1}, {L"Name", 1}, {L"Note", 0}}), shown);
}

TEST_F(ExportFileDlgTest, AControlWithOtherColumnsStartsWithItsDefaultOrder) {
    Store(L"Name-City-Note", L"City\tName\tNote");
    Store(L"Name-City-Note_Selected", L"0");
    CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
    Entries shown;
    Run(dialog, Columns({L"Name", L"City"}), [&](HWND child) -> orv::PickerSink::Answer {
        EXPECT_TRUE(Checked(child, CExportFileDlg::IDC_DEFAULT));
        EXPECT_FALSE(Enabled(child, CExportFileDlg::IDC_LAST_EXPORT));
        shown = ListEntries(child);
        return std::nullopt;
    });
    EXPECT_EQ((Entries{{L"Name", 1}, {L"City", 1}}), shown);
}

TEST_F(ExportFileDlgTest, DamagedStoredChoicesNeverCheckAWrongColumn) {
    const CStringArray defaults = Columns({L"A", L"B", L"C"});
    struct Case {
        const wchar_t* order;
        const wchar_t* selected;
        bool kept;
        std::vector<UINT> positions;
    } cases[] = {
        {L"C\tA\tB", L"0\t2", true, {0, 2}},
        {L"C\tA\tB", L"", true, {}},
        {L"C\tA\tB", L"3\t-1\t1x\t \t\t99999999999\t1", true, {1}},
        {L"C\tA\tB", L"2\t2\t0", true, {2, 0}},
        {L"C\tA\tX", L"0", false, {}},       // a name the control lacks
        {L"C\tA", L"0", false, {}},          // a column missing
        {L"C\tA\tB\tB", L"0", false, {}},    // one too many
        {L"A-B\tC", L"0", false, {}},        // another set of columns whose value name is alike
        {L"", L"0\t1", false, {}},
    };
    for (const Case& c : cases) {
        CStringArray order;
        CUIntArray positions;
        EXPECT_EQ(c.kept, CExportFileDlg::ParseColumnChoice(c.order, c.selected, defaults, order, positions) != FALSE)
            << Narrow(c.order) << " / " << Narrow(c.selected);
        EXPECT_EQ(c.kept ? 3 : 0, order.GetSize()) << Narrow(c.order);
        std::vector<UINT> got(positions.GetData(), positions.GetData() + positions.GetSize());
        EXPECT_EQ(c.positions, got) << Narrow(c.order) << " / " << Narrow(c.selected);
    }

    // Through the dialog: the stored order with only its valid position checked, and an
    // unknown separator name kept as a typed separator.
    Store(L"A-B-C", L"C\tA\tB");
    Store(L"A-B-C_Selected", L"7\t1\tx");
    Store(CExportFileDlg::kLastColSep, L"Tab");
    Store(CExportFileDlg::kLastRowSep, L"\r\n");
    CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
    Entries shown;
    Run(dialog, defaults, [&](HWND child) -> orv::PickerSink::Answer {
        EXPECT_EQ(L"Tab", ControlText(child, CExportFileDlg::IDC_COLUMN_SEPARATOR));
        EXPECT_EQ(L"Carriage return-New line", ControlText(child, CExportFileDlg::IDC_ROW_SEPARATOR));
        shown = ListEntries(child);
        return std::nullopt;
    });
    EXPECT_EQ((Entries{{L"C", 0}, {L"A", 1}, {L"B", 0}}), shown);
    EXPECT_EQ(CString(L"Tab"), dialog.m_columnSeparator);
    EXPECT_EQ(CString(L"\r\n"), dialog.m_rowSeparator);
}

TEST_F(ExportFileDlgTest, ALongStoredPathIsCutToTheFileNameBuffer) {
    Store(CExportFileDlg::kLastExport, CString(std::wstring(400, L'x').c_str()));
    CExportFileDlg dialog(L"csv", L"Text (*.csv)|*.csv||");
    Run(dialog, Columns({L"Only"}), [&](HWND child) -> orv::PickerSink::Answer {
        EXPECT_EQ(nullptr, WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST));
        return std::nullopt;
    });
    EXPECT_EQ(std::wstring(MAX_PATH - 1, L'x'), orv::PickerSink::Shown().back().fileName);
}

}  // namespace exportdlgtest
