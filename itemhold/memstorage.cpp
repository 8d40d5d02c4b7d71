#include "itemhold/memstorage.h"

namespace itemhold {

CMemStorage::~CMemStorage() { Close(); }

void CMemStorage::Close() {
    // The storage goes first: its last release writes its image into the lock bytes, which
    // must still have their memory then.
    if (m_storage) {
        m_storage->Release();
        m_storage = nullptr;
    }
    if (m_lockBytes) {
        HGLOBAL owned = nullptr;
        if (!m_callerHandle && SUCCEEDED(GetHGlobalFromILockBytes(m_lockBytes, &owned)) && owned) {
            GlobalUnlock(owned);
            GlobalFree(owned);
        }
        m_lockBytes->Release();
        m_lockBytes = nullptr;
    }
    m_callerHandle = nullptr;
    m_lastResult = S_OK;
}

HGLOBAL CMemStorage::GetHandle() const {
    HGLOBAL handle = nullptr;
    if (m_lockBytes && FAILED(GetHGlobalFromILockBytes(m_lockBytes, &handle))) handle = nullptr;
    return handle;
}

IStorage* CMemStorage::FinishCopy(IStorage* from, IStorage* to) {
    m_lastResult = from->CopyTo(0, nullptr, nullptr, to);
    if (FAILED(m_lastResult)) return nullptr;
    m_lastResult = to->Commit(STGC_OVERWRITE);
    if (FAILED(m_lastResult)) return nullptr;
    m_storage->AddRef();
    return m_storage;
}

IStorage* CMemStorage::CreateFromHandle(HGLOBAL handle, IStorage* target) {
    Close();
    m_lastResult = CreateILockBytesOnHGlobal(handle, FALSE, &m_lockBytes);
    if (FAILED(m_lastResult) || !m_lockBytes) {
        Close();
        return nullptr;
    }
    m_callerHandle = handle;
    m_lastResult = StgOpenStorageOnILockBytes(m_lockBytes, nullptr, STGM_SIMPLE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                              &m_storage);
    if (FAILED(m_lastResult) || !m_storage) {
        Close();
        return nullptr;
    }
    if (target) return FinishCopy(m_storage, target);
    m_storage->AddRef();
    return m_storage;
}

IStorage* CMemStorage::CreateFromStorage(IStorage* source) {
    Close();
    m_lastResult = CreateILockBytesOnHGlobal(nullptr, FALSE, &m_lockBytes);
    if (FAILED(m_lastResult) || !m_lockBytes) {
        Close();
        return nullptr;
    }
    m_lastResult = StgCreateDocfileOnILockBytes(
        m_lockBytes, STGM_SIMPLE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &m_storage);
    if (FAILED(m_lastResult) || !m_storage) {
        Close();
        return nullptr;
    }
    if (source) return FinishCopy(source, m_storage);
    m_storage->AddRef();
    return m_storage;
}

}  // namespace itemhold
