// Shared mailboxes: the default folders of other users' mailboxes listed in "Settings"
// ("OpenSharedMailbox": names, "OpenSharedMailboxMail": addresses parallel to the names, both
// separated by ";"), opened and registered each time the schedule is read, so that the folder
// lookup opens them again through the mailbox and the folder type.
//
// - A name equal to the Outlook user's own name is passed over. A mailbox is resolved by its
//   address when the address list has an entry for it and that resolves, else by its name; a
//   mailbox that resolves neither way (an empty entry after a trailing ";" included) is passed
//   over silently, and so are the errors of one mailbox.
// - Every default folder of types 6, 9, 10, 11, 12 and 13 that opens is registered by its
//   EntryID with its StoreID, the mailbox text and the type. The store table of the folder
//   lookup is left as it is: it holds the profile's stores only.
#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/outlook/olhelpers.h"
#include "hookwell/eventmanager.h"
#include "hookwell/olcalls.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "hookwell/textreaders.h"

namespace hookwell {

namespace {
constexpr int kSharedFolderTypes[] = {6, 9, 10, 11, 12, 13};
}  // namespace

BOOL CEventManager::OpenSharedMailboxes() {
    if (GetOutlookVersion() < 1) return TRUE;
    CWaitCursor wait;
    (void)wait;
    CWinApp* app = AfxGetApp();
    if (!app || !m_owner) return TRUE;
    CStringArray names, addresses;
    SplitMailboxList(app->GetProfileString(L"Settings", L"OpenSharedMailbox", L""), names);
    SplitMailboxList(app->GetProfileString(L"Settings", L"OpenSharedMailboxMail", L""), addresses);
    if (names.IsEmpty()) return TRUE;
    ol::ReportOutlookErrors([&] {
        IDispatch* session = nullptr;
        ol::Held nameSpace(m_owner->GetSession(&session));
        if (!nameSpace.p) return;
        const CString userName = GetOutlookUser().m_userName;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (names[i] == userName) continue;
            // A mailbox whose recipient or folders fail is passed over.
            ol::TryOutlook([&] {
                Recipient* recipient = nullptr;
                CString mailbox;
                if (i < addresses.GetSize()) {
                    recipient = CreateResolvedRecipient(nameSpace.p, addresses[i]);
                    if (recipient) mailbox = addresses[i];
                }
                if (!recipient) {
                    recipient = CreateResolvedRecipient(nameSpace.p, names[i]);
                    if (recipient) mailbox = names[i];
                }
                if (!recipient) return;
                ol::Held held(recipient);
                IDispatch* first = nullptr;
                ol::Held firstFolder(RegisterSharedDefaultFolders(&first, recipient, nameSpace.p, mailbox));
                if (firstFolder.p) {
                    ol::Held parent(ol::FolderParent(firstFolder.p));
                    ol::Held parentFolder(ol::AsMapiFolder(parent.p));
                }
            });
        }
    });
    return TRUE;
}

IDispatch* CEventManager::RegisterSharedDefaultFolders(IDispatch** first, IDispatch* recipient, IDispatch* nameSpace,
                                                       const CString& mailbox) {
    *first = nullptr;
    Recipient* typed = nullptr;
    if (recipient) recipient->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&typed));
    ol::Held typedHeld(typed);
    if (!typed) return nullptr;
    for (int type : kSharedFolderTypes) {
        ol::Held folder(OpenSharedDefaultFolder(nameSpace, typed, type));
        if (!folder.p) continue;
        if (!*first) {
            folder.p->AddRef();
            *first = folder.p;
        }
        const CString entryId = ol::FolderEntryID(folder.p);
        const CString storeId = ol::FolderStoreID(folder.p);
        m_sharedFolders[std::wstring(entryId.GetString())] = CDefaultFolderKey{storeId, mailbox, type};
    }
    return *first;
}

MAPIFolder* CEventManager::GetSharedDefaultFolderByName(IDispatch* nameSpace, const CString& mailbox, int folderType) {
    Recipient* recipient = CreateResolvedRecipient(nameSpace, mailbox);
    if (!recipient) return nullptr;
    MAPIFolder* folder = OpenSharedDefaultFolder(nameSpace, recipient, folderType);
    recipient->Release();
    return folder;
}

}  // namespace hookwell
