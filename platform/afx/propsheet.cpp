#include "afx/propsheet.h"

#include <algorithm>
#include <string>

#include "afx/dlgtemplate.h"
#include "afx/winthread.h"
#include "base/winerror.h"
#include "win/geometry.h"
#include "win/textmetrics.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The sheet's layout in pixels: the tab control fills the top, the buttons a row below it.
constexpr int kSheetWidth = 440;
constexpr int kSheetHeight = 330;
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

struct SheetButton {
    int id;
    const wchar_t* text;
    DWORD style;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// CPropertyPage.

CPropertyPage::~CPropertyPage() {
    if (m_pSheet) m_pSheet->RemoveAt(m_pSheet->GetPageIndex(this), true);
}

CString CPropertyPage::PageTitle() const {
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) return CString(m_psp.pszTitle);
    if (!m_strCaption.IsEmpty()) return m_strCaption;
    const orv::afx::DialogTemplate* t = FindTemplate();
    return t ? CString(t->caption.c_str()) : CString();
}

BOOL CPropertyPage::OnSetActive() {
    // The first activation follows the initialisation, which showed the data already. Coming
    // back the page shows its data again; a page whose data cannot be shown refuses.
    if (m_bFirstSetActive) {
        m_bFirstSetActive = false;
        return TRUE;
    }
    return UpdateData(FALSE);
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

void CPropertyPage::SetModified(BOOL bChanged) {
    m_bModified = bChanged;
    if (m_pSheet && m_pSheet->m_hWnd && m_hWnd)
        ::SendMessageW(m_pSheet->m_hWnd, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
    if (m_pSheet && m_pSheet->m_hWnd) ::SendMessageW(m_pSheet->m_hWnd, PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
    if (!m_pSheet || !m_pSheet->m_hWnd) return 0;
    return ::SendMessageW(m_pSheet->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || !m_pSheet || hdr->hwndFrom != m_pSheet->m_hWnd) return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT r = 0;
    switch (hdr->code) {
    case PSN_SETACTIVE: r = OnSetActive() ? 0 : -1; break;
    case PSN_KILLACTIVE: r = OnKillActive() ? FALSE : TRUE; break;
    case PSN_APPLY: r = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); break;
    case PSN_QUERYCANCEL: r = OnQueryCancel() ? FALSE : TRUE; break;
    case PSN_WIZBACK: r = OnWizardBack(); break;
    case PSN_WIZNEXT: r = OnWizardNext(); break;
    case PSN_WIZFINISH: r = OnWizardFinish() ? FALSE : TRUE; break;
    case PSN_HELP: ::SendMessageW(m_hWnd, WM_COMMAND, ID_HELP, 0); break;  // the framework's help command
    default: return CDialog::OnNotify(wParam, lParam, pResult);
    }
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) {
    if (m_pSheet && m_pSheet->m_hWnd) return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------
// CPropertySheet.

CPropertySheet::~CPropertySheet() {
    for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
    m_tabProxy.m_hWnd = nullptr;
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (!pPage || GetPageIndex(pPage) >= 0) return;
    if (pPage->m_pSheet) pPage->m_pSheet->RemovePage(pPage);
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    if (!m_hWnd) return;
    CString title = pPage->PageTitle();
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(title.GetString());
    ::SendMessageW(tab, TCM_INSERTITEMW, m_pages.size() - 1, reinterpret_cast<LPARAM>(&item));
    if (pPage->m_psp.dwFlags & PSP_PREMATURE) MakePage(static_cast<int>(m_pages.size()) - 1);
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) { RemoveAt(nPage, false); }

void CPropertySheet::RemoveAt(int nPage, bool pageGoes) {
    if (nPage < 0 || nPage >= GetPageCount()) return;
    if (m_hWnd && GetPageCount() == 1 && !pageGoes) return;  // a shown sheet keeps its last page
    CPropertyPage* page = m_pages[static_cast<std::size_t>(nPage)];
    if (m_hWnd && nPage == m_nActive) {
        // The neighbour takes over; the removed page is not asked.
        int next = nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1;
        m_nActive = -1;
        Activate(next);  // when the neighbour refuses, the sheet is left without an active page
    }
    m_pages.erase(m_pages.begin() + nPage);
    if (m_nActive > nPage) --m_nActive;
    page->m_pSheet = nullptr;
    if (m_hWnd) {
        ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_DELETEITEM, static_cast<WPARAM>(nPage), 0);
        ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
        if (page->m_hWnd) page->DestroyWindow();
        UpdateApply();
    }
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<std::size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_hWnd ? m_nActive : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const { return m_hWnd ? m_nActive : static_cast<int>(m_psh.nStartPage); }

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return static_cast<BOOL>(::SendMessageW(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
    m_strCaption = lpszText ? lpszText : L"";
    m_psh.dwFlags = (m_psh.dwFlags & ~static_cast<DWORD>(PSH_PROPTITLE)) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd) ::SendMessageW(m_hWnd, PSM_SETTITLEW, nStyle, reinterpret_cast<LPARAM>(m_strCaption.GetString()));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    if (!m_hWnd) return nullptr;
    auto tab = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, PSM_GETTABCONTROL, 0, 0));
    if (auto* own = DYNAMIC_DOWNCAST(CTabCtrl, CWnd::FromHandlePermanent(tab))) return own;
    m_tabProxy.m_hWnd = tab;
    return &m_tabProxy;
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
BOOL CPropertySheet::IsWizard() const { return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97)) ? TRUE : FALSE; }

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    if (m_hWnd) ::SendMessageW(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
}

