#include "framework/views/selectdirectorydlg.h"

#include <vector>

#include "process/netname.h"
#include "process/process.h"
#include "ui/pickers.h"

namespace {
// What the universal-name call may fill: the structure and the name after it.
constexpr DWORD kUniversalNameBuffer = 16384;
constexpr DWORD kUniversalNameOffered = 2048;
using UniversalNameFunction = DWORD (*)(LPCWSTR, DWORD, LPVOID, LPDWORD);
}  // namespace

CSelectDirectoryDlg::CSelectDirectoryDlg(LPCTSTR title, LPCTSTR initialDir, UINT flags, CWnd* parent)
    : CCommonDialog(parent), m_ulFlags(flags), m_strTitle(title), m_strInitialDir(initialDir) {}

int CALLBACK CSelectDirectoryDlg::BrowseCallback(HWND hwnd, UINT message, LPARAM param, LPARAM data) {
    auto* self = reinterpret_cast<CSelectDirectoryDlg*>(data);
    if (message == BFFM_INITIALIZED) {
        if (self && !self->m_strInitialDir.IsEmpty())
            ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_strInitialDir.GetString()));
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = L"";
        if (::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(param), path))
            ::SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

INT_PTR CSelectDirectoryDlg::DoModal() {
    m_strPath.Empty();
    IMalloc* allocator = nullptr;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator) return IDCANCEL;
    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW info{};
    info.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = m_strTitle.GetString();
    info.ulFlags = m_ulFlags | BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = &CSelectDirectoryDlg::BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    INT_PTR answer = IDCANCEL;
    if (PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH] = L"";
        if (::SHGetPathFromIDListW(chosen, path)) {
            m_strPath = path;
            answer = IDOK;
        }
        allocator->Free(chosen);
    }
    allocator->Release();
    return answer;
}

void CSelectDirectoryDlg::GetUniversalPath(CString& path) {
    if (HMODULE library = ::LoadLibraryW(L"MPR.DLL")) {
        auto resolve = reinterpret_cast<UniversalNameFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library, "WNetGetUniversalNameW")));
        if (resolve) {
            std::vector<BYTE> buffer(kUniversalNameBuffer);
            DWORD size = kUniversalNameOffered;
            if (resolve(m_strPath.GetString(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size) == NO_ERROR) {
                const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
                if (info->lpUniversalName) m_strPath = info->lpUniversalName;
            }
        }
        ::FreeLibrary(library);
    }
    path = m_strPath;
}
