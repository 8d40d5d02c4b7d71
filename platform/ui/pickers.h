// The file pickers (GetOpenFileNameW, GetSaveFileNameW) and the folder picker
// (SHBrowseForFolderW, SHGetPathFromIDListW). Nothing is shown on a screen: every picker goes
// through one sink, as message boxes do (ui/msgbox.h). A picker only reads and returns a
// path; it never opens, creates or writes the file.
//
// The sink answers each picker with a path, as a person would type or pick it:
// 1. the next scripted answer (PickerSink::ScriptAnswers; an empty optional cancels), else
// 2. the handler's answer (PickerSink::SetHandler; nullopt passes), else
// 3. unattended: the picker is cancelled (and written to standard error as one line).
// The sink records every picker (Shown) and is thread-safe; the handler runs without the
// sink's lock, on the picker's thread, and may drive the picker's window (the folder
// browser, or the child template of a file dialog) while it exists.
//
// File pickers (OPENFILENAMEW):
// - The answer is the file's path; a relative one is taken within lpstrInitialDir. Without an
//   extension in its last part it gets "." + lpstrDefExt (when given).
// - OFN_FILEMUSTEXIST (open): a missing file shows the box "<path>\nFile not found.\nCheck the
//   file name and try again." and the picker is cancelled. OFN_PATHMUSTEXIST: a missing
//   folder shows "<path>\nPath does not exist.\nCheck the path and try again." and cancels.
// - OFN_OVERWRITEPROMPT (save): an existing file asks "<name> already exists.\nDo you want to
//   replace it?" (MB_YESNO | MB_ICONWARNING); anything but Yes cancels (an unattended box
//   answers No, so nothing is overwritten).
// - The path goes to lpstrFile (nMaxFile characters with the terminator: a longer one answers
//   FALSE with FNERR_BUFFERTOOSMALL), its name to lpstrFileTitle when given; nFileOffset and
//   nFileExtension (0 without an extension) are set. TRUE for a path; FALSE when cancelled
//   (CommDlgExtendedError 0) or for an error (CommDlgExtendedError: CDERR_INITIALIZATION for a
//   missing structure or buffer, FNERR_BUFFERTOOSMALL). lpstrFilter's pairs of texts and
//   nFilterIndex are recorded; templates and hooks belong to CFileDialog (afx/filedlg.h).
// Folder picker (BROWSEINFOW):
// - A browser window (hidden) is made, owned by hwndOwner; lpfn gets BFFM_INITIALIZED and may
//   send the window BFFM_SETSELECTIONW (wParam TRUE: lParam a path; FALSE: an item list),
//   BFFM_SETSTATUSTEXTW and BFFM_ENABLEOK. The sink's request carries the selection then. For
//   an answer, lpfn gets BFFM_SELCHANGED with the answer's item list first; the record keeps
//   the status text last set. The answer is returned as an item list of task memory (free it
//   with CoTaskMemFree or the shell's allocator, SHGetMalloc); pszDisplayName (MAX_PATH)
//   receives the folder's last part. An empty answer is a folder without a file-system path:
//   SHGetPathFromIDListW answers FALSE for it. With BIF_RETURNONLYFSDIRS an answer that is not
//   an existing folder cancels. NULL when cancelled.
// - SHGetPathFromIDListW copies the folder's path into a MAX_PATH buffer; FALSE for a null or
//   foreign item list, a folder without a path or a path that does not fit.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/wintypes.h"
#include "com/imalloc.h"
#include "win/message.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;
typedef OPENFILENAMEW OPENFILENAME;

ORV_PLATFORM_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
ORV_PLATFORM_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
ORV_PLATFORM_API DWORD CommDlgExtendedError();

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;
typedef BROWSEINFOW BROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_BROWSEINCLUDEFILES 0x00004000

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETSELECTION BFFM_SETSELECTIONW
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTW

ORV_PLATFORM_API PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi);
ORV_PLATFORM_API BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
ORV_PLATFORM_API HRESULT SHGetMalloc(IMalloc** ppMalloc);
ORV_PLATFORM_API void ILFree(PIDLIST_ABSOLUTE pidl);
#define SHBrowseForFolder SHBrowseForFolderW
#define SHGetPathFromIDList SHGetPathFromIDListW

namespace orv {

enum class PickerKind { Open, Save, Folder };

struct PickerRecord {
    PickerKind kind = PickerKind::Open;
    HWND owner = nullptr;
    std::wstring title;
    std::wstring initialDir;  // the folder picker: the selection when it was asked
    std::wstring fileName;    // the file name the picker started with
    std::vector<std::pair<std::wstring, std::wstring>> filters;  // (text, pattern)
    DWORD filterIndex = 0;
    std::wstring defaultExt;
    DWORD flags = 0;
    HWND window = nullptr;  // the folder browser or a file dialog's child template, while asked
    std::wstring answer;    // the path returned (empty when cancelled)
    bool cancelled = true;
    bool unattended = false;  // nobody answered
    std::wstring statusText;  // the folder browser's status text at the end
};

class ORV_PLATFORM_API PickerSink {
public:
    // An answer: the path as a person would give it; nullopt cancels.
    using Answer = std::optional<std::wstring>;
    using Handler = std::function<Answer(const PickerRecord&)>;

    static void ScriptAnswers(std::initializer_list<Answer> answers);
    static std::size_t PendingAnswers();
    static void SetHandler(Handler handler);
    static std::vector<PickerRecord> Shown();
    // Forgets answers, handler and records; unattended pickers are echoed again.
    static void Reset();
    static void SetEcho(bool echo);

    // Asks for one picker's answer (the platform's pickers call it); an unattended picker is
    // marked in `request`.
    static Answer Ask(PickerRecord& request);
    // Records how a picker ended.
    static void Record(const PickerRecord& record);
};

// The file picker behind GetOpenFileNameW / GetSaveFileNameW, with the window that stands for
// it while the sink is asked (null: none).
ORV_PLATFORM_API BOOL RunFilePicker(OPENFILENAMEW* ofn, bool save, HWND window);

}  // namespace orv
