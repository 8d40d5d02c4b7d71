#include "framework/controls/weblink.h"

#include "afx/winapp.h"
#include "framework/core/superapp.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CButtonOrderOnline, CWnd)

INT_PTR OpenUrl(LPCTSTR address) {
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result);
}

CString ShellExecuteErrorText(INT_PTR code) {
    switch (code) {
        case 0: return L"The operating system is out\nof memory or resources.";
        case SE_ERR_FNF: return L"The specified file was not found.";
        case SE_ERR_PNF: return L"The specified path was not found.";
        case SE_ERR_ACCESSDENIED: return L"The operating system denied\naccess to the specified file.";
        case SE_ERR_OOM: return L"There was not enough memory to complete the operation.";
        case 11: return L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case SE_ERR_SHARE: return L"A sharing violation occurred. ";
        case SE_ERR_ASSOCINCOMPLETE: return L"The filename association is\nincomplete or invalid.";
        case SE_ERR_DDETIMEOUT: return L"The DDE transaction could not\nbe completed because the request timed out.";
        case SE_ERR_DDEFAIL: return L"The DDE transaction failed.";
        case SE_ERR_DDEBUSY:
            return L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        case SE_ERR_NOASSOC: return L"There is no application associated\nwith the given filename extension.";
        case SE_ERR_DLLNOTFOUND: return L"The specified dynamic-link library was not found.";
        default: {
            CString text;
            text.Format(L"Unknown Error (%d) occurred.", static_cast<int>(code));
            return text;
        }
    }
}

void ShowShellExecuteError(INT_PTR code) {
    const CString text = CString(L"Unable to open hyperlink:\n\n") + ShellExecuteErrorText(code);
    if (CSuperApp* app = GetSuperApp())
        app->ShowError(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

BEGIN_MESSAGE_MAP(CButtonOrderOnline, CWnd)
ON_BN_CLICKED_REFLECT(OnClicked)
END_MESSAGE_MAP()

CButtonOrderOnline::~CButtonOrderOnline() {
    if (m_hWnd) UnsubclassWindow();
}

BOOL CButtonOrderOnline::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

BOOL CButtonOrderOnline::OpenAddress() {
    const INT_PTR result = OpenUrl(m_address);
    if (result > 32) return TRUE;
    ShowShellExecuteError(result);
    return FALSE;
}

void CButtonOrderOnline::OnClicked() { OpenAddress(); }
