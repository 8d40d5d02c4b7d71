// The key columns dialog of a folder link and of its attachment table, driven as a person
// would: the identity mark shown as "Yes" and written back before the statement, the names
// offered in code-unit order, the widths read and written, duplicate rows refused, a missing
// statement asked about, rows that name no column dropped; the attachment variant's parent
// mappings, a refused mapping that leaves every link as it was, and key columns it hides that
// keep their flags.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "framework/core/adminoptions.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/linkdefinition.h"
#include "ledgerlane/config/primarykeydlg.h"
#include "support/scoped_home.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace primarykeydlgtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

struct KeyLink {
    const wchar_t* name;
    int primary;
    int mandatory;
    const wchar_t* statement;
    const wchar_t* parent = L"";
};

void AddLinks(CDBFieldLinkArray& links, std::initializer_list<KeyLink> keys) {
    for (const KeyLink& key : keys) {
        auto* link = new CDBFieldLink;
        link->m_columnName = key.name;
        link->m_primaryKey = key.primary;
        link->m_mandatory = key.mandatory;
        link->m_newStatement = key.statement;
        link->m_parentColumn = key.parent;
        links.Add(link);
    }
}

// "name primary mandatory statement [parent]" of every link, in array order.
std::vector<std::string> LinkStates(const CDBFieldLinkArray& links) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        const CDBFieldLink* link = links.GetLink(i);
        std::string line = Narrow(link->m_columnName) + " " + std::to_string(link->m_primaryKey) + " " +
                           std::to_string(link->m_mandatory) + " " + Narrow(link->m_newStatement);
        if (!link->m_parentColumn.IsEmpty()) line += " <" + Narrow(link->m_parentColumn) + ">";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> GridRows(CDBEditGrid& grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < grid.GetCount(); ++row) {
        CString text;
        grid.GetItemText(row, text);
        rows.push_back(Narrow(text));
    }
    return rows;
}

