// The property sheet view: Save stores every page (or, without the sheet's buttons, the
// active one), a page that refuses OK keeps the sheet open, the start page, pages that
// activate themselves, and the sheet in a multiple-document child that fits it, answers close
// requests through its pages, is cancelled by a page and is pictured.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/afxwin.h"
#include "afx/cmdids.h"
#include "framework/core/ovapp.h"
#include "framework/views/persistentview.h"
#include "framework/views/propertypageview.h"
#include "framework/views/mdichilddlg.h"
#include "framework/views/propertysheetview.h"
#include "mdi_frame.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

// A page that stores its edit's text as its record when it saves.
class CRecordPage : public CPropertyPageView, public CPersistentObjectView {
public:
    CRecordPage(UINT templateId, int editId, CMapWordToString* store, int* live)
        : CPropertyPageView(templateId), m_editId(editId), m_store(store), m_live(live) {
        ++*m_live;
    }
    ~CRecordPage() override { --*m_live; }
    CWnd* GetWnd() override { return this; }
    BOOL CreateHost(int) override { return FALSE; }
    BOOL CloseAccepted() override { return accept; }
    BOOL CloseCancelled(CDataMessage*) override { return accept; }
    BOOL CanSave() override { return m_hWnd != nullptr; }
    BOOL Save(BOOL) override {
        CString text;
        GetDlgItemText(m_editId, text);
        m_store->SetAt(static_cast<WORD>(m_editId), text);
        return TRUE;
    }
    bool accept = true;

private:
    int m_editId;
    CMapWordToString* m_store;
    int* m_live;
};

CString Stored(const CMapWordToString& store, WORD id) {
    CString value;
    return store.Lookup(id, value) ? value : CString(L"(none)");
}

class PropertySheetView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scope.Made());
    }
    void TearDown() override {
        m_scope.Close();
        m_app.ExitInstance();  // the application's factory, prototypes and connections go
    }
    void AddPages(CPropertySheetView& sheet) {
        m_general = new CRecordPage(9311, 1101, &m_store, &m_live);
        m_address = new CRecordPage(9312, 1102, &m_store, &m_live);
        sheet.AddPage(m_general);
        sheet.AddPage(m_address);
    }

    COVApp m_app{L"PropertySheetViewTest"};
    orvtest::ScopedMDIFrame m_scope{m_app};
    CMDIFrameWnd& m_frame = m_scope.Frame();
    CMapWordToString m_store;
    int m_live = 0;
    CRecordPage* m_general = nullptr;
    CRecordPage* m_address = nullptr;
};

