// The Outlook user of the runs, the Outlook version level, and the relinking of folder links
// to the folders of the current profile by their recorded paths.
//
// - GetOutlookUser: resolved once per event manager, from version level 2 on: the connection
//   object's user when it has one, else the namespace's current user (name, then its SMTP
//   address); nothing while Exchange runs cached-disconnected (400), so the next call tries
//   again. Outlook errors are shown as warnings (never E_ABORT).
// - RelinkFolders: a one-shot request ("RelinkFolders" of Settings\AdminOptions, set back to 0
//   before the work). Every link not yet confirmed here ("Folder" empty) is searched by its
//   recorded path (IDBInterface::GetOrgFolderPath): "{*}<part of a store name>\" picks the
//   first top-level folder whose path holds that part; a path with "\\" is matched exactly,
//   any other by containment; folders named in "BlockedFolders" are neither matched nor
//   searched. A missing last folder is created (its type from the link's item type), a
//   missing parent path built; creation errors show string 113 and go to the run log.
// - RelinkFolder moves the link's section to the found folder's EntryID and writes "Folder",
//   "FolderStorageID" and "FolderPath". A link is never moved onto a section that already
//   holds another link ("DataSource" or "Table"): that is refused and reported, and nothing
//   moves.
#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkkeycopy.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/outlook/olversion.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/folderaccess.h"
#include "hookwell/olcalls.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "hookwell/textreaders.h"
#include "win/window.h"

namespace hookwell {

namespace {

constexpr long kExchangeCachedDisconnected = 400;

// The folder type created for a link's item type.
long FolderTypeOfItemType(int itemType) {
    switch (itemType) {
    case 0:
    case 6: return 6;
    case 1: return 9;
    case 3: return 13;
    case 4: return 11;
    case 5: return 12;
    default: return 10;
    }
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

CString FormatText(const CString& format, LPCWSTR a, LPCWSTR b = nullptr) {
    CString text;
    if (b)
        text.Format(format, a, b);
    else
        text.Format(format, a);
    return text;
}

}  // namespace

int CEventManager::GetOutlookVersion() {
    if (!m_owner) return 0;
    if (GetOutlookVersionLevel() == -1) {
        IDispatch* application = nullptr;
        ol::Held held(m_owner->GetApplication(&application));
        CString version;
        if (held.p && SUCCEEDED(GetDispText(held.p, L"Version", version))) SetOutlookVersion(version);
    }
    const int level = GetOutlookVersionLevel();
    return level < 0 ? 0 : level;
}

const COutlookUserInfo& CEventManager::GetOutlookUser() {
    if (!IsReady()) return m_user;
    if (!m_user.m_userName.IsEmpty()) return m_user;
    if (GetOutlookVersion() < 2) return m_user;
    ol::ReportOutlookErrors([this] {
        if (!m_owner->GetOutlookUser().m_userName.IsEmpty()) {
            m_user = m_owner->GetOutlookUser();
            return;
        }
        IDispatch* session = nullptr;
        ol::Held nameSpace(m_owner->GetSession(&session));
        if (!nameSpace.p) return;
        if (ol::NamespaceExchangeConnectionMode(nameSpace.p) == kExchangeCachedDisconnected) return;
        ol::Held current(ol::NamespaceCurrentUser(nameSpace.p));
        if (!current.p) return;
        m_user.m_userName = ol::RecipientName(current.p);
        Recipient* recipient = nullptr;
        current.p->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&recipient));
        ol::Held typed(recipient);
        if (recipient) ResolveSmtpAddress(recipient, m_user.m_email);
    });
    return m_user;
}

