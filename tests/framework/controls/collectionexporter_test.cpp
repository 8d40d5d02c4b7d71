// The collection exporter, driven as a person does through the export dialog's child template
// while the Save As picker is open: the file written with the chosen separators, columns and
// order (byte for byte against a fixture), the short dialog of a one-column control, the
// selection-only choice offered as unavailable, the second export starting from the first's
// choices, a path that cannot be written, and the written file opened afterwards.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "base/file.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/collectionexporter.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/exportfiledlg.h"
#include "framework/controls/gridbox.h"
#include "framework/core/ovapp.h"
#include "framework/core/strhelpers.h"
#include "item_list_dialog.h"
#include "support/quiet_sinks.h"
#include "support/scoped_home.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "export_test_util.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"

namespace exportertest {

using orvtest::Narrow;
using orvtest::WindowDriver;
using Answer = orv::PickerSink::Answer;

constexpr int kListId = 1241;
constexpr int kComboId = 1243;

// A check list with named columns, as a grid shows them (Name, City and Note unless given).
class CThreeColumnList : public CCheckListBoxCtrl {
public:
    CThreeColumnList() {
        for (const wchar_t* name : {L"Name", L"City", L"Note"}) m_names.Add(name);
    }
    BOOL GetColumnNames(CStringArray& names) override {
        names.Copy(m_names);
        return TRUE;
    }
    BOOL GetColumnHeader(CString& header) override {
        JoinStrings(header, m_names, kColumnSeparator);
        return TRUE;
    }

private:
    CStringArray m_names;
};

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path ExportFixture(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

std::wstring ChildText(HWND child, int id) {
    wchar_t text[256] = {};
    ::GetWindowTextW(WindowDriver::Find(child, id), text, 256);
    return text;
}

// A three-column list whose rows are read while no file of the process may grow (the file
// size limit at 0, its signal ignored): what the export writes then is refused.
class CFileSizeLimitedList : public CThreeColumnList {
public:
    ~CFileSizeLimitedList() override { Unlimit(); }
    BOOL GetItemColumns(int index, CStringArray& columns) override {
        if (!limited) {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit none{0, saved.rlim_max};
            limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        }
        return CThreeColumnList::GetItemColumns(index, columns);
    }
    void Unlimit() {
        if (!limited || restored) return;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        restored = true;
    }
    CDialog dialog;
    bool limited = false;
    bool restored = false;
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

// A command-update object that notes what it was told.
class CNotedCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on; }
    BOOL enabled = -1;
};

class CollectionExporterTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"CollectionExporterTest");
        orv::ShellExecuteSink::Reset();
        orvtest::MakeItemListDialog(m_dialog, m_list, kListId);
        if (HasFatalFailure()) return;
        for (const wchar_t* row : {L"Ann\tParis; France\tplain", L"Bob\tOslo\tsays \"hi\"", L"D\u00e9\t\u20ac12\t"})
            ASSERT_GE(m_list.AddItem(row), 0);
        m_dir = m_home.path() / "export";
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        orv::PickerSink::SetHandler(nullptr);
        orv::ShellExecuteSink::Reset();
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        m_app->ExitInstance();
    }
    // Exports `collection`; `drive` acts on the child template and gives the picker's answer.
    BOOL Export(CCollectionCtrl* collection, std::function<Answer(HWND child)> drive) {
        orv::PickerSink::SetHandler([&](const orv::PickerRecord& r) { return drive(r.window); });
        const BOOL result = CCollectionExporter().Export(collection);
        orv::PickerSink::SetHandler(nullptr);
        return result;
    }
    // The person's choices of the first export: "City" moved up, "Note" unchecked, the row
    // separator "New line", the file not opened.
    Answer ChooseCityNameByNewLine(HWND child, const std::wstring& path) {
        HWND list = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST);
        EXPECT_TRUE(exporttest::ClickEntryText(list, L"City"));
        WindowDriver::Click(WindowDriver::Find(child, CExportFileDlg::IDC_UP));
        EXPECT_TRUE(exporttest::ClickEntryText(list, L"Note"));
        WindowDriver::Press(VK_SPACE);
        EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(child, CExportFileDlg::IDC_ROW_SEPARATOR), L"New line"));
        WindowDriver::Check(WindowDriver::Find(child, CExportFileDlg::IDC_OPEN_FILE), BST_UNCHECKED);
        return path;
    }
    std::vector<std::string> ErrorTexts() {
        std::vector<std::string> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(Narrow(box.text));
        return texts;
    }

    orvtest::ScopedHome m_home;
    orvtest::QuietSinks m_sinks;
    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CThreeColumnList m_list;
    std::filesystem::path m_dir;
};