void ClickCell(CDBEditGrid& grid, int row, int column) {
    RECT cell{};
    grid.GetCellRect(row, column, cell);
    WindowDriver::ClickPoint(grid.GetSafeHwnd(), POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
}

// Picks a choice in a cell's combo box and leaves the cell.
void PickInCell(CDBEditGrid& grid, int row, int column, const std::wstring& choice) {
    ClickCell(grid, row, column);
    ASSERT_NE(grid.GetCellEditor(), nullptr);
    ASSERT_TRUE(WindowDriver::Pick(grid.GetCellEditor()->GetSafeHwnd(), choice)) << Narrow(choice.c_str());
    WindowDriver::Press(VK_TAB);
}

void TypeInCell(CDBEditGrid& grid, int row, int column, const std::wstring& text) {
    ClickCell(grid, row, column);
    ASSERT_NE(grid.GetCellEditor(), nullptr);
    ::SetFocus(grid.GetCellEditor()->GetSafeHwnd());
    WindowDriver::PressWith({VK_CONTROL}, 'A');
    WindowDriver::Press(VK_DELETE);
    WindowDriver::Type(text);
    WindowDriver::Press(VK_TAB);
}

class PrimaryKeyDialogTest : public orvtest::LedgerlaneDialogTest {
protected:
    const char* HomeName() const override { return "primarykeydlg"; }
    // Runs the dialog; `act` gets it once its loop runs.
    INT_PTR Run(CDBPrimaryKeyDialog& dialog, std::function<void(CDBPrimaryKeyDialog&)> act) {
        WindowDriver::ModalAnswer answer([&](HWND window) {
            if (window == dialog.GetSafeHwnd()) act(dialog);
        });
        dialog.SetLinks(&m_links, &m_fields);
        return dialog.DoModal();
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(Narrow(box.text.c_str()));
        return texts;
    }
    CDBFieldLinkArray m_links;
    COutlookFieldLinkArray m_fields;
};

// The identity mark shows as "Yes" with the bare statement; OK stores it back before the
// statement, and "No" stores the statement alone. The names come in code-unit order, the
// widths from "PrimaryKey" and back into it.
TEST_F(PrimaryKeyDialogTest, TheIdentityMarkShowsAsYesAndIsWrittenBackBeforeTheStatement) {
    AddLinks(m_links, {{L"ID", 1, 0, L"[AUTO INCREMENT]select max(ID)+1 from T"},
                       {L"b", 0, 0, L""},
                       {L"Code", 0, 1, L"[AUTO INCREMENT]select 7"},
                       {L"A", 0, 0, L""},
                       {L"a", 0, 0, L""}});
    CDBPrimaryKeyDialog dialog(nullptr, nullptr);
    const INT_PTR result = Run(dialog, [&](CDBPrimaryKeyDialog& d) {
        EXPECT_EQ(GridRows(d.Grid()), (std::vector<std::string>{"ID\tPrimary\tselect max(ID)+1 from T\tYes",
                                                                "Code\tMandatory\tselect 7\tYes"}));
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < d.GetColumnNames().GetSize(); ++i) names.push_back(Narrow(d.GetColumnNames()[i]));
        EXPECT_EQ(names, (std::vector<std::string>{"A", "Code", "ID", "a", "b"}));
        int width = 0;
        d.Grid().GetColumnWidth(2, &width);
        EXPECT_EQ(169, width);
        WindowDriver::SavePicture(d.GetSafeHwnd(), "primary-keys-204");
        PickInCell(d.Grid(), 1, CDBPrimaryKeyDialog::kIdentity, L"No");
        WindowDriver::Click(::GetDlgItem(d.GetSafeHwnd(), IDOK));
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(LinkStates(m_links), (std::vector<std::string>{"ID 1 0 [AUTO INCREMENT]select max(ID)+1 from T",
                                                             "b 0 0 ", "Code 0 1 select 7", "A 0 0 ", "a 0 0 "}));
    EXPECT_EQ(0u, Narrow(ReadSettingsText(SettingsSection::Settings, L"PrimaryKey")).find("94,76,169,"));
    // The key tuples handed to the item module carry the mark as the dialog wrote it.
    CStringArray keys;
    for (INT_PTR i = 0; i < m_links.GetSize(); ++i)
        if (m_links.GetLink(i)->m_primaryKey || m_links.GetLink(i)->m_mandatory) AppendKeyTuple(keys, *m_links.GetLink(i));
    std::vector<std::string> tuples;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) tuples.push_back(Narrow(keys[i]));
    EXPECT_EQ(tuples, (std::vector<std::string>{"ID", "0", "0", "0", "1", "[AUTO INCREMENT]select max(ID)+1 from T",
                                                "Code", "0", "0", "1", "0", "select 7"}));
}

// Duplicate rows are refused (the dialog stays); a row without a statement is asked about: No
// keeps the dialog open, Yes stores the key with the empty statement. A row that names no
// column is dropped and a key removed from the grid loses its flags. "PrimaryKey" with one
// entry sets the first width only.
TEST_F(PrimaryKeyDialogTest, DuplicatesAreRefusedAndAMissingStatementIsAskedAbout) {
    ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"PrimaryKey", L"120"));
    AddLinks(m_links, {{L"ID", 1, 0, L"select 1"}, {L"Code", 0, 1, L"select 2"}, {L"Name", 0, 0, L""}});
    orv::MessageBoxSink::ScriptAnswers({IDOK, IDNO, IDYES});
    std::vector<std::string> afterDuplicate;
    CDBPrimaryKeyDialog dialog(nullptr, nullptr);
    const INT_PTR result = Run(dialog, [&](CDBPrimaryKeyDialog& d) {
        int first = 0, second = 0;
        d.Grid().GetColumnWidth(0, &first);
        d.Grid().GetColumnWidth(1, &second);
        EXPECT_EQ(120, first);
        EXPECT_NE(76, second);  // no entry: the grid's own width
        HWND window = d.GetSafeHwnd();
        WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_ADD));
        PickInCell(d.Grid(), 2, CDBPrimaryKeyDialog::kName, L"ID");
        TypeInCell(d.Grid(), 2, CDBPrimaryKeyDialog::kStatement, L"select 3");
        WindowDriver::Click(::GetDlgItem(window, IDOK));
        afterDuplicate = Boxes();
        EXPECT_TRUE(::IsWindow(window));
        // The duplicate goes; "Code" goes too; "Name" comes without a statement.
        d.Grid().SetCurSel(2);
        WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_REMOVE));
        d.Grid().SetCurSel(1);
        WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_REMOVE));
        WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_ADD));
        PickInCell(d.Grid(), 1, CDBPrimaryKeyDialog::kName, L"Name");
        PickInCell(d.Grid(), 1, CDBPrimaryKeyDialog::kType, L"Mandatory");
        WindowDriver::Click(::GetDlgItem(window, IDOK));  // No: stays
        EXPECT_TRUE(::IsWindow(window));
        EXPECT_EQ(LinkStates(m_links), (std::vector<std::string>{"ID 1 0 select 1", "Code 0 1 select 2", "Name 0 0 "}));
        WindowDriver::Click(::GetDlgItem(window, IDOK));  // Yes
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(afterDuplicate, (std::vector<std::string>{"Some columns added more then once. Remove duplicate rows. "}));
    ASSERT_EQ(3u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, Boxes()[1].find("A statement to retrieve a new value for each primary key/ mandatory field"));
    EXPECT_EQ(LinkStates(m_links), (std::vector<std::string>{"ID 1 0 select 1", "Code 0 0 ", "Name 0 1 "}));
}

