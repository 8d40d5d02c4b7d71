#include "ledgerlane/regkeytools.h"

#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkkeycopy.h"
#include "framework/core/registrykey.h"
#include "framework/core/superapp.h"
#include "ledgerlane/regxml.h"
#include "ledgerlane/xmlwriter.h"
#include "registry/winreg.h"
#include "ui/msgbox.h"

namespace {

// The settings root, spelt as the exported files name it.
const wchar_t kSettingsRoot[] = L"SOFTWARE\\Velmora\\Orvantis";


bool PrivilegeHint(LONG error) { return error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_ACCESS_DENIED; }

void ShowAppErrorText(CString text, LPCTSTR format) {
    if (text.IsEmpty()) text = L"Unknown Error";
    FormatErrorText(text, format);
    if (CSuperApp* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(text);
    else AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// The COM errors and framework exceptions of a key tool, reported with its label.
template <class Body>
BOOL Guarded(LPCTSTR format, Body&& body) {
    try {
        return body();
    } catch (const _com_error& e) {
        CString text;
        ReportComError(text, e, format);
    } catch (CException* e) {
        CString text;
        GetExceptionText(text, e, nullptr, TRUE);
        ShowAppErrorText(text, format);
    }
    return FALSE;
}

}  // namespace

BOOL ExportRegistryKey(UINT messageId, LPCTSTR entryID, LPCTSTR fileName) {
    return Guarded(L"%s (Export)", [&]() -> BOOL {
        if (!entryID || !*entryID) {
            ReportLinkKeyError(messageId, entryID, ERROR_INVALID_PARAMETER, false);
            return FALSE;
        }
        XmlWriter writer;
        writer.fileName = fileName ? fileName : L"";
        const XmlElement registry(L"registry");
        LONG err = registry.WriteStart(writer) ? ERROR_SUCCESS : static_cast<LONG>(writer.GetError());
        if (err == ERROR_SUCCESS) err = ExportRegistryToXml(writer, L"HKEY_CURRENT_USER\\" + LinkKeyPath(entryID));
        if (err == ERROR_SUCCESS && !registry.WriteEnd(writer)) err = static_cast<LONG>(writer.GetError());
        if (err == ERROR_SUCCESS && !writer.Commit()) err = static_cast<LONG>(writer.GetError());
        if (err == ERROR_SUCCESS) return TRUE;
        writer.Abort();  // the old file stays
        ReportLinkKeyError(messageId, entryID, err, PrivilegeHint(err));
        return FALSE;
    });
}

BOOL ImportRegistryKey(UINT messageId, LPCTSTR entryID, const orv::TextOrId& fileNameArg) {
    return Guarded(L"%s (Import)", [&]() -> BOOL {
        const CString fileName = fileNameArg.Resolve();
        if (!entryID || !*entryID || fileName.IsEmpty()) {
            ReportLinkKeyError(messageId, entryID, ERROR_INVALID_PARAMETER, false);
            return FALSE;
        }
        if (fileName.GetLength() >= 4 && fileName.Right(4).CompareNoCase(L".reg") == 0) {
            const CPrivilegeEnabler restore(SE_RESTORE_NAME);
            const CPrivilegeEnabler backup(SE_BACKUP_NAME);
            HKEY key = nullptr;
            LONG err = ::RegCreateKeyExW(HKEY_CURRENT_USER, LinkKeyPath(entryID), 0, nullptr,
                                         REG_OPTION_BACKUP_RESTORE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
            if (err == ERROR_SUCCESS) {
                err = ::RegRestoreKeyW(key, fileName, REG_FORCE_RESTORE);
                ::RegCloseKey(key);
            }
            if (err == ERROR_SUCCESS) return TRUE;
            ReportLinkKeyError(messageId, entryID, err, err == ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
        CString reason;
        const LONG err =
            ImportRegistryFromXml(fileName, CString(kSettingsRoot) + L"\\Folders", entryID, reason);
        if (err == ERROR_SUCCESS) return TRUE;
        if (!reason.IsEmpty()) ShowAppErrorText(reason, L"%s (Import)");
        else ReportLinkKeyError(messageId, entryID, err, PrivilegeHint(err));
        return FALSE;
    });
}

