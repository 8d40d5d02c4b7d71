// CEntryIdList: see entryidlist.h.
//
// Each entry: a byte of its form, its length as a variable-length number (7 bits a byte, low
// bits first), then its payload: form 0 the bytes of an upper-case hex text (two digits a
// byte), form 1 each character of any other text as 4 bytes.
#include "itemhold/entryidlist.h"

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

void PutLength(std::vector<BYTE>& out, std::size_t n) {
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<BYTE>(n | 0x80));
    out.push_back(static_cast<BYTE>(n));
}

std::size_t GetLength(const std::vector<BYTE>& in, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const BYTE b = in[at++];
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
}

}  // namespace

void CEntryIdList::Add(const CString& entryId) {
    const std::size_t at = m_bytes.size();
    const int n = entryId.GetLength();
    const wchar_t* text = entryId.GetString();
    if (IsUpperHex(entryId)) {
        m_bytes.push_back(kHexBytes);
        PutLength(m_bytes, static_cast<std::size_t>(n / 2));
        for (int i = 0; i < n; i += 2)
            m_bytes.push_back(static_cast<BYTE>(HexDigit(text[i]) << 4 | HexDigit(text[i + 1])));
    } else {
        m_bytes.push_back(kCharacters);
        PutLength(m_bytes, static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<std::uint32_t>(text[i]);
            for (int k = 0; k < 4; ++k) m_bytes.push_back(static_cast<BYTE>(c >> (8 * k)));
        }
    }
    m_lastAt = at;
    ++m_count;
}

void CEntryIdList::RemoveAll() {
    std::vector<BYTE>().swap(m_bytes);
    m_lastAt = 0;
    m_count = 0;
}

CString CEntryIdList::TextAt(std::size_t& at) const {
    const BYTE form = m_bytes[at++];
    const std::size_t n = GetLength(m_bytes, at);
    CString text;
    if (form == kHexBytes) {
        static const wchar_t kDigits[] = L"0123456789ABCDEF";
        wchar_t* out = text.GetBuffer(static_cast<int>(n * 2));
        for (std::size_t i = 0; i < n; ++i) {
            const BYTE b = m_bytes[at + i];
            out[2 * i] = kDigits[b >> 4];
            out[2 * i + 1] = kDigits[b & 0x0F];
        }
        text.ReleaseBuffer(static_cast<int>(n * 2));
        at += n;
    } else {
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

CString CEntryIdList::GetLast() const {
    if (m_count == 0) return CString();
    std::size_t at = m_lastAt;
    return TextAt(at);
}

void CEntryIdList::GetAll(CStringArray& out) const {
    out.RemoveAll();
    out.SetSize(m_count);
    std::size_t at = 0;
    for (INT_PTR i = 0; i < m_count; ++i) out[i] = TextAt(at);
}

}  // namespace itemhold
