#include "framework/controls/selectfileedit.h"

#include "afx/filedlg.h"
#include "framework/views/selectdirectorydlg.h"
#include "win/message.h"

namespace {
CString LoadText(UINT id) {
    CString text;
    if (id != 0) text.LoadString(id);
    return text;
}
}  // namespace

BOOL CSelectFileEditBox::ChooseFolder(const CString& start, CString& chosen) {
    const CString title = LoadText(m_titleId);
    CSelectDirectoryDlg chooser(title, start, BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE, this);
    if (chooser.DoModal() != IDOK || chooser.m_strPath.IsEmpty()) return FALSE;
    chooser.GetUniversalPath(chosen);
    return !chosen.IsEmpty();
}

BOOL CSelectFileEditBox::ChooseFile(const CString& start, CString& chosen) {
    CString filter = LoadText(m_filterId);
    if (filter.IsEmpty()) filter = kDefaultFilter;
    const CString title = LoadText(m_titleId);
    const wchar_t last = start.IsEmpty() ? L'\0' : start[start.GetLength() - 1];
    const bool folderOnly = last == L'/' || last == L':' || last == L'\\';
    CFileDialog dialog(TRUE, kDefaultExtension, folderOnly ? L"" : start.GetString(), m_dialogFlags, filter, this);
    if (!title.IsEmpty()) dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return FALSE;
    chosen = dialog.GetPathName();
    return TRUE;
}

BOOL CSelectFileEditBox::OnButtonClicked() {
    CString text;
    if (!GetValueText(text)) return FALSE;
    CString chosen;
    if (!(m_folderMode ? ChooseFolder(text, chosen) : ChooseFile(text, chosen))) return FALSE;
    SetWindowText(chosen);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}
