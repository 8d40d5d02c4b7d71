// Every control kind comes from the application's object factory: a new control of its class,
// without a window, that takes over the dialog item of its kind when the caller binds it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afx/dlgtemplate.h"
#include "framework/controls/buttons.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/timeedit.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/listboxctrl.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/richedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/treectrl.h"
#include "framework/core/objectfactory.h"
#include "tests/framework/controls/control_test_util.h"

namespace factorycontrolstest {

using orv::afx::DialogControl;

constexpr int kFirstItemId = 300;

struct Kind {
    const char* name;
    std::function<CControl*(CObjectFactory&)> create;
    std::function<bool(CControl*)> isItsClass;
    const wchar_t* itemClass;     // the dialog item the caller binds it to
    DWORD itemStyle;
    const wchar_t* windowClass;   // the window class the bound control has
};

template <class T>
bool Is(CControl* control) {
    return dynamic_cast<T*>(control) != nullptr;
}

std::vector<Kind> Kinds() {
    return {
        {"push button", [](CObjectFactory& f) { return f.CreatePushButton(); }, Is<CPushButton>, L"Button",
         BS_PUSHBUTTON, L"Button"},
        {"radio button", [](CObjectFactory& f) { return f.CreateRadioButton(); }, Is<CRadioButton>, L"Button",
         BS_RADIOBUTTON, L"Button"},
        {"check box", [](CObjectFactory& f) { return f.CreateCheckBox(); }, Is<CCheckBox>, L"Button", BS_CHECKBOX,
         L"Button"},
        {"single-line edit", [](CObjectFactory& f) { return f.CreateSingleLineEdit(); }, Is<CSingleLineEdit>,
         L"Edit", ES_AUTOHSCROLL, L"Edit"},
        {"multi-line edit", [](CObjectFactory& f) { return f.CreateMultiLineEdit(); }, Is<CMultiLineEdit>, L"Edit",
         ES_MULTILINE, L"Edit"},
        {"long edit", [](CObjectFactory& f) { return f.CreateLongEdit(); }, Is<CLongEdit>, L"Edit", ES_AUTOHSCROLL,
         L"Edit"},
        {"float edit", [](CObjectFactory& f) { return f.CreateFloatEdit(); }, Is<CFloatEdit>, L"Edit",
         ES_AUTOHSCROLL, L"Edit"},
        {"mask edit", [](CObjectFactory& f) { return f.CreateMaskEdit(); }, Is<CMaskEdit>, L"Edit", ES_AUTOHSCROLL,
         L"Edit"},
        {"date edit", [](CObjectFactory& f) { return f.CreateDateEdit(); }, Is<CDateEdit>, L"Edit", ES_AUTOHSCROLL,
         L"Edit"},
        {"time edit", [](CObjectFactory& f) { return f.CreateTimeEdit(); }, Is<CTimeEdit>, L"Edit", ES_AUTOHSCROLL,
         L"Edit"},
        {"date-time edit", [](CObjectFactory& f) { return f.CreateDateTimeEdit(); }, Is<CDateTimeEdit>, L"Edit",
         ES_AUTOHSCROLL, L"Edit"},
        {"rich edit", [](CObjectFactory& f) { return f.CreateRichEdit(); }, Is<CRichEdit>, L"Edit", ES_MULTILINE,
         MSFTEDIT_CLASS},
        {"list box", [](CObjectFactory& f) { return f.CreateListBox(); }, Is<CListBoxCtrl>, L"ListBox",
         LBS_NOTIFY | LBS_HASSTRINGS, L"ListBox"},
        {"check list box", [](CObjectFactory& f) { return f.CreateCheckListBox(); }, Is<CCheckListBoxCtrl>,
         L"ListBox", LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, L"ListBox"},
        {"combo box", [](CObjectFactory& f) { return f.CreateComboBox(); }, Is<CComboBoxCtrl>, L"ComboBox",
         CBS_DROPDOWNLIST | CBS_HASSTRINGS, L"ComboBox"},
        {"grid box", [](CObjectFactory& f) { return f.CreateGridBox(); }, Is<CGridBox>, WC_LISTVIEWW, LVS_REPORT,
         WC_LISTVIEWW},
        {"tree", [](CObjectFactory& f) { return f.CreateTreeCtrl(); }, Is<CTreeCtrlEx>, WC_TREEVIEWW,
         TVS_HASLINES, WC_TREEVIEWW},
        {"scroll bar", [](CObjectFactory& f) { return f.CreateScrollBar(); }, Is<CScrollBarCtrl>, L"ScrollBar",
         SBS_HORZ, L"ScrollBar"},
        {"slider", [](CObjectFactory& f) { return f.CreateSlider(); }, Is<CSliderBar>, TRACKBAR_CLASSW, 0,
         TRACKBAR_CLASSW},
    };
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

class FactoryControlsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.created); }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
    }

    controltest::AppWithStatusBar<> m_frame{L"FactoryControlsTest"};
    CDialog m_dialog;
};

// Each kind is a new control of its class with no window; bound to a dialog item of its kind
// it is that item (same id, same place in the dialog) with the window class of the kind.
TEST_F(FactoryControlsTest, EveryKindIsItsClassAndTakesOverItsDialogItem) {
    const std::vector<Kind> kinds = Kinds();
    orv::afx::DialogTemplate t;
    t.caption = L"Every control";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.place = {10, 10, 220, static_cast<short>(20 + 16 * kinds.size()), true};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const short y = static_cast<short>(7 + 16 * i);
        t.controls.push_back(DialogControl{kinds[i].itemClass, kFirstItemId + static_cast<int>(i), L"",
                                           static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | kinds[i].itemStyle), 0,
                                           {7, y, 120, 14, true}});
    }
    ASSERT_TRUE(m_dialog.CreateIndirect(t, &m_frame.main));
    CObjectFactory* factory = m_frame.app->GetObjectFactory();
    ASSERT_NE(factory, nullptr);

    std::vector<std::unique_ptr<CControl>> made;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Kind& kind = kinds[i];
        const UINT id = kFirstItemId + static_cast<UINT>(i);
        std::unique_ptr<CControl> control(kind.create(*factory));
        ASSERT_NE(control, nullptr) << kind.name;
        EXPECT_TRUE(kind.isItsClass(control.get())) << kind.name;
        ASSERT_NE(control->GetWnd(), nullptr) << kind.name;
        EXPECT_EQ(control->GetWnd()->GetSafeHwnd(), nullptr) << kind.name << ": made with a window";
        ASSERT_TRUE(control->SubclassDlgItem(id, &m_dialog)) << kind.name;
        HWND hwnd = control->GetWnd()->GetSafeHwnd();
        ASSERT_NE(hwnd, nullptr) << kind.name;
        EXPECT_EQ(hwnd, ::GetDlgItem(m_dialog.GetSafeHwnd(), static_cast<int>(id))) << kind.name;
        EXPECT_EQ(ClassOf(hwnd), kind.windowClass) << kind.name;
        made.push_back(std::move(control));
    }
    // Each is made fresh: two calls give two objects.
    std::unique_ptr<CControl> first(factory->CreateComboBox());
    std::unique_ptr<CControl> second(factory->CreateComboBox());
    EXPECT_NE(first.get(), second.get());
    m_dialog.DestroyWindow();
}

}  // namespace factorycontrolstest
