// The edit grid's foreign-key cells on every driver, driven as a person would: the kind of an
// order is chosen by typing part of its name and opening the list, and the order's table then
// holds the kind's key (not its name); the typed text narrows the list only as the text it is
// (wildcards and quotes match themselves) and only once enough characters are typed; the empty
// choice empties a key that may be empty and is refused for a mandatory one; a kind deleted
// meanwhile is refused with a message; a new order is saved with its chosen kind.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit_grid_db_form.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/views/entryfields.h"
#include "ui/beep.h"

namespace editgridforeigntest {

using orvtest::Narrow;
using orvtest::WindowDriver;
using controltest::CKindList;

constexpr WORD kOrdersObject = 705;
constexpr WORD kKindsObject = controltest::CKindList::kDefinition;
enum : WORD { kId = 1, kKind = 5 };

// An order: Id (key) and Kind, the key of a row of "kinds".
void DefineOrders(CSuperPersistentObject& orders) {
    orders.SetDefinitionId(kOrdersObject);
    const WORD link = orders.AddLink(kKindsObject, 0);
    orders.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
    orders.AddField(kKind, DBFT_INT, 4, FALSE, FALSE, link, kId, FALSE, FALSE);
    orders.SetRawTableName(L"orders");
    orders.SetPermission(DBRIGHT_ALL, TRUE);
}

// The order list's kind column: the name of the kind the order refers to.
class CKindNameColumn : public CListFieldLink {
public:
    CKindNameColumn(CSuperPersistentObject& row, const std::map<std::wstring, std::wstring>& names)
        : m_row(row), m_names(names) {}
    void AddDisplayTexts(CStringArray& texts) const override {
        CString key;
        m_row.GetFieldStoredText(kKind, key);
        auto found = m_names.find(key.GetString());
        texts.Add(found == m_names.end() ? L"" : found->second.c_str());
    }
    void AddFieldIds(CWordArray& ids) const override { ids.Add(kKind); }
    void AddLinkIds(CWordArray&) const override {}
    void AddKeyIds(CWordArray& ids) const override { ids.Add(kKind); }

private:
    CSuperPersistentObject& m_row;
    const std::map<std::wstring, std::wstring>& m_names;
};

class EditGridForeignKey : public controltest::EditGridDbForm {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeForm(L"EditGridForeignKeyTest", L"Id\tKind", 2);
        if (HasFatalFailure()) return;
        Run(L"CREATE TABLE kinds (Id INTEGER PRIMARY KEY, Name VARCHAR(40))");
        Run(L"CREATE TABLE orders (Id INTEGER PRIMARY KEY, Kind INTEGER)");
        for (const auto& [id, name] : std::vector<std::pair<int, std::wstring>>{
                 {1, L"Apple"}, {2, L"Cherry"}, {3, L"Chestnut"}, {4, L"100%"}, {5, L"1000"}, {6, L"O'Brien"}}) {
            AddKind(id, name);
        }
        auto* prototype = new CSuperPersistentObject;
        DefineOrders(*prototype);
        ASSERT_TRUE(m_app->app->RegisterPrototype(prototype));
        ASSERT_TRUE(m_app->app->RegisterPrototype(new CKindList));
        orv::BeepSink::Reset();
        m_id.SetCaption(L"Id");
        m_kind.SetCaption(L"Kind");
        m_kind.SetEmptyChoiceText(L"(none)");
        m_kind.SetSeparator(L'-');
        m_kind.SetReferencedDefinitionId(kKindsObject);
        m_grid.SetColumnType(-1, 0, 1, TRUE, nullptr, nullptr, 0, &m_id, 0);
        m_grid.SetColumnType(-1, 1, 6, TRUE, nullptr, nullptr, -1, &m_kind, kKindsObject);
        m_grid.m_rowObjectKind = kOrdersObject;
    }
    void TearDown() override {
        orv::BeepSink::Reset();
        EditGridDbForm::TearDown();
    }
    void AddKind(int id, const std::wstring& name) {
        CString doubled(name.c_str());
        doubled.Replace(L"'", L"''");
        CString sql;
        sql.Format(L"INSERT INTO kinds VALUES (%d, '%s')", id, doubled.GetString());
        Run(sql);
        m_names[std::to_wstring(id)] = name;
    }
    // The orders "id kind" by id, joined by "|" (an order without a kind: "id -").
    std::string Stored() {
        CSuperPersistentObject rows;
        DefineOrders(rows);
        rows.SetListFieldLinks(
            {new controltest::CStoredFieldColumn(rows, kId), new controltest::CStoredFieldColumn(rows, kKind)});
        std::string all;
        if (!rows.OpenList(nullptr)) return "<no list>";
        while (rows.FetchNextRecord()) {
            CString id, kind;
            rows.GetFieldStoredText(kId, id);
            rows.GetFieldStoredText(kKind, kind);
            all += (all.empty() ? "" : "|") + Narrow(id) + " " + (kind.IsEmpty() ? "-" : Narrow(kind));
        }
        rows.CloseQuery();
        return all;
    }
    void Load() {
        m_list = std::make_unique<CSuperPersistentObject>();
        DefineOrders(*m_list);
        m_list->SetListFieldLinks(
            {new controltest::CStoredFieldColumn(*m_list, kId), new CKindNameColumn(*m_list, m_names)});
        ASSERT_NE(m_list->OpenList(nullptr), nullptr);
        ASSERT_TRUE(m_grid.AttachResult(m_list.get(), CCollectionCtrl::kFillAll, 0, TRUE));
    }
    CComboBoxCtrl* Combo() { return dynamic_cast<CComboBoxCtrl*>(m_grid.GetCellEditor()); }
    // Replaces the text of the open combo box: into its edit, every character deleted, the new
    // text typed (a key down before each character, as a keyboard sends it).
    void TypeInCombo(const std::wstring& text) {
        ASSERT_NE(Combo(), nullptr);
        HWND edit = ::GetDlgItem(Combo()->GetSafeHwnd(), ORV_COMBO_EDIT_ID);
        ASSERT_NE(edit, nullptr);
        ::SetFocus(edit);
        WindowDriver::Pump();
        WindowDriver::Press(VK_END);
        for (int i = 0; i < 12; ++i) WindowDriver::Press(VK_BACK);
        for (wchar_t c : text) {
            ::PostMessageW(edit, WM_KEYDOWN, 0, 1);
            ::PostMessageW(edit, WM_CHAR, c, 1);
            ::PostMessageW(edit, WM_KEYUP, 0, 1);
            WindowDriver::Pump();
        }
    }
    // A click on the combo box's drop-down button.
    void OpenList() {
        ASSERT_NE(Combo(), nullptr);
        RECT r{};
        Combo()->GetClientRect(&r);
        WindowDriver::ClickPoint(Combo()->GetSafeHwnd(), POINT{r.right - 4, 2});
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> all;
        CComboBoxCtrl* combo = Combo();
        for (int i = 0; combo && i < combo->GetCount(); ++i) {
            CString text;
            combo->GetItemText(i, text);
            all.push_back(Narrow(text));
        }
        return all;
    }
    std::unique_ptr<CSuperPersistentObject> m_list;
    std::map<std::wstring, std::wstring> m_names;
    CEntryFieldDefinition m_id{kId, CEditGrid::kFlagMandatory};
    CEntryForeignFieldDefinition m_kind{kKind};
};

