// The foreign-key field of a form on every driver, driven as a person would: the order's kind
// shows by its name in a lookup combo box and an edit, a kind is chosen by typing part of its
// name and opening the list, and the order saved holds the kind's key; an empty key shows
// "(none)"; a kind deleted meanwhile, or text that names no kind, is refused and leaves the key
// as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/fieldlink.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace foreignfielddbtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr WORD kOrders = 730;
constexpr WORD kKinds = 731;
enum : WORD { kId = 1, kName = 2, kKind = 5 };
constexpr int kComboId = 100;
constexpr int kEditId = 101;

// The kinds, listed by name through a field link of their own.
class CKinds : public CSuperPersistentObject {
public:
    CKinds() {
        SetDefinitionId(kKinds);
        AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        SetRawTableName(L"kinds");
        SetPermission(DBRIGHT_ALL, TRUE);
        GetField(kName)->SetPermission(DBRIGHT_ALL, TRUE);
        SetListFieldLinks({new CFieldLink(GetField(kName), L"Name", 0, 0, nullptr, TRUE)});
    }
    CSuperPersistentObject* CloneRecord() override { return new CKinds; }
    BOOL BuildListQuery(CString& sql, CMapWordToString* criteria) override {
        ++queries;
        return CSuperPersistentObject::BuildListQuery(sql, criteria);
    }
    static inline int queries = 0;  // lookups run
};

void DefineOrders(CSuperPersistentObject& orders) {
    orders.SetDefinitionId(kOrders);
    const WORD link = orders.AddLink(kKinds, 0);
    orders.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
    orders.AddField(kKind, DBFT_INT, 4, FALSE, FALSE, link, kId, FALSE, FALSE);
    orders.SetRawTableName(L"orders");
    orders.SetPermission(DBRIGHT_ALL, TRUE);
}

// The form: the lookup combo box, and an edit showing the same kind; it fills the combo box
// when the box asks for it, as a record form does.
class COrderForm : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const BOOL handled = CDialog::OnCommand(wParam, lParam);
        if (!handled && LOWORD(wParam) == kComboId && HIWORD(wParam) == CBN_DROPDOWN && definition) {
            auto* combo = dynamic_cast<CComboBoxCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(kComboId)->GetSafeHwnd()));
            if (combo) definition->FillLookupControl(field, combo, FALSE);
            return TRUE;
        }
        return handled;
    }
    CEntryForeignFieldDefinition* definition = nullptr;
    CFieldInformation* field = nullptr;
};

