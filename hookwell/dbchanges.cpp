#include "hookwell/dbchanges.h"

namespace hookwell {

struct CDBChangesHandler::Served {
    CString folderEntryId;
    CString storeId;
    CDynWhereParamEx placeholders;
    BOOL offlineRecording = FALSE;
};

CDBChangesHandler::CDBChangesHandler() = default;

CDBChangesHandler::~CDBChangesHandler() { StopAll(); }

void CDBChangesHandler::SetWindow(HWND window) {
    CSingleLock lock(&m_lock, TRUE);
    m_window = window;
}

BOOL CDBChangesHandler::StartDetection(LPCTSTR folderEntryId, LPCTSTR storeId, const CDynWhereParamEx& placeholders,
                                       BOOL offlineRecording) {
    CSingleLock lock(&m_lock, TRUE);
    if (!m_window) return FALSE;
    for (INT_PTR i = 0; i < m_served.GetSize(); ++i) {
        Served* s = m_served[i];
        if (s->folderEntryId == folderEntryId && s->storeId == storeId) {
            s->placeholders = placeholders;
            return TRUE;
        }
    }
    auto* s = new Served;
    s->folderEntryId = folderEntryId;
    s->storeId = storeId;
    s->placeholders = placeholders;
    s->offlineRecording = offlineRecording;
    m_served.Add(s);
    return TRUE;
}

BOOL CDBChangesHandler::StopDetection(LPCTSTR folderEntryId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_served.GetSize(); ++i) {
        Served* s = m_served[i];
        if (s->folderEntryId == folderEntryId && s->storeId == storeId) {
            m_served.RemoveAt(i);
            delete s;
            return TRUE;
        }
    }
    return FALSE;
}

void CDBChangesHandler::StopAll() {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_served.GetSize(); ++i) delete m_served[i];
    m_served.RemoveAll();
}

BOOL CDBChangesHandler::IsDetecting(LPCTSTR folderEntryId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_served.GetSize(); ++i) {
        if (m_served[i]->folderEntryId == folderEntryId && m_served[i]->storeId == storeId) return TRUE;
    }
    return FALSE;
}

INT_PTR CDBChangesHandler::GetDetectionCount() {
    CSingleLock lock(&m_lock, TRUE);
    return m_served.GetSize();
}

}  // namespace hookwell
