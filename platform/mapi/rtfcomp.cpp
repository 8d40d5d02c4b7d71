// The compressed-RTF format: header, CRC, and the dictionary coder in both directions.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "mapi/rtf.h"

namespace orv::mapi::rtf {
namespace {

constexpr size_t kDictSize = 4096;
constexpr size_t kDictMask = kDictSize - 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxMatch = 17;  // a reference holds a length of 2..17

// The dictionary starts with this preamble; writing begins right after it.
constexpr char kPreamble[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPreambleSize = sizeof(kPreamble) - 1;
static_assert(kPreambleSize == 207);

constexpr std::array<ULONG, 256> MakeCrcTable() {
    std::array<ULONG, 256> t{};
    for (ULONG i = 0; i < 256; ++i) {
        ULONG c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<ULONG, 256> kCrcTable = MakeCrcTable();

ULONG GetLE32(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}
void PutLE32(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void InitDictionary(BYTE* dict) {
    std::memset(dict, 0, kDictSize);
    std::memcpy(dict, kPreamble, kPreambleSize);
}

// The compressor's dictionary with an index of the byte pairs it holds: for each pair value
// a list of the positions where it starts, oldest first, so that the longest match is found
// without scanning the whole window. The pair that starts just before the write position
// is not complete yet (its second byte comes from the input) and is not in the index; the
// pair at the write position is stale (its first byte is about to be overwritten).
class MatchDictionary {
public:
    MatchDictionary() : m_head(65536, -1), m_tail(65536, -1), m_next(kDictSize, -1), m_prev(kDictSize, -1),
                        m_key(kDictSize, -1) {
        InitDictionary(m_buf);
        for (size_t p = 0; p + 1 < kPreambleSize; ++p) Link(p);
        m_write = kPreambleSize;
    }

    size_t WritePos() const { return m_write; }

    // The longest match (length, offset) of in[0..n) in the window; length < 2 means none.
    std::pair<size_t, size_t> Find(const BYTE* in, size_t n) const {
        size_t limit = std::min(n, kMaxMatch);
        size_t best = 0, bestOff = 0;
        if (limit < 2) return {0, 0};
        auto tryAt = [&](size_t p) {
            size_t dist = (m_write - p) & kDictMask;
            size_t k = 0;
            while (k < limit && (k < dist ? m_buf[(p + k) & kDictMask] : in[k - dist]) == in[k]) ++k;
            if (k > best) {
                best = k;
                bestOff = p;
            }
        };
        int key = in[0] << 8 | in[1];
        for (int p = m_head[key]; p >= 0 && best < limit; p = m_next[p])
            if (static_cast<size_t>(p) != m_write) tryAt(static_cast<size_t>(p));
        // The newest position: its match runs on into the bytes being written.
        if (best < limit) tryAt((m_write - 1) & kDictMask);
        return {best, bestOff};
    }

    void Put(BYTE b) {
        size_t w = m_write;
        Unlink(w);
        m_buf[w] = b;
        size_t prev = (w - 1) & kDictMask;
        Link(prev);
        m_write = (w + 1) & kDictMask;
    }

private:
    void Link(size_t p) {
        int key = m_buf[p] << 8 | m_buf[(p + 1) & kDictMask];
        m_key[p] = key;
        m_next[p] = -1;
        m_prev[p] = m_tail[key];
        if (m_tail[key] >= 0) m_next[m_tail[key]] = static_cast<int>(p);
        else m_head[key] = static_cast<int>(p);
        m_tail[key] = static_cast<int>(p);
    }
    void Unlink(size_t p) {
        int key = m_key[p];
        if (key < 0) return;
        if (m_prev[p] >= 0) m_next[m_prev[p]] = m_next[p];
        else m_head[key] = m_next[p];
        if (m_next[p] >= 0) m_prev[m_next[p]] = m_prev[p];
        else m_tail[key] = m_prev[p];
        m_key[p] = -1;
    }

    BYTE m_buf[kDictSize];
    std::vector<int> m_head, m_tail, m_next, m_prev, m_key;
    size_t m_write;
};

// Collects tokens under control bytes (bit 0 first; a set bit marks a reference).
class TokenWriter {
public:
    explicit TokenWriter(std::vector<BYTE>& out) : m_out(out) {}
    void Literal(BYTE b) {
        Control(false);
        m_out.push_back(b);
    }
    void Reference(size_t offset, size_t length) {
        Control(true);
        unsigned v = static_cast<unsigned>(offset << 4 | (length - 2));
        m_out.push_back(static_cast<BYTE>(v >> 8));
        m_out.push_back(static_cast<BYTE>(v));
    }

private:
    void Control(bool ref) {
        if (m_bit == 8) {
            m_control = m_out.size();
            m_out.push_back(0);
            m_bit = 0;
        }
        if (ref) m_out[m_control] |= static_cast<BYTE>(1u << m_bit);
        ++m_bit;
    }
    std::vector<BYTE>& m_out;
    size_t m_control = 0;
    int m_bit = 8;
};

std::vector<BYTE> Header(ULONG contentSize, ULONG rawSize, ULONG magic, ULONG crc) {
    std::vector<BYTE> out(kHeaderSize);
    PutLE32(&out[0], contentSize + 12);
    PutLE32(&out[4], rawSize);
    PutLE32(&out[8], magic);
    PutLE32(&out[12], crc);
    return out;
}

}  // namespace

ULONG Crc32(const BYTE* data, size_t cb, ULONG crc) {
    for (size_t i = 0; i < cb; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::vector<BYTE> Compress(const std::vector<BYTE>& rtf, bool uncompressed) {
    const ULONG raw = static_cast<ULONG>(rtf.size());
    if (uncompressed) {
        std::vector<BYTE> out = Header(raw, raw, kMagicUncompressed, 0);
        out.insert(out.end(), rtf.begin(), rtf.end());
        return out;
    }
    auto dict = std::make_unique<MatchDictionary>();
    std::vector<BYTE> body;
    body.reserve(rtf.size() / 2 + 16);
    TokenWriter tokens(body);
    size_t i = 0;
    while (i < rtf.size()) {
        auto [len, off] = dict->Find(rtf.data() + i, rtf.size() - i);
        if (len >= 2) {
            tokens.Reference(off, len);
        } else {
            tokens.Literal(rtf[i]);
            len = 1;
        }
        for (size_t k = 0; k < len; ++k) dict->Put(rtf[i + k]);
        i += len;
    }
    // The end: a reference to the write position itself.
    tokens.Reference(dict->WritePos(), 2);
    std::vector<BYTE> out =
        Header(static_cast<ULONG>(body.size()), raw, kMagicCompressed, Crc32(body.data(), body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

HRESULT Decompress(const std::vector<BYTE>& data, std::vector<BYTE>& rtf) {
    rtf.clear();
    if (data.empty()) return MAPI_E_NOT_FOUND;
    if (data.size() < kHeaderSize) return MAPI_E_CORRUPT_DATA;
    const ULONG compSize = GetLE32(&data[0]);
    const ULONG rawSize = GetLE32(&data[4]);
    const ULONG magic = GetLE32(&data[8]);
    const ULONG crc = GetLE32(&data[12]);
    if (compSize < 12 || compSize > data.size() - 4) return MAPI_E_CORRUPT_DATA;
    const size_t end = 4 + static_cast<size_t>(compSize);
    if (magic == kMagicUncompressed) {
        if (rawSize > end - kHeaderSize) return MAPI_E_CORRUPT_DATA;
        rtf.assign(data.begin() + kHeaderSize, data.begin() + kHeaderSize + rawSize);
        return S_OK;
    }
    if (magic != kMagicCompressed) return MAPI_E_CORRUPT_DATA;
    if (Crc32(data.data() + kHeaderSize, end - kHeaderSize) != crc) return MAPI_E_CORRUPT_DATA;

    BYTE dict[kDictSize];
    InitDictionary(dict);
    size_t w = kPreambleSize;
    // A token gives at most 17 bytes per 2 input bytes: never reserve more than that.
    rtf.reserve(std::min<size_t>(rawSize, (end - kHeaderSize) * 9 + kMaxMatch));
    size_t pos = kHeaderSize;
    bool done = false;
    while (!done && pos < end && rtf.size() < rawSize) {
        BYTE control = data[pos++];
        for (int bit = 0; bit < 8 && !done && rtf.size() < rawSize; ++bit) {
            if (pos >= end) break;
            if (!(control & (1u << bit))) {
                BYTE b = data[pos++];
                dict[w] = b;
                w = (w + 1) & kDictMask;
                rtf.push_back(b);
                continue;
            }
            if (end - pos < 2) {
                rtf.clear();
                return MAPI_E_CORRUPT_DATA;
            }
            unsigned v = static_cast<unsigned>(data[pos]) << 8 | data[pos + 1];
            pos += 2;
            size_t off = v >> 4;
            size_t len = (v & 0xF) + 2;
            if (off == w) {
                done = true;
                break;
            }
            for (size_t k = 0; k < len; ++k) {
                BYTE b = dict[(off + k) & kDictMask];
                dict[w] = b;
                w = (w + 1) & kDictMask;
                rtf.push_back(b);
            }
        }
    }
    if (rtf.size() < rawSize) {
        rtf.clear();
        return MAPI_E_CORRUPT_DATA;
    }
    rtf.resize(rawSize);
    return S_OK;
}

}  // namespace orv::mapi::rtf
