#include "framework/views/propertysheetview.h"

#include <vector>

#include "afx/winapp.h"
#include "framework/controls/tabctrlex.h"
#include "framework/core/regmessages.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/views/persistentview.h"
#include "framework/views/propertypageview.h"
#include "framework/views/resizeobject.h"
#include "win/tabctrl.h"

IMPLEMENT_DYNAMIC(CPropertySheetView, CPropertySheet)
IMPLEMENT_DYNAMIC(CMDIPropertySheet, CMDIChildDlg)

namespace {

constexpr WORD kSheetButtonRule = 0x25;
constexpr WORD kSheetPageRule = 0x24;
constexpr int kSheetButtons[] = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};

CPersistentObjectView* PageView(CPropertyPage* page) { return dynamic_cast<CPersistentObjectView*>(page); }

bool AppOffersHelpFile() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszHelpFilePath && *app->m_pszHelpFilePath;
}

void ShowNotEnoughMemory() {
    if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(IDS_NOT_ENOUGH_MEMORY);
}

}  // namespace

CPropertySheetView::CPropertySheetView() : CPropertySheet(L"", nullptr, 0) {
    EnableStackedTabs(FALSE);
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (CSuperApp* app = GetSuperApp()) app->AddOpenObject(this);
}

CPropertySheetView::~CPropertySheetView() {
    if (m_hWnd) DestroyWindow();
    std::vector<CPropertyPage*> pages;
    for (int i = 0; i < GetPageCount(); ++i) pages.push_back(GetPage(i));
    for (CPropertyPage* page : pages) delete page;
    if (CSuperApp* app = GetSuperApp()) app->RemoveOpenObject(this);
}

void CPropertySheetView::AddPage(CPropertyPage* page) {
    if (!page) return;
    if (!m_bStacked && m_hWnd && GetPageCount() == 1)
        if (CTabCtrl* tab = GetTabControl()) tab->ModifyStyle(TCS_MULTILINE, 0);
    if (auto* view = dynamic_cast<CPropertyPageView*>(page)) view->SetSheet(this);
    CPropertySheet::AddPage(page);
}

BOOL CPropertySheetView::SetActivePageSafe(int index) {
    if (index < 0 || index >= GetPageCount()) AfxThrowInvalidArgException();
    if (GetActiveIndex() == index && m_hWnd) return TRUE;
    if (!m_hWnd || GetActiveIndex() < 0) {
        m_startPage = index;
        if (index == 0) return FALSE;
        return m_hWnd ? SetActivePage(index) : FALSE;
    }
    return SetActivePage(index);
}

BOOL CPropertySheetView::HasButton(int id) const { return m_hWnd && ::GetDlgItem(m_hWnd, id) != nullptr; }

CMDIPropertySheet* CPropertySheetView::ParentMDISheet() const {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    return parent ? dynamic_cast<CMDIPropertySheet*>(CWnd::FromHandlePermanent(parent->m_hWnd)) : nullptr;
}

BOOL CPropertySheetView::CreateResizer() {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    CResizeObject* manager = factory ? factory->CreateResizeManager(this) : nullptr;
    if (!manager) return FALSE;
    SetResizeManager(manager);
    CPropertyPage* first = GetPage(0);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* object = CWnd::FromHandlePermanent(child);
        auto* page = dynamic_cast<CPropertyPage*>(object);
        if (page && page != first) continue;
        wchar_t cls[100] = L"";
        ::GetClassNameW(child, cls, 100);
        RESIZEINFO info{};
        manager->InitResizeInfo(&info, child, ::wcscasecmp(cls, L"BUTTON") == 0 ? kSheetButtonRule : kSheetPageRule);
    }
    return TRUE;
}

void CPropertySheetView::ArrangeButtons() {
    if (m_showButtons) {
        if (HWND help = ::GetDlgItem(m_hWnd, IDHELP); help && !AppOffersHelpFile()) {
            ::EnableWindow(help, FALSE);
            ::ShowWindow(help, SW_HIDE);
        }
        return;
    }
    for (int id : kSheetButtons)
        if (HWND button = ::GetDlgItem(m_hWnd, id)) ::DestroyWindow(button);
}

INT_PTR CPropertySheetView::DoModal() {
    m_modal = true;
    const INT_PTR result = CPropertySheet::DoModal();
    m_modal = false;
    return result;
}

