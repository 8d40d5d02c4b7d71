// CMemStorage: a structured storage kept in global memory, through which embedded messages
// of attachments travel.
//
// - CreateFromHandle(handle, target): opens the storage held in the caller's memory block
//   (read access; the block stays the caller's) and, with a target, copies it whole into the
//   target and commits that (STGC_OVERWRITE). The storage with a new reference, or null.
// - CreateFromStorage(source): a new, empty storage on memory of its own (read and write),
//   with a source copied into it and committed. The storage with a new reference, or null.
// - GetHandle: the memory block of the lock bytes (null when none is held).
// - Close: releases the storage and the lock bytes and frees memory this object owns; the
//   destructor closes.
// Failures give a null storage. After a failed open or create the object holds nothing (its
// code is 0 again); after a failed copy it keeps its storage and the failure code
// (GetLastResult) until it is closed.
#pragma once

#include "mapi/storage.h"

namespace itemhold {

class CMemStorage {
public:
    CMemStorage() = default;
    virtual ~CMemStorage();
    CMemStorage(const CMemStorage&) = delete;
    CMemStorage& operator=(const CMemStorage&) = delete;

    IStorage* CreateFromHandle(HGLOBAL handle, IStorage* target);
    IStorage* CreateFromStorage(IStorage* source);
    void Close();

    HGLOBAL GetHandle() const;
    HRESULT GetLastResult() const { return m_lastResult; }

private:
    // Copies `from` into `to` and commits `to`; the storage with a new reference, or null.
    IStorage* FinishCopy(IStorage* from, IStorage* to);

    ILockBytes* m_lockBytes = nullptr;
    IStorage* m_storage = nullptr;
    HRESULT m_lastResult = S_OK;
    HGLOBAL m_callerHandle = nullptr;  // the caller's block; null when the memory is ours
};

}  // namespace itemhold