TEST_F(CollectionExporterTest, TheChosenColumnsAndSeparatorsAreWrittenAndComeBackForTheNextExport) {
    const std::wstring path = (m_dir / "rows").wstring();
    ASSERT_TRUE(Export(&m_list, [&](HWND child) {
        // The first export: nothing stored yet, selection-only unavailable (no current row).
        EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(child, CExportFileDlg::IDC_SELECTION_ONLY)));
        return ChooseCityNameByNewLine(child, path);
    }));
    EXPECT_EQ(FileBytes(ExportFixture("export_dialog_columns.csv")), FileBytes(path + L".csv"));
    EXPECT_TRUE(orv::ShellExecuteSink::Requests().empty());
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
    EXPECT_EQ(CString(L"\n"), m_app->GetProfileString(L"Settings\\LastExport", L"LastRowSep", L""));

    // The second export starts with the first's file, separators and columns.
    std::wstring columnSep, rowSep;
    std::vector<std::wstring> order;
    EXPECT_FALSE(Export(&m_list, [&](HWND child) -> Answer {
        columnSep = ChildText(child, CExportFileDlg::IDC_COLUMN_SEPARATOR);
        rowSep = ChildText(child, CExportFileDlg::IDC_ROW_SEPARATOR);
        HWND list = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST);
        for (int i = 0; i < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
            wchar_t text[64] = {};
            ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            order.push_back(text);
        }
        return std::nullopt;  // cancelled: nothing written
    }));
    EXPECT_EQ(path + L".csv", orv::PickerSink::Shown().back().fileName);
    EXPECT_EQ(L";", columnSep);
    EXPECT_EQ(L"New line", rowSep);
    EXPECT_EQ((std::vector<std::wstring>{L"City", L"Name", L"Note"}), order);
    EXPECT_EQ(FileBytes(ExportFixture("export_dialog_columns.csv")), FileBytes(path + L".csv"));
}

TEST_F(CollectionExporterTest, NoColumnChosenOrNoRowsExportsNothing) {
    const std::wstring path = (m_dir / "none.csv").wstring();
    EXPECT_FALSE(Export(&m_list, [&](HWND child) -> Answer {
        HWND list = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST);
        for (const wchar_t* name : {L"Name", L"City", L"Note"}) {
            EXPECT_TRUE(exporttest::ClickEntryText(list, name));
            WindowDriver::Press(VK_SPACE);
        }
        return path;
    }));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(CString(L"<none>"), m_app->GetProfileString(L"Settings\\LastExport", L"LastExport", L"<none>"));

    m_list.ResetContent();
    orv::PickerSink::Reset();
    EXPECT_FALSE(Export(&m_list, [&](HWND) -> Answer { return path; }));
    EXPECT_TRUE(orv::PickerSink::Shown().empty());
    EXPECT_FALSE(CCollectionExporter().Export(nullptr));  // no control has the focus
}

TEST_F(CollectionExporterTest, AOneColumnControlGetsTheShortDialogAndSelectionOnlyFollowsItsCurrentRow) {
    CDialog form;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(form, combo, kComboId);
    if (HasFatalFailure()) return;
    for (const wchar_t* text : {L"Zoë", L"Ann; Bob", L"Cy"}) ASSERT_GE(combo.AddItem(text, 0), 0);
    struct Case {
        const char* name;
        const wchar_t* current;  // null: no current row
        bool selectionEnabled;
        bool selectionOnly;
        const char* bytes;
    } cases[] = {
        {"every row", nullptr, false, false, "Zo\xc3\xab\r\n\"Ann; Bob\"\r\nCy\r\n"},
        {"the current row", L"Cy", true, true, "Cy\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.current) {
            ASSERT_TRUE(WindowDriver::Pick(combo.GetSafeHwnd(), c.current));
        }
        const std::wstring path = (m_dir / ("one" + std::to_string(n++) + ".csv")).wstring();
        bool hasList = true, enabled = !c.selectionEnabled;
        EXPECT_TRUE(Export(&combo, [&](HWND child) -> Answer {
            hasList = WindowDriver::Find(child, CExportFileDlg::IDC_COLUMN_LIST) != nullptr;
            HWND selection = WindowDriver::Find(child, CExportFileDlg::IDC_SELECTION_ONLY);
            enabled = ::IsWindowEnabled(selection) != FALSE;
            if (c.selectionOnly) WindowDriver::Check(selection, BST_CHECKED);
            WindowDriver::Check(WindowDriver::Find(child, CExportFileDlg::IDC_OPEN_FILE), BST_UNCHECKED);
            return path;
        })) << c.name;
        EXPECT_FALSE(hasList) << c.name;
        EXPECT_EQ(c.selectionEnabled, enabled) << c.name;
        EXPECT_EQ(std::string(c.bytes), FileBytes(path)) << c.name;
    }
    form.DestroyWindow();
}

