// One picture of each kind of control (buttons, range controls, edits, button edits, the item
// controls), as a dialog shows it, saved under
// the test's output folder (ORVANTIS_PICTURE_DIR, else the test's own directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/buttonedit.h"
#include "framework/controls/buttons.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/selectfileedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/timeedit.h"
#include "framework/core/ovapp.h"
#include "control_test_util.h"
#include "support/window_driver.h"

namespace controlpicturestest {

TEST(ControlPictures, EachControlKindHasAPicture) {
    COVApp app(L"ControlPicturesTest");
    HICON icon = controltest::MakeTestIcon();
    ASSERT_NE(icon, nullptr);

    constexpr int kId = 401;
    struct Case {
        std::string name;
        const wchar_t* cls;
        const wchar_t* text;
        DWORD style;
        std::function<std::unique_ptr<CWnd>(CDialog&)> bind;
        short height = 16;
        short width = 100;
    } cases[] = {
        {"push-button", L"Button", L"Save", BS_PUSHBUTTON,
         [](CDialog& d) {
             auto b = std::make_unique<CPushButton>();
             return b->SubclassDlgItem(kId, &d) ? std::unique_ptr<CWnd>(std::move(b)) : nullptr;
         }},
        {"check-box", L"Button", L"Archive", BS_AUTOCHECKBOX,
         [](CDialog& d) {
             auto b = std::make_unique<CCheckBox>();
             if (!b->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             b->SetCheck(BST_CHECKED);
             return std::unique_ptr<CWnd>(std::move(b));
         }},
        {"radio-button", L"Button", L"Daily", BS_AUTORADIOBUTTON,
         [](CDialog& d) {
             auto b = std::make_unique<CRadioButton>();
             if (!b->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             b->SetCheck(BST_CHECKED);
             return std::unique_ptr<CWnd>(std::move(b));
         }},
        {"icon-button", L"Button", L"Icon", BS_PUSHBUTTON,
         [icon](CDialog& d) {
             // SubclassAppButton's button deletes itself with the dialog.
             return SubclassAppButton(kId, &d, icon) ? std::make_unique<CWnd>() : nullptr;
         }},
        {"menu-button", L"Button", L"Actions", BS_PUSHBUTTON,
         [](CDialog& d) {
             auto b = std::make_unique<CArrowMenuButton>();
             return b->SubclassDlgItem(kId, &d) ? std::unique_ptr<CWnd>(std::move(b)) : nullptr;
         }},
        {"scroll-bar", L"ScrollBar", L"", SBS_HORZ,
         [](CDialog& d) {
             auto b = std::make_unique<CScrollBarCtrl>();
             if (!b->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             b->SetRange(0, 10, FALSE);
             b->SetValue(3);
             return std::unique_ptr<CWnd>(std::move(b));
         }},
        {"slider", L"msctls_trackbar32", L"", TBS_HORZ,
         [](CDialog& d) {
             auto b = std::make_unique<CSliderBar>();
             if (!b->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             b->SetRange(0, 10, FALSE);
             b->SetValue(7);
             return std::unique_ptr<CWnd>(std::move(b));
         }},
        {"single-line-edit", L"Edit", L"Ann Smith", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CSingleLineEdit>();
             return e->SubclassDlgItem(kId, &d) ? std::unique_ptr<CWnd>(std::move(e)) : nullptr;
         },
         14},
        {"spin-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CLongEdit>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);  // the button beside it
             e->SetValueText(L"1250");
             return std::unique_ptr<CWnd>(std::move(e));
         },
         14},
        {"float-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CFloatEdit>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SetValueText(L"-1250.5");
             return std::unique_ptr<CWnd>(std::move(e));
         },
         14},
        {"mask-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CMaskEdit>();
             if (!e->SubclassDlgItem(kId, &d) || !e->SetPredefinedMask(2)) return std::unique_ptr<CWnd>();
             orvtest::WindowDriver::Type(L"555012", e->GetSafeHwnd());  // the rest shows placeholders
             return e->GetDisplayText() == L"(555) 012-____ [____]" ? std::unique_ptr<CWnd>(std::move(e)) : nullptr;
         },
         14},
        {"date-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CDateEdit>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);  // the button beside it
             e->SetFormat(L"DD.MM.YYYY");
             return e->SetValueText(L"20240315") ? std::unique_ptr<CWnd>(std::move(e)) : nullptr;
         },
         14},
        {"time-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CTimeEdit>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);
             e->SetFormat(L"HH:MM AM");
             return e->SetValueText(L"14:30") ? std::unique_ptr<CWnd>(std::move(e)) : nullptr;
         },
         14},
        {"date-time-edit", L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CDateTimeEdit>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);
             e->SetFullFormat(L"DD.MM.YYYY HH:NN");
             orvtest::WindowDriver::Type(L"150320241", e->GetSafeHwnd());  // the rest shows placeholders
             return e->GetDisplayText() == L"15.03.2024 1_:__" ? std::unique_ptr<CWnd>(std::move(e)) : nullptr;
         },
         14},
        {"file-edit-box", L"Edit", L"/home/ann/contacts.key", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CSelectFileEditBox>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);
             return std::unique_ptr<CWnd>(std::move(e));
         },
         14},
        {"mail-edit-box", L"Edit", L"ann@example.org", ES_AUTOHSCROLL | WS_BORDER,
         [](CDialog& d) {
             auto e = std::make_unique<CEMailEditBox>();
             if (!e->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             e->SendMessage(WM_INITIALUPDATE);
             return std::unique_ptr<CWnd>(std::move(e));
         },
         14},
        {"check-list", L"ListBox", L"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_BORDER,
         [](CDialog& d) {
             auto l = std::make_unique<CCheckListBoxCtrl>();
             if (!l->SubclassControl(kId, &d)) return std::unique_ptr<CWnd>();
             for (const wchar_t* text : {L"Contacts", L"Calendar", L"Tasks"}) l->AddItem(text);
             l->SetCheck(0, 1);
             l->SetCheck(2, 1);
             l->SetCurSel(1);
             return std::unique_ptr<CWnd>(std::move(l));
         },
         40},
        {"combo-box", L"ComboBox", L"", CBS_DROPDOWNLIST,
         [](CDialog& d) {
             auto c = std::make_unique<CComboBoxCtrl>();
             if (!c->SubclassControl(kId, &d)) return std::unique_ptr<CWnd>();
             c->AddItem(L"Newer wins");
             c->AddItem(L"Outlook wins");
             c->SetCurSel(0);
             return std::unique_ptr<CWnd>(std::move(c));
         },
         60},
        {"grid-box", L"SysListView32", L"", LVS_REPORT | WS_BORDER,
         [](CDialog& d) {
             auto g = std::make_unique<CGridBox>();
             if (!g->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             g->SetColumnsText(L"Name\tCity\tPhone");
             for (const wchar_t* row : {L"Ann Smith\tOslo\t555 0101", L"Bob Stone\tRome\t555 0102",
                                        L"Cyd Vance\tKyiv\t555 0103"})
                 g->AddItem(row, 0);
             g->SetCurSel(1);
             return std::unique_ptr<CWnd>(std::move(g));
         },
         60},
        {"edit-grid-editing", L"SysListView32", L"", LVS_REPORT | LVS_SINGLESEL | WS_BORDER,
         [](CDialog& d) {
             auto g = std::make_unique<CDBEditGrid>();
             if (!g->SubclassDlgItem(kId, &d)) return std::unique_ptr<CWnd>();
             g->SetColumnsText(L"Name\tQty\tPrice");
             for (int column : {0, 1, 2}) g->CListCtrl::SetColumnWidth(column, column == 0 ? 110 : 70);
             g->SetColumnType(-1, 0, 6, TRUE, nullptr, nullptr, -1, nullptr, 0);
             g->SetColumnType(-1, 1, 1, TRUE, nullptr, nullptr, 0, nullptr, 0);
             g->SetColumnType(-1, 2, 3, FALSE, nullptr, L",", 2, nullptr, 0);
             for (const wchar_t* row : {L"Ann Smith\t12\t3,50", L"Bob Stone\t7\t1,25", L"Cyd Vance\t30\t9,99"})
                 g->AddItem(row, 0);
             g->EnableSortImages();
             g->SortByColumn(0, 0);
             RECT cell{};
             g->GetCellRect(1, 1, cell);
             // A person clicks the quantity of the second row: its editor opens over the cell.
             orvtest::WindowDriver::ClickPoint(g->GetSafeHwnd(), POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
             return std::unique_ptr<CWnd>(std::move(g));
         },
         70, 180},
        {"combo-box-open", L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL,
         [](CDialog& d) {
             auto c = std::make_unique<CComboBoxCtrl>();
             if (!c->SubclassControl(kId, &d)) return std::unique_ptr<CWnd>();
             for (const wchar_t* text : {L"Newer wins", L"Outlook wins", L"Database wins, always and everywhere"})
                 c->AddItem(text);
             c->SetCurSel(1);
             orvtest::WindowDriver::Click(c->GetSafeHwnd());  // a person opens the list
             return std::unique_ptr<CWnd>(std::move(c));
         },
         60},
    };
    for (const Case& c : cases) {
        orv::afx::DialogTemplate t;
        t.caption = L"Control";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.place = {0, 0, static_cast<short>(c.width + 20), static_cast<short>(c.height + 24), true};
        t.controls = {orv::afx::DialogControl{c.cls, kId, c.text, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | c.style), 0,
                                              {7, 7, c.width, c.height, true}}};
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(t, nullptr)) << c.name;
        std::unique_ptr<CWnd> control = c.bind(dialog);
        ASSERT_NE(control, nullptr) << c.name;
        std::filesystem::path file = orvtest::WindowDriver::SavePicture(dialog.GetSafeHwnd(), "control-" + c.name);
        ASSERT_FALSE(file.empty()) << c.name;
        EXPECT_GT(std::filesystem::file_size(file), 0u) << c.name;
        if (control->GetSafeHwnd()) control->UnsubclassWindow();
        dialog.DestroyWindow();
    }
    ::DestroyIcon(icon);
}

}  // namespace controlpicturestest
