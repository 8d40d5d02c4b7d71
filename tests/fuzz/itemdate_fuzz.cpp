// The item module's date-time values: database texts read by value kind, under the seconds
// markers, a column's own date mask or none. A text read as a value gives a valid value; under
// a seconds marker a text that is not a count (digits, a minus sign allowed first) leaves the
// value as it was, and a count whose date cannot be held leaves it invalid.
#include <cstdlib>

#include "fuzz_support.h"
#include "itemhold/dbdatetime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the regional settings are read from the private registry
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t choice = in.Byte();
    const int kind = choice % 3;
    static const wchar_t* const kFormats[] = {L"%TIME", L"%TIME_TO_LOCAL", L"", L"%d.%m.%Y", L"%Y-%m-%d"};
    const std::wstring own = orv::Utf8ToWide(in.Part());
    const std::wstring text = orv::Utf8ToWide(in.Rest());
    const unsigned which = (choice / 3) % 6;
    const CString format = which < 5 ? CString(kFormats[which]) : CString(own.c_str());

    const COleDateTime start(2001, 2, 3, 4, 5, 6);
    itemhold::CDBDateTime value(start, format);
    const BOOL read = value.ParseValue(text.c_str(), kind);
    if (read && value.m_value.GetStatus() != COleDateTime::valid) std::abort();
    if (!read && format.Find(L"%TIME") >= 0) {
        const std::wstring given(text.c_str());  // the text as the reader sees it, to its first NUL
        // A count of seconds: digits, with a minus sign before a date ahead of 1970.
        const size_t first = !given.empty() && given[0] == L'-' ? 1 : 0;
        bool digits = given.size() > first;
        for (size_t i = first; i < given.size(); ++i) digits = digits && given[i] >= L'0' && given[i] <= L'9';
        if (!digits && value.m_value != start) std::abort();
        if (digits && value.m_value != start && value.m_value.GetStatus() == COleDateTime::valid) std::abort();
    }
    if (read) {
        ::CDBDateTime local(value.m_value, L"");
        local.UtcToLocal();
    }
    return 0;
}