TEST_F(CollectionExporterTest, APathThatCannotBeWrittenShowsTheSystemsTextAndWritesNothing) {
    const std::filesystem::path missing = m_dir / "missing" / "rows.csv";
    EXPECT_FALSE(Export(&m_list, [&](HWND) -> Answer { return missing.wstring(); }));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    EXPECT_EQ((std::vector<std::string>{"The system cannot find the path specified.\r\n"}), ErrorTexts());
    EXPECT_EQ(MB_ICONHAND, orv::MessageBoxSink::Shown().at(0).type & 0xF0u);
    EXPECT_TRUE(orv::ShellExecuteSink::Requests().empty());
}

TEST_F(CollectionExporterTest, AFileThatRefusesTheRowsIsReportedAndNotOpened) {
    // The rows are read while files of this process cannot grow: the file opens, the rows
    // written at the end do not fit.
    CFileSizeLimitedList list;
    orvtest::MakeItemListDialog(list.dialog, list, kListId);
    if (HasFatalFailure()) return;
    ASSERT_GE(list.AddItem(L"Ann\tParis\tplain"), 0);
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    const std::wstring path = (m_dir / "full.csv").wstring();
    EXPECT_FALSE(Export(&list, [&](HWND) -> Answer { return path; }));
    list.Unlimit();
    EXPECT_TRUE(list.limited);
    EXPECT_EQ((std::vector<std::string>{"There is not enough space on the disk.\r\n"}), ErrorTexts());
    EXPECT_TRUE(orv::ShellExecuteSink::Requests().empty());
    EXPECT_EQ("", FileBytes(path));
    list.dialog.DestroyWindow();
}

