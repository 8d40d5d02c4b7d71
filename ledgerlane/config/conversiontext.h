// Conversion texts of column links: how a value travels between an Outlook field and its
// column. The text holds no kind tag: the Outlook field's type code and the column's SQL type
// decide what it means (ConversionKindOf), and the item module applies it at run time.
//
// Kinds and their texts:
// - DateFormat (Outlook types 4, 5, 6, and 3 on a date or time column): a strftime-style
//   format, or exactly "%TIME" or "%TIME_TO_LOCAL" (a format holding them anywhere is reduced
//   to exactly that, "%TIME_TO_LOCAL" first). "[UTC_DB_VALUES]" follows when the column's
//   values are UTC, never after "%TIME_TO_LOCAL"; it may stand alone.
// - ValueList / YesNoList (Outlook types 2 and 7 / 1): one database value per pair of the
//   Outlook field's value list ("description TAB value" pairs), in list order, joined by ",".
//   Empty: no value conversion.
// - ArraySeparator (type 8): the separator used as it is; empty stands for ",".
// - EmailSmtp (type 3 whose value list is exactly "SMTP"): "SMTP" or empty.
// - NotPossible (type 3 otherwise): no conversion (message 60002); None (0, 9, others).
//
// Reading stored texts (outside input: every text gives a result, nothing is thrown):
// - SplitDateConversion(text, format, utc): every marker removed from the format; utc set
//   when there was one.
// - ReadValueList(valueList, rows): the Outlook field's pairs; an odd number of TAB parts (or
//   an empty text) gives no row. FillDbValues(rows, conversion): the conversion's values
//   split at "," into the rows in order; values beyond the rows are dropped, rows beyond the
//   values get the empty value.
// - SeparatorOf(text): the separator a stored array text means.
// Writing texts:
// - NormalizeDateFormat(format, utc): the exclusive forms reduced; utc cleared for
//   "%TIME_TO_LOCAL". MakeDateConversion(format, utc): the format and the marker when utc.
// - MakeValueListConversion(rows, text): 0 and the joined values, or the message id of the
//   first refusal, with `text` empty: a row whose value holds "," (IDS_CONV_VALUE_HAS_COMMA:
//   read back it would shift every later value) or, once any value is filled, a row left
//   empty (60009: read back the later values would move up a row). All rows empty give the
//   empty text.
// - MakeSmtpConversion(convert): "SMTP" or empty; IsSmtpConversion(text): exactly "SMTP".
// Checks:
// - CheckDateFormat(format, kind): 60010 for an empty format; otherwise 9 January 2006
//   23:29:00 (kind 4 its date, kind 5 its time on 30 December 1899) is written with the
//   format and read back with it: kinds 4 and 5 need it back within half a second, others
//   the same year, month and day or the same hour, minute and second; else 60011. The
//   written test value is handed out in `example` when asked for.
// - CheckDateConversionForColumn(format, kind, sqlType): the OK check of the date dialog: an
//   empty format passes; text, number and binary columns (1 to 8, 12, -1, -2, -5, -6, -8, -9,
//   -10) take CheckDateFormat; date and time columns (9, 11, 91, 92, 93) only kind 3 (checked
//   the same way), other kinds 60002; any other column 60002.
// - CheckValueListConversion(text, column, yesNo): the column's own check of the list
//   (CDBFieldLink::CheckBitConversion for yes/no fields, CheckLongConversion otherwise).
// Storing (what the dialogs' OK does; a refusal answers its message id and leaves the column
// link as it was):
// - StoreValueListConversion(column, rows, yesNo): MakeValueListConversion, then, for a
//   non-empty text, CheckValueListConversion; the text becomes the column's conversion.
// - StoreDateConversion(column, format, utc, kind): CheckDateConversionForColumn, then the
//   column's conversion becomes MakeDateConversion(format, utc).
#pragma once

#include <vector>

#include "base/cstring.h"

class CDBFieldLink;

#define IDS_CONV_UNKNOWN_ERROR 60008u     // "A unknown error has occured!"
#define IDS_CONV_VALUES_MISSING 60009u    // "One or more fields have no values assigned! "
#define IDS_CONV_DATE_NOT_PARSED 60011u   // "The date format can not be converted from string to date."
#define IDS_CONV_INVALID_FORMAT 60012u    // "Invalid format!"
#define IDS_CONV_VALUE_HAS_COMMA 60021u   // "A database value cannot hold a comma (,)."

enum class ConversionKind { None, NotPossible, YesNoList, ValueList, DateFormat, EmailSmtp, ArraySeparator };

ConversionKind ConversionKindOf(int outlookType, int sqlType, const CString& valueList);

inline constexpr wchar_t kTimeFormat[] = L"%TIME";
inline constexpr wchar_t kTimeToLocalFormat[] = L"%TIME_TO_LOCAL";
inline constexpr wchar_t kSmtpConversion[] = L"SMTP";

void SplitDateConversion(const CString& text, CString& format, bool& utc);
CString NormalizeDateFormat(const CString& format, bool& utc);
CString MakeDateConversion(const CString& format, bool utc);
UINT CheckDateFormat(const CString& format, int kind, CString* example = nullptr);
UINT CheckDateConversionForColumn(const CString& format, int kind, int sqlType);

struct CValueListRow {
    CString description;
    CString outlookValue;
    CString dbValue;
};
void ReadValueList(const CString& valueList, std::vector<CValueListRow>& rows);
void FillDbValues(std::vector<CValueListRow>& rows, const CString& conversion);
UINT MakeValueListConversion(const std::vector<CValueListRow>& rows, CString& text);
UINT CheckValueListConversion(const CString& text, const CDBFieldLink& column, bool yesNo);
UINT StoreValueListConversion(CDBFieldLink& column, const std::vector<CValueListRow>& rows, bool yesNo);
UINT StoreDateConversion(CDBFieldLink& column, const CString& format, bool utc, int kind);

CString SeparatorOf(const CString& text);
CString MakeSmtpConversion(bool convert);
bool IsSmtpConversion(const CString& text);