BOOL CPropertySheetView::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    if (!m_showButtons && !IsWizard()) {
        if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) {
            RECT okRect{}, client{};
            ::GetWindowRect(ok, &okRect);
            ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<LPPOINT>(&okRect), 2);
            ::GetClientRect(m_hWnd, &client);
            orv::SetClientSize(m_hWnd, 0, 0, client.right, okRect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ArrangeButtons();
    if (!(GetStyle() & WS_CHILD)) CenterWindow();
    CTabCtrlEx::AttachToSheet(this);  // deletes itself with the tab control
    CreateResizer();
    PostMessage(WM_PSH_FINISCH_CREATE, 0, 0);
    return result;
}

void CPropertySheetView::OnFinishCreate() {
    if (m_startPage >= 0 && m_startPage < GetPageCount()) SetActivePage(m_startPage);
    m_startPage = -1;
    if (GetActiveIndex() < 0 && GetPageCount() > 0) SetActivePage(0);
    CPropertyPage* active = GetActivePage();
    if (!active || !active->m_hWnd) return;
    HWND focus = ::GetFocus();
    if (!focus || (focus != active->m_hWnd && !::IsChild(active->m_hWnd, focus))) {
        CWnd* first = GetNextTabStopControl(active, nullptr, FALSE);
        ::SetFocus(first ? first->m_hWnd : active->m_hWnd);
    }
}

BOOL CPropertySheetView::AskPages(BOOL ok) {
    CPropertyPage* active = GetActivePage();
    const bool all = !active || HasButton(ok ? IDOK : IDCANCEL);
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        if (!all && page != active) continue;
        if (CPersistentObjectView* view = PageView(page)) {
            if (!(ok ? view->OnOK() : view->OnCancel())) return FALSE;
        } else if (!dynamic_cast<CPropertyPageView*>(page) && page->m_hWnd) {
            if (ok)
                page->CPropertyPage::OnOK();
            else
                page->CPropertyPage::OnCancel();
        }
    }
    return TRUE;
}

BOOL CPropertySheetView::CanCloseWithCancel() { return m_skipCloseChecks || AskPages(FALSE); }

BOOL CPropertySheetView::CanCloseWithOK() { return AskPages(TRUE); }

