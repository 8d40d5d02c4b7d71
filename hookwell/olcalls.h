// Late-bound calls on Outlook's folders, folder collections, namespace and recipients for the
// folder lookup, the shared mailboxes and the relinking, by the members' fixed DISPIDs. A
// failing call raises the framework's dispatch exception (CException*, to be deleted by the
// catcher); results that are objects come with one reference for the caller (null when none).
#pragma once

#include <functional>

#include "base/cstring.h"
#include "base/exceptions.h"
#include "com/automation.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "outlook/olinterfaces.h"

namespace hookwell::ol {

// One reference held for a scope (Take hands it on).
struct Held {
    IDispatch* p = nullptr;
    Held() = default;
    explicit Held(IDispatch* d) : p(d) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
    void Reset(IDispatch* d) {
        if (p) p->Release();
        p = d;
    }
    IDispatch* Take() {
        IDispatch* d = p;
        p = nullptr;
        return d;
    }
    explicit operator bool() const { return p != nullptr; }
};

// The object as an Outlook folder (one reference; null when it is none).
inline MAPIFolder* AsMapiFolder(IDispatch* object) {
    MAPIFolder* folder = nullptr;
    if (object) object->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
    return folder;
}

// Folders collection: Count, Item(1-based index), Add(name, folder type).
long FoldersCount(IDispatch* folders);
IDispatch* FoldersItem(IDispatch* folders, long index);
IDispatch* FoldersAdd(IDispatch* folders, LPCWSTR name, long folderType);

// MAPIFolder: Name, EntryID, StoreID, FolderPath (texts); Folders and Parent (objects).
CString FolderName(IDispatch* folder);
CString FolderEntryID(IDispatch* folder);
CString FolderStoreID(IDispatch* folder);
CString FolderPath(IDispatch* folder);
IDispatch* FolderFolders(IDispatch* folder);
IDispatch* FolderParent(IDispatch* folder);

// NameSpace: Folders, GetFolderFromID(entry id, store id), GetDefaultFolder(type),
// CurrentUser, ExchangeConnectionMode.
IDispatch* NamespaceFolders(IDispatch* nameSpace);
IDispatch* NamespaceGetFolderFromID(IDispatch* nameSpace, LPCWSTR entryId, LPCWSTR storeId);
IDispatch* NamespaceGetDefaultFolder(IDispatch* nameSpace, long folderType);
IDispatch* NamespaceCurrentUser(IDispatch* nameSpace);
long NamespaceExchangeConnectionMode(IDispatch* nameSpace);

// Recipient: Name.
CString RecipientName(IDispatch* recipient);

// Runs `work`; a COM error or a framework exception (deleted) that leaves it gives FALSE and
// its text in `error` when one is given.
template <class F>
BOOL TryOutlook(F&& work, CString* error = nullptr) {
    try {
        work();
        return TRUE;
    } catch (_com_error& e) {
        if (error) GetComErrorText(*error, e);
    } catch (CException* e) {
        CString text;
        GetExceptionText(error ? *error : text, e, nullptr, TRUE);
    }
    return FALSE;
}

// Runs `work`; a COM error or a framework exception that leaves it is shown in a warning box
// (never E_ABORT), its text put into `format` when one with "%s" is given.
void ReportOutlookErrors(const std::function<void()>& work, const orv::TextOrId& format = {});

}  // namespace hookwell::ol