void CPropertySheet::SetFinishText(LPCTSTR lpszText) {
    if (m_hWnd) ::SendMessageW(m_hWnd, PSM_SETFINISHTEXTW, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CPropertySheet::PressButton(int nButton) {
    if (m_hWnd) ::SendMessageW(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
}

void CPropertySheet::EndDialog(int nEndID) { Finish(nEndID); }

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

bool CPropertySheet::Build(HWND hWndParent, DWORD style, DWORD exStyle) {
    if (m_pages.empty()) return false;
    if (m_psh.dwFlags & PSH_USECALLBACK && m_psh.pfnCallback) {
        DLGTEMPLATE t{style, exStyle, 0, 0, 0, static_cast<short>(kSheetWidth), static_cast<short>(kSheetHeight)};
        m_psh.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&t));
        style = t.style;
        exStyle = t.dwExtendedStyle;
    }
    CString caption = m_strCaption;
    if (m_psh.dwFlags & PSH_PROPTITLE) caption = L"Properties for " + m_strCaption;
    if (!CreateEx(exStyle | WS_EX_CONTROLPARENT, L"#32770", caption, style & ~static_cast<DWORD>(WS_VISIBLE), 0, 0,
                  kSheetWidth, kSheetHeight, hWndParent, nullptr, nullptr))
        return false;
    const bool wizard = IsWizard();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    DWORD tabStyle = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (m_bStacked ? TCS_MULTILINE : 0) |
                     (wizard ? 0 : WS_VISIBLE);
    HWND tab = ::CreateWindowExW(0, WC_TABCONTROLW, L"", tabStyle, kMargin, kMargin,
                                 static_cast<int>(client.right) - 2 * kMargin,
                                 static_cast<int>(client.bottom) - 3 * kMargin - kButtonHeight, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDC_TAB_CONTROL)), nullptr, nullptr);
    if (!tab) {
        DestroyWindow();
        return false;
    }
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CString title = m_pages[i]->PageTitle();
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(title.GetString());
        ::SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    std::vector<SheetButton> buttons;
    if (wizard) {
        buttons = {{ID_WIZBACK, L"< &Back", BS_PUSHBUTTON},
                   {ID_WIZNEXT, L"&Next >", BS_DEFPUSHBUTTON},
                   {ID_WIZFINISH, L"Finish", BS_PUSHBUTTON},
                   {IDCANCEL, L"Cancel", BS_PUSHBUTTON}};
    } else {
        buttons = {{IDOK, L"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, L"Cancel", BS_PUSHBUTTON}};
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, L"&Apply", BS_PUSHBUTTON});
    }
    if (m_psh.dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, L"Help", BS_PUSHBUTTON});
    // Pages with a place: the tab control's display area takes the largest of them, and the
    // sheet the tab control and the button row (at least as wide as the buttons).
    SIZE page = LargestPage();
    if (page.cx > 0 || page.cy > 0) {
        RECT area{0, 0, page.cx, page.cy};
        ::SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
        const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
        const int width = std::max(static_cast<int>(area.right - area.left), buttonsWidth) + 2 * kMargin;
        const int height = static_cast<int>(area.bottom - area.top) + 3 * kMargin + kButtonHeight;
        orv::SetClientSize(m_hWnd, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetClientRect(m_hWnd, &client);
        ::MoveWindow(tab, kMargin, kMargin, static_cast<int>(client.right) - 2 * kMargin,
                     static_cast<int>(client.bottom) - 3 * kMargin - kButtonHeight, FALSE);
    }
    const int buttonsTop = static_cast<int>(client.bottom) - kMargin - kButtonHeight;
    int x = static_cast<int>(client.right) - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) +
            kButtonGap;
    for (const SheetButton& b : buttons) {
        DWORD bstyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style;
        if (b.id == ID_APPLY_NOW || (wizard && b.id == ID_WIZFINISH)) bstyle |= WS_DISABLED;
        if (wizard && b.id == ID_WIZFINISH && !(m_psh.dwFlags & PSH_WIZARDHASFINISH)) bstyle &= ~WS_VISIBLE;
        HWND h = ::CreateWindowExW(0, L"Button", b.text, bstyle, x, buttonsTop, kButtonWidth, kButtonHeight, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
        if (!h) {
            DestroyWindow();
            return false;
        }
        x += kButtonWidth + kButtonGap;
    }
    if ((m_psh.dwFlags & PSH_USEHICON) && m_psh.hIcon) {
        SetIcon(m_psh.hIcon, TRUE);
        SetIcon(m_psh.hIcon, FALSE);
    }
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->m_psp.dwFlags & PSP_PREMATURE) MakePage(static_cast<int>(i));
    int start = static_cast<int>(m_psh.nStartPage) < GetPageCount() ? static_cast<int>(m_psh.nStartPage) : 0;
    m_nActive = -1;
    if (!Activate(start) && start != 0) Activate(0);
    if ((m_psh.dwFlags & PSH_USECALLBACK) && m_psh.pfnCallback) m_psh.pfnCallback(m_hWnd, PSCB_INITIALIZED, 0);
    if (!m_hWnd) return false;
    SendMessage(WM_INITDIALOG, 0, 0);
    if (m_hWnd && (style & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    return m_hWnd != nullptr;
}

SIZE CPropertySheet::LargestPage() const {
    SIZE largest{0, 0};
    for (CPropertyPage* page : m_pages) {
        const orv::afx::DialogTemplate* t = page->FindTemplate();
        if (!t || !t->place.given) continue;
        RECT size{0, 0, t->place.cx, t->place.cy};
        ::MapDialogRect(m_hWnd, &size);
        largest.cx = std::max(largest.cx, size.right);
        largest.cy = std::max(largest.cy, size.bottom);
    }
    return largest;
}

CPropertyPage* CPropertySheet::MakePage(int nPage) {
    CPropertyPage* page = GetPage(nPage);
    if (!page || !m_hWnd) return nullptr;
    if (page->m_hWnd) return page;
    const orv::afx::DialogTemplate* found = page->FindTemplate();
    if (!found) return nullptr;
    orv::afx::DialogTemplate t = *found;
    t.style = (t.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                             WS_VISIBLE)) |
              WS_CHILD | DS_CONTROL;
    t.exStyle |= WS_EX_CONTROLPARENT;
    if (!page->CreateFromTemplate(t, m_hWnd)) return nullptr;
    RECT area{};
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    ::GetWindowRect(tab, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&area), 2);
    ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    page->MoveWindow(static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.right - area.left),
                     static_cast<int>(area.bottom - area.top), FALSE);
    // The page learns the size it has in the sheet also when the move left its size as the
    // template made it, so that a page that lays out its controls does so for the sheet.
    RECT client{};
    ::GetClientRect(page->m_hWnd, &client);
    page->SendMessage(WM_SIZE, 0 /* restored */, MAKELPARAM(client.right, client.bottom));
    return page;
}

