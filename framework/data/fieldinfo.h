// Field information: one column of a persistent object and that column's value for the row.
// Every SQL fragment that names a column is made here (select-list entry, WHERE condition,
// SET assignment, INSERT pair, join condition, ORDER BY entry, the literal of the value and
// the new key of an INSERT); the statement builders only join them.
//
// CFieldInformation is the framework class; CODBCFieldInformation writes dates and times as
// ODBC escapes ({d '...'}, {t '...'}, {ts '...'}) and joins with "*=". The object factory's
// CreateFieldInformation makes them; the owning persistent object keeps each in its field
// map under the column id and deletes it.
//
// Values. Two texts: the value (as the database holds it: fetched rows, key conditions and
// value searches use it) and the new value (as edited: INSERT and UPDATE use it, conditions
// use it unless asked for the value). The empty text is NULL. Encodings by type (DBFT_*):
// numbers decimal with "." (1-4), text (5 with trailing blanks removed when set, 6, 7), date
// "YYYYMMDD" (9), time "HH:MM:SS" (10) / "HH:MM" (11), date-time "YYYYMMDD HH:MM:SS" (12) /
// "YYYYMMDD HH:MM" (13), a row version as hexadecimal (14, written with "0x" in front).
// Long values (7, 8) travel as the parameter marker "?" when NeedsParameter: the long-value
// buffer is in use (UsesBlob: type 8, and type 7 above 32767 characters) and holds a value (a
// binary of one byte or more, a text that is not empty), or it is not in use and the new
// value is longer than 500 characters. Long text in the buffer is UTF-16 with a terminator
// (orv::StoreOdbcText).
//
// Literals and their safety:
// - Quoted types (IsQuotedType: all but 0-4 and 8) are written '...' with "'" doubled
//   (EscapeQuotes), except type 14, which takes "0x" instead of quotes (a user command's
//   GetSqlValueText quotes it, without "0x"). On a MySQL-family connection that reads "\"
//   as an escape (CODBCObject::UsesBackslashEscapes) "\" is doubled too, so a value can
//   never end or extend its literal.
// - Unquoted values must be well-formed before they enter a statement: types 0-4 a decimal
//   number (optional sign, digits, optional fraction and exponent; blanks around it
//   allowed), type 14 hexadecimal digits (optionally after "0x"), type 8 the same. Any other
//   text makes the fragment operation answer FALSE, so no statement is built from it.
// - The owner's literal prefix and suffix go around character literals (types 5-7).
// - A date literal (CODBCFieldInformation) needs a date value text (eight digits, nonzero
//   year, month and day); another text is refused rather than written as some other date.
//
// Conditions (GetCondition): operator "=" by default; "LIKE" (any case, "not like" too)
// appends "%"; an operator holding "IS" drops the operand; "DIFFERENCE" gives
// DIFFERENCE(col,'v')>3, or LIKE '%v%' for operands of at most two characters. An empty
// operand turns the comparison into a NULL test: " IS NULL", and for "<>" and "!=" (which
// ask for a value other than the empty one) " IS NOT NULL".
//
// Names: the name member, or the string-table text of the column id when it is empty
// (loaded through the application object), with the name prefix and suffix around it.
// Identifiers are quoted only when the owner uses quoted identifiers.
//
// GetNewKeyValue: "SELECT NEWID()" for type 6, else "SELECT (MAX(col) + 1) FROM table" (an
// empty or 0 result gives "1"), run on a clone of the owner's SQL object.
//
// Typed getters: GetLongValue/GetDoubleValue give 0 for the empty text; GetDateValue needs
// eight digits with nonzero year, month and day; GetTimeValue FALSE without hour or minute
// and raises the framework's E_FAIL exception for an hour above 23 or minutes or seconds
// above 59; ParseDateTimeValue needs "date time" with a blank after the first character.
#pragma once

#include <atomic>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/core/date.h"
#include "framework/core/datetime.h"
#include "framework/data/blob.h"
#include "framework/data/dbpermissions.h"
#include "time/timevalue.h"

class CSuperPersistentObject;

class CFieldInformation : public CDBPermissionsObject {
    DECLARE_DYNAMIC(CFieldInformation)

public:
    CFieldInformation();
    ~CFieldInformation() override;
    CFieldInformation(const CFieldInformation&) = delete;
    CFieldInformation& operator=(const CFieldInformation&) = delete;

