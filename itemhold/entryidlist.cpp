// CEntryIdList: see entryidlist.h.
//
// Each entry: a byte of its form, then its payload. Form 0, an upper-case hex text as bytes,
// told against the bytes of the entry id before it in the list (none for the first): how many
// leading bytes it shares with them, how many trailing bytes after those, the count of bytes
// between, then those bytes. Form 1, any other text: its length, then each character as 4
// bytes. Numbers are variable-length (7 bits a byte, low bits first).
#include "itemhold/entryidlist.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace itemhold {

namespace {

enum : BYTE { kHexBytes = 0, kCharacters = 1 };

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool IsUpperHex(const CString& text) {
    const int n = text.GetLength();
    if (n == 0 || n % 2 != 0) return false;
    const wchar_t* p = text.GetString();
    for (int i = 0; i < n; ++i)
        if (HexDigit(p[i]) < 0) return false;
    return true;
}

}  // namespace

namespace packedids {

void PutNumber(std::vector<BYTE>& out, std::size_t n) {
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<BYTE>(n | 0x80));
    out.push_back(static_cast<BYTE>(n));
}

std::size_t GetNumber(const std::vector<BYTE>& in, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const BYTE b = in[at++];
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
}

void PutId(std::vector<BYTE>& out, const BYTE* id, std::size_t n, const std::vector<BYTE>& before) {
    const std::size_t shorter = std::min(n, before.size());
    std::size_t head = 0;
    while (head < shorter && id[head] == before[head]) ++head;
    std::size_t tail = 0;
    while (head + tail < shorter && id[n - 1 - tail] == before[before.size() - 1 - tail]) ++tail;
    PutNumber(out, head);
    PutNumber(out, tail);
    PutNumber(out, n - head - tail);
    out.insert(out.end(), id + head, id + (n - tail));
}

void GetId(const std::vector<BYTE>& in, std::size_t& at, std::vector<BYTE>& last) {
    const std::size_t head = GetNumber(in, at);
    const std::size_t tail = GetNumber(in, at);
    const std::size_t middle = GetNumber(in, at);
    std::vector<BYTE> id(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(head));
    id.insert(id.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + middle));
    id.insert(id.end(), last.end() - static_cast<std::ptrdiff_t>(tail), last.end());
    at += middle;
    last.swap(id);
}

}  // namespace packedids

using packedids::GetNumber;
using packedids::PutNumber;

void CEntryIdList::Add(const CString& entryId) {
    const int n = entryId.GetLength();
    const wchar_t* text = entryId.GetString();
    if (IsUpperHex(entryId)) {
        std::vector<BYTE> id(static_cast<std::size_t>(n / 2));
        for (int i = 0; i < n; i += 2)
            id[static_cast<std::size_t>(i / 2)] = static_cast<BYTE>(HexDigit(text[i]) << 4 | HexDigit(text[i + 1]));
        m_bytes.push_back(kHexBytes);
        packedids::PutId(m_bytes, id.data(), id.size(), m_lastHex);
        m_lastHex.swap(id);
    } else {
        m_bytes.push_back(kCharacters);
        PutNumber(m_bytes, static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<std::uint32_t>(text[i]);
            for (int k = 0; k < 4; ++k) m_bytes.push_back(static_cast<BYTE>(c >> (8 * k)));
        }
    }
    m_last = entryId;
    ++m_count;
}

void CEntryIdList::RemoveAll() {
    std::vector<BYTE>().swap(m_bytes);
    std::vector<BYTE>().swap(m_lastHex);
    m_last.Empty();
    m_count = 0;
}

CString CEntryIdList::TextAt(std::size_t& at, std::vector<BYTE>& lastHex) const {
    const BYTE form = m_bytes[at++];
    CString text;
    if (form == kHexBytes) {
        packedids::GetId(m_bytes, at, lastHex);
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        wchar_t* out = text.GetBuffer(static_cast<int>(lastHex.size() * 2));
        for (std::size_t i = 0; i < lastHex.size(); ++i) {
            out[2 * i] = kDigits[lastHex[i] >> 4];
            out[2 * i + 1] = kDigits[lastHex[i] & 0x0F];
        }
        text.ReleaseBuffer(static_cast<int>(lastHex.size() * 2));
    } else {
        const std::size_t n = GetNumber(m_bytes, at);
        wchar_t* out = text.GetBuffer(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= static_cast<std::uint32_t>(m_bytes[at + 4 * i + k]) << (8 * k);
            out[i] = static_cast<wchar_t>(c);
        }
        text.ReleaseBuffer(static_cast<int>(n));
        at += 4 * n;
    }
    return text;
}

CString CEntryIdList::GetLast() const { return m_last; }

void CEntryIdList::GetAll(CStringArray& out) const {
    out.RemoveAll();
    out.SetSize(m_count);
    std::size_t at = 0;
    std::vector<BYTE> lastHex;
    for (INT_PTR i = 0; i < m_count; ++i) out[i] = TextAt(at, lastHex);
}

}  // namespace itemhold
