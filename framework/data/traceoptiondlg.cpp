#include "framework/data/traceoptiondlg.h"

#include "framework/data/sqltrace.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CTraceOptionDlg, CDialog)

namespace {

orv::afx::DialogTemplate BuiltInTraceOptionTemplate() {
    orv::afx::DialogTemplate t;
    t.id = CTraceOptionDlg::IDD;
    t.caption = L"Trace options";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.pointSize = 8;
    t.faceName = L"MS Shell Dlg";
    // 148 x 66 dialog units: the choices in a column, OK and Cancel beside them.
    t.place = {0, 0, 148, 66, true};
    const DWORD radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    auto row = [](int i) { return orv::afx::DialogUnitsRect{7, static_cast<short>(7 + 12 * i), 90, 10, true}; };
    t.controls.push_back(
        {L"Button", CTraceOptionDlg::IDC_NO_TRACE, L"NO TRACE", radio | WS_GROUP | WS_TABSTOP, 0, row(0)});
    t.controls.push_back({L"Button", CTraceOptionDlg::IDC_TRACE_MESSAGEBOX, L"TRACE MESSAGEBOX", radio, 0, row(1)});
    t.controls.push_back({L"Button", CTraceOptionDlg::IDC_TRACE_FILE, L"TRACE FILE", radio, 0, row(2)});
    t.controls.push_back({L"Button", CTraceOptionDlg::IDC_TRACE_DEBUGWIN, L"TRACE DEBUGWIN", radio, 0, row(3)});
    t.controls.push_back({L"Button", IDOK, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                          {101, 7, 40, 14, true}});
    t.controls.push_back({L"Button", IDCANCEL, L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                          {101, 25, 40, 14, true}});
    return t;
}

}  // namespace

CTraceOptionDlg::CTraceOptionDlg(CWnd* parent) : CDialog(IDD, parent) {
    if (!FindTemplate()) InitModalIndirect(BuiltInTraceOptionTemplate(), parent);
}

void CTraceOptionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        if (CWnd* debugWindow = GetDlgItem(IDC_TRACE_DEBUGWIN)) {
            debugWindow->EnableWindow(FALSE);
            debugWindow->ShowWindow(SW_HIDE);
        }
        const int mode = GetTraceMode();
        CheckRadioButton(IDC_NO_TRACE, IDC_TRACE_FILE,
                         mode == TRACE_DIALOG ? IDC_TRACE_MESSAGEBOX : mode == TRACE_FILE ? IDC_TRACE_FILE : IDC_NO_TRACE);
        return;
    }
    if (IsDlgButtonChecked(IDC_TRACE_MESSAGEBOX) == BST_CHECKED)
        SetTraceMode(TRACE_DIALOG);
    else if (IsDlgButtonChecked(IDC_TRACE_FILE) == BST_CHECKED)
        SetTraceMode(TRACE_FILE);
    else
        SetTraceMode(TRACE_OFF);
}