    // ---- attributes ------------------------------------------------------------------
    virtual void SetTableId(UINT id) { m_tableId = id; }
    virtual void SetColumnId(UINT id) { m_columnId = id; }
    virtual void SetType(UINT type) { m_type = type; }
    virtual void SetSize(UINT size) { m_size = size; }
    virtual void SetRequired(BOOL required) { m_required = required; }
    virtual void SetPrimaryKey(BOOL primaryKey) { m_primaryKey = primaryKey; }
    virtual void SetNewKeyOnInsert(BOOL on) { m_newKeyOnInsert = on; }
    virtual void SetRelationId(UINT id) { m_relationId = id; }
    virtual void SetForeignTableId(UINT id) { m_foreignTableId = id; }
    virtual void SetForeignColumnId(UINT id) { m_foreignColumnId = id; }
    virtual void SetOwner(CSuperPersistentObject* owner) { m_owner = owner; }
    virtual void SetAttributes(UINT tableId, UINT columnId, UINT type, UINT size, BOOL required, BOOL primaryKey,
                               UINT relationId, UINT foreignTableId, UINT foreignColumnId);
    virtual UINT GetTableId() const { return m_tableId; }
    virtual UINT GetColumnId() const { return m_columnId; }
    virtual BOOL IsNotStored() const { return m_notStored; }
    virtual UINT GetType() const { return m_type; }
    virtual UINT GetSize() const { return m_size; }
    virtual BOOL IsRequired() const { return m_required; }
    virtual BOOL IsPrimaryKey() const { return m_primaryKey; }
    virtual BOOL GetNewKeyValue(CString& key);
    virtual UINT GetRelationId() const { return m_relationId; }
    virtual UINT GetForeignTableId() const { return m_foreignTableId; }
    // The foreign column id when set or when the field is no foreign key, else the column id.
    virtual UINT GetForeignColumnId() const;
    virtual BOOL IsNewKeyOnInsert() const { return m_newKeyOnInsert; }
    virtual CSuperPersistentObject* GetOwner() const { return m_owner; }
    virtual void GetOwnerAlias(CString& alias) const;
    virtual void GetOwnerTableName(CString& name) const;
    virtual void GetAttributes(UINT& tableId, UINT& columnId, UINT& type, UINT& size, BOOL& required,
                               BOOL& primaryKey, UINT& relationId, UINT& foreignTableId,
                               UINT& foreignColumnId) const;
    virtual BOOL IsForeignKey() const { return m_foreignTableId != 0; }
    virtual BOOL IsKeyColumn() const { return IsPrimaryKey(); }

    // ---- typed values ------------------------------------------------------------------
    virtual void SetLongValue(long value);
    virtual void SetCharValue(WCHAR value);
    virtual void SetDoubleValue(double value, short decimals);
    virtual void SetDateTimeValue(const CDateTime& value);
    virtual void SetDateTimeValue(const CDate& date, const CTime& time);
    virtual void SetTimeValue(const CTime& time);
    virtual void SetDateValue(const CDate& date);
    virtual void SetValue(const CString& value);
    virtual void SetValue(LPCTSTR value);
    virtual void SetNewLongValue(long value);
    virtual void SetNewCharValue(WCHAR value);
    virtual void SetNewDoubleValue(double value, short decimals);
    virtual void SetNewDateTimeValue(const CDateTime& value);
    virtual void SetNewDateTimeValue(const CDate& date, const CTime& time);
    virtual void SetNewTimeValue(const CTime& time);
    virtual void SetNewDateValue(const CDate& date);
    virtual void SetNewValue(const CString& value);
    virtual void SetNewValue(LPCTSTR value);

    virtual BOOL GetLongValue(int& value) const { return ReadLong(m_value, value); }
    virtual BOOL GetCharValue(WCHAR& value) const { return ReadChar(m_value, value); }
    virtual BOOL GetDoubleValue(double& value) const { return ReadDouble(m_value, value); }
    virtual BOOL GetTimeValue(CTime& time) const { return ReadTime(m_value, time); }
    virtual BOOL GetDateValue(CDate& date) const { return ReadDate(m_value, date); }
    virtual BOOL GetDateTimeValue(CDateTime& value) const { return ReadDateTime(m_value, value); }
    virtual BOOL ParseDateTimeValue(CDate& date, CTime& time) const { return SplitDateTime(m_value, date, time); }
    virtual LPCTSTR GetValueText() const { return m_value; }
    virtual int GetValueLength() const { return m_value.GetLength(); }
    virtual int GetNewValueLength() const { return m_newValue.GetLength(); }
    virtual void ClearValue() { m_value.Empty(); }
    virtual void ClearNewValue() { m_newValue.Empty(); }
    virtual void GetValue(CString& value) const { value = m_value; }