LRESULT CPropertySheet::NotifyPage(CPropertyPage* pPage, UINT code) {
    if (!pPage || !pPage->m_hWnd) return 0;
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    return ::SendMessageW(pPage->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

bool CPropertySheet::Activate(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount() || !m_hWnd) return false;
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    CPropertyPage* old = GetPage(m_nActive);
    if (nPage == m_nActive) return true;
    if (old && NotifyPage(old, PSN_KILLACTIVE)) {
        // The page keeps the focus and the tab stays on it.
        ::SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
        if (old->m_hWnd && !::IsChild(old->m_hWnd, ::GetFocus())) old->SetFocus();
        return false;
    }
    CPropertyPage* page = MakePage(nPage);
    if (!page) {
        ::SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
        return false;
    }
    int previous = m_nActive;
    m_nActive = nPage;
    if (NotifyPage(page, PSN_SETACTIVE) == -1) {
        m_nActive = previous;
        if (old) NotifyPage(old, PSN_SETACTIVE);
        ::SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(m_nActive), 0);
        return false;
    }
    if (!m_hWnd) return false;
    if (old && old->m_hWnd) old->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    ::SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(nPage), 0);
    HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE);
    ::SetFocus(first ? first : page->m_hWnd);
    return true;
}

bool CPropertySheet::ApplyAll() {
    if (NotifyPage(GetPage(m_nActive), PSN_KILLACTIVE)) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<std::size_t>(i)];
        if (!page->m_hWnd) continue;
        LRESULT r = NotifyPage(page, PSN_APPLY);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (i != m_nActive) {
                int keep = m_nActive;
                m_nActive = -1;  // the refusing page comes forward without asking the active one
                if (!Activate(i)) m_nActive = keep;
                if (CPropertyPage* was = GetPage(keep); was && keep != m_nActive && was->m_hWnd) was->ShowWindow(SW_HIDE);
            }
            return false;
        }
    }
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd) page->m_bModified = FALSE;
    UpdateApply();
    return true;
}

