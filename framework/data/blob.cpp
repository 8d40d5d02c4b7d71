#include "framework/data/blob.h"

#include <cstring>
#include <new>

#include "base/exceptions.h"
#include "base/file.h"

CBlob::~CBlob() { Free(); }

void* CBlob::Alloc(std::size_t bytes) {
    Free();
    m_block.reset(new (std::nothrow) unsigned char[bytes ? bytes : 1]());
    if (!m_block) return nullptr;
    m_size = bytes;
    return Lock();
}

void* CBlob::Adopt(std::unique_ptr<unsigned char[]> block, std::size_t bytes) {
    Free();
    m_block = std::move(block);
    if (!m_block) return nullptr;
    m_size = bytes;
    return Lock();
}

BOOL CBlob::Attach(HGLOBAL handle, SIZE_T bytes) {
    if (!handle) return FALSE;
    const SIZE_T blockSize = ::GlobalSize(handle);
    if (bytes > blockSize) return FALSE;  // the value would reach past the block
    if (handle != m_global) {
        Free();
        m_global = handle;
    }
    m_size = bytes ? bytes : blockSize;
    return TRUE;
}

const void* CBlob::GetData() const {
    if (!m_global) return m_block.get();
    // A block is not moved while it is held (nothing reallocates it), so its address stays.
    void* address = ::GlobalLock(m_global);
    if (address) ::GlobalUnlock(m_global);
    return address;
}

void* CBlob::Lock() {
    if (m_global) {
        void* address = ::GlobalLock(m_global);
        if (!address) return nullptr;
        ++m_lockCount;
        m_locked = address;
        return m_locked;
    }
    if (!m_block) return nullptr;
    ++m_lockCount;
    m_locked = m_block.get();
    return m_locked;
}

BOOL CBlob::Unlock() {
    if (!m_block && !m_global) return FALSE;
    if (m_lockCount > 0) {
        --m_lockCount;
        if (m_global) ::GlobalUnlock(m_global);
    }
    m_locked = nullptr;
    return m_lockCount == 0;
}

BOOL CBlob::Free() {
    if (m_global) {
        for (; m_lockCount > 0; --m_lockCount) ::GlobalUnlock(m_global);
        ::GlobalFree(m_global);
        m_global = nullptr;
    }
    m_locked = nullptr;
    m_lockCount = 0;
    m_size = 0;
    m_block.reset();
    return TRUE;
}

long long CBlob::ReadFromFile(CFile& file) {
    Free();
    try {
        ULONGLONG length = file.GetLength();
        if (length == 0) return 0;
        if (length > 0xFFFFFFFFull) return -2;  // CFile reads at most 4 GiB at once
        void* data = Alloc(static_cast<std::size_t>(length));
        if (!data) return -2;
        return file.Read(data, static_cast<UINT>(length));
    } catch (CException* e) {
        e->Delete();
        return -1;
    }
}

long long CBlob::LoadFromFile(LPCWSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return -1;
    return ReadFromFile(file);
}

long long CBlob::WriteToFile(CFile& file) {
    void* data = m_locked;
    if (m_size > 0 && !data) {
        data = Lock();
        if (!data) return -2;
    }
    try {
        if (m_size > 0) file.Write(data, static_cast<UINT>(m_size));
        return static_cast<long long>(m_size);
    } catch (CException* e) {
        e->Delete();
        return -1;
    }
}

long long CBlob::SaveToFile(LPCWSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) return -1;
    return WriteToFile(file);
}

BOOL CBlob::CopyFrom(const CBlob& other) {
    if (&other == this) return TRUE;
    Free();
    const void* source = other.GetData();
    if (!source || other.m_size == 0) return TRUE;
    void* data = Alloc(other.m_size);
    if (!data) return FALSE;
    std::memcpy(data, source, other.m_size);
    return TRUE;
}

CBlob* CBlob::Clone() {
    auto* copy = new CBlob;
    if (!copy->CopyFrom(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}
