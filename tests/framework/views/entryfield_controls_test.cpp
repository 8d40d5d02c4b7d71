// Entry field definitions bound to the controls of a form, driven as a person would: each kind
// makes its control on its dialog item, shows the field's value in it, takes what is typed,
// clicked or picked, and stores it as the field's value; access makes controls read-only or
// disabled; empty and missing controls answer as a form needs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/buttons.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/richedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/timeedit.h"
#include "framework/core/ovapp.h"
#include "framework/data/dbpermissions.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "registry/winini.h"
#include "support/text.h"
#include "support/window_driver.h"

namespace entryfieldcontrolstest {

using orvtest::Narrow;
using orvtest::WindowDriver;

// The field id and the control id of the field under test.
constexpr WORD kItemId = 100;

class EntryFieldControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::ResetRegionalSettings();
        ASSERT_TRUE(orv::SetRegionalSettings(
            {{L"sShortDate", L"dd/MM/yyyy"}, {L"sTime", L":"}, {L"iTime", L"1"}, {L"sDecimal", L","}}));
        m_app = std::make_unique<COVApp>(L"EntryFieldControlsTest");
        m_record.SetDefinitionId(800);
        m_record.SetPermission(DBRIGHT_ALL, TRUE);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        m_controls.clear();
        m_app->ExitInstance();
        m_app.reset();
        orv::ResetRegionalSettings();
    }
    // A form whose items are given (each 10 dialog units high, one under the other).
    void MakeForm(const std::vector<orv::afx::DialogControl>& items) {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        m_controls.clear();
        orv::afx::DialogTemplate form;
        form.id = 7;
        form.caption = L"Form";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        short top = 4;
        for (orv::afx::DialogControl item : items) {
            item.place = orv::afx::DialogUnitsRect{4, top, 120, 12, true};
            form.controls.push_back(item);
            top = static_cast<short>(top + 14);
        }
        ASSERT_TRUE(m_dialog.CreateIndirect(form, nullptr));
    }
    static orv::afx::DialogControl Item(const wchar_t* kind, DWORD style, int id = kItemId) {
        return orv::afx::DialogControl(kind, id, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style);
    }
    // A field of the form's record: that id and type, its value shown and stored.
    CFieldInformation* Field(WORD id, UINT type, UINT size, LPCTSTR value) {
        m_record.AddField(id, type, size, FALSE, FALSE, 0, 0, FALSE, FALSE);
        CFieldInformation* field = m_record.GetField(id);
        field->SetValue(value);
        field->SetNewValue(value);
        field->SetPermission(DBRIGHT_ALL, TRUE);
        return field;
    }
    // Makes the definition's control; the test keeps it.
    CWnd* Made(CEntryFieldDefinition& definition, CFieldInformation* field) {
        CWnd* made = definition.CreateControl(field, &m_dialog);
        if (made) m_controls.emplace_back(made);
        return made;
    }
    // Types into a window as a keyboard does: a key down before each character.
    static void TypeInto(HWND window, const std::wstring& text) {
        ::SetFocus(window);
        WindowDriver::Pump();
        WindowDriver::Press(VK_END);
        for (int i = 0; i < 16; ++i) WindowDriver::Press(VK_BACK);
        for (wchar_t c : text) {
            ::PostMessageW(window, WM_KEYDOWN, 0, 1);
            ::PostMessageW(window, WM_CHAR, c, 1);
            ::PostMessageW(window, WM_KEYUP, 0, 1);
        }
        WindowDriver::Pump();
    }
    std::string Shown(int id = kItemId) {
        CString text;
        m_dialog.GetDlgItem(id)->GetWindowText(text);
        return Narrow(text);
    }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CSuperPersistentObject m_record;
    std::vector<std::unique_ptr<CWnd>> m_controls;
};

