// Lock bytes on global memory and storages kept in them.
#include "mapi/storage.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/textconv.h"
#include "com/refobject.h"

namespace {
using orv::com::RefObject;

constexpr char kMagic[8] = {'O', 'R', 'V', 'S', 'T', 'G', '0', '1'};
constexpr int kMaxDepth = 64;
constexpr ULONGLONG kMaxSize = 0x7FFFFFFFull;

// ---- lock bytes ------------------------------------------------------------------------
class HGlobalLockBytes final : public RefObject<ILockBytes> {
public:
    HGlobalLockBytes(HGLOBAL block, bool deleteOnRelease, orv::StreamCommit onFlush)
        : m_block(block), m_delete(deleteOnRelease), m_onFlush(std::move(onFlush)) {}
    ~HGlobalLockBytes() override {
        if (m_delete) GlobalFree(m_block);
    }
    HGLOBAL Block() const { return m_block; }

    STDMETHODIMP ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_lock);
        if (!Live()) return STG_E_INVALIDHANDLE;
        SIZE_T size = GlobalSize(m_block);
        if (offset.QuadPart >= size || cb == 0) return S_OK;
        ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - offset.QuadPart));
        auto* p = static_cast<BYTE*>(GlobalLock(m_block));
        if (!p) return STG_E_READFAULT;
        std::memcpy(pv, p + offset.QuadPart, n);
        GlobalUnlock(m_block);
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    STDMETHODIMP WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (offset.QuadPart > kMaxSize || cb > kMaxSize - offset.QuadPart) return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> g(m_lock);
        if (!Live()) return STG_E_INVALIDHANDLE;
        ULONGLONG end = offset.QuadPart + cb;
        if (end > GlobalSize(m_block) && !GlobalReAlloc(m_block, static_cast<SIZE_T>(end), GMEM_MOVEABLE | GMEM_ZEROINIT))
            return STG_E_MEDIUMFULL;
        if (cb) {
            auto* p = static_cast<BYTE*>(GlobalLock(m_block));
            if (!p) return STG_E_WRITEFAULT;
            std::memcpy(p + offset.QuadPart, pv, cb);
            GlobalUnlock(m_block);
        }
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Flush() override {
        if (!m_onFlush) return S_OK;
        std::vector<BYTE> copy;
        {
            std::lock_guard<std::mutex> g(m_lock);
            copy.resize(GlobalSize(m_block));
            if (!copy.empty()) {
                auto* p = static_cast<BYTE*>(GlobalLock(m_block));
                if (!p) return STG_E_READFAULT;
                std::memcpy(copy.data(), p, copy.size());
                GlobalUnlock(m_block);
            }
        }
        return m_onFlush(copy);
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER cb) override {
        if (cb.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> g(m_lock);
        if (!Live()) return STG_E_INVALIDHANDLE;
        if (!GlobalReAlloc(m_block, static_cast<SIZE_T>(cb.QuadPart), GMEM_MOVEABLE | GMEM_ZEROINIT))
            return STG_E_MEDIUMFULL;
        return S_OK;
    }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* st, DWORD) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof(*st));
        st->type = STGTY_LOCKBYTES;
        std::lock_guard<std::mutex> g(m_lock);
        st->cbSize.QuadPart = GlobalSize(m_block);
        return S_OK;
    }

private:
    // Whether the block is still there (its owner may have freed it).
    bool Live() {
        if (!GlobalLock(m_block)) return false;
        GlobalUnlock(m_block);
        return true;
    }

    std::mutex m_lock;
    HGLOBAL m_block;
    bool m_delete;
    orv::StreamCommit m_onFlush;
};

HRESULT ReadAll(ILockBytes* bytes, std::vector<BYTE>& out) {
    STATSTG st;
    HRESULT hr = bytes->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (st.cbSize.QuadPart > kMaxSize) return STG_E_DOCFILECORRUPT;
    out.resize(static_cast<size_t>(st.cbSize.QuadPart));
    ULONG read = 0;
    ULARGE_INTEGER zero{};
    hr = bytes->ReadAt(zero, out.data(), static_cast<ULONG>(out.size()), &read);
    if (FAILED(hr)) return hr;
    out.resize(read);
    return S_OK;
}

// ---- the element tree --------------------------------------------------------------------
struct Node {
    bool storage = false;
    std::wstring name;
    std::vector<BYTE> data;                                   // a stream's bytes
    CLSID clsid = GUID_NULL;                                  // a storage's class
    std::map<std::wstring, std::shared_ptr<Node>> children;  // a storage's elements by folded name
};