TEST_F(CollectionExporterTest, OpenExportFileOpensExactlyTheWrittenFile) {
    struct Case {
        const char* name;
        INT_PTR shellAnswer;
        BOOL result;
        std::vector<std::string> boxes;
    } cases[] = {
        {"opened", 42, TRUE, {}},
        {"no program", SE_ERR_NOASSOC, FALSE,
         {"No application is associated with the specified file for this operation.\r\n"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        orv::ShellExecuteSink::Reset();
        orv::MessageBoxSink::Reset();
        orv::ShellExecuteSink::SetHandler([&](const orv::ShellExecuteRequest&) { return c.shellAnswer; });
        const std::wstring path = (m_dir / ("open" + std::to_string(n++) + ".csv")).wstring();
        EXPECT_EQ(c.result, Export(&m_list, [&](HWND child) -> Answer {
            EXPECT_EQ(BST_CHECKED, ::SendMessageW(WindowDriver::Find(child, CExportFileDlg::IDC_OPEN_FILE),
                                                  BM_GETCHECK, 0, 0));
            return path;
        })) << c.name;
        const auto requests = orv::ShellExecuteSink::Requests();
        ASSERT_EQ(1u, requests.size()) << c.name;
        EXPECT_EQ(path, requests[0].file) << c.name;
        EXPECT_EQ(L"", requests[0].verb) << c.name;
        EXPECT_EQ(L"", requests[0].parameters) << c.name;
        EXPECT_EQ(SW_SHOWNORMAL, requests[0].show) << c.name;
        EXPECT_EQ(c.boxes, ErrorTexts()) << c.name;
        EXPECT_TRUE(std::filesystem::exists(path)) << c.name;  // a written file stays
    }
}

TEST_F(CollectionExporterTest, TheCommandFollowsTheControlWithTheFocusOrItsParent) {
    // An edit inside the list stands for an in-place editor of a grid.
    HWND edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, m_list.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    CCollectionExporter exporter;
    struct Case {
        const char* name;
        HWND focus;
        bool emptyList;
        CCollectionCtrl* resolved;
        BOOL enabled;
    } cases[] = {
        {"the list", m_list.GetSafeHwnd(), false, &m_list, TRUE},
        {"an edit inside the list", edit, false, &m_list, TRUE},
        {"an empty list", m_list.GetSafeHwnd(), true, &m_list, FALSE},
        {"no control", nullptr, false, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        if (c.emptyList) m_list.ResetContent();
        ::SetFocus(c.focus);
        EXPECT_EQ(c.resolved, exporter.ResolveCollection(nullptr)) << c.name;
        CNotedCmdUI update;
        exporter.UpdateCommandUI(&update);
        EXPECT_EQ(c.enabled, update.enabled) << c.name;
    }
    CCollectionCtrl* given = &m_list;
    EXPECT_EQ(given, exporter.ResolveCollection(given));
}

TEST_F(CollectionExporterTest, TheSpreadsheetExportIsNotAvailableUntilAWriterIsGiven) {
    const std::wstring path = (m_dir / "rows").wstring();
    orv::PickerSink::ScriptAnswers({path});
    EXPECT_FALSE(CCollectionExporter().ExportToExcel(&m_list));
    const auto picker = orv::PickerSink::Shown().at(0);
    EXPECT_EQ(L"xls", picker.defaultExt);
    EXPECT_EQ(L"Microsoft Excel Files  (*.xls)", picker.filters.at(0).first);
    EXPECT_EQ((std::vector<std::string>{"Not available"}), ErrorTexts());
    EXPECT_EQ(MB_ICONINFORMATION, orv::MessageBoxSink::Shown().at(0).type & 0xF0u);
    EXPECT_TRUE(orv::ShellExecuteSink::Requests().empty());

    // A writer of spreadsheets: its file is opened with its program afterwards.
    class CSheetExporter : public CCollectionExporter {
    public:
        BOOL WriteExcel(CCollectionCtrl*, CFile* file, int, int) override {
            file->Write("sheet", 5);
            return TRUE;
        }
    };
    orv::MessageBoxSink::Reset();
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    orv::PickerSink::ScriptAnswers({(m_dir / "sheet.xls").wstring()});
    EXPECT_TRUE(CSheetExporter().ExportToExcel(&m_list));
    EXPECT_EQ("sheet", FileBytes(m_dir / "sheet.xls"));
    ASSERT_EQ(1u, orv::ShellExecuteSink::Requests().size());
    EXPECT_EQ((m_dir / "sheet.xls").wstring(), orv::ShellExecuteSink::Requests()[0].file);
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_F(CollectionExporterTest, AGridFoundThroughItsInPlaceEditorExportsItsSelectedRows) {
    CDialog form;
    orv::afx::DialogTemplate grid;
    grid.id = 3;
    grid.caption = L"Grid";
    grid.style = WS_POPUP | WS_CAPTION;
    grid.controls.push_back({L"SysListView32", 290, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0});
    ASSERT_TRUE(form.CreateIndirect(grid, nullptr));
    CGridBox box;
    ASSERT_TRUE(box.SubclassDlgItem(290, &form));
    box.MoveWindow(0, 0, 400, 300);
    ASSERT_TRUE(box.SetColumnsText(L"Name\tCity\tPhone"));
    for (const wchar_t* row : {L"Ann\tParis\t+33 1", L"Bob\tOslo; Norway\t+47 2", L"Cy\tRome\t+39 3"})
        ASSERT_GE(box.AddItem(row, 0), 0);
    // Rows 1 and 2 selected by keys, then the focus goes to an editor inside the grid.
    box.SetFocus();
    WindowDriver::Press(VK_HOME);
    WindowDriver::PressWith({VK_SHIFT}, VK_DOWN);
    HWND editor = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 60, 12, box.GetSafeHwnd(),
                                    reinterpret_cast<HMENU>(78), nullptr, nullptr);
    ASSERT_NE(nullptr, editor);
    ::SetFocus(editor);

    const std::wstring path = (m_dir / "grid.csv").wstring();
    bool offered = false;
    EXPECT_TRUE(Export(nullptr, [&](HWND child) -> Answer {
        HWND selection = WindowDriver::Find(child, CExportFileDlg::IDC_SELECTION_ONLY);
        offered = ::IsWindowEnabled(selection) != FALSE;
        WindowDriver::Check(selection, BST_CHECKED);
        WindowDriver::Check(WindowDriver::Find(child, CExportFileDlg::IDC_OPEN_FILE), BST_UNCHECKED);
        return path;
    }));
    EXPECT_TRUE(offered);
    EXPECT_EQ("Name;City;Phone\r\nAnn;Paris;+33 1\r\nBob;\"Oslo; Norway\";+47 2\r\n", FileBytes(path));
    EXPECT_EQ(CString(L"0\t1\t2"), m_app->GetProfileString(L"Settings\\LastExport", L"Name-City-Phone_Selected", L""));
    form.DestroyWindow();
}

}  // namespace exportertest
