// Column links of the configuration side: one CDBFieldLink per column of a linked table, all
// of them in a CDBFieldLinkArray, while the user maps Outlook fields to columns and while a
// link settings file is read.
//
// CDBFieldLink: column name, SQL type (ODBC code), size (0: no limit, shown "(MAX)"),
// mandatory and primary-key flags, the new-record statement, the conversion (without the UTC
// marker) with its UTC flag, the Outlook field mapped to it (set by the Outlook side, not
// owned), the warning of the last date check and a second text kept for the link dialog. A
// new link has empty texts, zero numbers and no Outlook field. An attachment table's key
// column may take its value from a column of the parent table (m_parentColumn).
// - SetConversion(text or string id): every "[UTC_DB_VALUES]" is removed (again until the rest
//   holds none) and the UTC flag set when the text had one (cleared otherwise); the rest is the
//   conversion.
//   GetConversion(withMarker): the conversion, followed by the marker when asked for and the
//   flag is set.
// - GetTypeName: the SQL type's display name ("char(10)", "varchar(MAX)", "int", "datetime",
//   ...; an unknown code as varchar with the size).
// - CheckLongConversion(list): whether a "," list of database values fits the column: text
//   columns (1, -8, 12, -9, -1, -10) take values of at most the column's size (a size of 0 or
//   less: no limit), else 60014; floating-point columns (2, 3, 6, 7, 8) values that begin
//   with a number, else 60016; whole-number columns (4, 5, -6, -5) digits after one leading
//   "-" (only when the value is longer than one character), else 60015; any other column
//   60002. The first failing value decides; an empty list passes all but the last case.
//   Returns 0 when the list fits.
// - CheckBitConversion(list): the same for a yes/no field, except that text columns need a
//   non-empty list (60017) and bit columns (-7) take only "0" and "1" (else 60013).
// - CheckDateConversion(Outlook type 4 date, 5 time, 6 date-time): TRUE for date and time
//   columns (9, 11, 91, 92, 93); FALSE without a conversion; otherwise the test value
//   2000-01-09 23:29:00 (its date part for type 4, its time part for type 5) is written with
//   the conversion as format and read back with it (CDBDateTime): TRUE when it comes back
//   within half a second; for type 6 also when the date comes back, and then, when the hour
//   did not, the warning text 60020 names the mapped Outlook field. FALSE otherwise (also
//   when the text cannot be read back).
//
// CDBFieldLinkArray owns its links (deleted last first, through their virtual destructors):
// - FindLink(name): the link of that column name, ignoring case; null when none.
// - AddFromColumnDescription(text): "name TAB type TAB size TAB mandatory TAB key [TAB ...]";
//   null for fewer than five parts or an empty name; else the link of that name (found or
//   appended) with those five values (a part that is no number counts as 0).
//
// ParseColumnDescription(text, parts): the reader of every stored column description, here
// and in the item module: the text is cut at every TAB (empty parts kept), the first five
// parts are name, SQL type, size, mandatory and key flags (numbers read as leading decimals,
// 0 when there are none), a sixth part is kept as the extra text (a field's conversion, a key
// column's new-record statement) and any further part is ignored. FALSE, with the parts
// reset, for fewer than five parts.
// - SetLink(name, type text, size text, conversion, new-record statement): null for an empty
//   name; sets the conversion and the statement (empty when none) of the found or new link; a
//   new link also takes the name and, where given, the type and size; it is appended.
// - DeleteAll: deletes every link, last first, and empties the array.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "base/textorid.h"
#include "com/oledate.h"

#define IDS_CONV_NOT_POSSIBLE 60002u   // "There is no conversion possible for this kind of database field."
#define IDS_CONV_DATE_AS_TEXT 60010u   // "Date must be converted from/to a string."
#define IDS_CONV_NOT_A_BIT 60013u      // "One of the values is not a bit (0 or 1)."
#define IDS_CONV_TOO_LONG 60014u       // "The size of the value is larger than the size in the database."
#define IDS_CONV_DIGITS_ONLY 60015u    // "Only digits are allowed as value."
#define IDS_CONV_NOT_A_NUMBER 60016u   // "Only digits and decimal symbol are allowed."
#define IDS_CONV_NEEDS_TEXT 60017u     // "The value must be converted to a string."
#define IDS_CONV_DATE_NO_TIME 60020u   // "Datetime column %s will be converted to a Date value without complete Time info!"

class COutlookFieldLink;

class CDBFieldLink : public CObject {
    DECLARE_DYNAMIC(CDBFieldLink)

public:
    static constexpr const wchar_t* kUtcMarker = L"[UTC_DB_VALUES]";

    CDBFieldLink() = default;
    ~CDBFieldLink() override = default;

    void SetConversion(const orv::TextOrId& conversion);
    CString GetConversion(BOOL withMarker) const;
    const CString& GetNewStatement() const { return m_newStatement; }
    CString GetTypeName() const;
    UINT CheckLongConversion(LPCTSTR conversion) const;
    UINT CheckBitConversion(LPCTSTR conversion) const;
    BOOL CheckDateConversion(int outlookType);

    CString m_warning;
    CString m_secondText;
    COutlookFieldLink* m_outlookLink = nullptr;
    int m_size = 0;
    int m_sqlType = 0;
    int m_mandatory = 0;
    int m_primaryKey = 0;
    CString m_newStatement;
    CString m_columnName;
    CString m_conversion;
    int m_utc = 0;
    CString m_parentColumn;

private:
    UINT CheckList(LPCTSTR conversion, bool yesNo) const;
};

class CDBFieldLinkArray : public CPtrArray {
public:
    CDBFieldLinkArray() = default;
    ~CDBFieldLinkArray() override;
    CDBFieldLinkArray(const CDBFieldLinkArray&) = delete;
    CDBFieldLinkArray& operator=(const CDBFieldLinkArray&) = delete;

    CDBFieldLink* GetLink(INT_PTR index) const { return static_cast<CDBFieldLink*>(GetAt(index)); }
    CDBFieldLink* FindLink(LPCTSTR columnName) const;
    CDBFieldLink* AddFromColumnDescription(LPCTSTR description);
    CDBFieldLink* SetLink(LPCTSTR columnName, LPCTSTR sqlType, LPCTSTR size, const orv::TextOrId& conversion,
                          LPCTSTR newStatement);
    void DeleteAll();
};

struct CColumnDescription {
    CString name;
    int sqlType = 0;
    int size = 0;
    int mandatory = 0;
    int primaryKey = 0;
    BOOL hasExtra = FALSE;
    CString extra;
};
BOOL ParseColumnDescription(LPCTSTR description, CColumnDescription& parts);

// The SQL type classes the checks use: text columns, date and time columns, and the columns
// whose values can hold a date as text or a number (1 to 8, 12, -1, -2, -5, -6, -8, -9, -10).
BOOL IsTextSqlType(int sqlType);
BOOL IsDateSqlType(int sqlType);
BOOL IsDateValueSqlType(int sqlType);

// A date-time value written with a conversion format and read back with it (CDBDateTime):
// TRUE with the value read when both steps succeed and it is valid; the written text is handed
// out when asked for (also when it does not read back). Nothing is thrown.
BOOL RoundTripDateValue(const COleDateTime& value, LPCTSTR format, COleDateTime& back, CString* written = nullptr);