std::wstring Fold(const std::wstring& name) {
    std::wstring k = name;
    for (auto& c : k) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return k;
}

bool ValidName(const OLECHAR* name) {
    if (!name) return false;
    size_t n = std::wcslen(name);
    return n >= 1 && n <= 31 && std::wcspbrk(name, L"/\\:!") == nullptr;
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void PutU64(std::vector<BYTE>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Encode(const Node& node, std::vector<BYTE>& out) {
    PutU32(out, node.clsid.Data1);
    out.push_back(static_cast<BYTE>(node.clsid.Data2));
    out.push_back(static_cast<BYTE>(node.clsid.Data2 >> 8));
    out.push_back(static_cast<BYTE>(node.clsid.Data3));
    out.push_back(static_cast<BYTE>(node.clsid.Data3 >> 8));
    out.insert(out.end(), node.clsid.Data4, node.clsid.Data4 + 8);
    PutU32(out, static_cast<std::uint32_t>(node.children.size()));
    for (auto& [key, child] : node.children) {
        out.push_back(child->storage ? 1 : 2);
        std::u16string name = orv::WideToUtf16(child->name);
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        for (char16_t c : name) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        if (child->storage) {
            Encode(*child, out);
        } else {
            PutU64(out, child->data.size());
            out.insert(out.end(), child->data.begin(), child->data.end());
        }
    }
}

std::vector<BYTE> Image(const Node& root) {
    std::vector<BYTE> out(kMagic, kMagic + sizeof kMagic);
    Encode(root, out);
    return out;
}

class Reader {
public:
    explicit Reader(const std::vector<BYTE>& b) : m_b(b) {}
    bool Take(size_t n, const BYTE*& p) {
        if (n > m_b.size() - m_pos) return false;
        p = m_b.data() + m_pos;
        m_pos += n;
        return true;
    }
    bool U64(std::uint64_t& v) {
        const BYTE* p;
        if (!Take(8, p)) return false;
        v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
        return true;
    }
    bool U32(std::uint32_t& v) {
        const BYTE* p;
        if (!Take(4, p)) return false;
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return true;
    }
    bool AtEnd() const { return m_pos == m_b.size(); }
    size_t Left() const { return m_b.size() - m_pos; }

private:
    const std::vector<BYTE>& m_b;
    size_t m_pos = 0;
};

bool Decode(Reader& r, Node& node, int depth) {
    if (depth > kMaxDepth) return false;
    const BYTE* p;
    if (!r.Take(16, p)) return false;
    node.clsid.Data1 = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    node.clsid.Data2 = static_cast<std::uint16_t>(p[4] | p[5] << 8);
    node.clsid.Data3 = static_cast<std::uint16_t>(p[6] | p[7] << 8);
    std::memcpy(node.clsid.Data4, p + 8, 8);
    std::uint32_t count;
    if (!r.U32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE* type;
        std::uint32_t len;
        if (!r.Take(1, type) || (*type != 1 && *type != 2) || !r.U32(len) || len == 0 || len > 31) return false;
        const BYTE* raw;
        if (!r.Take(size_t(len) * 2, raw)) return false;
        std::u16string u;
        for (std::uint32_t k = 0; k < len; ++k) u.push_back(static_cast<char16_t>(raw[2 * k] | raw[2 * k + 1] << 8));
        auto child = std::make_shared<Node>();
        child->name = orv::Utf16ToWide(u);
        child->storage = *type == 1;
        // A NUL inside a name would cut it short wherever it is passed on as a C string.
        if (child->name.find(L'\0') != std::wstring::npos || !ValidName(child->name.c_str())) return false;
        if (child->storage) {
            if (!Decode(r, *child, depth + 1)) return false;
        } else {
            std::uint64_t size;
            const BYTE* bytes;
            if (!r.U64(size) || size > r.Left() || !r.Take(static_cast<size_t>(size), bytes)) return false;
            child->data.assign(bytes, bytes + size);
        }
        if (!node.children.emplace(Fold(child->name), child).second) return false;
    }
    return true;
}

bool HasMagic(const std::vector<BYTE>& bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

HRESULT Parse(const std::vector<BYTE>& bytes, Node& root) {
    if (!HasMagic(bytes)) return STG_E_INVALIDHEADER;
    Reader r(bytes);
    const BYTE* p;
    r.Take(sizeof kMagic, p);
    root.storage = true;
    if (!Decode(r, root, 0) || !r.AtEnd()) return STG_E_DOCFILECORRUPT;
    return S_OK;
}

// One storage image: its tree, the lock bytes it is kept in and whether it changed since
// it was last written. Shared by every storage and stream object of the image.
struct Doc {
    std::mutex lock;
    ILockBytes* bytes = nullptr;
    bool writable = false;
    bool dirty = false;
    std::shared_ptr<Node> root = std::make_shared<Node>();

    ~Doc() {
        if (dirty) Write();
        bytes->Release();
    }
    HRESULT Write() {
        std::vector<BYTE> image;
        {
            std::lock_guard<std::mutex> g(lock);
            if (!writable) return S_OK;
            image = Image(*root);
            dirty = false;
        }
        ULARGE_INTEGER size;
        size.QuadPart = image.size();
        HRESULT hr = bytes->SetSize(size);
        ULARGE_INTEGER zero{};
        ULONG written = 0;
        if (SUCCEEDED(hr)) hr = bytes->WriteAt(zero, image.data(), static_cast<ULONG>(image.size()), &written);
        if (SUCCEEDED(hr) && written != image.size()) hr = STG_E_WRITEFAULT;
        if (SUCCEEDED(hr)) hr = bytes->Flush();
        if (FAILED(hr)) {
            std::lock_guard<std::mutex> g(lock);
            dirty = true;
        }
        return hr;
    }
};
using DocRef = std::shared_ptr<Doc>;

bool WantsWrite(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

LPOLESTR CopyName(const std::wstring& name) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (p) std::memcpy(p, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
    return p;
}

// ---- streams of a storage ----------------------------------------------------------------
class NodeStream final : public RefObject<IStream, ISequentialStream> {
public:
    NodeStream(DocRef doc, std::shared_ptr<Node> node, bool writable)
        : m_doc(std::move(doc)), m_node(std::move(node)), m_writable(writable) {}

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> g(m_doc->lock);
        const auto& d = m_node->data;
        ULONG n = m_pos < d.size() ? static_cast<ULONG>(std::min<ULONGLONG>(cb, d.size() - m_pos)) : 0;
        if (n) std::memcpy(pv, d.data() + m_pos, n);
        m_pos += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!m_writable) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (m_pos > kMaxSize || cb > kMaxSize - m_pos) return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> g(m_doc->lock);
        auto& d = m_node->data;
        if (m_pos + cb > d.size()) d.resize(static_cast<size_t>(m_pos + cb));
        if (cb) std::memcpy(d.data() + m_pos, pv, cb);
        m_pos += cb;
        m_doc->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
        std::lock_guard<std::mutex> g(m_doc->lock);
        LONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_pos); break;
            case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_node->data.size()); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
            (move.QuadPart > 0 && static_cast<ULONGLONG>(move.QuadPart) > kMaxSize))
            return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPos) newPos->QuadPart = m_pos;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        if (!m_writable) return STG_E_ACCESSDENIED;
        if (size.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> g(m_doc->lock);
        m_node->data.resize(static_cast<size_t>(size.QuadPart));
        m_doc->dirty = true;
        return S_OK;
    }
    STDMETHODIMP CopyTo(IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
        if (!dest) return STG_E_INVALIDPOINTER;
        std::vector<BYTE> chunk;
        {
            std::lock_guard<std::mutex> g(m_doc->lock);
            chunk = orv::TakeBytes(m_node->data, m_pos, cb.QuadPart);
        }
        return orv::WriteTaken(dest, chunk, pcbRead, pcbWritten);
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* st, DWORD flags) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof(*st));
        std::lock_guard<std::mutex> g(m_doc->lock);
        st->type = STGTY_STREAM;
        st->cbSize.QuadPart = m_node->data.size();
        st->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
        if (!(flags & STATFLAG_NONAME)) st->pwcsName = CopyName(m_node->name);
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override {
        if (out) *out = nullptr;
        return STG_E_INVALIDFUNCTION;
    }

