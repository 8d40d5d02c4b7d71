// The user's Outlook folders as the configuration pages list them: one CFolderLink per folder,
// all of them in a CFolderArray.
//
// CFolderLink (its fields, public as the pages use them):
// - tree item: the page's tree item that shows the entry (null until inserted); item type:
//   the folder's default item type (0 mail ... 6 post); linked: the folder has a complete link;
// - mailbox and mailbox key: for a node of another user's Exchange mailbox, the mailbox name as
//   listed and the text its owner was resolved by; shared user: for folders inside another
//   user's mailbox, that mailbox's name (empty for the user's own stores);
// - display text (the tree item's text), entry id (hex text; names the link section
//   "Folders\%s"), folder path (as GetFolderPath gives it), store id (a BSTR VARIANT, empty
//   until set), top-level (a store, mailbox root or mailbox node).
// A new entry has empty texts, an empty VARIANT, no tree item and zero numbers; the destructor
// clears the VARIANT.
//
// - SetEntryIDs(entry id, store id): keeps the entry id; unless the VARIANT already holds this
//   very BSTR as VT_BSTR it is cleared and takes a copy of the store id. When that copy fails
//   for a non-null store id the VARIANT becomes VT_ERROR (E_OUTOFMEMORY) and the call raises
//   E_OUTOFMEMORY as _com_error.
// - GetMailbox(key): the mailbox, and its key through the argument. GetSharedUser.
// - GetScanPath: the folder path with every pair of backslashes removed.
// - IsDisabled: IsFolderLinkDisabled of the entry id (foldersection.h).
// - GetDisplayName: the folder path for the user's own folders; otherwise "(Shared)", the
//   shared user and the folder path, which gets a leading "\" when it is empty or has no "\".
// - OpenFolder(&folder, namespace): the namespace's GetFolderFromID with the entry id and a
//   copy of the store id. A COM error or a framework exception of that call is shown in the
//   application's error box with text 22059 "Can't open folder %s.Outlook Error:%s" (the
//   display name and the error's text) and gives FALSE with no folder; so does a missing
//   namespace, without a box. On TRUE the folder holds the reference the call gave.
//   With quiet set a failure shows no box.
//
// CFolderArray owns its entries and deletes them from the last to the first when destroyed.
//
// GetFolderPath(folder): the display path of an Outlook folder (late bound): empty for none;
// from Outlook 2002 on (version level above 0) its FolderPath, unless that text equals its
// EntryID, in which case its Name; for Outlook 2000 or an unknown version its Name. Failures
// of the calls raise as COleDispatcher's do.
//
// StripInvalidFileNameChars(text): the text without any of / ? < > \ : * | and the double
// quote; every other character stays, in order.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "com/automation.h"
#include "com/variant.h"
#include "win/commctrl.h"

#define IDS_CANT_OPEN_FOLDER 22059u  // "Can't open folder %s.Outlook Error:%s"

class CFolderLink : public CObject {
    DECLARE_DYNAMIC(CFolderLink)

public:
    CFolderLink();
    ~CFolderLink() override;
    CFolderLink(const CFolderLink&) = delete;
    CFolderLink& operator=(const CFolderLink&) = delete;

    void SetEntryIDs(LPCTSTR entryID, BSTR storeID);
    CString GetMailbox(CString& mailboxKey) const;
    const CString& GetSharedUser() const { return m_sharedUser; }
    CString GetScanPath() const;
    BOOL IsDisabled() const;
    CString GetDisplayName() const;
    BOOL OpenFolder(IDispatch** folder, IDispatch* nameSpace, BOOL quiet = FALSE) const;

    HTREEITEM m_treeItem = nullptr;
    LONG m_itemType = 0;
    BOOL m_linked = FALSE;
    CString m_mailbox;
    CString m_mailboxKey;
    CString m_sharedUser;
    CString m_displayText;
    CString m_entryID;
    CString m_folderPath;
    VARIANT m_storeID;
    BOOL m_topLevel = FALSE;
};

class CFolderArray : public CPtrArray {
public:
    CFolderArray() = default;
    ~CFolderArray() override;
    CFolderLink* GetLink(INT_PTR index) const { return static_cast<CFolderLink*>(GetAt(index)); }
};

CString GetFolderPath(IDispatch* folder);
CString StripInvalidFileNameChars(const CString& text);
