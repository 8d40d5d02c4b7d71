// Detection result reading: the bytes as a result of a detection SQL (UTF-8 lines: the column
// names, then one row per line; values separated by the unit separator 0x1F), each row made
// into a change record. A row with as many values as columns (at least two) gives one record
// whose operation is a lower-case letter or 'u' for an empty value, whose key names and
// values hold one tab fewer than there are key columns when no name or value has one; any
// other row is refused and adds nothing.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "hookwell/changequeues.h"

namespace {

void SplitDetectionLine(const std::wstring& line, CStringArray& out) {
    out.RemoveAll();
    size_t at = 0;
    for (;;) {
        const size_t next = line.find(L'\x1F', at);
        out.Add(CString(line.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at).c_str()));
        if (next == std::wstring::npos) return;
        at = next + 1;
    }
}

int Tabs(const CString& text) {
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i) n += text[i] == L'\t';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = orv::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    CStringArray names, values;
    hookwell::CDBChangeRecordArray records;
    bool haveNames = false;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        const std::wstring line = text.substr(at, end - at);
        at = end + 1;
        if (!haveNames) {
            SplitDetectionLine(line, names);
            haveNames = true;
            continue;
        }
        SplitDetectionLine(line, values);
        const INT_PTR before = records.GetSize();
        const BOOL added = hookwell::AddDBChangeRecord(records, names, values, L"F", L"S");
        const bool fits = names.GetSize() >= 2 && values.GetSize() == names.GetSize();
        if (added != (fits ? TRUE : FALSE) || records.GetSize() != before + (fits ? 1 : 0)) std::abort();
        if (!fits) continue;
        const hookwell::CDBChangeRecord& r = records[records.GetSize() - 1];
        if (r.transactionNr != values[0] || r.folderEntryId != L"F" || r.folderStoreId != L"S") std::abort();
        CString lower = values[1];
        lower.MakeLower();
        if (r.operation != (lower.IsEmpty() ? L'u' : lower[0])) std::abort();
        bool plain = true;
        for (INT_PTR c = 2; c < names.GetSize(); ++c) plain = plain && Tabs(names[c]) == 0 && Tabs(values[c]) == 0;
        const int keyTabs = names.GetSize() > 2 ? static_cast<int>(names.GetSize()) - 3 : 0;
        if (plain && (Tabs(r.keyNames) != keyTabs || Tabs(r.keyValues) != keyTabs)) std::abort();
    }
    return 0;
}
