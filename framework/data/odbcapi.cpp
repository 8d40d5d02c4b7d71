#include "framework/data/odbcapi.h"

#include "base/textconv.h"

namespace orv {

OdbcText::OdbcText(std::wstring_view text) : m_text(WideToUtf16(text)) {}

std::wstring FromOdbcText(const orvodbc::SQLWCHAR* text, std::ptrdiff_t units, std::size_t capacity) {
    if (!text || capacity == 0) return {};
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
    return Utf16ToWide(std::u16string_view(p, n));
}

}  // namespace orv
