#include "framework/data/odbcapi.h"

#include <atomic>
#include <cstring>

#include "base/textconv.h"
#include "framework/data/blob.h"

namespace orv {

OdbcText::OdbcText(std::wstring_view text) : m_text(WideToUtf16(text)) {}

BOOL StoreOdbcText(CBlob& blob, std::wstring_view text, bool terminated) {
    const OdbcText units(text);
    // zero-filled: the terminator is there
    void* buffer = blob.Alloc(units.bytes() + (terminated ? sizeof(char16_t) : 0));
    if (!buffer) return FALSE;
    std::memcpy(buffer, units.units(), units.bytes());
    blob.Unlock();
    return TRUE;
}

std::size_t OdbcTextBytes(const CBlob& blob) {
    const auto* p = static_cast<const char16_t*>(blob.GetData());
    if (!p) return 0;
    const std::size_t capacity = blob.GetSize() / sizeof(char16_t);
    std::size_t n = 0;
    while (n < capacity && p[n] != 0) ++n;
    return n * sizeof(char16_t);
}

std::wstring OdbcTextOf(const CBlob& blob) {
    const auto* p = static_cast<const orvodbc::SQLWCHAR*>(blob.GetData());
    return FromOdbcText(p, -1, blob.GetSize() / sizeof(char16_t));
}

namespace {

// Hands the statement text to the narrow or to the wide form of one call.
template <class NarrowCall, class WideCall>
orvodbc::SQLRETURN WithStatementText(std::wstring_view sql, bool narrow, NarrowCall narrowCall, WideCall wideCall) {
    if (narrow) {
        std::string text = WideToUtf8(sql);
        return narrowCall(reinterpret_cast<orvodbc::SQLCHAR*>(text.data()));
    }
    OdbcText text(sql);
    return wideCall(text.get());
}

}  // namespace

namespace {
std::atomic<long> g_preparedTexts{0};
std::atomic<long> g_directTexts{0};
}  // namespace

OdbcTextCounts GetOdbcTextCounts() { return OdbcTextCounts{g_preparedTexts.load(), g_directTexts.load()}; }

orvodbc::SQLRETURN OdbcPrepareText(orvodbc::SQLHSTMT statement, std::wstring_view sql, bool narrow) {
    ++g_preparedTexts;
    return WithStatementText(
        sql, narrow, [&](orvodbc::SQLCHAR* text) { return orvodbc::SQLPrepare(statement, text, SQL_NTS); },
        [&](orvodbc::SQLWCHAR* text) { return orvodbc::SQLPrepareW(statement, text, SQL_NTS); });
}

orvodbc::SQLRETURN OdbcExecDirectText(orvodbc::SQLHSTMT statement, std::wstring_view sql, bool narrow) {
    ++g_directTexts;
    return WithStatementText(
        sql, narrow, [&](orvodbc::SQLCHAR* text) { return orvodbc::SQLExecDirect(statement, text, SQL_NTS); },
        [&](orvodbc::SQLWCHAR* text) { return orvodbc::SQLExecDirectW(statement, text, SQL_NTS); });
}

std::wstring FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity) {
    std::wstring out;
    FromOdbcText(text, units, capacity, out);
    return out;
}

void FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity, std::wstring& out) {
    if (!text || capacity == 0) {
        out.clear();
        return;
    }
    const auto* p = reinterpret_cast<const char16_t*>(text);
    std::size_t n = 0;
    if (units < 0) {
        while (n < capacity && p[n] != 0) ++n;
    } else {
        n = static_cast<std::size_t>(units) < capacity ? static_cast<std::size_t>(units) : capacity;
        // drivers report the length without the terminator; stop at an early null all the same
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] == 0) { n = i; break; }
    }
    Utf16ToWide(std::u16string_view(p, n), out);
}

}  // namespace orv