class ForeignFieldOnForm : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"ForeignFieldDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        Run(L"CREATE TABLE kinds (Id INTEGER PRIMARY KEY, Name VARCHAR(40))");
        Run(L"CREATE TABLE orders (Id INTEGER PRIMARY KEY, Kind INTEGER)");
        Run(L"INSERT INTO kinds VALUES (1, 'Apple')");
        Run(L"INSERT INTO kinds VALUES (2, 'Cherry')");
        Run(L"INSERT INTO kinds VALUES (3, 'Chestnut')");
        Run(L"INSERT INTO orders VALUES (1, 1)");
        auto* prototype = new CSuperPersistentObject;
        DefineOrders(*prototype);
        ASSERT_TRUE(m_app->RegisterPrototype(prototype));
        ASSERT_TRUE(m_app->RegisterPrototype(new CKinds));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);

        DefineOrders(m_order);
        m_order.SetConnectionName(L"D_CONNECT");
        CMapWordToString key;
        key.SetAt(kId, L"1");
        ASSERT_TRUE(m_order.LoadRecord(&key));
        m_order.SetRecordState(PORECORD_EDIT);
        m_field = m_order.GetField(kKind);
        for (auto* definition : {&m_combo, &m_edit}) {
            definition->SetEmptyChoiceText(L"(none)");
            definition->SetReferencedDefinitionId(kKinds);
        }
        m_edit.SetControlId(kEditId);
        m_combo.SetControlId(kComboId);

        orv::afx::DialogTemplate form;
        form.id = 9;
        form.caption = L"Order";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.controls.emplace_back(L"COMBOBOX", kComboId, L"",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
                                   orv::afx::DialogUnitsRect{4, 4, 120, 80, true});
        form.controls.emplace_back(L"EDIT", kEditId, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                                   orv::afx::DialogUnitsRect{4, 24, 120, 12, true});
        ASSERT_TRUE(m_form.CreateIndirect(form, nullptr));
        m_form.definition = &m_combo;
        m_form.field = m_field;
        m_comboWindow.reset(m_combo.CreateControl(m_field, &m_form));
        m_editWindow.reset(m_edit.CreateControl(m_field, &m_form));
        ASSERT_NE(Combo(), nullptr);
        ASSERT_NE(m_editWindow, nullptr);
    }
    void TearDown() override {
        if (m_form.GetSafeHwnd()) m_form.DestroyWindow();
        m_comboWindow.reset();
        m_editWindow.reset();
        orv::MessageBoxSink::Reset();
        m_order.ReleaseSQLObject();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        DbBackendTest::TearDown();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    CComboBoxCtrl* Combo() { return dynamic_cast<CComboBoxCtrl*>(m_comboWindow.get()); }
    std::vector<std::string> Entries() {
        std::vector<std::string> all;
        for (int i = 0; i < Combo()->GetCount(); ++i) {
            CString text;
            Combo()->GetItemText(i, text);
            all.push_back(Narrow(text));
        }
        return all;
    }
    std::string EditText() {
        CString text;
        m_editWindow->GetWindowText(text);
        return Narrow(text);
    }
    // Types into the combo box's edit as a keyboard does, then opens its list.
    void TypeAndOpen(const std::wstring& text) {
        HWND edit = ::GetDlgItem(Combo()->GetSafeHwnd(), ORV_COMBO_EDIT_ID);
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
        RECT r{};
        Combo()->GetClientRect(&r);
        WindowDriver::ClickPoint(Combo()->GetSafeHwnd(), POINT{r.right - 4, 2});
    }
    std::string StoredKind() {
        CSuperPersistentObject orders;
        DefineOrders(orders);
        CMapWordToString key;
        key.SetAt(kId, L"1");
        if (!orders.LoadRecord(&key)) return "<none>";
        CString kind;
        orders.GetFieldStoredText(kKind, kind);
        return Narrow(kind);
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    CSuperPersistentObject m_order;
    CFieldInformation* m_field = nullptr;
    CEntryForeignFieldDefinition m_combo{kKind};
    CEntryForeignFieldDefinition m_edit{kKind};
    COrderForm m_form;
    std::unique_ptr<CWnd> m_comboWindow;
    std::unique_ptr<CWnd> m_editWindow;
};

// Shown: the order's kind by its name, in the combo box (after "(none)") and in the edit. A
// kind chosen by typing part of its name is stored as its key.
TEST_P(ForeignFieldOnForm, AKindChosenOnTheFormIsSavedAsItsKey) {
    EXPECT_TRUE(Combo()->IsFillOnDropDown());
    EXPECT_TRUE(Combo()->IsNotifyOnCloseUp());
    EXPECT_EQ(Combo()->GetMinSearchChars(), 1);
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)", "Apple"}));
    EXPECT_EQ(Combo()->GetCurSel(), 1);
    ASSERT_TRUE(m_edit.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(EditText(), "Apple");
    EXPECT_FALSE(m_combo.IsEmpty(m_field, &m_form));

    TypeAndOpen(L"Ch");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)", "Cherry", "Chestnut"}));
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Chestnut"));
    ASSERT_TRUE(m_combo.StoreValue(m_field, &m_form, 0));
    EXPECT_EQ(CString(m_field->GetNewValueText()), CString(L"3"));
    long long rows = 0;
    ASSERT_TRUE(m_order.SaveRecord(nullptr, &rows));
    EXPECT_EQ(StoredKind(), "3");
    ASSERT_TRUE(m_edit.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(EditText(), "Chestnut");

    // The empty choice empties the key; an empty key shows "(none)".
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"(none)"));
    EXPECT_TRUE(m_combo.IsEmpty(m_field, &m_form));
    ASSERT_TRUE(m_combo.StoreValue(m_field, &m_form, 0));
    EXPECT_EQ(CString(m_field->GetNewValueText()), CString());
    ASSERT_TRUE(m_edit.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(EditText(), "(none)");
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)"}));
}

// A kind deleted by another user after the list was filled is refused with a message; the
// order keeps its kind.
TEST_P(ForeignFieldOnForm, AKindDeletedMeanwhileIsNotStored) {
    TypeAndOpen(L"Ch");
    ASSERT_EQ(Entries(), (std::vector<std::string>{"(none)", "Cherry", "Chestnut"}));
    Run(L"DELETE FROM kinds WHERE Id = 2");
    ASSERT_TRUE(WindowDriver::Pick(Combo()->GetSafeHwnd(), L"Cherry"));
    EXPECT_FALSE(m_combo.StoreValue(m_field, &m_form, 0));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, L"The chosen entry no longer exists. Choose another one.");
    EXPECT_EQ(CString(m_field->GetNewValueText()), CString(L"1"));
    EXPECT_EQ(StoredKind(), "1");
}

// With the keep-list flag a filled list that holds the order's kind is shown again without a
// lookup (unless the form asks to show everything anew); a mandatory field with its kind
// chosen offers no "(none)".
TEST_P(ForeignFieldOnForm, AKeptListIsShownAgainWithoutALookup) {
    m_combo.SetKeepList(TRUE);
    m_combo.SetFlags(0x100);
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Apple"}));
    const int before = CKinds::queries;
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(CKinds::queries, before);
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, CEntryFieldDefinition::kModeShowAgain));
    EXPECT_EQ(CKinds::queries, before + 1);
    EXPECT_TRUE(m_combo.KeepsList());
    // A key the kept list does not hold is looked up.
    m_field->SetNewValue(L"2");
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    EXPECT_EQ(CKinds::queries, before + 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Cherry"}));
}

// Text that names no kind is not stored as an empty key: the order keeps its kind.
TEST_P(ForeignFieldOnForm, TextThatNamesNoKindIsRefused) {
    ASSERT_TRUE(m_combo.ShowValue(m_field, &m_form, 0));
    TypeAndOpen(L"Zucchini");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(none)"}));
    WindowDriver::Press(VK_ESCAPE);
    Combo()->SetCurSel(-1);
    Combo()->SetWindowText(L"Zucchini");
    EXPECT_FALSE(m_combo.StoreValue(m_field, &m_form, 0));
    EXPECT_EQ(CString(m_field->GetNewValueText()), CString(L"1"));
}

ORV_DB_SUITE(ForeignFieldOnForm);

}  // namespace foreignfielddbtest