    virtual BOOL GetNewLongValue(int& value) const { return ReadLong(m_newValue, value); }
    virtual BOOL GetNewCharValue(WCHAR& value) const { return ReadChar(m_newValue, value); }
    virtual BOOL GetNewDoubleValue(double& value) const { return ReadDouble(m_newValue, value); }
    virtual BOOL GetNewTimeValue(CTime& time) const { return ReadTime(m_newValue, time); }
    virtual BOOL GetNewDateValue(CDate& date) const { return ReadDate(m_newValue, date); }
    virtual BOOL GetNewDateTimeValue(CDateTime& value) const { return ReadDateTime(m_newValue, value); }
    virtual BOOL ParseNewDateTimeValue(CDate& date, CTime& time) const {
        return SplitDateTime(m_newValue, date, time);
    }
    virtual LPCTSTR GetNewValueText() const { return m_newValue; }
    virtual void GetNewValue(CString& value) const { value = m_newValue; }

    virtual BOOL IsValueUnchanged() const;
    virtual BOOL AcceptNewValue();
    virtual BOOL ResetNewValue();
    virtual BOOL IsQuotedType() const;

    // ---- names and fragments -------------------------------------------------------------
    virtual void QuoteColumnName(CString& name, LPCTSTR alias) const;
    virtual BOOL GetColumnName(CString& name, UINT stringId) const;
    virtual void EscapeQuotes(CString& text) const;
    virtual BOOL NotifyOwner();
    virtual BOOL GetSelectColumn(CString& out, LPCTSTR alias);
    virtual BOOL GetCondition(CString& out, LPCTSTR alias, LPCTSTR op, BOOL useValue);
    virtual BOOL GetAssignment(CString& out, BOOL useValue);
    virtual BOOL GetInsertPair(CString& name, CString& literal, BOOL useValue);
    virtual BOOL GetJoinCondition(CString& out, LPCTSTR ownAlias, LPCTSTR foreignAlias, BOOL forceInner);
    virtual BOOL GetExtraJoinCondition(CString& out, LPCTSTR ownAlias, LPCTSTR foreignAlias, BOOL forceInner);
    virtual BOOL GetFixedListCondition(CString& out);
    virtual BOOL GetOrderByColumn(CString& out, LPCTSTR alias, BOOL ascending);
    virtual BOOL FinishSelectColumn(CString& out);
    virtual BOOL FormatSqlLiteral(CString& literal);
    virtual BOOL GetOuterJoinOperator(CString& op);
    virtual void CopyFrom(const CFieldInformation& other);
    virtual CFieldInformation* Clone() const;
    virtual void SetModified(BOOL modified) { m_modified = modified; }
    virtual BOOL IsModified() const { return m_modified; }
    virtual BOOL IsLongData() const;
    virtual BOOL NeedsParameter() const;
    virtual BOOL UsesBlob() const;
    virtual void Clear();
    // The bytes a long value sends at execution time: the buffer's text up to its terminator
    // (long text in the buffer), all its bytes (binary), else the new value as UTF-16.
    long long GetLongValueBytes() const;

    // The value (stored or new) as a bound parameter of a save, where the parameter stores
    // what the literal would. TRUE with `kind`:
    // - DBFT_INT: a whole number of up to 18 digits (sign allowed), text without blanks;
    //   DBFT_DOUBLE: any other well-formed number, as its decimal text (number types 1-4);
    // - DBFT_VARCHAR: the text of types 5-7 when it is not long and the owner puts no literal
    //   prefix or suffix around it; and a binary field's empty value;
    // - DBFT_BLOBVARCHAR / DBFT_BLOBBINARY: a long value (NeedsParameter), sent whole by its
    //   length from the new value or the long-value buffer (text empty);
    // - DBFT_DATE / DBFT_TIME / DBFT_DATETIME: types 9 / 10-11 / 12-13, text the value as the
    //   date escape of the literal holds it ("YYYY-MM-DD", "HH:MM:SS", "YYYY-MM-DD HH:MM:SS";
    //   GetDateTimeText: FALSE where the field writes no such escape or the value is no date).
    // isNull for the empty value, except the empty text a required character field writes.
    // FALSE for every other value: it goes into the statement as its literal.
    BOOL GetBoundValue(BOOL useValue, int& kind, CString& text, BOOL& isNull) const;
    virtual BOOL GetDateTimeText(const CString& value, CString& text) const;

    // The name and literal of the field for a user SQL command: the name member as stored,
    // and "?" (long parameter), "NULL" (empty new value), the quoted escaped new value, or
    // the checked unquoted one.
    BOOL GetSqlValueText(CString& name, CString& literal);

