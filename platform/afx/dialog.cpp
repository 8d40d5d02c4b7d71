#include "afx/dialog.h"

#include "afx/dlgbinary.h"
#include "afx/modalhandler.h"
#include "win/geometry.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

#include "afx/winapp.h"
#include "afx/winthread.h"
#include "base/winerror.h"
#include "win/combobox.h"
#include "win/listbox.h"
#include "win/textmetrics.h"

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

void AfxThrowUserException() { throw new CUserException(); }

namespace {
thread_local std::function<void(HWND)> t_modalHandler;
}  // namespace

void orv::afx::SetModalDialogHandler(std::function<void(HWND)> handler) { t_modalHandler = std::move(handler); }

bool orv::afx::HasModalDialogHandler() { return static_cast<bool>(t_modalHandler); }

// ---------------------------------------------------------------------------------------
// Data exchange.

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(orv::afx::SafeHwnd(m_pDlgWnd), nIDC);
    if (!h) AfxThrowNotSupportedException();
    m_idLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
}

void CWnd::DoDataExchange(CDataExchange*) {}

namespace {

// Tells the user that a value is not valid, through the dialog's module's application.
void ShowDataError(CDataExchange* pDX, LPCTSTR text) {
    HINSTANCE module = nullptr;
    if (auto* dlg = DYNAMIC_DOWNCAST(CDialog, pDX->m_pDlgWnd)) module = dlg->m_hResource;
    CWinApp* app = orv::afx::ApplicationOfModule(module);
    if (app) {
        app->DoMessageBox(text, 0x30 /* exclamation */, 0);
    } else {
        orv::afx::DefaultMessageBox(nullptr, text, 0x30, 0);
    }
}

CString ControlText(HWND h) {
    CString text;
    CWnd::FromHandle(h)->GetWindowText(text);
    return text;
}

std::wstring Trimmed(const CString& text) {
    std::wstring s = text.str();
    std::size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Whole-text integer parse with optional sign; false on anything else or overflow.
bool ParseInteger(const CString& text, long long minValue, unsigned long long maxValue, bool allowSign,
                  long long& out) {
    std::wstring s = Trimmed(text);
    if (s.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == L'+' || s[0] == L'-') {
        if (!allowSign && s[0] == L'-') return false;
        negative = s[0] == L'-';
        ++i;
    }
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') return false;
        v = v * 10 + static_cast<unsigned>(s[i] - L'0');
        if (v > maxValue + (negative ? 1ull : 0ull)) return false;
    }
    if (negative) {
        if (v > static_cast<unsigned long long>(-(minValue + 1)) + 1ull) return false;
        out = v == 0 ? 0 : -static_cast<long long>(v - 1) - 1;
    } else {
        if (v > maxValue) return false;
        out = static_cast<long long>(v);
    }
    return true;
}

template <typename T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, const wchar_t* format, bool isSigned,
                     LPCTSTR message) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseInteger(ControlText(h), static_cast<long long>(std::numeric_limits<T>::min()),
                          static_cast<unsigned long long>(std::numeric_limits<T>::max()), isSigned, parsed)) {
            ShowDataError(pDX, message);
            pDX->Fail();
        }
        value = static_cast<T>(parsed);
    } else {
        CString text;
        text.Format(format, value);
        ::SetWindowTextW(h, text);
    }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(h);
    } else {
        ::SetWindowTextW(h, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeInteger(pDX, nIDC, value, L"%d", true, L"Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeInteger(pDX, nIDC, value, L"%u", false, L"Please enter a positive integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    ExchangeInteger(pDX, nIDC, value, L"%lld", true, L"Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        std::wstring s = Trimmed(ControlText(h));
        wchar_t* end = nullptr;
        double parsed = s.empty() ? 0.0 : std::wcstod(s.c_str(), &end);
        if (s.empty() || !end || *end != L'\0' || !std::isfinite(parsed)) {
            ShowDataError(pDX, L"Please enter a number.");
            pDX->Fail();
        }
        value = parsed;
    } else {
        CString text;
        text.Format(L"%.*g", 15, value);
        ::SetWindowTextW(h, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    } else {
        int state = (value < 0 || value > 2) ? 0 : value;
        ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND first = pDX->PrepareCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) value = value < -1 ? -1 : value;
    int index = 0;
    int found = -1;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE));
        if (h != first && (style & WS_GROUP)) break;
        DWORD type = style & BS_TYPEMASK;
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED && found < 0) found = index;
        } else {
            ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
    if (pDX->m_bSaveAndValidate) value = found;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(h, LB_GETCURSEL, 0, 0));
    else ::SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(h, CB_GETCURSEL, 0, 0));
    else ::SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int index = static_cast<int>(::SendMessageW(h, LB_GETCURSEL, 0, 0));
        value.Empty();
        LRESULT n = index >= 0 ? ::SendMessageW(h, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) : LB_ERR;
        if (n >= 0) {
            std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
            ::SendMessageW(h, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(n));
            value = text.c_str();
        }
    } else {
        ::SendMessageW(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(h);
    } else if (::SendMessageW(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
                   CB_ERR &&
               (::GetWindowLongPtrW(h, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) {
        ::SetWindowTextW(h, value);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString message;
            message.Format(L"Please enter no more than %d characters.", nChars);
            ShowDataError(pDX, message);
            pDX->Fail();
        }
    } else if (pDX->m_idLastControl && pDX->m_bEditLastControl) {
        ::SendMessageW(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString message;
    message.Format(L"Please enter an integer between %d and %d.", minVal, maxVal);
    ShowDataError(pDX, message);
    pDX->Fail();
}

// ---------------------------------------------------------------------------------------
// CDialog.

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

const orv::afx::DialogTemplate* CDialog::FindTemplate() const {
    if (m_pIndirect) return m_pIndirect;
    return orv::afx::FindDialogTemplate(m_hResource, m_nIDTemplate);
}

void CDialog::InitModalIndirect(const orv::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd) {
    m_indirectCopy = dialogTemplate;
    m_pIndirect = &m_indirectCopy;
    m_pParentWnd = pParentWnd;
}

namespace {

// A place in dialog units as pixels (left, top, width, height), by the base units of the
// dialog `dialog`: each value is turned as MapDialogRect turns it.
RECT PlaceInPixels(HWND dialog, const orv::afx::DialogUnitsRect& place) {
    RECT r{place.x, place.y, place.cx, place.cy};
    ::MapDialogRect(dialog, &r);
    return r;
}

// Sizes a dialog made from a template with a place: its client area gets the place's size;
// a child dialog sits at the place's position in its parent, a top-level one that far from
// its owner's origin.
void PlaceDialog(HWND dialog, const orv::afx::DialogUnitsRect& place, HWND parent) {
    RECT px = PlaceInPixels(dialog, place);
    LONG x = px.left, y = px.top;
    if (parent && !(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD)) {
        RECT owner{};
        ::GetWindowRect(parent, &owner);
        x += owner.left;
        y += owner.top;
    }
    orv::SetClientSize(dialog, x, y, px.right, px.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL CDialog::CreateFromTemplate(const orv::afx::DialogTemplate& t, HWND hWndParent) {
    if (!CreateEx(t.exStyle, L"#32770", t.caption.c_str(), t.style & ~static_cast<DWORD>(WS_VISIBLE), 0, 0, 0, 0,
                  hWndParent, nullptr, nullptr))
        return FALSE;
    if (t.place.given) PlaceDialog(m_hWnd, t.place, hWndParent);
    for (const auto& c : t.controls) {
        RECT px{};
        if (c.place.given) px = PlaceInPixels(m_hWnd, c.place);
        HWND h = ::CreateWindowExW(c.exStyle, c.className.c_str(), c.text.c_str(), c.style, px.left, px.top, px.right,
                                   px.bottom, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), m_hResource,
                                   nullptr);
        if (!h) {
            DestroyWindow();
            return FALSE;
        }
    }
    if (!orv::afx::SendDialogInit(m_hWnd, t.init)) {
        DestroyWindow();
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    HWND firstTab = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0) && firstTab && m_hWnd &&
        ::IsWindow(firstTab))
        ::SetFocus(firstTab);
    if (m_hWnd && (t.style & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    return m_hWnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    if (!m_nIDHelp) m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    const orv::afx::DialogTemplate* t = FindTemplate();
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    return CreateFromTemplate(*t, orv::afx::SafeHwnd(pParentWnd));
}

BOOL CDialog::CreateIndirect(const orv::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(dialogTemplate, orv::afx::SafeHwnd(pParentWnd));
}

namespace {

// A binary template read for creation; false (with the reason said) when it cannot be read.
bool ReadBinaryTemplate(LPCDLGTEMPLATE lpDialogTemplate, void* lpDialogInit, orv::afx::DialogTemplate& t) {
    std::string error;
    if (orv::afx::ReadDialogTemplateAt(lpDialogTemplate, lpDialogInit, t, error)) return true;
    std::fprintf(stderr, "orvantis: dialog template: %s\n", error.c_str());
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

}  // namespace

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    orv::afx::DialogTemplate t;
    return ReadBinaryTemplate(lpDialogTemplate, lpDialogInit, t) ? CreateIndirect(t, pParentWnd) : FALSE;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    orv::afx::DialogTemplate t;
    if (!ReadBinaryTemplate(lpDialogTemplate, lpDialogInit, t)) return FALSE;
    InitModalIndirect(t, pParentWnd);
    return TRUE;
}

namespace {

// The owner a modal window gets: the parent, else the thread's main window, else the module's
// application's main window; null when that belongs to another thread.
HWND ModalOwner(CWnd* pParentWnd, HINSTANCE module) {
    HWND owner = orv::afx::SafeHwnd(pParentWnd);
    if (!owner) {
        if (CWinThread* thread = orv::afx::CurrentThreadObject()) owner = orv::afx::SafeHwnd(thread->GetMainWnd());
    }
    if (!owner) {
        if (CWinApp* app = orv::afx::ApplicationOfModule(module)) owner = orv::afx::SafeHwnd(app->GetMainWnd());
    }
    if (owner && GetWindowThreadProcessId(owner, nullptr) != orv::WinCurrentThreadId()) owner = nullptr;
    return owner;
}

// The loop of a shown modal window; false when WM_QUIT ended it (posted again).
bool ModalLoop(CWnd* wnd, const bool& running) {
    if (running && t_modalHandler) {
        auto handler = t_modalHandler;  // a copy: the handler may replace itself
        handler(wnd->m_hWnd);
    }
    MSG msg;
    while (running && wnd->m_hWnd) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (got < 0) break;
        if (!msg.hwnd) {
            if (CWinThread* thread = orv::afx::CurrentThreadObject()) thread->DispatchThreadMessageEx(&msg);
            continue;
        }
        bool handled = false;
        if (wnd->m_hWnd && (msg.hwnd == wnd->m_hWnd || ::IsChild(wnd->m_hWnd, msg.hwnd)))
            handled = wnd->PreTranslateMessage(&msg);
        if (!handled) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

}  // namespace

void orv::afx::RunModal(CWnd* wnd, CWnd* pParentWnd, HINSTANCE module, const std::function<bool(HWND)>& create,
                        bool& running, INT_PTR& result) {
    HWND owner = ModalOwner(pParentWnd, module);
    bool ownerDisabled = false;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    result = -1;
    running = true;
    if (create(owner)) {
        if (running) wnd->ShowWindow(SW_SHOWNORMAL);
        if (!ModalLoop(wnd, running)) result = -1;
    }
    running = false;
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (wnd->m_hWnd) {
        wnd->ShowWindow(SW_HIDE);
        wnd->DestroyWindow();
    }
}

INT_PTR CDialog::DoModal() {
    const orv::afx::DialogTemplate* t = FindTemplate();
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    orv::afx::RunModal(this, m_pParentWnd, m_hResource, [&](HWND owner) { return CreateFromTemplate(*t, owner) != FALSE; },
                       m_bContinueModal, m_nModalResult);
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bContinueModal = false;
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(orv::afx::SafeHwnd(pWndCtrl)), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Keyboard input of the dialog goes through its navigation (Tab, arrows, Enter, Escape,
    // mnemonics).
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}
