#include "framework/views/propertypageview.h"

#include "framework/views/propertysheetview.h"

#include "framework/core/superapp.h"
#include "framework/views/dialogview.h"
#include "framework/views/resizeobject.h"
#include "win/button.h"
#include "win/message.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CPropertyPageView, CPropertyPage)
IMPLEMENT_DYNAMIC(CPropertySheetSizeble, CPropertySheet)

namespace {

constexpr UINT kNotEnoughMemory = 3002;
constexpr WORD kMoveWithCorner = 0x25;
constexpr WORD kStretchRightBottom = 0x24;

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool CPropertyPageView::MoveOntoRect(HWND window, HWND target) {
    if (!window || !target || !::IsWindow(window) || !::IsWindow(target)) return false;
    const RECT place = RectInParent(target);
    if (SameRect(place, RectInParent(window))) return false;
    return viewwindow::MoveAndTellSize(window, place, TRUE) != FALSE;
}

// ---- CPropertyPageView ------------------------------------------------------------------------

CPropertyPageView::CPropertyPageView(UINT templateId, UINT captionId) : CPropertyPage(templateId, captionId) {}

CPropertySheet* CPropertyPageView::GetSheet() {
    // Looked up until found: a page asked before its window exists finds its sheet later.
    if (!m_sheet && GetSafeHwnd()) m_sheet = DYNAMIC_DOWNCAST(CPropertySheet, GetParent());
    return m_sheet;
}

void CPropertyPageView::SetCaptionById(UINT id) {
    CString text;
    if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(text, id);
    SetCaption(text);
}

void CPropertyPageView::SetCaption(LPCTSTR text) {
    m_caption = text;
    if (!m_caption.IsEmpty()) {
        m_psp.pszTitle = m_caption.GetString();
        m_psp.dwFlags |= PSP_USETITLE;
    }
}

void CPropertyPageView::SetIconId(UINT id) {
    m_psp.pszIcon = MAKEINTRESOURCEW(id);
    m_psp.dwFlags |= PSP_USEICONID;
}

// The sheet operations below need a property sheet view, which this build has not.
BOOL CPropertyPageView::ActivatePage() {
    auto* sheet = dynamic_cast<CPropertySheetView*>(GetSheet());
    if (!sheet) return FALSE;
    if (sheet->m_hWnd && sheet->GetActivePage() == this) return TRUE;
    const int index = GetPageIndex();
    return index >= 0 ? sheet->SetActivePageSafe(index) : FALSE;
}

int CPropertyPageView::SetStartPage() {
    auto* sheet = dynamic_cast<CPropertySheetView*>(GetSheet());
    if (!sheet) return -1;
    const int index = GetPageIndex();
    sheet->SetStartPage(index);
    return index;
}

CPropertyPage* CPropertyPageView::GetActivePage() {
    auto* sheet = dynamic_cast<CPropertySheetView*>(GetSheet());
    return sheet ? sheet->GetActivePage() : nullptr;
}

void CPropertyPageView::AddSiblingPage(CPropertyPage* page) {
    CPropertySheet* sheet = GetSheet();
    if (!sheet || !page) return;
    if (auto* view = dynamic_cast<CPropertySheetView*>(sheet)) {
        view->AddPage(page);
        return;
    }
    if (auto* view = DYNAMIC_DOWNCAST(CPropertyPageView, page)) view->SetSheet(sheet);
    sheet->AddPage(page);
}

int CPropertyPageView::GetPageIndex() {
    CPropertySheet* sheet = GetSheet();
    return sheet ? sheet->GetPageIndex(this) : -1;
}

void CPropertyPageView::CancelSheet() {
    CPropertySheet* sheet = GetSheet();
    if (auto* view = dynamic_cast<CPropertySheetView*>(sheet)) view->SetSkipCloseChecks(TRUE);
    if (sheet) sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

bool CPropertyPageView::SheetHasOk() {
    CPropertySheet* sheet = GetSheet();
    return sheet && ::GetDlgItem(sheet->GetSafeHwnd(), IDOK) != nullptr;
}

BOOL CPropertyPageView::MoveOnto(CWnd* page, CWnd* toMove) {
    return page && toMove && MoveOntoRect(toMove->GetSafeHwnd(), page->GetSafeHwnd());
}

void CPropertyPageView::RecordInitialClient() {
    CPropertySheet* sheet = GetSheet();
    auto* first = sheet ? DYNAMIC_DOWNCAST(CPropertyPageView, sheet->GetPage(0)) : nullptr;
    if (GetPageIndex() > 0 && first)
        m_initialClient = first->m_initialClient;
    else
        ::GetClientRect(m_hWnd, &m_initialClient);
}

BOOL CPropertyPageView::OnSetActive() {
    CPropertySheet* sheet = GetSheet();
    if (!sheet) return FALSE;
    const int index = GetPageIndex();
    if ((sheet->m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97)) || sheet->IsWizard()) {
        DWORD buttons = PSWIZB_BACK | PSWIZB_NEXT;
        if (index == 0)
            buttons = PSWIZB_NEXT;
        else if (sheet->GetPageCount() == index + 1)
            buttons = PSWIZB_BACK | PSWIZB_FINISH;
        sheet->PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
    }
    if (!CPropertyPage::OnSetActive()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(kNotEnoughMemory);
        CancelSheet();
        return FALSE;
    }
    if (index > 0) MoveOnto(sheet->GetPage(0), this);
    return TRUE;
}

BOOL CPropertyPageView::OnApply() {
    m_sheetStep = true;
    const BOOL applied = CPropertyPage::OnApply();
    m_sheetStep = false;
    return applied;
}

void CPropertyPageView::OnReset() {
    m_sheetStep = true;
    CPropertyPage::OnReset();
    m_sheetStep = false;
}

void CPropertyPageView::OnOK() {
    if (!m_sheetStep && GetSheet() && !SheetHasOk()) GetSheet()->PostMessage(WM_COMMAND, IDOK, 0);
}

void CPropertyPageView::OnCancel() {
    if (!m_sheetStep && GetSheet() && !SheetHasOk()) GetSheet()->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

BOOL CPropertyPageView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_routing) return FALSE;
    m_routing = TRUE;
    const BOOL handled = CPropertyPage::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    m_routing = FALSE;
    return handled;
}