// Each kind on an edit: the control it makes, the field's value as it shows it, and what
// typing gives the field.
TEST_F(EntryFieldControlsTest, EachKindMakesItsEditShowsAndStoresTheValue) {
    struct Case {
        const char* name;
        std::function<CEntryFieldDefinition*()> make;
        DWORD style;
        UINT type;
        LPCTSTR value;
        std::function<bool(CWnd*)> isKind;
        const char* shown;
        const wchar_t* typed;
        const char* stored;
    };
    auto charWith = [](LPCTSTR mask, int length) {
        return [=]() -> CEntryFieldDefinition* {
            auto* d = new CEntryCharFieldDefinition(kItemId);
            d->SetMask(mask);
            d->SetMaxLength(length);
            return d;
        };
    };
    auto floatWith = [](int decimals, int mode) {
        return [=]() -> CEntryFieldDefinition* {
            auto* d = new CEntryFloatFieldDefinition(kItemId);
            d->SetDecimals(decimals);
            d->SetSeparatorMode(mode);
            return d;
        };
    };
    auto intUpTo = [](int most) {
        return [=]() -> CEntryFieldDefinition* {
            auto* d = new CEntryIntFieldDefinition(kItemId);
            d->SetLimits(nullptr, &most);
            return d;
        };
    };
    auto dateIn = [](LPCTSTR mask) {
        return [=]() -> CEntryFieldDefinition* {
            auto* d = new CEntryDateFieldDefinition(kItemId);
            d->SetMask(mask);
            return d;
        };
    };
    auto timeOf = [](BOOL withoutSeconds) {
        return [=]() -> CEntryFieldDefinition* {
            auto* d = new CEntryTimeFieldDefinition(kItemId);
            d->SetWithoutSeconds(withoutSeconds);
            return d;
        };
    };
    auto is = [](auto sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return [](CWnd* w) { return dynamic_cast<T*>(w) != nullptr; };
    };
    auto singleLine = [](CWnd* w) {
        return dynamic_cast<CSingleLineEdit*>(w) && !dynamic_cast<CMaskEdit*>(w);
    };
    const std::vector<Case> cases{
        {"char with a mask", charWith(L"UU-99", -1), 0, 6, L"XY12", is((CMaskEdit*)nullptr), "XY-12", L"ab1x2", "AB12"},
        {"char, length 3", charWith(L"", 3), ES_AUTOHSCROLL, 6, L"Ann", singleLine, "Ann", L"Bernadette", "Ber"},
        {"char, column size", charWith(L"", -1), ES_AUTOHSCROLL, 6, L"", singleLine, "", L"Bernadette", "Bern"},
        {"char, multi-line ignores the mask", charWith(L"99", -1), ES_MULTILINE, 6, L"a", is((CMultiLineEdit*)nullptr),
         "a", L"xyz", "xyz"},
        {"integer, at most 100", intUpTo(100), 0, 1, L"42", is((CLongEdit*)nullptr), "42", L"77", "77"},
        {"float, two decimals with ','", floatWith(2, 1), 0, 3, L"3.5", is((CFloatEdit*)nullptr), "3,50", L"2,25",
         "2.25"},
        {"float, no decimals", floatWith(0, 2), 0, 3, L"7", is((CLongEdit*)nullptr), "7", L"12", "12"},
        {"date in its own mask", dateIn(L"DD.MM.YYYY"), 0, 9, L"20240305", is((CDateEdit*)nullptr), "05.03.2024",
         L"24122023", "20231224"},
        {"date in the system mask", dateIn(L"WINI"), 0, 9, L"20240305", is((CDateEdit*)nullptr), "05/03/2024",
         L"01022024", "20240201"},
        {"time without seconds", timeOf(TRUE), 0, 11, L"13:45", is((CTimeEdit*)nullptr), "13:45", L"0815", "08:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm({Item(L"EDIT", c.style)});
        std::unique_ptr<CEntryFieldDefinition> definition(c.make());
        CFieldInformation* field = Field(kItemId, c.type, 4, c.value);
        CWnd* made = Made(*definition, field);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isKind(made));
        ASSERT_TRUE(definition->ShowValue(field, &m_dialog, 0));
        EXPECT_EQ(Shown(), c.shown);
        TypeInto(made->GetSafeHwnd(), c.typed);
        ASSERT_TRUE(definition->StoreValue(field, &m_dialog, 0));
        EXPECT_EQ(Narrow(field->GetNewValueText()), c.stored);
        // Mode 6 stores nothing, mode 9 shows nothing.
        field->SetNewValue(L"kept");
        EXPECT_TRUE(definition->StoreValue(field, &m_dialog, CEntryFieldDefinition::kModeKeepStored));
        EXPECT_EQ(CString(field->GetNewValueText()), CString(L"kept"));
        EXPECT_TRUE(definition->ShowValue(field, &m_dialog, CEntryFieldDefinition::kModeKeepShown));
        m_record.RemoveField(kItemId);
    }
}