    // The name member as stored, and its setter (fields whose column is named at run time).
    // Every change of a name goes through SetName or SetNameText, which count it in
    // RenameSerial.
    const CString& GetName() const { return m_name; }
    void SetName(LPCTSTR name) { SetNameText(name); }
    // Moves on whenever any field of this module is renamed (relaxed: a lookup kept beside a
    // record only compares it, on the record's own thread).
    static unsigned long long RenameSerial() { return s_renameSerial.load(std::memory_order_relaxed); }
    // The not-stored flag: set by the owner's field bookkeeping only (AddField, CopyFrom).
    void SetNotStored(BOOL notStored) { m_notStored = notStored; }
    // The long-value buffer.
    CBlob& GetBlob() { return m_blob; }
    const CBlob& GetBlob() const { return m_blob; }

protected:
    // Quoted types other than 14 (a row version is written as "0x" + hexadecimal).
    bool HasLiteralQuotes() const;
    // Prepares an operand as for a literal: quote "'" and escaping where HasLiteralQuotes,
    // else no quote; type 14 gets "0x" in front when longer than 3 characters
    // without "0x" (unless hexRule is FALSE).
    void PrepareOperand(CString& operand, CString& quote, BOOL hexRule = TRUE) const;
    // FALSE when a value of an unquoted type is no well-formed number (hexadecimal text for
    // types 8 and 14); TRUE for quoted types and the empty value.
    BOOL IsWellFormedUnquoted(const CString& value) const;
    // Name with prefix as in a condition: QuoteColumnName(prefix + name, prefix).
    BOOL GetPrefixedName(CString& out, LPCTSTR alias) const;
    CString FormatTimeText(const CTime& time) const;
    CString FormatDateTimeText(const CDate& date, const CTime& time) const;
    CString FormatTypedText(const CString& value) const;
    // The same, on the text where it stands.
    void TypeText(CString& text) const;

    static BOOL ReadLong(const CString& text, int& value);
    static BOOL ReadChar(const CString& text, WCHAR& value);
    static BOOL ReadDouble(const CString& text, double& value);
    static BOOL ReadTime(const CString& text, CTime& time);
    static BOOL ReadDate(const CString& text, CDate& date);
    static BOOL SplitDateTime(const CString& text, CDate& date, CTime& time);
    static BOOL ReadDateTime(const CString& text, CDateTime& value);

    CBlob m_blob;
    CSuperPersistentObject* m_owner = nullptr;
    UINT m_tableId = 0;
    UINT m_columnId = 0;
    CString m_value;
    CString m_newValue;
    UINT m_type = 0;
    UINT m_size = 0;
    BOOL m_required = FALSE;
    BOOL m_primaryKey = FALSE;
    BOOL m_notStored = FALSE;
    BOOL m_newKeyOnInsert = FALSE;
    UINT m_relationId = 0;
    UINT m_foreignTableId = 0;
    UINT m_foreignColumnId = 0;
    BOOL m_modified = FALSE;
    CString m_namePrefix;
    CString m_nameSuffix;
    // Sets the name member (embedded NULs kept) and moves RenameSerial on.
    void SetNameText(const CString& name) {
        m_name = name;
        s_renameSerial.fetch_add(1, std::memory_order_relaxed);
    }

private:
    CString m_name;  // written only through SetNameText
    inline static std::atomic<unsigned long long> s_renameSerial{0};
    mutable CString m_columnNameText;  // GetPrefixedName's buffer for the column name
    // QuoteColumnName's last quoting without alias: the quoted form of m_quotedFrom with
    // m_quotedWith (a pure function of the two), kept because statements name the same columns
    // again; m_quoteText is the buffer the owner's quote string is read into. Like the buffer
    // above they belong to the one thread that uses the field.
    mutable CString m_quoteText;
    mutable CString m_quotedFrom;
    mutable CString m_quotedWith;
    mutable CString m_quotedText;
};

class CODBCFieldInformation : public CFieldInformation {
    DECLARE_DYNAMIC(CODBCFieldInformation)

public:
    CODBCFieldInformation() = default;
    ~CODBCFieldInformation() override = default;

    BOOL FormatSqlLiteral(CString& literal) override;
    BOOL GetOuterJoinOperator(CString& op) override;
    BOOL GetDateTimeText(const CString& value, CString& text) const override;
};

// True when the text is a decimal number as SQL reads it: blanks, an optional sign, digits
// with an optional fraction (at least one digit), an optional exponent, blanks.
BOOL IsSqlNumberText(LPCTSTR text);
// True when the text is hexadecimal digits, optionally after "0x" (at least one digit).
BOOL IsSqlHexText(LPCTSTR text);
