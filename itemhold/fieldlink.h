// CDB_FieldLink: one Outlook field of a linked folder joined to one column of the linked
// table, with the conversions of its values in both directions.
//
// - SetConversion(text): every "[UTC_DB_VALUES]" is removed and sets the UTC flag (cleared
//   without one); the rest is the conversion text: "SMTP" for a character column, a comma
//   list for enumerations and yes/no values, a CDBDateTime format for dates kept as text or
//   number, the separator of multi-valued texts.
// - SetMapiTag(tag, readOnly): a nonzero tag given with flag 0 takes the flag from the
//   module's set of tags that the object model shows read-only (IsReadOnlyMapiTag).
// - IsMapiPropertyAccess(item): with a tag, except a recipient field (its tag is the sender
//   address a read fell back to; it is written as recipients) and the HTML body of an item
//   whose typed wrapper writes it.
// - ConvertToDBValue(text, item): empty stays empty; character columns: "SMTP" resolves
//   through the item (or the item of a running MAPI read; without one the warning "Wrong SMTP
//   param" and the text goes on), else trailing white space goes when the last character is
//   a blank and a text longer than a positive column size is cut with warning 61632; decimal
//   columns get "." for ","; date, time and date-time columns get the value text of the
//   column's field information (the no-date value 4501-01-01 for a text that does not parse;
//   moved to UTC under the UTC flag); other types unchanged.
// - DateToDBValue / DBValueToDate: the no-date value is the empty text and back; character
//   and numeric columns use the conversion format; date-time columns the field information's
//   texts. A date-time column text that does not parse raises 11000 with 61626, and so
//   does a date that the column's conversion cannot write (the text names the field, the
//   date and the conversion), and under "%TIME" / "%TIME_TO_LOCAL" a count of seconds that
//   an integer column (TINYINT, SMALLINT, INTEGER) or a character column's size cannot hold;
//   a date before 1970 under a seconds marker is negative seconds.
// - EnumToText / TextToEnum: the list entry of a number and back (case-insensitive; 0 when
//   none matches); with an empty conversion text the decimal number. A negative number is an
//   invalid argument.
// - IsValidKeyValue: whether a stored key value can still identify a row; integer keys may
//   carry one leading "-" (negative keys are keys).
// - IsSameDateTime: equal texts, or texts of one length over 16 characters on the same day
//   whose times differ by at most "MaxTimeDifferenceSeconds" (Settings\AdminOptions, read once
//   per link; unset or negative gives 1, written back).
// - Virtual operations in slot order after CObject's: SetItemValue, TryGetItemValue,
//   GetItemValue. TryGetItemValue turns any failure of GetItemValue into its error text and
//   FALSE.
//
// Writing a database text into an item (fieldlinkvalues.cpp; the standard properties by field
// id are the table of standardfields.h):
// - SetItemValue(text, item, compare first): clears the written flag (when writes are
//   tracked); FALSE without an item; with compare first and IsItemValueEqual, TRUE and
//   nothing written. Then by the link: a MAPI access (IsMapiPropertyAccess) or an id from
//   70000 SetPropertyValue; ids 65000-69999 SetUserPropertyValue; else the standard table
//   (composite values through their operations, the HTML body through the typed wrapper, or
//   the warning "Can't set HTMLBody value. Wrapper allocation failed" and FALSE without one;
//   an id without an entry writes nothing and answers TRUE). A nonzero answer sets the
//   written flag. Failures of Outlook calls and conversions are raised to the caller.
// - IsItemValueEqual(text, item): the item's value through TryGetItemValue (a failure adds
//   57411 and answers FALSE; with the comparison trace on, both values are kept in the
//   comparison text). An empty text equals an empty item value only (or, for the RTF body
//   link, an item whose Body is blank). Home pages are equal when the item's value is the
//   text with a scheme before it; date fields compare dates; numbers (olNumber, percent,
//   currency) compare as numbers when both texts begin with one; else texts compare exactly,
//   phone numbers also with every blank removed.
// - SetUserPropertyValue: the user property named by the field name up to "(User Defined
//   Type)", found or added (not to the folder's fields); its value from TextToVariant.
// - SetPropertyValue: without a tag the item property of the field name (the RTF body link
//   with an empty text empties Body instead); PR_RTF_COMPRESSED of the HTML body through the
//   typed wrapper; PR_LAST_MODIFICATION_TIME through AccessLastModification; any other tag
//   through the wrapper's MAPI write with this link's conversions.
// - TextToVariant(out, text) by the property type: texts as BSTR (the RTF body link: the
//   ANSI bytes); olNumber as VT_R8 of the leading number (12.7 stays 12.7), or VT_I4 through
//   the value list when the link has one; duration and integer VT_I4; date-time VT_DATE;
//   yes/no VT_BOOL; keywords an array of BSTR split at the conversion text (","); percent
//   and currency VT_R8. FALSE (nothing to put) for any other type.
//
// Reading an item's value as database text:
// - GetItemValue(out, item): empty, FALSE without an item. A tag that is not read-only, or
//   an id from 70000: GetPropertyValue (AccessMapiValue, else the item property by name);
//   ids 65000-69999 GetUserPropertyValue (a property the item does not have: FALSE, nothing
//   added); else the standard table, TRUE (an id without an entry gives the empty text).
#pragma once