// Part of a name typed and the list opened: the kinds that begin with it; the one picked is
// shown by its name, and the order's table holds its key.
TEST_P(EditGridForeignKey, AKindChosenByTypingIsStoredAsItsKey) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Run(L"INSERT INTO orders VALUES (2, 1)");
    Load();
    ClickCell(0, 1);
    ASSERT_NE(Combo(), nullptr);
    EXPECT_EQ(Combo()->GetMinSearchChars(), 1);
    // The cell's kind stays chosen, with the empty choice before it.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)", "Apple"}));
    EXPECT_EQ(Combo()->GetCurSel(), 1);
    TypeInCombo(L"Ch");
    const int before = CKindList::lookups;
    OpenList();
    EXPECT_EQ(CKindList::lookups, before + 1);  // one lookup for the opened list
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)", "Cherry", "Chestnut"}));
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Chestnut"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Chestnut", Cell(0, 1));
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 3|2 1", Stored());
}

// The typed text is a text and nothing else: its "%", "_" and quotes match only themselves.
TEST_P(EditGridForeignKey, TypedTextNarrowsTheListOnlyAsTheTextItIs) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Load();
    struct Case {
        const wchar_t* typed;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases{
        {L"100%", {"(none)", "100%"}},
        {L"10", {"(none)", "100%", "1000"}},
        {L"1_0", {"(none)"}},
        {L"O'B", {"(none)", "O'Brien"}},
        {L"x' OR '1'='1", {"(none)"}},
        {L"%", {"(none)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        ClickCell(0, 1);
        TypeInCombo(c.typed);
        OpenList();
        std::vector<std::string> entries = Entries();
        EXPECT_EQ(entries, c.entries);
        WindowDriver::Press(VK_ESCAPE);  // closes the list
        WindowDriver::Press(VK_ESCAPE);  // leaves the editor
        m_grid.CancelNewRow(0);
        m_grid.ReleaseRowObjects(nullptr, FALSE, -1);
    }
    EXPECT_EQ("1 1", Stored());
}

// With three search characters needed, two typed and the list opened: a beep and the prompt,
// and nothing is looked up; the third character lets the lookup run.
TEST_P(EditGridForeignKey, TheListOpensOnlyAfterTheMinimumOfTypedCharacters) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    m_kind.SetMinTypedLength(3);
    Load();
    ClickCell(0, 1);
    ASSERT_NE(Combo(), nullptr);
    EXPECT_EQ(Combo()->GetMinSearchChars(), 3);
    TypeInCombo(L"Ch");
    orv::BeepSink::Reset();
    const int before = CKindList::lookups;
    OpenList();
    EXPECT_EQ(CKindList::lookups, before);
    EXPECT_EQ(orv::BeepSink::Heard().size(), 1u);
    EXPECT_EQ("At least 3 search character(s) required!", Narrow(m_app->bar.GetPaneText(0)));
    WindowDriver::Press(VK_ESCAPE);
    TypeInCombo(L"Che");
    OpenList();
    EXPECT_EQ(CKindList::lookups, before + 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)", "Cherry", "Chestnut"}));
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Cherry"));
    WindowDriver::Press(VK_TAB);
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 2", Stored());
}

// The empty choice empties a key that may be empty; a mandatory one keeps its kind.
TEST_P(EditGridForeignKey, TheEmptyChoiceEmptiesOnlyAKeyThatMayBeEmpty) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Run(L"INSERT INTO orders VALUES (2, 2)");
    Load();
    ClickCell(0, 1);
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"(none)"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("", Cell(0, 1));
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 -|2 2", Stored());

    m_kind.SetFlags(CEditGrid::kFlagMandatory);
    ClickCell(1, 1);
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"(none)"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Cherry", Cell(1, 1));
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 -|2 2", Stored());
}