private:
    DocRef m_doc;
    std::shared_ptr<Node> m_node;
    bool m_writable;
    ULONGLONG m_pos = 0;
};

// ---- storages ----------------------------------------------------------------------------
class Storage final : public RefObject<IStorage> {
public:
    Storage(DocRef doc, std::shared_ptr<Node> node, bool writable)
        : m_doc(std::move(doc)), m_node(std::move(node)), m_writable(writable) {}

    STDMETHODIMP CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
        return Create(name, mode, false, reinterpret_cast<IUnknown**>(out));
    }
    STDMETHODIMP OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override {
        return Open(name, mode, false, reinterpret_cast<IUnknown**>(out));
    }
    STDMETHODIMP CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
        return Create(name, mode, true, reinterpret_cast<IUnknown**>(out));
    }
    STDMETHODIMP OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB exclude, DWORD, IStorage** out) override {
        if (exclude) return STG_E_UNIMPLEMENTEDFUNCTION;
        return Open(name, mode, true, reinterpret_cast<IUnknown**>(out));
    }
    STDMETHODIMP CopyTo(DWORD ciid, const IID* iids, SNB exclude, IStorage* dest) override {
        if (!dest || (ciid && !iids)) return STG_E_INVALIDPOINTER;
        bool noStreams = false, noStorages = false;
        for (DWORD i = 0; i < ciid; ++i) {
            if (iids[i] == IID_IStream) noStreams = true;
            if (iids[i] == IID_IStorage) noStorages = true;
        }
        if (auto* target = dynamic_cast<Storage*>(dest); target && target->m_doc == m_doc && Contains(target->m_node.get()))
            return STG_E_ACCESSDENIED;
        // Take the elements first: the destination may be part of the same image.
        std::vector<std::shared_ptr<Node>> elements;
        CLSID clsid;
        {
            std::lock_guard<std::mutex> g(m_doc->lock);
            for (auto& [key, child] : m_node->children) elements.push_back(child);
            clsid = m_node->clsid;
        }
        HRESULT hr = dest->SetClass(clsid);
        if (FAILED(hr)) return hr;
        for (auto& child : elements) {
            if (child->storage ? noStorages : noStreams) continue;
            if (Excluded(exclude, child->name)) continue;
            hr = child->storage ? CopyStorage(child, dest) : CopyStream(child, dest);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    STDMETHODIMP MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    STDMETHODIMP Commit(DWORD) override { return m_writable ? m_doc->Write() : S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        if (out) *out = nullptr;
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    STDMETHODIMP DestroyElement(const OLECHAR* name) override {
        if (!ValidName(name)) return STG_E_INVALIDNAME;
        if (!m_writable) return STG_E_ACCESSDENIED;
        std::lock_guard<std::mutex> g(m_doc->lock);
        if (!m_node->children.erase(Fold(name))) return STG_E_FILENOTFOUND;
        m_doc->dirty = true;
        return S_OK;
    }
    STDMETHODIMP RenameElement(const OLECHAR*, const OLECHAR*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    STDMETHODIMP SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    STDMETHODIMP SetClass(REFCLSID clsid) override {
        if (!m_writable) return STG_E_ACCESSDENIED;
        std::lock_guard<std::mutex> g(m_doc->lock);
        if (!(m_node->clsid == clsid)) {
            m_node->clsid = clsid;
            m_doc->dirty = true;
        }
        return S_OK;
    }
    STDMETHODIMP SetStateBits(DWORD, DWORD) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* st, DWORD flags) override {
        if (!st) return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof(*st));
        std::lock_guard<std::mutex> g(m_doc->lock);
        st->type = STGTY_STORAGE;
        st->clsid = m_node->clsid;
        st->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
        if (!(flags & STATFLAG_NONAME)) st->pwcsName = CopyName(m_node->name);
        return S_OK;
    }

private:
    HRESULT Create(const OLECHAR* name, DWORD mode, bool storage, IUnknown** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ValidName(name)) return STG_E_INVALIDNAME;
        if (!WantsWrite(mode)) return STG_E_INVALIDFLAG;
        if (!m_writable) return STG_E_ACCESSDENIED;
        auto node = std::make_shared<Node>();
        node->storage = storage;
        node->name = name;
        {
            std::lock_guard<std::mutex> g(m_doc->lock);
            auto& slot = m_node->children[Fold(name)];
            if (slot && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            slot = node;
            m_doc->dirty = true;
        }
        *out = Wrap(node, true);
        return S_OK;
    }
    HRESULT Open(const OLECHAR* name, DWORD mode, bool storage, IUnknown** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ValidName(name)) return STG_E_INVALIDNAME;
        if (WantsWrite(mode) && !m_writable) return STG_E_ACCESSDENIED;
        std::shared_ptr<Node> node;
        {
            std::lock_guard<std::mutex> g(m_doc->lock);
            auto it = m_node->children.find(Fold(name));
            if (it == m_node->children.end() || it->second->storage != storage) return STG_E_FILENOTFOUND;
            node = it->second;
        }
        *out = Wrap(node, WantsWrite(mode));
        return S_OK;
    }
    IUnknown* Wrap(const std::shared_ptr<Node>& node, bool writable) {
        if (node->storage) return new Storage(m_doc, node, writable);
        return static_cast<IStream*>(new NodeStream(m_doc, node, writable));
    }
    bool Contains(const Node* target) {
        std::lock_guard<std::mutex> g(m_doc->lock);
        std::function<bool(const Node&)> walk = [&](const Node& n) {
            if (&n == target) return true;
            for (auto& [k, c] : n.children)
                if (c->storage && walk(*c)) return true;
            return false;
        };
        return walk(*m_node);
    }
    static bool Excluded(SNB exclude, const std::wstring& name) {
        for (SNB p = exclude; p && *p; ++p)
            if (Fold(*p) == Fold(name)) return true;
        return false;
    }
    HRESULT CopyStream(const std::shared_ptr<Node>& child, IStorage* dest) {
        std::vector<BYTE> data;
        {
            std::lock_guard<std::mutex> g(m_doc->lock);
            data = child->data;
        }
        IStream* s = nullptr;
        HRESULT hr = dest->CreateStream(child->name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
        if (FAILED(hr)) return hr;
        ULONG written = 0;
        hr = s->Write(data.data(), static_cast<ULONG>(data.size()), &written);
        if (SUCCEEDED(hr) && written != data.size()) hr = STG_E_WRITEFAULT;
        s->Release();
        return hr;
    }
    HRESULT CopyStorage(const std::shared_ptr<Node>& child, IStorage* dest) {
        IStorage* sub = nullptr;
        const wchar_t* name = child->name.c_str();
        HRESULT hr = dest->OpenStorage(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub);
        if (FAILED(hr)) hr = dest->CreateStorage(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub);
        if (FAILED(hr)) return hr;
        auto* source = new Storage(m_doc, child, false);
        hr = source->CopyTo(0, nullptr, nullptr, sub);
        source->Release();
        sub->Release();
        return hr;
    }

    DocRef m_doc;
    std::shared_ptr<Node> m_node;
    bool m_writable;
};

DocRef NewDoc(ILockBytes* bytes, bool writable) {
    auto doc = std::make_shared<Doc>();
    bytes->AddRef();
    doc->bytes = bytes;
    doc->writable = writable;
    doc->root->storage = true;
    return doc;
}
}  // namespace

