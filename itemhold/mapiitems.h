// The item module's CMAPIItems: the shared folder access (framework/outlook/mapiitems.h) with
// what the session needs to walk a folder's rows.
//
// - The constructor takes nothing and calls nothing in Outlook; the session then opens the
//   folder with AllocItems(folder, TRUE).
// - GetRowKeys(row, entry id, names, values, scan cache, from cache): the key texts of a row's
//   item. FALSE without rows. With long-term rows (mode 2) the entry id comes from the row
//   and a given scan cache is asked first: a hit answers TRUE with the cached texts without
//   opening the item; a miss is not asked again. Otherwise the item is opened (failure:
//   11000 "MAPIItems:Can't OpenEntry." + MAPI text), its PR_ENTRYID read when the row gave
//   none (none: 11000 "MAPIItems:Can't get row EntryID." + MAPI text), the cache asked once
//   with it, and else the item's own key properties read (TRUE when both are present as
//   strings). fromCache (when given) is 1 exactly when the texts came from the cache. The
//   subject is not read.
// - Item(row, raise, error): the row's Outlook item through _NameSpace.GetItemFromID with the
//   folder's StoreID (a new reference for the caller). A row whose entry id cannot be had
//   (or is 500 bytes or longer) gives "CMAPIItems::Item: Can't get Item EntryID" in error
//   and null, or raises it as 11000 with raise set. GetItemFromID failures (an item deleted
//   meanwhile) and a missing namespace raise _com_error.
// - GetItemFromID(namespace, entry id, store id): the item through _NameSpace.GetItemFromID
//   (a new reference for the caller); no namespace raises _com_error E_POINTER, a failed
//   call raises it as _com_error.
// - DeleteMessage(row): deletes the row's message (IMAPIFolder::DeleteMessages); nothing
//   without folder or rows. MAPI_W_PARTIAL_COMPLETION counts as done; any other failure,
//   and a row without a binary entry id, raise 11000 "MAPIItems:Can't Delete Message." +
//   MAPI text.
// - GetFolderProp(text): the folder's PR_DEF_POST_MSGCLASS (empty when it has none); FALSE
//   without an opened folder; a failed read raises 11000 "CMAPIItems::GetFolderProp Error:" +
//   MAPI text (kept as the last error text).
// - GetStorePropText(tag, text): a property of the folder's own store; a store that cannot
//   be opened raises as GetStore does; FALSE and an empty text when the read fails.
#pragma once

#include "framework/outlook/mapiitems.h"

namespace itemhold {

class CAddFromCache;

IDispatch* GetItemFromID(IDispatch* nameSpace, const CString& entryID, const VARIANT& storeID);

class CMAPIItems : public ::CMAPIItems {
public:
    CMAPIItems() = default;

    BOOL GetRowKeys(ULONG row, CString& entryID, CString& names, CString& values, CAddFromCache* scanCache,
                    BOOL* fromCache = nullptr);
    IDispatch* Item(ULONG row, BOOL raise = TRUE, CString* error = nullptr);
    void DeleteMessage(ULONG row);
    BOOL GetFolderProp(CString& text);
    BOOL GetStorePropText(ULONG tag, CString& text) { return ::CMAPIItems::GetStorePropText(tag, text); }
};

}  // namespace itemhold