BOOL CPropertySheetView::CloseSheet(int code) {
    SetState(1);
    m_result = code;
    if (CMDIPropertySheet* host = ParentMDISheet()) {
        // The host (and with it this sheet) goes once the message being handled is done.
        CMDIFrameWnd* frame = host->GetMDIFrame();
        if (frame && frame->m_hWndMDIClient)
            ::PostMessageW(frame->m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(host->m_hWnd), 0);
        else
            host->PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    if (m_modal)
        EndDialog(code);
    else
        DestroyWindow();
    return TRUE;
}

BOOL CPropertySheetView::SaveAllPages() {
    CPropertyPage* active = GetActivePage();
    if (!active) return TRUE;
    if (!HasButton(IDOK)) {
        CPersistentObjectView* view = PageView(active);
        return view && view->CanSave() ? view->Save(TRUE) : TRUE;
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        CPersistentObjectView* view = PageView(GetPage(i));
        if (view && view->CanSave() && !view->Save(TRUE)) return FALSE;
    }
    return TRUE;
}

BOOL CPropertySheetView::IsModified() {
    CPropertyPage* active = GetActivePage();
    if (!active) return FALSE;
    if (!HasButton(IDOK)) {
        CPersistentObjectView* view = PageView(active);
        return view ? view->CanSave() : FALSE;
    }
    for (int i = 0; i < GetPageCount(); ++i)
        if (CPersistentObjectView* view = PageView(GetPage(i)); view && view->CanSave()) return TRUE;
    return FALSE;
}

void CPropertySheetView::CheckDefButton() {
    if (m_showButtons) return;
    CPropertyPage* page = GetActivePage();
    if (!page || !page->m_hWnd) return;
    const LRESULT def = ::SendMessageW(page->m_hWnd, DM_GETDEFID, 0, 0);
    if (HIWORD(def) != DC_HASDEFID) return;
    HWND button = ::GetDlgItem(page->m_hWnd, LOWORD(def));
    if (!button) return;
    HWND focus = ::GetFocus();
    CWnd* focusWindow = focus ? CWnd::FromHandle(focus) : nullptr;
    if (focus && focus != button && ::IsChild(page->m_hWnd, focus) && IsPushButton(focusWindow)) {
        ::SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        return;
    }
    ::SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    HWND ok = ::GetDlgItem(page->m_hWnd, IDOK);
    if (ok && ok != button) ::SendMessageW(ok, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

BOOL CPropertySheetView::OnMessage14(CDataMessage* message) {
    ActivateView();
    if (CanCloseWithCancel())
        CloseSheet(IDCANCEL);
    else if (message)
        message->m_continue = FALSE;
    return TRUE;
}

BOOL CPropertySheetView::OnMessage15(CDataMessage* /*message*/) {
    SetSkipCloseChecks(TRUE);
    CloseSheet(IDCANCEL);
    return TRUE;
}

void CPropertySheetView::SetState(int state) {
    CBaseView::SetState(state);
    for (int i = 0; i < GetPageCount(); ++i)
        if (auto* visual = dynamic_cast<CVisual*>(GetPage(i))) visual->SetState(state);
    if (m_hWnd)
        if (CWnd* parent = GetParent())
            if (auto* visual = dynamic_cast<CVisual*>(CWnd::FromHandlePermanent(parent->m_hWnd)))
                visual->SetState(state);
}

BOOL CPropertySheetView::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDCANCEL:
        case ID_FILE_CLOSE:
            if (CanCloseWithCancel()) CloseSheet(IDCANCEL);
            return TRUE;
        case IDOK:
            if (CanCloseWithOK()) CloseSheet(IDOK);
            return TRUE;
        case ID_FILE_SAVE:
            SaveAllPages();
            return TRUE;
        default:
            break;
    }
    if (CPropertySheet::OnCommand(wParam, lParam)) return TRUE;
    if (OnViewCommand(wParam, lParam)) return TRUE;
    CPropertyPage* page = GetActivePage();
    return page && page->m_hWnd && ::SendMessageW(page->m_hWnd, WM_COMMAND, wParam, lParam) != 0;
}

BOOL CPropertySheetView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == ID_FILE_SAVE && nCode == CN_UPDATE_COMMAND_UI && pExtra && !pHandlerInfo) {
        static_cast<CCmdUI*>(pExtra)->Enable(IsModified());
        return TRUE;
    }
    if (CPropertySheet::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (!IsModalView() && OnViewCommandUI(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CPropertyPage* page = GetActivePage();
    return page && page->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CPropertySheetView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && !HasButton(IDOK)) {
        CPropertyPage* page = GetActivePage();
        if (page && page->PreTranslateMessage(pMsg)) return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

LRESULT CPropertySheetView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (WM_PSH_FINISCH_CREATE && message == WM_PSH_FINISCH_CREATE) {
        OnFinishCreate();
        return 0;
    }
    if (WM_CHECKDEFBUTTON && message == WM_CHECKDEFBUTTON) {
        CheckDefButton();
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            if (CanCloseWithCancel()) CloseSheet(IDCANCEL);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessage(WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case DM_SETDEFID:
            if (!m_showButtons) return TRUE;
            break;
        case DM_GETDEFID:
            if (!m_showButtons) {
                PostMessage(WM_CHECKDEFBUTTON, 0, 0);
                return 0;
            }
            break;
        case WM_SIZE: {
            const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
            ResizeView(LOWORD(lParam), HIWORD(lParam));
            return result;
        }
        case WM_SETTEXT: {
            const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
            if (CWnd* parent = GetParent(); parent && parent->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
                ::SetWindowTextW(parent->m_hWnd, reinterpret_cast<LPCWSTR>(lParam));
            return result;
        }
        case WM_SETTINGCHANGE: {
            const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
            CWnd* parent = GetParent();
            if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
                SendMessageToDescendants(WM_WININICHANGE, 0, lParam, TRUE, FALSE);
            return result;
        }
        default:
            break;
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheetView::ShowInMDIChild(UINT templateId, UINT iconId, UINT menuId) {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    CMDIPropertySheet* host = factory ? factory->CreateMDIPropertySheet() : nullptr;
    if (!host) {
        delete this;
        return FALSE;
    }
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    BOOL maximized = FALSE;
    if (frame)
        if (auto* active = dynamic_cast<CMDIPropertySheet*>(frame->MDIGetActive(&maximized))) active->SaveFocus();
    if (app) maximized = app->IsActiveChildMaximized();
    host->SetSheet(this);  // owned by the host from here on
    const DWORD style = WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (!host->Create(templateId, nullptr, iconId, menuId, style, CMDIChildDlg::rectDefault, frame)) {
        // The host cleaned itself up (and deleted this sheet with it).
        ShowNotEnoughMemory();
        return FALSE;
    }
    if (!Create(host, WS_CHILD | WS_VISIBLE, 0)) {
        host->DestroyWindow();
        ShowNotEnoughMemory();
        return FALSE;
    }
    RECT sheet{};
    ::GetClientRect(m_hWnd, &sheet);
    orv::SetClientSize(host->m_hWnd, 0, 0, sheet.right, sheet.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::MoveWindow(m_hWnd, 0, 0, sheet.right, sheet.bottom, FALSE);
    ::ShowWindow(host->m_hWnd, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (maximized) host->MDIMaximize();
    if (CMDIFrameWnd* hostFrame = host->GetMDIFrame())
        ::SendMessageW(hostFrame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(host->m_hWnd), 0);
    return TRUE;
}

// ---- CMDIPropertySheet --------------------------------------------------------------------

CMDIPropertySheet::~CMDIPropertySheet() {
    CPropertySheetView* sheet = m_sheet;
    m_sheet = nullptr;
    delete sheet;
}

BOOL CMDIPropertySheet::SaveFocus() {
    HWND focus = ::GetFocus();
    if (!focus || focus == m_hWnd || (m_sheet && focus == m_sheet->m_hWnd) || !::IsChild(m_hWnd, focus))
        return FALSE;
    m_savedFocus = focus;
    return TRUE;
}

BOOL CMDIPropertySheet::RestoreFocus() {
    CMDIFrameWnd* frame = GetMDIFrame();
    CPropertyPage* page = SheetHasWindow() ? m_sheet->GetActivePage() : nullptr;
    if (!frame || frame->MDIGetActive() != this || ::IsIconic(m_hWnd) || !page || !page->m_hWnd)
        return m_savedFocus != nullptr;
    HWND focus = ::GetFocus();
    if (focus && focus != m_hWnd && ::IsChild(m_hWnd, focus)) {
        m_savedFocus = focus;
        return TRUE;
    }
    if (!m_savedFocus || !::IsWindow(m_savedFocus)) {
        ::SetFocus(page->m_hWnd);
        return m_savedFocus != nullptr;
    }
    HWND parent = ::GetParent(m_savedFocus);
    if (::IsWindowVisible(m_savedFocus) && ::IsWindowEnabled(m_savedFocus)) {
        ::SendMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_savedFocus), TRUE);
        ::SetFocus(m_savedFocus);
    } else {
        ::SetFocus(page->m_hWnd);
        ::PostMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_savedFocus), TRUE);
    }
    return TRUE;
}

BOOL CMDIPropertySheet::PreTranslateMessage(MSG* pMsg) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame && frame->m_bHelpMode) return FALSE;
    const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    if (key && frame && frame->m_hAccelTable && ::TranslateAcceleratorW(frame->m_hWnd, frame->m_hAccelTable, pMsg))
        return TRUE;
    if ((pMsg->message == WM_KEYDOWN && frame) || pMsg->message == WM_SYSKEYDOWN)
        if (frame && ::TranslateMDISysAccel(frame->m_hWndMDIClient, pMsg)) return TRUE;
    return FALSE;
}

BOOL CMDIPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CMDIChildWnd::OnCommand(wParam, lParam)) return TRUE;
    return SheetHasWindow() && m_sheet->OnCommand(wParam, lParam);
}

BOOL CMDIPropertySheet::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_routing) return FALSE;
    if (CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (!SheetHasWindow()) return FALSE;
    m_routing = TRUE;
    const BOOL handled = m_sheet->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    m_routing = FALSE;
    return handled;
}

LRESULT CMDIPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: {
            const LRESULT result = CMDIChildDlg::WindowProc(message, wParam, lParam);
            if (SheetHasWindow()) {
                RECT client{};
                ::GetClientRect(m_hWnd, &client);
                viewwindow::MoveAndTellSize(m_sheet->m_hWnd, client, TRUE);
            }
            return result;
        }
        case WM_CLOSE:
            if (SheetHasWindow())
                m_sheet->SendMessage(WM_CLOSE, 0, 0);
            else
                OnCancel();
            return 0;
        case WM_SETTINGCHANGE:
            return 0;
        default:
            break;
    }
    return CMDIChildDlg::WindowProc(message, wParam, lParam);
}
