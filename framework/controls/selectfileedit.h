// CSelectFileEditBox: the edit box in which the user names a file or a directory.
//
// Least form: the box keeps its settings (the file dialog's flags, the filter and title string
// ids, and the mode: a file or a directory) and its text is the chosen path. It is attached to
// a dialog's edit control by DDX_Control or SubclassControl and detaches from it when it is
// destroyed (the window belongs to its dialog). The browse button and the pickers it opens
// come with the rest of the control library.
// - New boxes choose a file, with the flags 0x804 (the path must exist, no read-only box) and
//   no filter or title ids.
// - GetPath/SetPath read and write the control's text (empty, and nothing written, without a
//   window).
#pragma once

#include "afx/wnd.h"

class CSelectFileEditBox : public CWnd {
    DECLARE_DYNAMIC(CSelectFileEditBox)

public:
    static constexpr DWORD kDefaultDialogFlags = 0x804;

    CSelectFileEditBox() = default;
    ~CSelectFileEditBox() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    void SetDialogFlags(DWORD flags) { m_dialogFlags = flags; }
    DWORD GetDialogFlags() const { return m_dialogFlags; }
    void SetFilterId(UINT id) { m_filterId = id; }
    UINT GetFilterId() const { return m_filterId; }
    void SetTitleId(UINT id) { m_titleId = id; }
    UINT GetTitleId() const { return m_titleId; }
    // TRUE: the box chooses a directory; FALSE: a file.
    void SetDirectoryMode(BOOL directory) { m_directoryMode = directory; }
    BOOL IsDirectoryMode() const { return m_directoryMode; }

    CString GetPath() const;
    void SetPath(LPCTSTR path);

private:
    DWORD m_dialogFlags = kDefaultDialogFlags;
    UINT m_filterId = 0;
    UINT m_titleId = 0;
    BOOL m_directoryMode = FALSE;
};