HRESULT CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPLOCKBYTES* pplkbyt) {
    if (!pplkbyt) return E_INVALIDARG;
    *pplkbyt = nullptr;
    if (hGlobal) {
        if (!GlobalLock(hGlobal)) return E_INVALIDARG;
        GlobalUnlock(hGlobal);
    } else {
        hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hGlobal) return E_OUTOFMEMORY;
    }
    *pplkbyt = new HGlobalLockBytes(hGlobal, fDeleteOnRelease != FALSE, nullptr);
    return S_OK;
}

HRESULT GetHGlobalFromILockBytes(LPLOCKBYTES plkbyt, HGLOBAL* phglobal) {
    if (!phglobal) return E_INVALIDARG;
    *phglobal = nullptr;
    auto* bytes = dynamic_cast<HGlobalLockBytes*>(plkbyt);
    if (!bytes) return E_INVALIDARG;
    *phglobal = bytes->Block();
    return S_OK;
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen || !plkbyt) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!WantsWrite(grfMode)) return STG_E_INVALIDFLAG;
    STATSTG st;
    HRESULT hr = plkbyt->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (st.cbSize.QuadPart && !(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    DocRef doc = NewDoc(plkbyt, true);
    hr = doc->Write();
    if (FAILED(hr)) return hr;
    *ppstgOpen = new Storage(doc, doc->root, true);
    return S_OK;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage*, DWORD grfMode, SNB snbExclude, DWORD,
                                   IStorage** ppstgOpen) {
    if (!ppstgOpen || !plkbyt) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (snbExclude) return STG_E_UNIMPLEMENTEDFUNCTION;
    std::vector<BYTE> bytes;
    HRESULT hr = ReadAll(plkbyt, bytes);
    if (FAILED(hr)) return hr;
    DocRef doc = NewDoc(plkbyt, WantsWrite(grfMode));
    hr = Parse(bytes, *doc->root);
    if (FAILED(hr)) return hr;
    *ppstgOpen = new Storage(doc, doc->root, WantsWrite(grfMode));
    return S_OK;
}

HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt) {
    if (!plkbyt) return STG_E_INVALIDPOINTER;
    BYTE head[sizeof kMagic] = {};
    ULONG read = 0;
    ULARGE_INTEGER zero{};
    HRESULT hr = plkbyt->ReadAt(zero, head, sizeof head, &read);
    if (FAILED(hr)) return hr;
    return read == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0 ? S_OK : S_FALSE;
}

ILockBytes* orv::CreateMemoryLockBytes(const std::vector<BYTE>& bytes, StreamCommit onFlush) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return new HGlobalLockBytes(block, true, std::move(onFlush));
}
