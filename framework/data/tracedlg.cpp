#include "framework/data/tracedlg.h"

#include "win/window.h"

IMPLEMENT_DYNAMIC(CTraceDlg, CDialog)

namespace {

orv::afx::DialogTemplate BuiltInTraceTemplate() {
    orv::afx::DialogTemplate t;
    t.id = CTraceDlg::IDD;
    t.caption = L"Trace";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.pointSize = 8;
    t.faceName = L"MS Shell Dlg";
    // 280 x 129 dialog units: the text takes the dialog above the OK button.
    t.place = {0, 0, 280, 129, true};
    t.controls.push_back({L"Edit", CTraceDlg::IDC_TRACE_TEXT, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0,
                          {7, 7, 266, 94, true}});
    t.controls.push_back({L"Button", IDOK, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                          {223, 108, 50, 14, true}});
    return t;
}

}  // namespace

CTraceDlg::CTraceDlg(LPCWSTR text, CWnd* parent) : CDialog(IDD, parent), m_text(text) {
    if (!FindTemplate()) InitModalIndirect(BuiltInTraceTemplate(), parent);
}

BOOL CTraceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    if (m_text) SetDlgItemText(IDC_TRACE_TEXT, m_text);
    return TRUE;
}
