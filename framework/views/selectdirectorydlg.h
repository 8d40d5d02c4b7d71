// CSelectDirectoryDlg: the folder chooser (the shell's folder browser).
//
// - DoModal(): empties the chosen path and opens the browser owned by the parent, with the
//   title and the browse flags plus BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE. When
//   the browser starts and the initial directory is not empty it is selected; each selection
//   change shows the selected folder's path as the status text. A chosen folder's file-system
//   path (at most MAX_PATH characters) becomes the chosen path: IDOK. A cancelled browser, a
//   folder without a file-system path or no shell allocator: IDCANCEL.
// - GetUniversalPath(path): loads "MPR.DLL" at run time and resolves the chosen path to its
//   universal (network) name (UNIVERSAL_NAME_INFO_LEVEL), which then replaces the chosen
//   path; a missing library or function, or a path that is not on the network, leaves it as
//   it is. `path` receives the chosen path.
#pragma once

#include "afx/filedlg.h"
#include "base/cstring.h"

class CSelectDirectoryDlg : public CCommonDialog {
public:
    explicit CSelectDirectoryDlg(LPCTSTR title = nullptr, LPCTSTR initialDir = nullptr, UINT flags = 0,
                                 CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    void GetUniversalPath(CString& path);

    UINT m_ulFlags = 0;
    CString m_strTitle;
    CString m_strPath;  // the chosen path
    CString m_strInitialDir;

private:
    static int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data);
};