// A logical field on a combo box: its texts after "(none)"; the value shown as its text; the
// text picked stored as its value, "(none)" as no value. A mandatory one has no "(none)".
TEST_F(EntryFieldControlsTest, ALogicalComboBoxStoresTheValueOfThePickedText) {
    MakeForm({Item(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL)});
    CStringArray values, texts;
    values.Add(L"A"), values.Add(L"B");
    texts.Add(L"Alpha"), texts.Add(L"Beta");
    CEntryLogicalFieldDefinition grade(kItemId);
    grade.SetValues(values, &texts);
    CFieldInformation* field = Field(kItemId, 6, 1, L"B");
    auto* combo = dynamic_cast<CComboBoxCtrl*>(Made(grade, field));
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> entries;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetItemText(i, text);
        entries.push_back(Narrow(text));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"(none)", "Alpha", "Beta"}));
    ASSERT_TRUE(grade.ShowValue(field, &m_dialog, 0));
    EXPECT_EQ(combo->GetCurSel(), 2);
    field->SetNewValue(L"Q");  // no such value: "(none)"
    grade.ShowValue(field, &m_dialog, 0);
    EXPECT_EQ(combo->GetCurSel(), 0);
    ASSERT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"Alpha"));
    ASSERT_TRUE(grade.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString(L"A"));
    EXPECT_FALSE(grade.IsEmpty(field, &m_dialog));
    ASSERT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"(none)"));
    ASSERT_TRUE(grade.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString());
    EXPECT_TRUE(grade.IsEmpty(field, &m_dialog));

    MakeForm({Item(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL)});
    grade.SetFlags(0x100);
    auto* mandatory = dynamic_cast<CComboBoxCtrl*>(Made(grade, field));
    ASSERT_NE(mandatory, nullptr);
    EXPECT_EQ(mandatory->GetCount(), 2);
    field->SetNewValue(L"Q");
    grade.ShowValue(field, &m_dialog, 0);
    EXPECT_EQ(mandatory->GetCurSel(), -1);
}