void CPropertySheet::UpdateApply() {
    if (!m_hWnd) return;
    bool modified = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->m_bModified; });
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, modified ? TRUE : FALSE);
}

void CPropertySheet::ShowWizardButtons(DWORD flags) {
    auto set = [this](int id, bool enabled, bool shown) {
        if (HWND h = ::GetDlgItem(m_hWnd, id)) {
            ::EnableWindow(h, enabled ? TRUE : FALSE);
            ::ShowWindow(h, shown ? SW_SHOWNA : SW_HIDE);
        }
    };
    bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    bool finishAlways = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
    set(ID_WIZBACK, (flags & PSWIZB_BACK) != 0, true);
    set(ID_WIZNEXT, (flags & PSWIZB_NEXT) != 0, !finish || finishAlways);
    set(ID_WIZFINISH, (flags & PSWIZB_FINISH) != 0, finish || finishAlways);
}

void CPropertySheet::Finish(int nResult) {
    m_nModalResult = nResult;
    if (m_bModal) {
        m_bContinueModal = false;
        return;
    }
    if (m_hWnd) DestroyWindow();
}

void CPropertySheet::DropWindowState() {
    m_nActive = -1;
    m_tabProxy.m_hWnd = nullptr;
}

INT_PTR CPropertySheet::DoModal() {
    if (m_hWnd || m_pages.empty()) return -1;
    m_bModal = true;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP;
    orv::afx::RunModal(this, m_pParentWnd, m_hResource, [&](HWND owner) { return Build(owner, style, 0); },
                       m_bContinueModal, m_nModalResult);
    m_bModal = false;
    DropWindowState();
    return m_nModalResult;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (m_hWnd) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    if (dwStyle == static_cast<DWORD>(-1))
        dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE;
    m_bModal = false;
    return Build(orv::afx::SafeHwnd(m_pParentWnd), dwStyle, dwExStyle) ? TRUE : FALSE;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    // The active page sees what is meant for it (its own window or a control on it) first,
    // as a loop that walks from the target window up to the sheet would ask it.
    if (CPropertyPage* page = GetPage(m_nActive); page && page->m_hWnd && pMsg->hwnd &&
                                                   (pMsg->hwnd == page->m_hWnd || ::IsChild(page->m_hWnd, pMsg->hwnd)))
        if (page->PreTranslateMessage(pMsg)) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
        int count = GetPageCount();
        if (count > 1) {
            int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
            SetActivePage((m_nActive + step) % count);
        }
        return TRUE;
    }
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED && lParam) return CWnd::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDOK:
        if (ApplyAll()) Finish(IDOK);
        return TRUE;
    case ID_APPLY_NOW:
        ApplyAll();
        return TRUE;
    case IDCANCEL: {
        if (NotifyPage(GetPage(m_nActive), PSN_QUERYCANCEL)) return TRUE;
        for (CPropertyPage* page : m_pages) NotifyPage(page, PSN_RESET);
        Finish(IDCANCEL);
        return TRUE;
    }
    case IDHELP:
        NotifyPage(GetPage(m_nActive), PSN_HELP);
        return TRUE;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
        if (!IsWizard()) break;
        bool next = LOWORD(wParam) == ID_WIZNEXT;
        LRESULT r = NotifyPage(GetPage(m_nActive), next ? PSN_WIZNEXT : PSN_WIZBACK);
        if (r == -1) return TRUE;
        int target = m_nActive + (next ? 1 : -1);
        if (r != 0) {
            target = -1;
            for (int i = 0; i < GetPageCount(); ++i)
                if (m_pages[static_cast<std::size_t>(i)]->m_nIDTemplate == static_cast<UINT>(r)) target = i;
        }
        if (target >= 0 && target < GetPageCount()) Activate(target);
        return TRUE;
    }
    case ID_WIZFINISH:
        if (!IsWizard()) break;
        if (NotifyPage(GetPage(m_nActive), PSN_WIZFINISH)) return TRUE;
        Finish(ID_WIZFINISH);
        return TRUE;
    default:
        break;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == AFX_IDC_TAB_CONTROL && m_hWnd && hdr->hwndFrom == ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL)) {
        if (hdr->code == TCN_SELCHANGING) {
            // The active page may refuse to be left.
            LRESULT refuse = NotifyPage(GetPage(m_nActive), PSN_KILLACTIVE);
            if (pResult) *pResult = refuse ? TRUE : FALSE;
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            int chosen = static_cast<int>(::SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            int keep = m_nActive;
            CPropertyPage* old = GetPage(keep);
            m_nActive = -1;  // the old page agreed already
            if (!Activate(chosen)) {
                m_nActive = keep;
                ::SendMessageW(hdr->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(keep), 0);
            } else if (old && old->m_hWnd && chosen != keep) {
                old->ShowWindow(SW_HIDE);
            }
            if (pResult) *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CPropertySheet::SheetMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PSM_SETCURSEL: {
        int index = lParam ? -1 : static_cast<int>(wParam);
        if (lParam)
            for (int i = 0; i < GetPageCount(); ++i)
                if (reinterpret_cast<LPARAM>(m_pages[static_cast<std::size_t>(i)]) == lParam) index = i;
        return Activate(index) ? TRUE : FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        for (CPropertyPage* page : m_pages)
            if (page->m_hWnd && page->m_hWnd == reinterpret_cast<HWND>(wParam)) page->m_bModified = message == PSM_CHANGED;
        UpdateApply();
        return 0;
    case PSM_APPLY:
        return ApplyAll() ? TRUE : FALSE;
    case PSM_CANCELTOCLOSE:
        if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
        if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextW(ok, L"Close");
        return 0;
    case PSM_QUERYSIBLINGS:
        for (CPropertyPage* page : m_pages)
            if (page->m_hWnd)
                if (LRESULT r = ::SendMessageW(page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
        return 0;
    case PSM_SETTITLEW: {
        CString text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        if (wParam & PSH_PROPTITLE) text = L"Properties for " + text;
        SetWindowText(text);
        return 0;
    }
    case PSM_SETWIZBUTTONS:
        ShowWizardButtons(static_cast<DWORD>(lParam));
        return 0;
    case PSM_SETFINISHTEXTW:
        if (HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH)) {
            ::SetWindowTextW(finish, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
            ShowWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        }
        return 0;
    case PSM_PRESSBUTTON: {
        static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
        if (wParam >= sizeof(ids) / sizeof(ids[0])) return 0;
        int id = ids[wParam];
        HWND button = ::GetDlgItem(m_hWnd, id);
        if (button && !::IsWindowEnabled(button)) return 0;
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 0;
    }
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL));
    case PSM_GETCURRENTPAGEHWND: {
        CPropertyPage* page = GetPage(m_nActive);
        return reinterpret_cast<LRESULT>(page ? page->m_hWnd : nullptr);
    }
    default:
        return 0;
    }
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= PSM_SETCURSEL && message <= PSM_SETFINISHTEXTW) return SheetMessage(message, wParam, lParam);
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (message == WM_INITDIALOG) return OnInitDialog();
    if (message == WM_SETICON || message == WM_GETICON) {
        // The sheet keeps its icons (ICON_SMALL 0, ICON_BIG 1) and answers the old one.
        HICON& slot = m_icons[wParam ? 1 : 0];
        HICON old = slot;
        if (message == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    if (message == WM_NCDESTROY) DropWindowState();
    return CWnd::WindowProc(message, wParam, lParam);
}
