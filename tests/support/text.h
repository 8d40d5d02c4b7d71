// Text helpers of the tests: CString and wide text to UTF-8 (for messages and comparisons with
// literals) and UTF-8 to CString.
#pragma once

#include <string>

#include "base/cstring.h"
#include "base/textconv.h"

namespace orvtest {

inline std::string Narrow(const std::wstring& text) { return orv::WideToUtf8(text); }
inline std::string Narrow(const wchar_t* text) { return text ? orv::WideToUtf8(text) : std::string(); }
inline std::string Narrow(const CString& text) { return orv::WideToUtf8(std::wstring(text.GetString(), text.GetLength())); }
inline CString Wide(const std::string& text) {
    const std::wstring wide = orv::Utf8ToWide(text);
    return CString(wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace orvtest
