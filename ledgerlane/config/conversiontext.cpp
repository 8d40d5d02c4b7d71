#include "ledgerlane/config/conversiontext.h"

#include <cmath>

#include "framework/outlook/dbfieldlink.h"

namespace {

COleDateTime DateTestValue(int kind) {
    if (kind == 4) return COleDateTime(2006, 1, 9, 0, 0, 0);
    if (kind == 5) return COleDateTime(1899, 12, 30, 23, 29, 0);
    return COleDateTime(2006, 1, 9, 23, 29, 0);
}

}  // namespace

ConversionKind ConversionKindOf(int outlookType, int sqlType, const CString& valueList) {
    switch (outlookType) {
        case 1: return ConversionKind::YesNoList;
        case 2: case 7: return ConversionKind::ValueList;
        case 4: case 5: case 6: return ConversionKind::DateFormat;
        case 8: return ConversionKind::ArraySeparator;
        case 3:
            if (IsDateSqlType(sqlType)) return ConversionKind::DateFormat;
            return valueList == kSmtpConversion ? ConversionKind::EmailSmtp : ConversionKind::NotPossible;
        default: return ConversionKind::None;
    }
}

// ---- date formats ----------------------------------------------------------------------------

void SplitDateConversion(const CString& text, CString& format, bool& utc) {
    format = text;
    utc = false;
    // Removed again until none is left: "[UTC_[UTC_DB_VALUES]DB_VALUES]" holds none afterwards.
    while (format.Find(CDBFieldLink::kUtcMarker) >= 0) {
        format.Replace(CDBFieldLink::kUtcMarker, L"");
        utc = true;
    }
}

CString NormalizeDateFormat(const CString& format, bool& utc) {
    if (format.Find(kTimeToLocalFormat) >= 0) {
        utc = false;  // the local shift and UTC values exclude each other
        return kTimeToLocalFormat;
    }
    if (format.Find(kTimeFormat) >= 0) return kTimeFormat;
    return format;
}

CString MakeDateConversion(const CString& format, bool utc) {
    bool keepUtc = utc;
    CString text = NormalizeDateFormat(format, keepUtc);
    if (keepUtc) text += CDBFieldLink::kUtcMarker;
    return text;
}

UINT CheckDateFormat(const CString& format, int kind, CString* example) {
    if (example) example->Empty();
    if (format.IsEmpty()) return IDS_CONV_DATE_AS_TEXT;
    const COleDateTime test = DateTestValue(kind);
    COleDateTime back;
    if (!RoundTripDateValue(test, format, back, example)) return IDS_CONV_DATE_NOT_PARSED;
    if (kind == 4 || kind == 5) {
        const double difference = static_cast<double>(static_cast<DATE>(back)) - static_cast<double>(static_cast<DATE>(test));
        return std::fabs(difference) < 5.787037037037037e-6 ? 0u : IDS_CONV_DATE_NOT_PARSED;
    }
    const bool sameDay =
        back.GetYear() == test.GetYear() && back.GetMonth() == test.GetMonth() && back.GetDay() == test.GetDay();
    const bool sameTime = back.GetHour() == test.GetHour() && back.GetMinute() == test.GetMinute() &&
                          back.GetSecond() == test.GetSecond();
    return sameDay || sameTime ? 0u : IDS_CONV_DATE_NOT_PARSED;
}

UINT CheckDateConversionForColumn(const CString& format, int kind, int sqlType) {
    if (format.IsEmpty()) return 0;
    if (IsDateValueSqlType(sqlType)) return CheckDateFormat(format, kind);
    if (IsDateSqlType(sqlType)) return kind == 3 ? CheckDateFormat(format, 3) : IDS_CONV_NOT_POSSIBLE;
    return IDS_CONV_NOT_POSSIBLE;
}

// ---- value lists -----------------------------------------------------------------------------

void ReadValueList(const CString& valueList, std::vector<CValueListRow>& rows) {
    rows.clear();
    if (valueList.IsEmpty()) return;
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int tab = valueList.Find(L'\t', start);
        parts.push_back(tab < 0 ? valueList.Mid(start) : valueList.Mid(start, tab - start));
        if (tab < 0) break;
        start = tab + 1;
    }
    if (parts.size() % 2 != 0) return;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) rows.push_back({parts[i], parts[i + 1], CString()});
}

void FillDbValues(std::vector<CValueListRow>& rows, const CString& conversion) {
    for (CValueListRow& row : rows) row.dbValue.Empty();
    if (conversion.IsEmpty()) return;
    int start = 0;
    for (CValueListRow& row : rows) {
        const int comma = conversion.Find(L',', start);
        row.dbValue = comma < 0 ? conversion.Mid(start) : conversion.Mid(start, comma - start);
        if (comma < 0) break;
        start = comma + 1;
    }
}

UINT MakeValueListConversion(const std::vector<CValueListRow>& rows, CString& text) {
    text.Empty();
    bool anyFilled = false;
    for (const CValueListRow& row : rows) {
        if (row.dbValue.Find(L',') >= 0) return IDS_CONV_VALUE_HAS_COMMA;
        anyFilled = anyFilled || !row.dbValue.IsEmpty();
    }
    if (!anyFilled) return 0;
    for (const CValueListRow& row : rows)
        if (row.dbValue.IsEmpty()) return IDS_CONV_VALUES_MISSING;  // a gap would move later values
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) text += L",";
        text += rows[i].dbValue;
    }
    return 0;
}

UINT CheckValueListConversion(const CString& text, const CDBFieldLink& column, bool yesNo) {
    return yesNo ? column.CheckBitConversion(text) : column.CheckLongConversion(text);
}

UINT StoreValueListConversion(CDBFieldLink& column, const std::vector<CValueListRow>& rows, bool yesNo) {
    CString text;
    UINT id = MakeValueListConversion(rows, text);
    if (id == 0 && !text.IsEmpty()) id = CheckValueListConversion(text, column, yesNo);
    if (id == 0) column.SetConversion(text);
    return id;
}

UINT StoreDateConversion(CDBFieldLink& column, const CString& format, bool utc, int kind) {
    const UINT id = CheckDateConversionForColumn(format, kind, column.m_sqlType);
    if (id == 0) column.SetConversion(MakeDateConversion(format, utc));
    return id;
}

// ---- separators and e-mail -------------------------------------------------------------------

CString SeparatorOf(const CString& text) { return text.IsEmpty() ? CString(L",") : text; }

CString MakeSmtpConversion(bool convert) { return convert ? CString(kSmtpConversion) : CString(); }

bool IsSmtpConversion(const CString& text) { return text == kSmtpConversion; }
