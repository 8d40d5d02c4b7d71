// Conversion texts as a folder link stores them: date formats with their UTC marker, value
// lists read into the Outlook field's rows, array separators. Every text gives a result; what
// is written again from what was read reads back the same.
#include <cstdlib>
#include <vector>

#include "framework/outlook/dbfieldlink.h"
#include "fuzz_support.h"
#include "ledgerlane/config/conversiontext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the date check reads the regional settings
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t choice = in.Byte();
    const std::wstring first = orv::Utf8ToWide(in.Part());
    const std::wstring second = orv::Utf8ToWide(in.Rest());
    const CString stored(first.c_str()), valueList(second.c_str());

    // Date conversion: split, normalised and written again; a second round changes nothing.
    CString format;
    bool utc = false;
    SplitDateConversion(stored, format, utc);
    if (format.Find(L"[UTC_DB_VALUES]") >= 0) std::abort();
    const CString written = MakeDateConversion(format, utc);
    CString again;
    bool againUtc = false;
    SplitDateConversion(written, again, againUtc);
    if (MakeDateConversion(again, againUtc) != written) std::abort();
    if ((choice & 1) && format.GetLength() <= 64) {
        const UINT id = CheckDateFormat(format, 3 + (choice >> 1) % 4);
        if (id != 0 && id != IDS_CONV_DATE_AS_TEXT && id != IDS_CONV_DATE_NOT_PARSED) std::abort();
    }

    // Value list: the stored values into the field's rows; a text that is accepted reads back
    // into the same rows.
    std::vector<CValueListRow> rows;
    ReadValueList(valueList, rows);
    FillDbValues(rows, stored);
    CString text;
    const UINT id = MakeValueListConversion(rows, text);
    if (id == 0) {
        std::vector<CValueListRow> back = rows;
        FillDbValues(back, text);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (back[i].dbValue != rows[i].dbValue) std::abort();
    } else if (!text.IsEmpty() || (id != IDS_CONV_VALUES_MISSING && id != IDS_CONV_VALUE_HAS_COMMA)) {
        std::abort();
    }
    if (SeparatorOf(stored).IsEmpty()) std::abort();
    ConversionKindOf(choice % 11, static_cast<int8_t>(choice), valueList);
    return 0;
}
