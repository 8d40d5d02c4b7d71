#include "framework/outlook/folderlink.h"

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/superapp.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/olversion.h"
#include "ui/msgbox.h"

namespace {

constexpr DISPID kGetFolderFromID = 0x2108;  // _NameSpace.GetFolderFromID
constexpr DISPID kEntryID = 0xF01E;          // MAPIFolder.EntryID
constexpr DISPID kName = 0x3001;             // MAPIFolder.Name
constexpr DISPID kFolderPath = 0xFA78;       // MAPIFolder.FolderPath

void ShowOpenFolderError(const CString& displayName, const CString& errorText) {
    CSuperApp* app = GetSuperApp();
    CString pattern;
    if (!app || !app->LoadMessageText(pattern, IDS_CANT_OPEN_FOLDER)) pattern = L"Can't open folder %s.Outlook Error:%s";
    CString text;
    text.Format(pattern, displayName.GetString(), errorText.GetString());
    if (app)
        app->ShowError(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

}  // namespace

IMPLEMENT_DYNAMIC(CFolderLink, CObject)

CFolderLink::CFolderLink() { VariantInit(&m_storeID); }

CFolderLink::~CFolderLink() { VariantClear(&m_storeID); }

void CFolderLink::SetEntryIDs(LPCTSTR entryID, BSTR storeID) {
    m_entryID = entryID ? entryID : L"";
    if (m_storeID.vt == VT_BSTR && m_storeID.bstrVal == storeID) return;
    VariantClear(&m_storeID);
    BSTR copy = storeID ? SysAllocStringLen(storeID, SysStringLen(storeID)) : nullptr;
    if (storeID && !copy) {
        m_storeID.vt = VT_ERROR;
        m_storeID.scode = E_OUTOFMEMORY;
        _com_issue_error(E_OUTOFMEMORY);
    }
    m_storeID.vt = VT_BSTR;
    m_storeID.bstrVal = copy;
}

CString CFolderLink::GetMailbox(CString& mailboxKey) const {
    mailboxKey = m_mailboxKey;
    return m_mailbox;
}

CString CFolderLink::GetScanPath() const {
    CString path = m_folderPath;
    path.Replace(L"\\\\", L"");
    return path;
}

BOOL CFolderLink::IsDisabled() const { return IsFolderLinkDisabled(m_entryID); }

CString CFolderLink::GetDisplayName() const {
    if (m_sharedUser.IsEmpty()) return m_folderPath;
    CString path = m_folderPath;
    if (path.IsEmpty() || path.Find(L'\\') < 0) path = L"\\" + path;
    return L"(Shared)" + m_sharedUser + path;
}

BOOL CFolderLink::OpenFolder(IDispatch** folder, IDispatch* nameSpace, BOOL quiet) const {
    if (!folder) return FALSE;
    *folder = nullptr;
    if (!nameSpace) return FALSE;
    CString errorText;
    try {
        VARIANT storeID;
        VariantInit(&storeID);
        if (FAILED(VariantCopy(&storeID, &m_storeID))) _com_issue_error(E_OUTOFMEMORY);
        COleDispatcher space(nameSpace, FALSE);
        IDispatch* opened = nullptr;
        try {
            space.Invoke(kGetFolderFromID, DISPATCH_METHOD, VT_DISPATCH, &opened, VTS_BSTR VTS_VARIANT,
                         m_entryID.GetString(), &storeID);
        } catch (...) {
            VariantClear(&storeID);
            throw;
        }
        VariantClear(&storeID);
        if (opened) {
            *folder = opened;
            return TRUE;
        }
        errorText = L"Unknown Error";
    } catch (const _com_error& error) {
        GetComErrorText(errorText, error);
    } catch (CException* e) {
        GetExceptionText(errorText, e, nullptr, TRUE);
    }
    if (!quiet) ShowOpenFolderError(GetDisplayName(), errorText);
    return FALSE;
}

CFolderArray::~CFolderArray() {
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) delete GetLink(i);
    RemoveAll();
}

CString GetFolderPath(IDispatch* folder) {
    if (!folder) return CString();
    COleDispatcher object(folder, FALSE);
    CString name;
    if (GetOutlookVersionLevel() > 0) {
        CString path, entryID;
        object.InvokeHelper(kFolderPath, DISPATCH_PROPERTYGET, VT_BSTR, &path, nullptr);
        object.InvokeHelper(kEntryID, DISPATCH_PROPERTYGET, VT_BSTR, &entryID, nullptr);
        if (path != entryID) return path;
    }
    object.InvokeHelper(kName, DISPATCH_PROPERTYGET, VT_BSTR, &name, nullptr);
    return name;
}

CString StripInvalidFileNameChars(const CString& text) {
    static const CString invalid = L"/?<>\\:*|\"";
    CString result;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (invalid.Find(c) < 0) result += c;
    }
    return result;
}