#include <climits>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/wintypes.h"
#include "com/variant.h"
#include "itemhold/mapivalue.h"

namespace itemhold {

class COutlookItemWrapper;
struct CStandardField;

// "Error get Outlook value. Column: %s [%s]": an item value that could not be read.
constexpr UINT IDS_FIELDLINK_READ_ERROR = 57411;
// The conversion error (code 11000) of a value that a link cannot write into its column: the
// item cannot be stored (an empty value in its place would overwrite the row's).
class CColumnConversionException : public COleDispatchException {
public:
    using COleDispatchException::COleDispatchException;
};

// TRUE when the tag is one the object model shows read-only but MAPI can write.
BOOL IsReadOnlyMapiTag(ULONG tag);

class CDB_FieldLink : public CObject, public CFieldLinkConversions {
    DECLARE_DYNAMIC(CDB_FieldLink)

public:
    CDB_FieldLink();
    ~CDB_FieldLink() override;

    void Serialize(CArchive&) override {}
    virtual BOOL SetItemValue(const CString& value, COutlookItemWrapper* item, BOOL compareFirst);
    virtual BOOL TryGetItemValue(CString& value, COutlookItemWrapper* item, CString* error);
    virtual BOOL GetItemValue(CString& value, COutlookItemWrapper* item);

    BOOL IsItemValueEqual(const CString& value, COutlookItemWrapper* item);
    BOOL SetUserPropertyValue(const CString& value, COutlookItemWrapper* item);
    BOOL SetPropertyValue(const CString& value, COutlookItemWrapper* item);
    BOOL TextToVariant(VARIANT& out, const CString& value);
    BOOL GetUserPropertyValue(CString& value, COutlookItemWrapper* item);
    BOOL GetPropertyValue(CString& value, COutlookItemWrapper* item);
    // The item module's comparison trace (process-wide, off at start): while it is on,
    // IsItemValueEqual keeps both values of its comparison in the comparison text.
    static void SetComparisonTrace(BOOL on);
    static BOOL IsComparisonTraceOn();

