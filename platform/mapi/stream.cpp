// The in-memory stream.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "com/refobject.h"
#include "mapi/stream.h"

namespace {
class MemoryStream final : public orv::com::RefObject<IStream, ISequentialStream> {
public:
    MemoryStream(std::vector<BYTE> bytes, bool writable, orv::StreamCommit commit)
        : m_bytes(std::move(bytes)), m_writable(writable), m_commit(std::move(commit)) {}
    ~MemoryStream() override {
        if (m_dirty && m_commit) m_commit(m_bytes);
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        if (m_pos < m_bytes.size()) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, m_bytes.size() - m_pos));
        if (n) std::memcpy(pv, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (pcbWritten) *pcbWritten = 0;
        if (!m_writable) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (m_pos + cb > m_bytes.size()) m_bytes.resize(m_pos + cb);
        if (cb) std::memcpy(m_bytes.data() + m_pos, pv, cb);
        m_pos += cb;
        m_dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        std::lock_guard<std::mutex> g(m_lock);
        LONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_pos); break;
            case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_bytes.size()); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = base + move.QuadPart;
        if (target < 0) return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<ULONGLONG>(target);
        if (newPos) newPos->QuadPart = m_pos;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_writable) return STG_E_ACCESSDENIED;
        if (size.QuadPart > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
        m_bytes.resize(static_cast<size_t>(size.QuadPart));
        m_dirty = true;
        return S_OK;
    }
    STDMETHODIMP CopyTo(IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
        if (!dest) return STG_E_INVALIDPOINTER;
        std::vector<BYTE> chunk;
        {
            std::lock_guard<std::mutex> g(m_lock);
            chunk = orv::TakeBytes(m_bytes, m_pos, cb.QuadPart);
        }
        return orv::WriteTaken(dest, chunk, pcbRead, pcbWritten);
    }
    STDMETHODIMP Commit(DWORD) override {
        std::vector<BYTE> copy;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_commit) return S_OK;
            copy = m_bytes;
            m_dirty = false;
        }
        return m_commit(copy);
    }
    STDMETHODIMP Revert() override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_lock);
        std::memset(st, 0, sizeof(*st));
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = m_bytes.size();
        st->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_lock);
        auto* s = new MemoryStream(m_bytes, m_writable, nullptr);
        s->m_pos = m_pos;
        *out = s;
        return S_OK;
    }

private:
    std::mutex m_lock;
    std::vector<BYTE> m_bytes;
    ULONGLONG m_pos = 0;
    bool m_writable;
    bool m_dirty = false;
    orv::StreamCommit m_commit;
};
}  // namespace

std::vector<BYTE> orv::TakeBytes(const std::vector<BYTE>& bytes, ULONGLONG& pos, ULONGLONG cb) {
    ULONGLONG avail = pos < bytes.size() ? bytes.size() - pos : 0;
    ULONGLONG n = std::min<ULONGLONG>(avail, cb);
    if (!n) return {};
    std::vector<BYTE> out(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    return out;
}

HRESULT orv::WriteTaken(IStream* dest, const std::vector<BYTE>& taken, ULARGE_INTEGER* pcbRead,
                        ULARGE_INTEGER* pcbWritten) {
    ULONG written = 0;
    HRESULT hr = dest->Write(taken.data(), static_cast<ULONG>(taken.size()), &written);
    if (pcbRead) pcbRead->QuadPart = taken.size();
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
}

IStream* orv::CreateMemoryStream(std::vector<BYTE> bytes, bool writable, StreamCommit commit) {
    return new MemoryStream(std::move(bytes), writable, std::move(commit));
}