// A kind another user deleted after the list was filled is refused with a message: the cell
// keeps its kind and nothing is saved.
TEST_P(EditGridForeignKey, AKindDeletedMeanwhileIsRefusedWithAMessage) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Load();
    ClickCell(0, 1);
    TypeInCombo(L"Ch");
    OpenList();
    ASSERT_EQ(Entries(), (std::vector<std::string>{"(none)", "Cherry", "Chestnut"}));
    Run(L"DELETE FROM kinds WHERE Id = 2");
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Cherry"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(L"The chosen entry no longer exists. Choose another one.", LastBox());
    EXPECT_EQ("Apple", Cell(0, 1));
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 1", Stored());
}

// Text that names no kind is not taken for the empty choice: the order keeps its kind.
TEST_P(EditGridForeignKey, TextThatNamesNoKindIsRefused) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Load();
    ClickCell(0, 1);
    TypeInCombo(L"Zucchini");
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Apple", Cell(0, 1));
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 1", Stored());
}

// A lookup table that is gone: opening the list shows the database's error and leaves the
// order as it was; an empty one offers only "(none)".
TEST_P(EditGridForeignKey, ALookupTableThatIsGoneOrEmptyLeavesTheOrderAsItWas) {
    Run(L"INSERT INTO orders VALUES (1, 1)");
    Load();
    ClickCell(0, 1);
    Run(L"DELETE FROM kinds");
    TypeInCombo(L"Ch");
    OpenList();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)"}));
    WindowDriver::Press(VK_ESCAPE);
    Run(L"DROP TABLE kinds");
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    TypeInCombo(L"App");
    OpenList();
    EXPECT_GE(orv::MessageBoxSink::ShownCount(), 1u);
    WindowDriver::Press(VK_ESCAPE);
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Apple", Cell(0, 1));
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 1", Stored());
}

// A new order typed in the new row with its kind chosen is saved with the kind's key.
TEST_P(EditGridForeignKey, ANewOrderIsSavedWithItsChosenKind) {
    m_grid.EnableNewRow(TRUE);
    Load();
    ASSERT_EQ(0, m_grid.FindNewRow());
    ClickCell(0, 0);
    ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    WindowDriver::Press(VK_F4);
    for (wchar_t c : std::wstring(L"7")) {
        const HWND focus = ::GetFocus();
        ::PostMessageW(focus, WM_KEYDOWN, 0, 1);
        ::PostMessageW(focus, WM_CHAR, c, 1);
        ::PostMessageW(focus, WM_KEYUP, 0, 1);
    }
    WindowDriver::Pump();
    WindowDriver::Press(VK_TAB);
    ASSERT_NE(Combo(), nullptr);
    TypeInCombo(L"App");
    OpenList();
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Apple"));
    WindowDriver::Press(VK_TAB);
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("7 1", Stored());
}

ORV_DB_SUITE(EditGridForeignKey);

}  // namespace editgridforeigntest
