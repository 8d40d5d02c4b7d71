// Common dialogs of the framework: CCommonDialog and the file dialog CFileDialog over the
// file pickers of ui/pickers.h (answered through the pickers' sink; never a file opened or
// written).
//
// Contract:
// - CFileDialog(open, default extension, file name, flags, filter "text|pattern|...||",
//   parent): m_ofn is filled from them (the filter's '|' become the list's terminators);
//   m_ofn.lpstrFile is the object's own buffer of MAX_PATH characters. DoModal asks the sink
//   (an open or a save picker as the flags say) and answers IDOK with the path taken, else
//   IDCANCEL. OnFileNameOK is asked about a path: TRUE refuses it (IDCANCEL then).
// - A child template (OFN_ENABLETEMPLATE with m_ofn.lpTemplateName a template id of the
//   module that constructed the dialog, or m_ofn.hInstance when set): while the picker is
//   asked, the dialog object is the child template's window (its message map, OnInitDialog
//   and DoDataExchange run), a child of a hidden window that stands for the picker; the
//   sink's request carries the child window, so a handler can set its controls. When the
//   picker ends the windows are destroyed (WM_DESTROY reaches the dialog object).
#pragma once

#include "afx/dialog.h"
#include "ui/pickers.h"

class ORV_PLATFORM_API CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    ORV_MODULE_LOCAL explicit CCommonDialog(CWnd* pParentWnd);
    void OnOK() override;
    void OnCancel() override;
};

class ORV_PLATFORM_API CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    ORV_MODULE_LOCAL explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                                          LPCTSTR lpszFileName = nullptr,
                                          DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                          LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                                          BOOL bVistaStyle = TRUE);

    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog = TRUE;

protected:
    virtual BOOL OnFileNameOK();

    WCHAR m_szFileName[MAX_PATH] = {};
    WCHAR m_szFileTitle[MAX_PATH] = {};
    CString m_strFilter;
    CString m_strDefExt;
};
