#include "afx/filedlg.h"

#include <string>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

void CCommonDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}
void CCommonDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CFileDialog::OnFileNameOK() { return FALSE; }

INT_PTR CFileDialog::DoModal() {
    HWND owner = orv::afx::SafeHwnd(m_pParentWnd);
    m_ofn.hwndOwner = owner;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    HWND frame = nullptr;
    if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && m_ofn.lpTemplateName && IS_INTRESOURCE(m_ofn.lpTemplateName)) {
        // The child template lives in a hidden window that stands for the picker.
        HINSTANCE module = m_ofn.hInstance ? m_ofn.hInstance : m_hResource;
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_ofn.lpTemplateName));
        const orv::afx::DialogTemplate* found = orv::afx::FindDialogTemplate(module, id);
        if (!found) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return IDCANCEL;
        }
        orv::afx::DialogTemplate t = *found;
        t.style = (t.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD |
                  DS_CONTROL | WS_VISIBLE;
        frame = ::CreateWindowExW(0, L"#32770", m_bOpenFileDialog ? L"Open" : L"Save As", WS_POPUP | WS_CAPTION, 0, 0,
                                  0, 0, owner, nullptr, nullptr, nullptr);
        if (!frame || !CreateFromTemplate(t, frame)) {
            if (frame) ::DestroyWindow(frame);
            return IDCANCEL;
        }
    }
    BOOL picked = orv::RunFilePicker(&m_ofn, !m_bOpenFileDialog, m_hWnd);
    if (picked && OnFileNameOK()) picked = FALSE;
    if (frame) ::DestroyWindow(frame);
    return picked ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

CString CFileDialog::GetFileName() const {
    std::wstring path(m_szFileName);
    return CString(path.substr(m_ofn.nFileOffset <= path.size() ? m_ofn.nFileOffset : path.size()).c_str());
}

CString CFileDialog::GetFileExt() const {
    std::wstring path(m_szFileName);
    if (!m_ofn.nFileExtension || m_ofn.nFileExtension > path.size()) return CString();
    return CString(path.substr(m_ofn.nFileExtension).c_str());
}

CString CFileDialog::GetFileTitle() const {
    std::wstring name = GetFileName().str();
    std::size_t dot = name.rfind(L'.');
    return CString((dot == std::wstring::npos ? name : name.substr(0, dot)).c_str());
}

CString CFileDialog::GetFolderPath() const {
    std::wstring path(m_szFileName);
    std::size_t offset = m_ofn.nFileOffset <= path.size() ? m_ofn.nFileOffset : path.size();
    std::wstring folder = path.substr(0, offset);
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
    return CString(folder.c_str());
}
