#include "framework/controls/weblink.h"

#include "afx/winapp.h"
#include "framework/core/errortexts.h"
#include "framework/core/superapp.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CButtonOrderOnline, CWnd)

INT_PTR OpenUrl(LPCTSTR address) {
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result);
}

void ShowShellExecuteError(INT_PTR code) {
    const CString text = CString(L"Unable to open hyperlink:\n\n") + ShellExecuteErrorReason(code);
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