// A three-state check box shows an empty value as undecided and stores nothing for it; checked
// stores the first value, cleared the second. A group of four radios bound to three values uses
// the first three: the checked one gives its value, the fourth none.
TEST_F(EntryFieldControlsTest, CheckBoxesAndRadioGroupsStoreTheirValues) {
    CStringArray values, texts;
    values.Add(L"Y"), values.Add(L"N");
    texts.Add(L"Yes"), texts.Add(L"No");
    CEntryLogicalFieldDefinition done(kItemId);
    done.SetValues(values, &texts);
    MakeForm({Item(L"BUTTON", BS_AUTO3STATE)});
    CFieldInformation* field = Field(kItemId, 6, 1, L"");
    CWnd* box = Made(done, field);
    ASSERT_NE(dynamic_cast<CCheckBox*>(box), nullptr);
    ASSERT_TRUE(done.ShowValue(field, &m_dialog, 0));
    EXPECT_EQ(box->SendMessage(BM_GETCHECK), BST_INDETERMINATE);
    done.StoreValue(field, &m_dialog, 0);
    EXPECT_EQ(CString(field->GetNewValueText()), CString());
    field->SetNewValue(L"Y");
    done.ShowValue(field, &m_dialog, 0);
    EXPECT_EQ(box->SendMessage(BM_GETCHECK), BST_CHECKED);
    WindowDriver::Click(box->GetSafeHwnd());  // checked -> cleared
    ASSERT_NE(box->SendMessage(BM_GETCHECK), BST_CHECKED);
    if (box->SendMessage(BM_GETCHECK) == BST_INDETERMINATE) WindowDriver::Click(box->GetSafeHwnd());
    ASSERT_TRUE(done.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString(L"N"));
    m_record.RemoveField(kItemId);

    CStringArray sizes;
    sizes.Add(L"1"), sizes.Add(L"2"), sizes.Add(L"3");
    CEntryLogicalFieldDefinition size(kItemId);
    size.SetValues(sizes, nullptr);
    MakeForm({Item(L"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 100), Item(L"BUTTON", BS_AUTORADIOBUTTON, 101),
              Item(L"BUTTON", BS_AUTORADIOBUTTON, 102), Item(L"BUTTON", BS_AUTORADIOBUTTON, 103)});
    field = Field(kItemId, 6, 1, L"2");
    CWnd* first = Made(size, field);
    ASSERT_NE(dynamic_cast<CRadioButton*>(first), nullptr);
    EXPECT_EQ(first->GetDlgCtrlID(), 100);
    EXPECT_NE(dynamic_cast<CRadioButton*>(CWnd::FromHandlePermanent(m_dialog.GetDlgItem(102)->GetSafeHwnd())), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(m_dialog.GetDlgItem(103)->GetSafeHwnd()), nullptr);  // not one of the three
    ASSERT_TRUE(size.ShowValue(field, &m_dialog, 0));
    EXPECT_EQ(m_dialog.GetDlgItem(101)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(m_dialog.GetDlgItem(100)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    WindowDriver::Click(m_dialog.GetDlgItem(102)->GetSafeHwnd());
    ASSERT_TRUE(size.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString(L"3"));
    WindowDriver::Click(m_dialog.GetDlgItem(103)->GetSafeHwnd());
    ASSERT_TRUE(size.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString());
}

// Access: an existing record needs select and update, a new one select and insert; an edit
// becomes read-only, a button disabled; flag 0x20 hides the control, 0x40 shows it.
TEST_F(EntryFieldControlsTest, AccessMakesTheControlReadOnlyOrDisabled) {
    MakeForm({Item(L"EDIT", ES_AUTOHSCROLL), Item(L"BUTTON", BS_PUSHBUTTON, 101)});
    CEntryCharFieldDefinition name(kItemId);
    CFieldInformation* field = Field(kItemId, 6, 10, L"Ann");
    ASSERT_NE(Made(name, field), nullptr);
    m_record.SetRecordState(PORECORD_EDIT);
    field->SetPermission(DBRIGHT_SELECT | DBRIGHT_INSERT, TRUE);
    field->SetPermission(DBRIGHT_UPDATE, FALSE);
    EXPECT_FALSE(name.IsEditable(field));
    ASSERT_TRUE(name.UpdateAccess(field, &m_dialog, TRUE));
    EXPECT_TRUE(m_dialog.GetDlgItem(kItemId)->GetStyle() & ES_READONLY);
    m_record.SetRecordState(PORECORD_NEW);
    EXPECT_TRUE(name.IsEditable(field));
    name.UpdateAccess(field, &m_dialog, TRUE);
    EXPECT_FALSE(m_dialog.GetDlgItem(kItemId)->GetStyle() & ES_READONLY);
    EXPECT_FALSE(name.IsEditable(nullptr));

    CEntryFieldDefinition button(101, 0x20);
    EXPECT_TRUE(button.EnableFieldControl(0, &m_dialog, FALSE));
    EXPECT_FALSE(m_dialog.GetDlgItem(101)->IsWindowEnabled());
    EXPECT_FALSE(m_dialog.GetDlgItem(101)->IsWindowVisible());
    button.SetFlags(0x60);
    button.EnableFieldControl(0, &m_dialog, TRUE);
    EXPECT_TRUE(m_dialog.GetDlgItem(101)->IsWindowEnabled());
    EXPECT_TRUE(m_dialog.GetDlgItem(101)->IsWindowVisible());
    // A button is never empty; a missing control is empty and valid, and cannot be enabled.
    EXPECT_FALSE(button.IsControlEmpty(0, &m_dialog));
    EXPECT_TRUE(button.IsControlEmpty(999, &m_dialog));
    EXPECT_TRUE(button.IsControlValid(999, &m_dialog));
    EXPECT_FALSE(button.EnableFieldControl(999, &m_dialog, TRUE));
    EXPECT_TRUE(name.IsControlEmpty(0, &m_dialog));
    name.ShowValue(field, &m_dialog, 0);
    EXPECT_FALSE(name.IsEmpty(field, &m_dialog));
}

// A scroll bar bound to an integer field runs over the definition's limits from its default.
TEST_F(EntryFieldControlsTest, AnIntegerScrollBarRunsOverTheLimitsFromItsDefault) {
    MakeForm({Item(L"SCROLLBAR", SBS_HORZ)});
    CEntryIntFieldDefinition level(kItemId);
    const int lowest = 5;
    const int highest = 50;
    level.SetLimits(&lowest, &highest);
    level.SetDefaultValue(L"20");
    CFieldInformation* field = Field(kItemId, 1, 4, L"30");
    auto* bar = dynamic_cast<CBaseSlider*>(Made(level, field));
    ASSERT_NE(bar, nullptr);
    int low = 0;
    int high = 0;
    bar->GetRange(&low, &high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 50);
    EXPECT_EQ(bar->GetPos(), 20);
    ASSERT_TRUE(level.ShowValue(field, &m_dialog, 0));
    EXPECT_EQ(bar->GetPos(), 30);
    bar->SetPos(44);
    ASSERT_TRUE(level.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString(L"44"));
}

// A text field with flag 0x2000 gets a rich edit (plain text with 0x4000). A short text moves as
// text; a long one (kept in the field's long-value buffer) moves whole, stored only when the
// person changed it, and shown again on the next form.
TEST_F(EntryFieldControlsTest, ARichEditMovesShortTextAndLongContent) {
    MakeForm({Item(L"EDIT", ES_MULTILINE)});
    CEntryCharFieldDefinition note(kItemId);
    note.SetFlags(0x2000 | 0x4000);
    CFieldInformation* field = Field(kItemId, 6, 200, L"Hello");
    auto* rich = dynamic_cast<CRichEdit*>(Made(note, field));
    ASSERT_NE(rich, nullptr);
    EXPECT_TRUE(rich->GetPlainText());
    ASSERT_TRUE(note.ShowValue(field, &m_dialog, 0));
    CString text;
    rich->GetText(text);
    EXPECT_EQ(text, CString(L"Hello"));
    EXPECT_FALSE(note.IsControlEmpty(0, &m_dialog));
    rich->SetText(L"Hello world");
    ASSERT_TRUE(note.StoreValue(field, &m_dialog, 0));
    EXPECT_EQ(CString(field->GetNewValueText()), CString(L"Hello world"));
    m_record.RemoveField(kItemId);

    CFieldInformation* story = Field(kItemId, 7, 100000, L"");
    ASSERT_TRUE(story->UsesBlob());
    MakeForm({Item(L"EDIT", ES_MULTILINE)});
    rich = dynamic_cast<CRichEdit*>(Made(note, story));
    ASSERT_NE(rich, nullptr);
    ASSERT_TRUE(note.ShowValue(story, &m_dialog, 0));
    const CString longText(L'x', 40000);
    rich->SetText(longText);
    rich->SendMessage(EM_SETMODIFY, FALSE);
    ASSERT_TRUE(note.StoreValue(story, &m_dialog, 1));  // not changed by the person: nothing moves
    EXPECT_FALSE(story->IsModified());
    rich->SendMessage(EM_SETMODIFY, TRUE);
    ASSERT_TRUE(note.StoreValue(story, &m_dialog, 1));
    EXPECT_TRUE(story->IsModified());
    EXPECT_FALSE(rich->SendMessage(EM_GETMODIFY));
    MakeForm({Item(L"EDIT", ES_MULTILINE)});
    rich = dynamic_cast<CRichEdit*>(Made(note, story));
    ASSERT_NE(rich, nullptr);
    ASSERT_TRUE(note.ShowValue(story, &m_dialog, 0));
    rich->GetText(text);
    EXPECT_EQ(text.GetLength(), 40000);
}

}  // namespace entryfieldcontrolstest