    // Composite values (fieldlinkcomposite.cpp): read (direction 0) into database text or
    // written (direction 1) from it. A failed call on a recipient or address-entry interface
    // raises a COM error; a recurrence text that cannot be written raises the conversion error
    // before the item is touched.
    BOOL AccessRecipients(CString& text, COutlookItemWrapper* item, int direction, long recipientType);
    BOOL AccessReplyRecipientEmails(CString& text, COutlookItemWrapper* item, int direction);
    BOOL AccessRecurrence(CString& text, COutlookItemWrapper* item, int direction);
    BOOL AccessRecurrencePattern(IDispatch* pattern, CString& text, int direction, BOOL task);
    // The item's recurrence cleared (and the pattern it held released); the recurrence of a
    // text read before put back in its place, whatever that write raises.
    void ClearRecurrence(COutlookItemWrapper* item);
    void RestoreRecurrence(COutlookItemWrapper* item, const CString& previous);
    BOOL AccessMapiValue(CString& text, COutlookItemWrapper* item, int direction);
    BOOL AccessLastModification(CString& text, COutlookItemWrapper* item, int direction);

    void SetConversion(const CString& text);
    void SetMapiTag(ULONG tag, int readOnly);
    BOOL IsMapiPropertyAccess(COutlookItemWrapper* item);

    CString ConvertToDBValue(const CString& text, COutlookItemWrapper* item);
    CString ConvertToDBValue(CString&& text, COutlookItemWrapper* item);  // the same, over the text itself
    CString VariantToDBValue(const VARIANT& value, COutlookItemWrapper* item);
    CString DoubleToDBValue(double value);
    CString DateToDBValue(double date, int sqlType);
    CString TimeToDBValue(double date) { return DateToDBValue(date, 92); }
    double DBValueToDate(const CString& text, int sqlType);
    CString DBValueToOutlookText(const CString& text);
    CString GetListEntry(int index) const;
    BOOL IsValidKeyValue(const CString& text) const;
    BOOL IsSameDateTime(const CString& first, const CString& second);
    int GetMaxTimeDifferenceSeconds();

    // The conversions that the MAPI value object calls (the link's own column type).
    CString DateToDBValue(double date) override { return DateToDBValue(date, -1); }
    CString EnumToText(int value) override;
    CString ConvertToDBValue(const CString& text) override { return ConvertToDBValue(text, nullptr); }
    int TextToEnum(const CString& text) override;
    double DBValueToDate(const CString& text) override { return DBValueToDate(text, -1); }

    CStringArray m_warnings;
    int m_useCurrentTimeOnce = 0;
    COutlookItemWrapper* m_pReadingItem = nullptr;  // not owned; set during a MAPI read
    int m_trackWrites = 1;
    int m_written = 0;
    int m_rtfBody = 0;
    int m_outlookFieldType = 0;
    int m_columnSize = 0;
    int m_sqlType = 0;
    int m_mandatory = 0;
    int m_key = 0;
    int m_fieldId = 0;
    CString m_newValueStatement;
    CString m_outlookFieldName;
    CString m_columnName;
    CString m_conversion;
    int m_utcValues = 0;
    CString m_outlookFieldText;
    int m_propertyType = 0;
    ULONG m_mapiTag = 0;
    int m_readOnlyTag = 0;
    int m_itemType = 0;
    ULONG m_lastModificationTag = 0;
    int m_maxTimeDifference = -1;
    CString m_comparisonText;

private:
    // IsItemValueEqual's read of the item's value, kept from call to call so that its room
    // serves the next item's value.
    CString m_itemValueText;
    // The standard field entry of m_fieldId (null for an id without one), looked up again
    // only when the id is not the one it was looked up for: every item's read and write of
    // the link asks for it.
    const CStandardField* StandardField();
    int m_standardFieldOf = INT_MIN;
    const CStandardField* m_standardField = nullptr;

protected:
    CString DateToDBText(double date, int sqlType);
    double ParseDBDate(const CString& text, int sqlType);
    CString FormatDBDateForOutlook(const CString& text);
    [[noreturn]] static void ThrowConversionError(const CString& text);
    // The conversion error of a date this link cannot write: names the field and the date.
    [[noreturn]] void ThrowDateConversionError(double date) const;
};

}  // namespace itemhold