IDispatch* CEventManager::FindFolderByPath(const CString& path, IDispatch* nameSpace, IDispatch* folders, BOOL exact,
                                           CDlgTaskInfo* window, BOOL descend) {
    if (!folders) return nullptr;
    const long count = ol::FoldersCount(folders);
    const BOOL byName = GetOutlookVersion() == 0;
    for (long i = 1; i <= count && IsReady(); ++i) {
        ol::Held folder(ol::FoldersItem(folders, i));
        if (!folder.p) continue;
        BOOL match = FALSE;
        BOOL blocked = FALSE;
        // A folder whose name or path cannot be read does not match; its subfolders are still
        // searched.
        ol::TryOutlook([&] {
            const CString name = ol::FolderName(folder.p);
            CString value;
            blocked = m_folderFilter.blockedFolders.Lookup(name, value);
            if (blocked) return;
            const CString folderPath = byName ? name : ol::FolderPath(folder.p);
            if (window) {
                CString text;
                text.Format(L"Scanning for %s in %s", path.GetString(), folderPath.GetString());
                window->SetInfoText(text);
            }
            match = exact ? folderPath == path : folderPath.Find(path) >= 0;
        });
        if (blocked) continue;
        if (match) return folder.Take();
        if (!descend) continue;
        IDispatch* found = nullptr;
        // An error below a folder ends only that folder's search.
        ol::TryOutlook([&] {
            ol::Held below(ol::FolderFolders(folder.p));
            found = FindFolderByPath(path, nameSpace, below.p, exact, window, descend);
        });
        if (found) return found;
    }
    return nullptr;
}

BOOL CEventManager::RelinkFolder(IDispatch* folder, const CString& oldEntryId) {
    CWinApp* app = AfxGetApp();
    const CString newEntryId = ol::FolderEntryID(folder);
    if (newEntryId != oldEntryId) {
        const CString target = GetFolderSection(newEntryId);
        if (app && (!app->GetProfileString(target, L"DataSource", L"").IsEmpty() ||
                    !app->GetProfileString(target, L"Table", L"").IsEmpty())) {
            // The found folder carries a link of its own: moving this one onto it would mix
            // the two links' settings.
            CString text;
            text.Format(L"The link of folder %s is not moved: the folder %s is already linked.",
                        oldEntryId.GetString(), newEntryId.GetString());
            if (auto* superApp = dynamic_cast<CSuperApp*>(app)) superApp->ShowError(text);
            QueueLogMessage(text);
            return FALSE;
        }
        if (!MoveFolderLinkKey(111, oldEntryId, newEntryId)) return FALSE;
    }
    CString path, error;
    if (!ol::TryOutlook([&] { path = GetOutlookVersionLevel() <= 0 ? ol::FolderName(folder) : ol::FolderPath(folder); },
                        &error))
        QueueLogMessage(error);
    if (!app) return FALSE;
    const CString section = GetFolderSection(newEntryId);
    app->WriteProfileString(section, L"Folder", newEntryId);
    app->WriteProfileString(section, L"FolderStorageID", ol::FolderStoreID(folder));
    app->WriteProfileString(section, L"FolderPath", path);
    return TRUE;
}