TEST_F(PropertySheetView, SaveStoresEveryPageAndARefusingPageKeepsTheSheetOpen) {
    CPropertySheetView sheet;
    AddPages(sheet);
    EXPECT_EQ(m_general->GetSheet(), &sheet);
    bool answered = false;
    WindowDriver::ModalAnswer answer([&](HWND h) {
        WindowDriver::Pump();
        WindowDriver::Type(L"Velmora", WindowDriver::Find(h, 1101));
        HWND tab = reinterpret_cast<HWND>(::SendMessageW(h, PSM_GETTABCONTROL, 0, 0));
        ASSERT_TRUE(WindowDriver::PickTab(tab, 1));
        WindowDriver::Type(L"Utrecht", WindowDriver::Find(h, 1102));
        EXPECT_TRUE(sheet.IsModified());
        ::PostMessageW(h, WM_COMMAND, ID_FILE_SAVE, 0);  // File > Save
        WindowDriver::Pump();
        EXPECT_EQ(Stored(m_store, 1101), CString(L"Velmora"));
        EXPECT_EQ(Stored(m_store, 1102), CString(L"Utrecht"));
        EXPECT_TRUE(m_general->IsModalView());  // the same sheet on its own is modal
        // a page brings itself forward through the sheet
        EXPECT_TRUE(m_general->ActivatePage());
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(m_address->GetActivePage(), m_general);
        m_general->accept = false;
        WindowDriver::Click(::GetDlgItem(h, IDOK));
        EXPECT_TRUE(::IsWindow(h));  // a page refused: still open
        m_general->accept = true;
        answered = true;
        WindowDriver::Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(answered);
    EXPECT_EQ(sheet.GetState(), 1);  // closed: data messages are ignored from now on
    EXPECT_EQ(m_general->GetState(), 1);
}

TEST_F(PropertySheetView, WithoutItsButtonsOnlyTheActivePageCountsAndTheStartPageIsShown) {
    CPropertySheetView sheet;
    AddPages(sheet);
    sheet.SetShowButtons(FALSE);
    EXPECT_FALSE(sheet.SetActivePageSafe(1));  // before the window: the start page
    EXPECT_EQ(sheet.GetStartPage(), 1);
    bool refused = false;
    try {
        sheet.SetActivePageSafe(2);  // no such page
    } catch (CException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    WindowDriver::ModalAnswer answer([&](HWND h) {
        WindowDriver::Pump();
        EXPECT_EQ(::GetDlgItem(h, IDOK), nullptr);
        EXPECT_EQ(::GetDlgItem(h, IDCANCEL), nullptr);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(::GetFocus(), WindowDriver::Find(h, 1102));
        WindowDriver::Type(L"Utrecht");
        ::PostMessageW(h, WM_COMMAND, ID_FILE_SAVE, 0);
        WindowDriver::Pump();
        EXPECT_EQ(Stored(m_store, 1102), CString(L"Utrecht"));
        EXPECT_EQ(Stored(m_store, 1101), CString(L"(none)"));  // page 0 was never made
        // only the active page is asked; the first page's refusal does not count
        m_general->accept = false;
        ::PostMessageW(h, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(PropertySheetView, ASheetInAnMDIChildFitsItAndClosesThroughItsPages) {
    CPropertySheetView* sheet = m_app.GetObjectFactory()->CreatePropertySheetView();
    ASSERT_NE(sheet, nullptr);
    AddPages(*sheet);
    ASSERT_TRUE(sheet->ShowInMDIChild(9303, 0, 0));
    WindowDriver::Pump();
    auto* host = dynamic_cast<CMDIPropertySheet*>(m_frame.MDIGetActive());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetSheet(), sheet);
    RECT hostClient{}, sheetRect{};
    ::GetClientRect(host->m_hWnd, &hostClient);
    ::GetWindowRect(sheet->m_hWnd, &sheetRect);
    EXPECT_EQ(hostClient.right, sheetRect.right - sheetRect.left);
    EXPECT_EQ(hostClient.bottom, sheetRect.bottom - sheetRect.top);
    EXPECT_FALSE(m_general->IsModalView());  // a sheet inside a multiple-document child
    EXPECT_EQ(::GetFocus(), WindowDriver::Find(sheet->m_hWnd, 1101));
    WindowDriver::Type(L"Velmora");
    const std::filesystem::path file = WindowDriver::SavePicture(host->m_hWnd, "property-sheet-view");
    EXPECT_TRUE(!file.empty() && std::filesystem::exists(file));

    // a close request that a page refuses leaves everything open and stops there
    m_general->accept = false;
    CDataMessage ask(DM_VIEW_CLOSE_IF_YOU_CAN);
    m_app.BroadcastToOpenObjects(ask);
    WindowDriver::Pump();
    EXPECT_FALSE(ask.m_continue);
    EXPECT_EQ(m_frame.MDIGetActive(), host);
    // a page that cancels the sheet closes it without asking the pages
    m_address->CancelSheet();
    WindowDriver::Pump();
    EXPECT_EQ(m_frame.MDIGetActive(), nullptr);
    EXPECT_EQ(m_live, 0);  // the child took its sheet with it, and the sheet its pages
    EXPECT_EQ(m_app.GetOpenObjectCount(), 0);
}

// While the active child is maximised, the sheet's child opens maximised too.
TEST_F(PropertySheetView, ASheetOpensMaximisedAfterAMaximisedChild) {
    auto* other = new CMDIChildDlg(9301);
    ASSERT_TRUE(other->Create(0, nullptr, 0, 0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_MAXIMIZE));
    BOOL maximised = FALSE;
    ASSERT_EQ(m_frame.MDIGetActive(&maximised), other);
    ASSERT_TRUE(maximised);
    CPropertySheetView* sheet = m_app.GetObjectFactory()->CreatePropertySheetView();
    AddPages(*sheet);
    ASSERT_TRUE(sheet->ShowInMDIChild(9303, 0, 0));
    maximised = FALSE;
    auto* host = dynamic_cast<CMDIPropertySheet*>(m_frame.MDIGetActive(&maximised));
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(maximised);
}

}  // namespace
