// CMAPIEventHandler: the folder sinks of the connection module, one per watched folder (folder
// id and store id compared exactly), and the MAPI session they are opened through.
//
// - AdviseFolder(folder id, store id, delete database record, auto save, offline recording):
//   first, "CacheFileRebuild" of "Settings" not 0 empties the key cache's file (when it has
//   one) and is written back as 0. A folder that has a sink gets the handler's window and the
//   new flags and keeps its sink (the folder is not opened again); else the store and folder
//   are opened through the session (best access), the folder's contents table taken and a new
//   sink advised on it. Null on every failure, nothing shown.
// - RemoveSink / RemoveAllSinks: the sink stops, is unadvised and released (the last release
//   of the store deletes one that the store still holds). Close: all sinks, the session and
//   the namespace released.
// - FlushPendingEvents: per sink, its pending key removals, then its queue taken out and sent
//   to its window unless the sink is paused, also inside its own-change window (what a resumed
//   sink's queue holds was checked against the run's own changes already), so that the sink's
//   own delivery meanwhile finds them gone and each event reaches the window once; the
//   queue's lock is not held while the window's thread reads; events the window did not take
//   (answers other than 2, 3, 4) go back to the queue's front (CAdviseSink::FlushQueue, which
//   then keeps the sink's watch record).
// - GetSession: the session (one reference for the caller): known, or taken from the
//   namespace's MAPIOBJECT from Outlook "10" on (the version level read through the
//   namespace's Application while unknown); below that, none and no folder can be watched.
// Every operation holds the handler's lock (then a sink's lock, then a queue's lock); nothing
// is sent while a queue's lock is held.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "com/automation.h"
#include "hookwell/advisesink.h"
#include "mapi/mapix.h"
#include "sync/afxmt.h"

namespace hookwell {

class CMAPIEventHandler {
public:
    CMAPIEventHandler() = default;
    ~CMAPIEventHandler();
    CMAPIEventHandler(const CMAPIEventHandler&) = delete;
    CMAPIEventHandler& operator=(const CMAPIEventHandler&) = delete;

    // The window and the Outlook namespace (a reference is taken), set when the event
    // manager's window is made.
    void SetWindowAndNameSpace(HWND window, IDispatch* nameSpace);

    // A session known from elsewhere (a reference is taken).
    void SetSession(IMAPISession* session);

    CAdviseSink* AdviseFolder(LPCTSTR folderId, LPCTSTR storeId, BOOL deleteDBRecord, BOOL autoSave,
                              BOOL offlineRecording);
    CAdviseSink* FindSink(LPCTSTR folderId, LPCTSTR storeId);
    BOOL RemoveSink(LPCTSTR folderId, LPCTSTR storeId);
    void RemoveAllSinks();
    void FlushPendingEvents();
    IMAPISession* GetSession();
    void Close();
    INT_PTR GetSinkCount();

private:
    static void StopSink(CAdviseSink* sink);
    CAdviseSink* FindSinkLocked(LPCTSTR folderId, LPCTSTR storeId, INT_PTR* index);

    CCriticalSection m_lock;
    CArray<CAdviseSink*, CAdviseSink*> m_sinks;
    HWND m_window = nullptr;
    IDispatch* m_nameSpace = nullptr;
    IMAPISession* m_session = nullptr;
};

}  // namespace hookwell