void CEventManager::RelinkFolders() {
    if (!m_owner) return;
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const int requested = app->GetProfileInt(GetAdminOptionsSection(), L"RelinkFolders", 0);
    app->WriteProfileInt(GetAdminOptionsSection(), L"RelinkFolders", 0);
    if (requested == 0) return;
    m_folderFilter.Load();
    CWaitCursor wait;
    (void)wait;
    const CString progress = LoadText(115);
    CDlgTaskInfo window(m_owner->IsOutsideFlag(), m_owner->IsNoAddInFlag(), nullptr);
    if (!m_owner->IsNoAddInFlag()) {
        HWND parent = m_owner->IsOutsideFlag() ? ::FindWindowW(L"rctrl_renwnd32", nullptr) : nullptr;
        if (!parent) parent = ::GetDesktopWindow();
        if (window.Create(kTaskInfoTemplate, CWnd::FromHandle(parent))) {
            window.CenterWindow();
            window.ShowWindow(SW_SHOW);
        }
    }
    window.SetInfoText(FormatText(progress, L""));
    struct WindowEnd {
        CDlgTaskInfo& w;
        ~WindowEnd() {
            if (w.GetSafeHwnd()) w.DestroyWindow();
        }
    } windowEnd{window};

    CStringArray linked;
    GetAllLinkedFolders(linked, FALSE);
    IDispatch* session = nullptr;
    ol::Held nameSpace(m_owner->GetSession(&session));
    IDBInterface* dbiRaw = nullptr;
    GetDBInterface(&dbiRaw);
    struct DbiRef {
        IDBInterface* p;
        ~DbiRef() {
            if (p) p->Release();
        }
    } dbi{dbiRaw};
    if (!nameSpace.p || !dbi.p) return;
    ol::Held topFolders(GetNamespaceFolders(nameSpace.p));

    for (INT_PTR n = 0; n < linked.GetSize() && IsReady(); ++n) {
        const CString& entryId = linked[n];
        BSTR idText = SysAllocString(entryId);
        BSTR pathText = nullptr;
        int itemType = 0;
        const HRESULT hr = dbi.p->GetOrgFolderPath(&idText, &pathText, &itemType);
        CString path = pathText ? pathText : L"";
        SysFreeString(idText);
        SysFreeString(pathText);
        RaiseIfFailed(hr);
        if (path.GetLength() < 2) continue;
        if (!app->GetProfileString(GetFolderSection(entryId), L"Folder", L"").IsEmpty()) continue;
        window.SetInfoText(FormatText(progress, path));

        ol::Held storeFolder;
        ol::Held storeSubfolders;
        IDispatch* start = topFolders.p;
        if (path.Find(L"{*}") >= 0) {
            CString storePart, rest;
            if (!SplitStorePattern(path, storePart, rest)) continue;
            storeFolder.Reset(FindFolderByPath(storePart, nameSpace.p, topFolders.p, FALSE, nullptr, FALSE));
            if (!storeFolder.p) continue;
            path = rest;
            storeSubfolders.Reset(ol::FolderFolders(storeFolder.p));
            start = storeSubfolders.p;
        }
        ol::Held found(FindFolderByPath(path, nameSpace.p, start, path.Find(L"\\\\") >= 0, &window, TRUE));
        if (!found.p) {
            const int last = path.ReverseFind(L'\\');
            if (last < 0 || last == path.GetLength() - 1) continue;
            const CString parentPath = path.Left(last);
            const CString leaf = path.Mid(last + 1);
            const long folderType = FolderTypeOfItemType(itemType);
            ol::Held parent;
            const BOOL made = ol::TryOutlook([&] {
                if (!parentPath.IsEmpty())
                    parent.Reset(FindFolderByPath(parentPath, nameSpace.p, start, parentPath.Find(L"\\\\") >= 0,
                                                  &window, TRUE));
                if (!parent.p) {
                    CString joined = path;
                    joined.Replace(L"\\\\", L"");
                    CStringArray parts;
                    SplitString(joined, parts, L"\\");
                    if (!parts.IsEmpty() && parts[parts.GetSize() - 1] == leaf) {
                        ol::Held current;
                        if (storeFolder.p) {
                            storeFolder.p->AddRef();
                            current.Reset(storeFolder.p);
                        } else {
                            ol::Held inbox(ol::NamespaceGetDefaultFolder(nameSpace.p, 6));
                            current.Reset(inbox.p ? ol::FolderParent(inbox.p) : nullptr);
                        }
                        for (INT_PTR k = 0; k + 1 < parts.GetSize() && current.p; ++k) {
                            if (parts[k].IsEmpty()) continue;
                            ol::Held below(ol::FolderFolders(current.p));
                            ol::Held next(FindFolderByPath(parts[k], nameSpace.p, below.p, FALSE, &window, TRUE));
                            if (!next.p) next.Reset(ol::FoldersAdd(below.p, parts[k], folderType));
                            current.Reset(next.Take());
                        }
                        parent.Reset(current.Take());
                    }
                }
                if (parent.p) {
                    ol::Held below(ol::FolderFolders(parent.p));
                    found.Reset(ol::FoldersAdd(below.p, leaf, folderType));
                }
            });
            if (!made) {
                ReportCreateError(leaf, parentPath);
                continue;
            }
        }
        if (found.p) RelinkFolder(found.p, entryId);
    }
}

void CEventManager::ReportCreateError(const CString& leaf, const CString& parentPath) {
    const CString text = FormatText(LoadText(113), leaf, parentPath);
    if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(text);
    QueueLogMessage(text);
}

}  // namespace hookwell