BOOL CPropertyPageView::PreTranslateMessage(MSG* pMsg) {
    CPropertySheet* sheet = GetSheet();
    if (!sheet) return FALSE;
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_RETURN || SheetHasOk())
        return CPropertyPage::PreTranslateMessage(pMsg);
    const LRESULT defId = SendMessage(DM_GETDEFID);
    HWND defButton = HIWORD(defId) == DC_HASDEFID ? ::GetDlgItem(m_hWnd, LOWORD(defId)) : nullptr;
    HWND focus = ::GetFocus();
    bool focusOnPushButton = false;
    if (focus) {
        wchar_t cls[16] = L"";
        ::GetClassNameW(focus, cls, 16);
        const LONG type = ::GetWindowLongW(focus, GWL_STYLE) & 0xF;
        focusOnPushButton = ::wcscasecmp(cls, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    }
    if ((defButton && (::IsWindowEnabled(defButton) || LOWORD(defId) != IDOK)) || focusOnPushButton) {
        MSG forPage = *pMsg;
        if (!focus || (focus != m_hWnd && !::IsChild(m_hWnd, focus))) forPage.hwnd = m_hWnd;
        ::IsDialogMessageW(m_hWnd, &forPage);
        return TRUE;
    }
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if (cancel && ::IsWindowEnabled(cancel) && (::GetWindowLongW(cancel, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON)
        PostMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(cancel));
    return TRUE;
}

LRESULT CPropertyPageView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const LRESULT result = CPropertyPage::WindowProc(message, wParam, lParam);
        if (result != -1) RecordInitialClient();
        return result;
    }
    // A page made empty and sized from its template afterwards records its size here, before
    // its initialisation makes a resize manager that lays out against it.
    const RECT& recorded = m_initialClient;
    if (message == WM_INITDIALOG && (recorded.right <= recorded.left || recorded.bottom <= recorded.top))
        RecordInitialClient();
    if (viewwindow::IsControlColorMessage(message)) {
        const LRESULT brush = CPropertyPage::WindowProc(message, wParam, lParam);
        viewwindow::GreyDisabledText(message, wParam, lParam);
        return brush;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- CPropertySheetSizeble --------------------------------------------------------------------

CPropertySheetSizeble::CPropertySheetSizeble(UINT captionId, CWnd* parent, UINT startPage)
    : CPropertySheet(captionId, parent, startPage) {}

CPropertySheetSizeble::CPropertySheetSizeble(LPCTSTR caption, CWnd* parent, UINT startPage)
    : CPropertySheet(caption, parent, startPage) {}

CPropertySheetSizeble::~CPropertySheetSizeble() = default;

int CALLBACK CPropertySheetSizeble::SheetCallback(HWND, UINT message, LPARAM param) {
    if (message == PSCB_PRECREATE && param) {
        auto* dialogTemplate = reinterpret_cast<DLGTEMPLATE*>(param);
        dialogTemplate->style |= WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                 WS_MAXIMIZEBOX | DS_SETFONT | DS_3DLOOK;
    }
    return 0;
}

INT_PTR CPropertySheetSizeble::DoModal() {
    m_psh.dwFlags |= PSH_USECALLBACK;
    m_psh.pfnCallback = &CPropertySheetSizeble::SheetCallback;
    return CPropertySheet::DoModal();
}

BOOL CPropertySheetSizeble::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    m_sizing.Make(this, 0);
    AddResizeControls();
    return result;
}

void CPropertySheetSizeble::AddResizeControls() {
    CResizeObject* manager = m_sizing.Get();
    if (!manager || !GetSafeHwnd()) return;
    HWND first = ::GetWindow(m_hWnd, GW_CHILD);
    for (HWND child = first; child;) {
        wchar_t cls[16] = L"";
        ::GetClassNameW(child, cls, 16);
        auto* page = DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(child));
        if (::wcscasecmp(cls, L"Button") == 0)
            manager->AddControl(child, kMoveWithCorner);
        else if (!page || GetPageIndex(page) == 0)
            manager->AddControl(child, kStretchRightBottom);
        child = ::GetWindow(child, GW_HWNDNEXT);
        if (child == first) break;
    }
}

LRESULT CPropertySheetSizeble::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HELPHITTEST) {
        CPropertyPage* active = GetActivePage();
        return active && active->GetSafeHwnd() ? active->SendMessage(WM_HELPHITTEST, wParam, lParam) : 0;
    }
    return m_sizing.Handle(message, lParam, [&] { return CPropertySheet::WindowProc(message, wParam, lParam); });
}
