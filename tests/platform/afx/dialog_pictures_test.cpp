#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "afx/afxwin.h"
#include "support/module_dialogs.h"
#include "support/test_env.h"
#include "support/window_driver.h"

namespace dialog_pictures_test {

// Every dialog of every module's resources, created from its template as the module creates
// it, paints into a picture; the controls end up inside the dialog.
TEST(DialogPictures, EveryDialogOfTheModulesResourcesPaints) {
    int painted = 0;
    for (const orvtest::ModuleDialog& found : orvtest::ModuleDialogTemplates()) {
        const orv::afx::DialogTemplate& dialogTemplate = found.dialogTemplate;
        const UINT id = dialogTemplate.id;
        SCOPED_TRACE(found.file.string() + " dialog " + std::to_string(id));
        // A page (a child template) is shown inside a top-level window, as a sheet shows it.
        CDialog host;
        const bool child = (dialogTemplate.style & WS_CHILD) != 0;
        if (child) {
            orv::afx::DialogTemplate frame;
            frame.caption = dialogTemplate.caption;
            frame.style = WS_POPUP | WS_CAPTION;
            ASSERT_TRUE(host.CreateIndirect(frame, nullptr));
        }
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(dialogTemplate, child ? &host : nullptr));
        std::string name = found.module + "-" + std::to_string(id);
        std::filesystem::path picture =
            orvtest::WindowDriver::SavePicture(child ? host.GetSafeHwnd() : dialog.GetSafeHwnd(), name);
        ASSERT_FALSE(picture.empty());
        EXPECT_GT(std::filesystem::file_size(picture), 0u);
        RECT client{};
        dialog.GetClientRect(&client);
        for (HWND c = ::GetWindow(dialog.GetSafeHwnd(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(c, &r);
            ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&r), 2);
            EXPECT_GT(r.right - r.left, 0) << ::GetDlgCtrlID(c);
            EXPECT_LE(r.bottom, client.bottom) << ::GetDlgCtrlID(c);
        }
        ++painted;
    }
    EXPECT_GE(painted, 5);  // the connection module's and the add-in module's dialogs at least
}

class CPicturePage : public CPropertyPage {
public:
    explicit CPicturePage(const wchar_t* caption) {
        orv::afx::DialogTemplate t;
        t.caption = caption;
        t.style = WS_CHILD | WS_CAPTION;
        const DWORD shown = WS_CHILD | WS_VISIBLE;
        t.controls = {orv::afx::DialogControl{L"Static", -1, L"Table:", shown},
                      orv::afx::DialogControl{L"Edit", 101, L"Contacts", shown | WS_TABSTOP},
                      orv::afx::DialogControl{L"Button", 102, L"Store all", shown | BS_AUTOCHECKBOX | WS_TABSTOP}};
        InitModalIndirect(t);
    }
};

// A sheet paints its tabs, its buttons and the active page; the hidden page is left out.
TEST(DialogPictures, APropertySheetPaintsItsActivePage) {
    CPicturePage first(L"Link"), second(L"Fields");
    CPropertySheet sheet(L"Folder link");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_FALSE(orvtest::WindowDriver::SavePicture(sheet.GetSafeHwnd(), "property-sheet").empty());
    RECT placed{}, hidden{};
    ::GetWindowRect(first.GetDlgItem(101)->GetSafeHwnd(), &placed);
    EXPECT_GT(placed.right - placed.left, 0);
    if (second.GetSafeHwnd()) {
        ::GetWindowRect(second.GetDlgItem(101)->GetSafeHwnd(), &hidden);
        EXPECT_EQ(hidden.right - hidden.left, 0);
    }
    sheet.DestroyWindow();
}

}  // namespace dialog_pictures_test
