#include "itemhold/registryaccess.h"

#include "afx/winapp.h"
#include "com/comerror.h"
#include "com/errorinfo.h"
#include "framework/core/errortexts.h"
#include "framework/core/registrykey.h"
#include "framework/core/storedpassword.h"

namespace itemhold {

CString GetAppRegistryPath() {
    static const CString path = [] {
        CWinApp* app = AfxGetApp();
        CString text = L"SOFTWARE";
        text += L"\\";
        text += app && app->m_pszRegistryKey ? app->m_pszRegistryKey : L"";
        text += L"\\";
        text += app && app->m_pszProfileName ? app->m_pszProfileName : L"";
        return text;
    }();
    return path;
}

HRESULT GetSectionValueNames(LPCTSTR section, CStringArray& names, CStringArray* texts) {
    if (!section) return E_FAIL;
    CRegistry key(HKEY_CURRENT_USER, GetAppRegistryPath() + L"\\");
    if (!key.OpenKey(CString(section) + L"\\", KEY_READ)) return E_FAIL;
    return key.GetValueNames(names, texts) ? S_OK : E_FAIL;
}

CString ReadFolderPassword(LPCTSTR folderEntryID) { return ReadFolderLinkPassword(folderEntryID); }

}  // namespace itemhold
