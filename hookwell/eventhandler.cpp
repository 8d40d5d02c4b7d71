#include "hookwell/eventhandler.h"

#include "afx/winapp.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/olversion.h"
#include "hookwell/dispcalls.h"
#include "hookwell/modulestate.h"
#include "hookwell/sinkkeycache.h"
#include "win/message.h"

namespace hookwell {

CMAPIEventHandler::~CMAPIEventHandler() {
    Close();
}

void CMAPIEventHandler::SetWindowAndNameSpace(HWND window, IDispatch* nameSpace) {
    CSingleLock lock(&m_lock, TRUE);
    m_window = window;
    if (nameSpace) nameSpace->AddRef();
    if (m_nameSpace) m_nameSpace->Release();
    m_nameSpace = nameSpace;
}

void CMAPIEventHandler::SetSession(IMAPISession* session) {
    CSingleLock lock(&m_lock, TRUE);
    if (session) session->AddRef();
    if (m_session) m_session->Release();
    m_session = session;
}

INT_PTR CMAPIEventHandler::GetSinkCount() {
    CSingleLock lock(&m_lock, TRUE);
    return m_sinks.GetSize();
}

CAdviseSink* CMAPIEventHandler::FindSinkLocked(LPCTSTR folderId, LPCTSTR storeId, INT_PTR* index) {
    for (INT_PTR i = 0; i < m_sinks.GetSize(); ++i) {
        if (m_sinks[i]->GetFolderId() == folderId && m_sinks[i]->GetStoreId() == storeId) {
            if (index) *index = i;
            return m_sinks[i];
        }
    }
    return nullptr;
}

CAdviseSink* CMAPIEventHandler::FindSink(LPCTSTR folderId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    return FindSinkLocked(folderId, storeId, nullptr);
}

CAdviseSink* CMAPIEventHandler::AdviseFolder(LPCTSTR folderId, LPCTSTR storeId, BOOL deleteDBRecord, BOOL autoSave,
                                             BOOL offlineRecording) {
    CSingleLock lock(&m_lock, TRUE);
    CSinkKeyCache& cache = GetKeyCache();
    if (CWinApp* app = AfxGetApp(); app && app->GetProfileInt(L"Settings", L"CacheFileRebuild", 0) != 0) {
        if (cache.HasCacheFile()) cache.EmptyFileBackedMap();
        app->WriteProfileInt(L"Settings", L"CacheFileRebuild", 0);
    }
    if (CAdviseSink* sink = FindSinkLocked(folderId, storeId, nullptr)) {
        sink->SetWindowAndFlags(m_window, deleteDBRecord, autoSave, offlineRecording);
        return sink;
    }
    IMAPISession* session = GetSession();
    if (!session) return nullptr;
    CAdviseSink* result = nullptr;
    IMsgStore* store = nullptr;
    IMAPIFolder* folder = nullptr;
    IMAPITable* table = nullptr;
    ULONG storeCb = 0, folderCb = 0;
    CMAPIPtr<ENTRYID> storeEid, folderEid;
    ULONG type = 0;
    if (HexToEntryID(storeId, storeCb, storeEid) &&
        SUCCEEDED(session->OpenMsgStore(0, storeCb, storeEid.Get(), nullptr, MAPI_BEST_ACCESS | MDB_NO_DIALOG, &store)) &&
        HexToEntryID(folderId, folderCb, folderEid) &&
        SUCCEEDED(store->OpenEntry(folderCb, folderEid.Get(), &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type,
                                   reinterpret_cast<LPUNKNOWN*>(&folder))) &&
        folder && type == MAPI_FOLDER && SUCCEEDED(folder->GetContentsTable(MAPI_UNICODE, &table)) && table) {
        auto* sink = new CAdviseSink(m_window, autoSave, deleteDBRecord, offlineRecording, folderId, storeId);
        if (sink->Advise(store, table, folder, folderCb, reinterpret_cast<const BYTE*>(folderEid.Get()))) {
            m_sinks.Add(sink);
            result = sink;
        } else {
            StopSink(sink);
        }
    }
    if (table) table->Release();
    if (folder) folder->Release();
    if (store) store->Release();
    session->Release();
    return result;
}

void CMAPIEventHandler::StopSink(CAdviseSink* sink) {
    sink->Stop();
    // The store may still hold it: then its last release deletes it.
    sink->SetDeleteOnLastRelease();
    sink->Release();
}

BOOL CMAPIEventHandler::RemoveSink(LPCTSTR folderId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    INT_PTR index = -1;
    CAdviseSink* sink = FindSinkLocked(folderId, storeId, &index);
    if (!sink) return FALSE;
    m_sinks.RemoveAt(index);
    StopSink(sink);
    return TRUE;
}

void CMAPIEventHandler::RemoveAllSinks() {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_sinks.GetSize(); ++i) StopSink(m_sinks[i]);
    m_sinks.RemoveAll();
}

void CMAPIEventHandler::FlushPendingEvents() {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_sinks.GetSize(); ++i) {
        CAdviseSink* sink = m_sinks[i];
        sink->ApplyPendingKeyRemovals();
        // Also inside the sink's own-change window: every change of a resumed sink's queue was
        // checked against the run's own already (by Resume, or when it came), and the window
        // would only hold it back until another change of the folder comes.
        sink->FlushQueue();
    }
}

IMAPISession* CMAPIEventHandler::GetSession() {
    CSingleLock lock(&m_lock, TRUE);
    if (m_session) {
        m_session->AddRef();
        return m_session;
    }
    if (!m_nameSpace) return nullptr;
    if (GetOutlookVersionLevel() == -1) {
        IDispatch* application = nullptr;
        CString version;
        if (SUCCEEDED(GetDispObject(m_nameSpace, L"Application", &application)) && application &&
            SUCCEEDED(GetDispText(application, L"Version", version)))
            SetOutlookVersion(version);
        if (application) application->Release();
    }
    if (GetOutlookVersionLevel() < 1) return nullptr;
    IUnknown* mapiObject = nullptr;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(GetDispProperty(m_nameSpace, L"MAPIOBJECT", &value)) &&
        (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) && value.punkVal) {
        mapiObject = value.punkVal;
        mapiObject->AddRef();
    }
    VariantClear(&value);
    m_session = GetMAPISession(mapiObject);
    if (mapiObject) mapiObject->Release();
    if (!m_session) return nullptr;
    m_nameSpace->Release();
    m_nameSpace = nullptr;
    m_session->AddRef();
    return m_session;
}

void CMAPIEventHandler::Close() {
    CSingleLock lock(&m_lock, TRUE);
    RemoveAllSinks();
    if (m_session) m_session->Release();
    m_session = nullptr;
    if (m_nameSpace) m_nameSpace->Release();
    m_nameSpace = nullptr;
}

}  // namespace hookwell
