// CSelectFileEditBox: the button edit box (buttonedit.h) in which the user names a file or a
// folder; its text is the path.
//
// - Settings, made by the owner: the file dialog's flags (0x804 for a new box: the path must
//   exist, no read-only box), the filter's string id (0: "(*.*)|*.*||"), the title's string id
//   (the file dialog's title and the text above the folder tree; 0: none) and the mode (a file
//   or a folder).
// - The button (OnButtonClicked): folder mode runs the folder chooser (CSelectDirectoryDlg)
//   starting at the text, with BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE; a confirmed,
//   non-empty folder (its network name where it has one) is the new text. File mode runs the
//   open-file dialog with the default extension "exe", the flags, the filter and the title,
//   starting with the text as the file name, or with no name when the text ends with "/", ":"
//   or "\\"; the chosen path is the new text. The new text is set and the parent gets
//   WM_COMMAND EN_CHANGE for the edit, as if the user had typed it: TRUE. A cancelled chooser
//   changes nothing: FALSE.
#pragma once

#include "framework/controls/buttonedit.h"

class CSelectFileEditBox : public CButtonEditBox {
public:
    static constexpr DWORD kDefaultDialogFlags = 0x804;
    static constexpr const wchar_t* kDefaultFilter = L"(*.*)|*.*||";
    static constexpr const wchar_t* kDefaultExtension = L"exe";

    using CButtonEditBox::CButtonEditBox;
    BOOL OnButtonClicked() override;

    void SetDialogFlags(DWORD flags) { m_dialogFlags = flags; }
    DWORD GetDialogFlags() const { return m_dialogFlags; }
    void SetFilterId(UINT id) { m_filterId = id; }
    UINT GetFilterId() const { return m_filterId; }
    void SetTitleId(UINT id) { m_titleId = id; }
    UINT GetTitleId() const { return m_titleId; }
    // TRUE: the box chooses a folder; FALSE: a file.
    void SetFolderMode(BOOL folder) { m_folderMode = folder; }
    BOOL IsFolderMode() const { return m_folderMode; }

private:
    // The chosen path, or FALSE when the person cancelled.
    BOOL ChooseFolder(const CString& start, CString& chosen);
    BOOL ChooseFile(const CString& start, CString& chosen);

    DWORD m_dialogFlags = kDefaultDialogFlags;
    UINT m_filterId = 0;
    UINT m_titleId = 0;
    BOOL m_folderMode = FALSE;
};
