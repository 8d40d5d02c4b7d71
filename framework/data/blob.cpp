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

void* CBlob::Lock() {
    if (!m_block) return nullptr;
    ++m_lockCount;
    m_locked = m_block.get();
    return m_locked;
}

BOOL CBlob::Unlock() {
    if (!m_block) return FALSE;
    if (m_lockCount > 0) --m_lockCount;
    m_locked = nullptr;
    return m_lockCount == 0;
}

BOOL CBlob::Free() {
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
    if (!other.m_block || other.m_size == 0) return TRUE;
    void* data = Alloc(other.m_size);
    if (!data) return FALSE;
    std::memcpy(data, other.m_block.get(), other.m_size);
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