class AttachmentKeysDialogTest : public PrimaryKeyDialogTest {
protected:
    void SetUp() override {
        PrimaryKeyDialogTest::SetUp();
        if (HasFatalFailure()) return;
        // ParentID repeats the parent's ID; Owner is a mandatory key linked to an Outlook
        // field, which this dialog does not show.
        AddLinks(m_links, {{L"ParentID", 1, 0, L"", L"ID"},
                           {L"Owner", 0, 1, L"select user"},
                           {L"AttNr", 0, 1, L"select 1"},
                           {L"Name", 0, 0, L""}});
        m_fields.SetLink(L"Subject", L"3", L"")->m_column = m_links.FindLink(L"Owner");
        m_fields.GetLink(0)->m_column->m_outlookLink = m_fields.GetLink(0);
        m_parentKeys.Add(L"ID");
        m_parentKeys.Add(L"Sub");
    }
    CStringArray m_parentKeys;
};

// A parent key without a column refuses OK; cancelled then, every link is as it was.
TEST_F(AttachmentKeysDialogTest, ARefusedMappingCancelledLeavesEveryLinkAsItWas) {
    const std::vector<std::string> before = LinkStates(m_links);
    CAttachmentsMandatoryKeysDlg dialog(nullptr, L"Contacts", L"ContactFiles", nullptr);
    dialog.SetParentKeys(m_parentKeys);
    const INT_PTR result = Run(dialog, [&](CDBPrimaryKeyDialog& d) {
        auto& keys = static_cast<CAttachmentsMandatoryKeysDlg&>(d);
        EXPECT_EQ(GridRows(keys.Mappings()), (std::vector<std::string>{"ID\tParentID", "Sub\t"}));
        EXPECT_EQ(GridRows(keys.Grid()), (std::vector<std::string>{"AttNr\tMandatory\tselect 1\tNo"}));
        CString header;
        keys.Mappings().GetColumnHeader(header);
        EXPECT_EQ("Parent key (Contacts)\tChild key (ContactFiles)", Narrow(header));
        PickInCell(keys.Mappings(), 0, 1, L"AttNr");  // the mapped column leaves the key grid
        EXPECT_TRUE(GridRows(keys.Grid()).empty());
        WindowDriver::Click(::GetDlgItem(d.GetSafeHwnd(), IDOK));
        EXPECT_TRUE(::IsWindow(d.GetSafeHwnd()));
        WindowDriver::Click(::GetDlgItem(d.GetSafeHwnd(), IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(std::vector<std::string>{"A mapping for every parent key must be specified!"}, Boxes());
    EXPECT_EQ(before, LinkStates(m_links));
}

// Without a parent key the dialog does not open and says why.
TEST_F(AttachmentKeysDialogTest, WithoutAParentKeyTheDialogSaysSoAndDoesNotOpen) {
    CAttachmentsMandatoryKeysDlg dialog(nullptr, L"Contacts", L"ContactFiles", nullptr);
    bool opened = false;
    WindowDriver::ModalAnswer answer([&](HWND window) {
        opened = true;
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    });
    dialog.SetLinks(&m_links, &m_fields);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::vector<std::string>{"Please define parent primary key(s)! (Folder items->\"Mandatory keys\" button)"},
              Boxes());
}

// OK maps each parent key to its column (a primary key of the attachment table) and keeps the
// flags of the key column the dialog does not show.
TEST_F(AttachmentKeysDialogTest, OkMapsTheParentKeysAndKeepsTheHiddenKeysFlags) {
    CAttachmentsMandatoryKeysDlg dialog(nullptr, L"Contacts", L"ContactFiles", nullptr);
    dialog.SetParentKeys(m_parentKeys);
    const INT_PTR result = Run(dialog, [&](CDBPrimaryKeyDialog& d) {
        auto& keys = static_cast<CAttachmentsMandatoryKeysDlg&>(d);
        PickInCell(keys.Mappings(), 1, 1, L"Name");
        WindowDriver::SavePicture(d.GetSafeHwnd(), "attachment-keys-31038");
        WindowDriver::Click(::GetDlgItem(d.GetSafeHwnd(), IDOK));
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(LinkStates(m_links), (std::vector<std::string>{"ParentID 1 0  <ID>", "Owner 0 1 select user",
                                                             "AttNr 0 1 select 1", "Name 1 0  <Sub>"}));
}

}  // namespace primarykeydlgtest
