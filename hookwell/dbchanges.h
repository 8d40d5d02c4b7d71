// Database change detection: one worker per linked folder that polls the link's data source
// and hands what it found to the event manager's window.
//
// - CDynWhereParamEx: the placeholders of the detection and update SQL: those of the WHERE
//   filter (dynwhereparam.h), filled from the Outlook user and folder records it holds, and
//   "{_DETECT_TRAN_NR}". Copying copies the two records (the texts), not the map.
// - CDBChangesHandler (a member of the event manager): the detection of each folder, keyed
//   by the folder's EntryID and StoreID (exact comparison).
//   StartDetection starts it, or refreshes the parameters of the one that already serves the
//   folder; FALSE while the handler has no window. StopDetection stops it (FALSE when none
//   serves the folder); StopAll stops every one. The destructor stops every one.
//   IsDetecting / GetDetectionCount: which folders are served now (the watch task and its
//   tests look at them).
//   Thread rule: every member may be called from any thread; the handler's lock guards the
//   list of served folders.
#pragma once

#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/data/dynwhereparam.h"
#include "framework/data/linkinfo.h"
#include "sync/afxmt.h"
#include "win/winuser.h"

namespace hookwell {

class CDynWhereParamEx : public CDynWhereParam {
public:
    CDynWhereParamEx() = default;
    CDynWhereParamEx(const CDynWhereParamEx& other) : CDynWhereParam() { CopyTexts(other); }
    CDynWhereParamEx& operator=(const CDynWhereParamEx& other) {
        if (this != &other) CopyTexts(other);
        return *this;
    }

    COutlookUserInfo m_user;
    CExchangeFolderInfo m_folder;

private:
    void CopyTexts(const CDynWhereParamEx& other) {
        m_user = other.m_user;
        m_folder = other.m_folder;
    }
};

class CDBChangesHandler {
public:
    CDBChangesHandler();
    virtual ~CDBChangesHandler();

    // The event manager's window, the target of every message of detection (0: none yet).
    void SetWindow(HWND window);

    BOOL StartDetection(LPCTSTR folderEntryId, LPCTSTR storeId, const CDynWhereParamEx& placeholders,
                        BOOL offlineRecording);
    BOOL StopDetection(LPCTSTR folderEntryId, LPCTSTR storeId);
    void StopAll();

    BOOL IsDetecting(LPCTSTR folderEntryId, LPCTSTR storeId);
    INT_PTR GetDetectionCount();

private:
    struct Served;
    CCriticalSection m_lock;
    HWND m_window = nullptr;
    CArray<Served*, Served*> m_served;
};

}  // namespace hookwell
