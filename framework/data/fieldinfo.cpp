#include "framework/data/fieldinfo.h"
#include "framework/data/identquote.h"

#include <charconv>
#include <cwctype>
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "framework/core/datemask.h"
#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"

IMPLEMENT_DYNAMIC(CFieldInformation, CDBPermissionsObject)
IMPLEMENT_DYNAMIC(CODBCFieldInformation, CFieldInformation)

namespace {

// Longest long text written as a literal; longer ones travel as a parameter.
constexpr int kMaxLiteralLength = 500;
// Long text above this size is held in the long-value buffer.
constexpr UINT kMaxInlineLongText = 0x7FFF;

BOOL LoadNameText(UINT id, CString& text) {
    if (CSuperApp* app = GetSuperApp()) return app->LoadMessageText(text, id);
    return text.LoadString(id);
}

bool IsCharacterType(UINT type) { return type == DBFT_CHAR || type == DBFT_VARCHAR || type == DBFT_BLOBVARCHAR; }

bool Contains(const CString& text, LPCTSTR part) { return FindNoCase(text, part) >= 0; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The number a text holds when the whole text (blanks around it allowed) is one.
bool ParseNumber(const CString& text, double& value) {
    if (!IsSqlNumberText(text)) return false;
    std::string narrow;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!IsBlank(text[i]) && text[i] != L'+') narrow += static_cast<char>(text[i]);
    auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return result.ec == std::errc() && result.ptr == narrow.data() + narrow.size();
}

bool SameEmptiness(const CString& a, const CString& b) { return a.IsEmpty() == b.IsEmpty(); }

}  // namespace

BOOL IsSqlNumberText(LPCTSTR text) {
    if (!text) return FALSE;
    const wchar_t* p = text;
    while (IsBlank(*p)) ++p;
    if (*p == L'+' || *p == L'-') ++p;
    int digits = 0;
    while (*p >= L'0' && *p <= L'9') ++p, ++digits;
    if (*p == L'.') {
        ++p;
        while (*p >= L'0' && *p <= L'9') ++p, ++digits;
    }
    if (digits == 0) return FALSE;
    if (*p == L'e' || *p == L'E') {
        ++p;
        if (*p == L'+' || *p == L'-') ++p;
        int exponentDigits = 0;
        while (*p >= L'0' && *p <= L'9') ++p, ++exponentDigits;
        if (exponentDigits == 0) return FALSE;
    }
    while (IsBlank(*p)) ++p;
    return *p == L'\0';
}

BOOL IsSqlHexText(LPCTSTR text) {
    if (!text) return FALSE;
    const wchar_t* p = text;
    if (p[0] == L'0' && p[1] == L'x') p += 2;
    if (!*p) return FALSE;
    for (; *p; ++p)
        if (!std::iswxdigit(static_cast<wint_t>(*p)) || *p > 0x7F) return FALSE;
    return TRUE;
}

CFieldInformation::CFieldInformation() { m_permissions = DBRIGHT_ALL; }

CFieldInformation::~CFieldInformation() = default;

// ---- attributes ------------------------------------------------------------------------

void CFieldInformation::SetAttributes(UINT tableId, UINT columnId, UINT type, UINT size, BOOL required,
                                      BOOL primaryKey, UINT relationId, UINT foreignTableId, UINT foreignColumnId) {
    m_tableId = tableId;
    m_columnId = columnId;
    m_type = type;
    m_size = size;
    m_required = required;
    m_primaryKey = primaryKey;
    m_relationId = relationId;
    m_foreignTableId = foreignTableId;
    m_foreignColumnId = foreignColumnId;
}

void CFieldInformation::GetAttributes(UINT& tableId, UINT& columnId, UINT& type, UINT& size, BOOL& required,
                                      BOOL& primaryKey, UINT& relationId, UINT& foreignTableId,
                                      UINT& foreignColumnId) const {
    tableId = GetTableId();
    columnId = GetColumnId();
    type = GetType();
    size = GetSize();
    required = IsRequired();
    primaryKey = IsPrimaryKey();
    relationId = GetRelationId();
    foreignTableId = GetForeignTableId();
    foreignColumnId = m_foreignColumnId;
}

UINT CFieldInformation::GetForeignColumnId() const {
    if (m_foreignColumnId != 0 || !IsForeignKey()) return m_foreignColumnId;
    return m_columnId;
}

void CFieldInformation::GetOwnerAlias(CString& alias) const {
    alias.Empty();
    if (m_owner) m_owner->GetTableAlias(alias);
}

void CFieldInformation::GetOwnerTableName(CString& name) const {
    name.Empty();
    if (m_owner) m_owner->GetTableName(name);
}

// ---- typed values ------------------------------------------------------------------------

CString CFieldInformation::FormatTimeText(const CTime& time) const {
    CString text;
    FormatCTime(time, text, "%H:%M:%S");
    if (m_type == DBFT_SMALLTIME || m_type == DBFT_SMALLDATETIME) {
        const int last = text.ReverseFind(L':');
        if (last >= 0) text.Truncate(last);
    }
    return text;
}

CString CFieldInformation::FormatDateTimeText(const CDate& date, const CTime& time) const {
    return date.GetValueString() + L" " + FormatTimeText(time);
}

CString CFieldInformation::FormatTypedText(const CString& value) const {
    CString text(value);
    TypeText(text);
    return text;
}
void CFieldInformation::TypeText(CString& text) const {
    if (m_type == DBFT_CHAR) TrimTrailingSpaces(text);
}

void CFieldInformation::SetLongValue(long value) { m_value.Format(L"%ld", value); }
void CFieldInformation::SetCharValue(WCHAR value) { m_value = CString(value, 1); }
void CFieldInformation::SetDoubleValue(double value, short decimals) { DoubleToString(m_value, value, decimals); }
void CFieldInformation::SetDateTimeValue(const CDateTime& value) {
    m_value = FormatDateTimeText(value.GetDate(), value.GetTimeOfDay());
}
void CFieldInformation::SetDateTimeValue(const CDate& date, const CTime& time) {
    m_value = FormatDateTimeText(date, time);
}
void CFieldInformation::SetTimeValue(const CTime& time) { m_value = FormatTimeText(time); }
void CFieldInformation::SetDateValue(const CDate& date) { m_value = date.GetValueString(); }
void CFieldInformation::SetValue(const CString& value) {
    // Into the value's own buffer: a row read after row keeps its capacity.
    m_value = value;
    TypeText(m_value);
}
void CFieldInformation::SetValue(LPCTSTR value) { m_value = FormatTypedText(CString(value)); }

void CFieldInformation::SetNewLongValue(long value) { m_newValue.Format(L"%ld", value); }
void CFieldInformation::SetNewCharValue(WCHAR value) { m_newValue = CString(value, 1); }
void CFieldInformation::SetNewDoubleValue(double value, short decimals) {
    DoubleToString(m_newValue, value, decimals);
}
void CFieldInformation::SetNewDateTimeValue(const CDateTime& value) {
    m_newValue = FormatDateTimeText(value.GetDate(), value.GetTimeOfDay());
}
void CFieldInformation::SetNewDateTimeValue(const CDate& date, const CTime& time) {
    m_newValue = FormatDateTimeText(date, time);
}
void CFieldInformation::SetNewTimeValue(const CTime& time) { m_newValue = FormatTimeText(time); }
void CFieldInformation::SetNewDateValue(const CDate& date) { m_newValue = date.GetValueString(); }
void CFieldInformation::SetNewValue(const CString& value) {
    // Into the value's own buffer, as SetValue.
    m_newValue = value;
    TypeText(m_newValue);
}
void CFieldInformation::SetNewValue(LPCTSTR value) { m_newValue = FormatTypedText(CString(value)); }

BOOL CFieldInformation::ReadLong(const CString& text, int& value) {
    value = text.IsEmpty() ? 0 : LeadingNumber(text);
    return TRUE;
}

BOOL CFieldInformation::ReadChar(const CString& text, WCHAR& value) {
    if (text.IsEmpty()) return FALSE;
    value = text[0];
    return TRUE;
}

BOOL CFieldInformation::ReadDouble(const CString& text, double& value) {
    if (text.IsEmpty()) {
        value = 0.0;
        return TRUE;
    }
    double number = 0.0;
    value = ParseNumber(text, number) ? number : std::wcstod(text, nullptr);
    return TRUE;
}

BOOL CFieldInformation::ReadTime(const CString& text, CTime& time) {
    int hour = -1, minute = -1, second = -1;
    SplitTimeText(text, hour, minute, second);
    if (hour < 0 || minute < 0) return FALSE;
    if (second < 0) second = 0;
    if (hour > 23 || minute > 59 || second > 59) AtlThrow(E_FAIL);
    time = CTime(1980, 1, 1, hour, minute, second);
    return TRUE;
}

BOOL CFieldInformation::ReadDate(const CString& text, CDate& date) {
    if (text.GetLength() < 8) return FALSE;
    if (LeadingNumber(text.Left(4)) == 0 || LeadingNumber(text.Mid(4, 2)) == 0 ||
        LeadingNumber(text.Mid(6, 2)) == 0)
        return FALSE;
    date.SetValueString(text);
    return TRUE;
}

BOOL CFieldInformation::SplitDateTime(const CString& text, CDate& date, CTime& time) {
    const int blank = text.Find(L' ');
    if (blank < 1 || blank + 1 >= text.GetLength()) return FALSE;
    CDate readDate;
    CTime readTime;
    if (!ReadDate(text.Left(blank), readDate) || !ReadTime(text.Mid(blank + 1), readTime)) return FALSE;
    date = readDate;
    time = readTime;
    return TRUE;
}

BOOL CFieldInformation::ReadDateTime(const CString& text, CDateTime& value) {
    CDateTime result;
    CDate date;
    CTime time = result.GetTimeOfDay();
    if (!SplitDateTime(text, date, time)) return FALSE;
    result.SetDate(date);
    result.SetTimeOfDay(time);
    value = result;
    return TRUE;
}

BOOL CFieldInformation::IsValueUnchanged() const {
    const CString& a = m_value;
    const CString& b = m_newValue;
    const bool sameText = a.GetLength() == b.GetLength() && a.Compare(b) == 0;
    switch (m_type) {
    case DBFT_INT:
    case DBFT_SMALLINT:
        // (The same text reads as the same number: it is not read twice.)
        return sameText || (SameEmptiness(a, b) && LeadingNumber(a) == LeadingNumber(b));
    case DBFT_DOUBLE:
    case DBFT_FLOAT: {
        if (a.IsEmpty() && b.IsEmpty()) return TRUE;
        double x = 0, y = 0;
        if (sameText) return ParseNumber(a, x);  // a number equals itself; a text that is none, nothing
        return SameEmptiness(a, b) && ParseNumber(a, x) && ParseNumber(b, y) && x == y;
    }
    case DBFT_BLOBVARCHAR:
        return UsesBlob() ? !m_modified : sameText;
    case DBFT_BLOBBINARY:
        return !m_modified;
    case DBFT_DATE:
    case DBFT_TIME:
    case DBFT_SMALLTIME:
    case DBFT_DATETIME:
    case DBFT_SMALLDATETIME: {
        if (!SameEmptiness(a, b)) return FALSE;
        if (a.IsEmpty()) return TRUE;
        // Values that do not read as their type compare as texts.
        try {
            if (m_type == DBFT_DATE) {
                CDate x, y;
                if (ReadDate(a, x) && ReadDate(b, y)) return x == y;
            } else if (m_type == DBFT_TIME || m_type == DBFT_SMALLTIME) {
                CTime x, y;
                if (ReadTime(a, x) && ReadTime(b, y)) return x == y;
            } else {
                CDate dx, dy;
                CTime tx, ty;
                if (SplitDateTime(a, dx, tx) && SplitDateTime(b, dy, ty)) return dx == dy && tx == ty;
            }
        } catch (...) {
        }
        return sameText;
    }
    case DBFT_UNKNOWN:
    case DBFT_CHAR:
    case DBFT_VARCHAR:
    case DBFT_TIMESTAMP:
        return sameText;
    default:
        return TRUE;
    }
}

BOOL CFieldInformation::AcceptNewValue() {
    m_value = m_newValue;
    m_modified = FALSE;
    return TRUE;
}

BOOL CFieldInformation::ResetNewValue() {
    m_newValue = m_value;
    m_modified = FALSE;
    return TRUE;
}

BOOL CFieldInformation::IsQuotedType() const { return m_type > DBFT_FLOAT && m_type != DBFT_BLOBBINARY; }

BOOL CFieldInformation::IsLongData() const { return IsLongDataType(static_cast<int>(m_type)); }

BOOL CFieldInformation::UsesBlob() const {
    return m_type == DBFT_BLOBBINARY || (m_type == DBFT_BLOBVARCHAR && m_size > kMaxInlineLongText);
}

BOOL CFieldInformation::NeedsParameter() const {
    if (!IsLongData()) return FALSE;
    // Whatever the buffer holds reaches the database: a binary value of one byte too.
    if (UsesBlob()) return GetLongValueBytes() > 0;
    return m_newValue.GetLength() > kMaxLiteralLength;
}

long long CFieldInformation::GetLongValueBytes() const {
    if (!UsesBlob()) return static_cast<long long>(orv::OdbcText(m_newValue.GetString()).bytes());
    if (m_type == DBFT_BLOBVARCHAR) return static_cast<long long>(orv::OdbcTextBytes(m_blob));
    return static_cast<long long>(m_blob.GetSize());
}

void CFieldInformation::Clear() {
    m_value.Empty();
    m_newValue.Empty();
    m_blob.Unlock();
    m_blob.Free();
    m_modified = FALSE;
}

// ---- names ------------------------------------------------------------------------------

BOOL CFieldInformation::GetColumnName(CString& name, UINT stringId) const {
    if (stringId != 0) {
        if (!LoadNameText(stringId, name)) return FALSE;
    } else if (m_name.IsEmpty()) {
        if (!LoadNameText(m_columnId, name)) return FALSE;
    } else {
        name = m_name;
    }
    if (!m_namePrefix.IsEmpty() || !m_nameSuffix.IsEmpty()) name = m_namePrefix + name + m_nameSuffix;
    return TRUE;
}

void CFieldInformation::QuoteColumnName(CString& name, LPCTSTR alias) const {
    if (!m_owner || !m_owner->UsesQuoteIdentifiers()) return;
    CString& quote = m_quoteText;
    m_owner->GetQuoteString(quote);
    if (!alias || !*alias) {
        if (name == m_quotedFrom && quote == m_quotedWith) {
            name = m_quotedText;
            return;
        }
        m_quotedFrom = name;
        m_quotedWith = quote;
        orv::data::QuoteIdentifierInPlace(name, quote);
        m_quotedText = name;
        return;
    }
    orv::data::QuoteIdentifierInPlace(name, quote);
    const CString prefix(alias);
    name.Replace(prefix, L"");
    name = prefix + name;
}

void CFieldInformation::EscapeQuotes(CString& text) const {
    text.Replace(L"'", L"''");
    // A server that reads "\" as an escape would otherwise let a trailing "\" swallow the
    // closing quote.
    if (m_owner) {
        if (auto* odbc = dynamic_cast<CODBCObject*>(m_owner->GetSQLObject()); odbc && odbc->UsesBackslashEscapes())
            text.Replace(L"\\", L"\\\\");
    }
}

BOOL CFieldInformation::NotifyOwner() { return m_owner ? m_owner->CallSQLObjectHook() : FALSE; }

BOOL CFieldInformation::GetPrefixedName(CString& out, LPCTSTR alias) const {
    // A statement names its columns one after another into the same text, whose room then
    // serves every column: without an alias the name is read straight into it.
    if (!alias || !*alias) {
        if (!GetColumnName(out, 0)) return FALSE;
        QuoteColumnName(out, L"");
        return TRUE;
    }
    CString prefix(alias);
    prefix += L".";
    CString& name = m_columnNameText;
    if (!GetColumnName(name, 0)) return FALSE;
    out = prefix + name;
    QuoteColumnName(out, prefix);
    return TRUE;
}

// ---- fragments ------------------------------------------------------------------------

bool CFieldInformation::HasLiteralQuotes() const { return IsQuotedType() && m_type != DBFT_TIMESTAMP; }

void CFieldInformation::PrepareOperand(CString& operand, CString& quote, BOOL hexRule) const {
    if (HasLiteralQuotes()) {
        quote = L"'";
        EscapeQuotes(operand);
        return;
    }
    quote.Empty();
    if (hexRule && m_type == DBFT_TIMESTAMP && operand.GetLength() > 3 && operand.Find(L"0x") < 0)
        operand = L"0x" + operand;
}

BOOL CFieldInformation::IsWellFormedUnquoted(const CString& value) const {
    if (HasLiteralQuotes() || value.IsEmpty()) return TRUE;
    if (m_type == DBFT_TIMESTAMP || m_type == DBFT_BLOBBINARY) return IsSqlHexText(value);
    return IsSqlNumberText(value);
}

BOOL CFieldInformation::GetSelectColumn(CString& out, LPCTSTR alias) {
    if (HasPermission(DBRIGHT_SELECT)) {
        if (!GetPrefixedName(out, alias)) return FALSE;
    } else {
        // Without the read right the column keeps its place in the result and yields NULL.
        CString name;
        if (!GetColumnName(name, 0)) return FALSE;
        QuoteColumnName(name, L"");
        out = L"NULL as " + name;
    }
    return FinishSelectColumn(out);
}

BOOL CFieldInformation::GetCondition(CString& out, LPCTSTR alias, LPCTSTR op, BOOL useValue) {
    CString oper = (op && *op) ? CString(op) : CString(L"=");
    const CString& value = useValue ? m_value : m_newValue;
    CString operand(value);
    const bool difference = oper.CompareNoCase(L"DIFFERENCE") == 0;
    if (operand.GetLength() <= 2 && difference) {
        oper = L"LIKE";
        if (!operand.IsEmpty() && operand[0] != L'%') operand = L"%" + operand;
    }
    CString quote;
    PrepareOperand(operand, quote);
    if (Contains(oper, L"LIKE")) {
        operand += L"%";
    } else if (Contains(oper, L"IS")) {
        operand.Empty();
        quote.Empty();
    }
    if (operand.IsEmpty()) {
        quote.Empty();
        if (!Contains(oper, L"IS")) {
            // An empty operand asks for NULL; "not equal to empty" asks for a value.
            CString trimmed(oper);
            trimmed.Trim();
            oper = (trimmed == L"<>" || trimmed == L"!=") ? L" IS NOT " : L" IS ";
            operand = L"NULL";
        }
    } else if (!IsWellFormedUnquoted(value)) {
        return FALSE;
    }
    if (!GetPrefixedName(out, alias)) return FALSE;
    CString closing;
    if (!oper.IsEmpty() && !std::iswalpha(static_cast<wint_t>(oper[0]))) {
        out += oper;
    } else if (oper.CompareNoCase(L"DIFFERENCE") != 0) {
        out += L" " + oper + L" ";
    } else {
        out = L"DIFFERENCE(" + out + L",";
        closing = L")>3";
    }
    CString literal = quote + operand + quote;
    if (!FormatSqlLiteral(literal)) return FALSE;
    out += literal + closing;
    return TRUE;
}

BOOL CFieldInformation::GetAssignment(CString& out, BOOL useValue) {
    if (m_notStored) return FALSE;
    const CString& value = useValue ? m_value : m_newValue;
    CString literal;
    bool isNull = false;
    if (NeedsParameter()) {
        literal = L"?";
    } else if (value.IsEmpty()) {
        if (m_required && IsCharacterType(m_type)) {
            literal = L"''";
        } else {
            literal = L"NULL";
            isNull = true;
        }
    } else {
        if (!IsWellFormedUnquoted(value)) return FALSE;
        CString operand(value), quote;
        PrepareOperand(operand, quote);
        literal = quote + operand + quote;
    }
    CString name;
    if (!GetColumnName(name, 0)) return FALSE;
    if (!isNull && !FormatSqlLiteral(literal)) return FALSE;
    QuoteColumnName(name, L"");
    out = name + L"=" + literal;
    return TRUE;
}

BOOL CFieldInformation::GetInsertPair(CString& name, CString& literal, BOOL useValue) {
    if (m_notStored) return FALSE;
    const CString& value = useValue ? m_value : m_newValue;
    if (IsLongData() && NeedsParameter()) {
        literal = L"?";
    } else if (value.IsEmpty()) {
        if (!(m_required && IsCharacterType(m_type))) return FALSE;
        literal = L"''";
    } else {
        if (!IsWellFormedUnquoted(value)) return FALSE;
        CString operand(value), quote;
        PrepareOperand(operand, quote);
        literal = quote + operand + quote;
    }
    if (!GetColumnName(name, 0)) return FALSE;
    QuoteColumnName(name, L"");
    return FormatSqlLiteral(literal);
}

BOOL CFieldInformation::GetJoinCondition(CString& out, LPCTSTR ownAlias, LPCTSTR foreignAlias, BOOL forceInner) {
    if (!IsForeignKey()) return FALSE;
    CString ownSide(ownAlias);
    if (ownSide.IsEmpty()) {
        if (m_owner)
            m_owner->GetTableAlias(ownSide);
        else if (!GetColumnName(ownSide, m_tableId))
            return FALSE;
    }
    ownSide += L".";
    CString foreignSide(foreignAlias);
    if (foreignSide.IsEmpty() && !GetColumnName(foreignSide, m_foreignTableId)) return FALSE;
    foreignSide += L".";
    CString ownColumn, foreignColumn;
    if (!GetColumnName(ownColumn, 0)) return FALSE;
    if (!GetColumnName(foreignColumn, m_foreignColumnId)) return FALSE;
    CString oper = L"=";
    CString outerOperator;
    if (!m_required && !forceInner && GetOuterJoinOperator(outerOperator)) oper = outerOperator;
    CString own = ownSide + ownColumn;
    QuoteColumnName(own, ownSide);
    CString foreign = foreignSide + foreignColumn;
    QuoteColumnName(foreign, foreignSide);
    out = own + oper + foreign;
    return TRUE;
}

BOOL CFieldInformation::GetExtraJoinCondition(CString&, LPCTSTR, LPCTSTR, BOOL) { return FALSE; }

BOOL CFieldInformation::GetFixedListCondition(CString&) { return FALSE; }

BOOL CFieldInformation::GetOrderByColumn(CString& out, LPCTSTR alias, BOOL ascending) {
    if (!GetPrefixedName(out, alias)) return FALSE;
    if (!ascending) out += L" DESC";
    return TRUE;
}

BOOL CFieldInformation::FinishSelectColumn(CString&) { return TRUE; }

BOOL CFieldInformation::FormatSqlLiteral(CString& literal) {
    if (!literal.IsEmpty() && literal[0] == L'\'' && IsCharacterType(m_type) && m_owner) {
        CString prefix, suffix;
        m_owner->GetLiteralAffixes(prefix, suffix);
        if (!prefix.IsEmpty() || !suffix.IsEmpty()) literal = prefix + literal + suffix;
    }
    return TRUE;
}

BOOL CFieldInformation::GetOuterJoinOperator(CString& op) {
    op.Empty();
    return FALSE;
}

BOOL CFieldInformation::GetSqlValueText(CString& name, CString& literal) {
    if (IsLongData() && NeedsParameter()) {
        literal = L"?";
    } else if (m_newValue.IsEmpty()) {
        literal = L"NULL";
    } else if (IsQuotedType() || m_type == DBFT_TIMESTAMP) {
        CString operand(m_newValue);
        EscapeQuotes(operand);
        literal = L"'" + operand + L"'";
    } else {
        if (!IsWellFormedUnquoted(m_newValue)) return FALSE;
        literal = m_newValue;
    }
    name = m_name;
    return FormatSqlLiteral(literal);
}

BOOL CFieldInformation::GetBoundValue(BOOL useValue, int& kind, CString& text, BOOL& isNull) const {
    const CString& value = useValue ? m_value : m_newValue;
    text = value;
    isNull = value.IsEmpty();
    switch (m_type) {
    case DBFT_INT:
    case DBFT_SMALLINT:
    case DBFT_DOUBLE:
    case DBFT_FLOAT: {
        kind = DBFT_INT;
        if (isNull) return TRUE;
        // Only what the literal would write: a well-formed number, without the blanks around it.
        if (!IsSqlNumberText(value)) return FALSE;
        text.Trim(L" \t");
        // A whole number of up to 18 digits is an integer of 64 bits; any other number travels
        // as its decimal text, which the database reads as it reads the literal.
        const int start = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
        const int digits = text.GetLength() - start;
        bool whole = digits >= 1 && digits <= 18;
        for (int i = start; whole && i < text.GetLength(); ++i) whole = text[i] >= L'0' && text[i] <= L'9';
        if (!whole) kind = DBFT_DOUBLE;
        return TRUE;
    }
    case DBFT_CHAR:
    case DBFT_VARCHAR:
    case DBFT_BLOBVARCHAR: {
        kind = DBFT_VARCHAR;
        if (NeedsParameter()) {
            // Long text: by its length (the value or the long-value buffer's text).
            kind = DBFT_BLOBVARCHAR;
            isNull = FALSE;
            return TRUE;
        }
        // A text written bare (a derived field's own literal form) keeps its literal.
        if (!IsQuotedType()) return FALSE;
        if (m_owner) {
            CString prefix, suffix;
            m_owner->GetLiteralAffixes(prefix, suffix);
            if (!prefix.IsEmpty() || !suffix.IsEmpty()) return FALSE;
        }
        if (isNull && m_required) isNull = FALSE;  // written as the empty text
        return TRUE;
    }
    case DBFT_BLOBBINARY:
        if (NeedsParameter()) {
            kind = DBFT_BLOBBINARY;  // the long-value buffer's bytes
            isNull = FALSE;
            return TRUE;
        }
        // Without bytes only the empty value (NULL) has a bound form.
        kind = DBFT_VARCHAR;
        return isNull && GetLongValueBytes() == 0;
    case DBFT_DATE:
    case DBFT_TIME:
    case DBFT_SMALLTIME:
    case DBFT_DATETIME:
    case DBFT_SMALLDATETIME:
        kind = m_type == DBFT_DATE                                 ? DBFT_DATE
               : m_type == DBFT_TIME || m_type == DBFT_SMALLTIME ? DBFT_TIME
                                                                   : DBFT_DATETIME;
        if (isNull) return TRUE;
        // The text of the literal's escape: the same checks, the same date.
        return GetDateTimeText(value, text);
    default:
        return FALSE;
    }
}

BOOL CFieldInformation::GetDateTimeText(const CString&, CString&) const { return FALSE; }

// ---- new key ------------------------------------------------------------------------

BOOL CFieldInformation::GetNewKeyValue(CString& key) {
    if (m_notStored || !m_owner) return FALSE;
    CString query;
    const bool maxForm = m_type != DBFT_VARCHAR;
    if (!maxForm) {
        query = L"SELECT NEWID()";
    } else {
        CString name;
        if (!GetColumnName(name, 0)) return FALSE;
        QuoteColumnName(name, L"");
        CString table;
        m_owner->GetTableName(table);
        query = L"SELECT (MAX(%FLD) + 1) FROM %TABLE";
        query.Replace(L"%FLD", name);
        query.Replace(L"%TABLE", table);
    }
    CSQLObject* sql = m_owner->GetSQLObject();
    if (!sql) return FALSE;
    std::unique_ptr<CSQLObject> statement(sql->Clone());
    if (!statement) return FALSE;
    CString result;
    if (!statement->ExecDirect(query) || !statement->FetchNext() || !statement->GetColumnText(1, result, DBFT_VARCHAR))
        return FALSE;
    if (maxForm && (result.IsEmpty() || LeadingNumber(result) == 0)) result = L"1";
    key = result;
    return TRUE;
}

// ---- copies ------------------------------------------------------------------------------

void CFieldInformation::CopyFrom(const CFieldInformation& other) {
    if (&other == this) return;
    CopyPermissions(other);
    UINT tableId, columnId, type, size, relationId, foreignTableId, foreignColumnId;
    BOOL required, primaryKey;
    other.GetAttributes(tableId, columnId, type, size, required, primaryKey, relationId, foreignTableId,
                        foreignColumnId);
    SetAttributes(tableId, columnId, type, size, required, primaryKey, relationId, foreignTableId, foreignColumnId);
    m_value = other.m_value;
    m_newValue = other.m_newValue;
    m_newKeyOnInsert = other.IsNewKeyOnInsert();
    m_notStored = other.IsNotStored();
    m_owner = nullptr;
    CString name;
    other.GetColumnName(name, 0);
    SetNameText(name);
}

CFieldInformation* CFieldInformation::Clone() const {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    if (!factory) return nullptr;
    CFieldInformation* copy = factory->CreateFieldInformation();
    if (copy) copy->CopyFrom(*this);
    return copy;
}

// ---- CODBCFieldInformation -----------------------------------------------------------------

BOOL CODBCFieldInformation::FormatSqlLiteral(CString& literal) {
    if (!CFieldInformation::FormatSqlLiteral(literal)) return FALSE;
    if (literal.IsEmpty() || literal[0] != L'\'') return TRUE;
    CString inner(literal);
    inner.Trim(L'\'');
    LPCWSTR escape = m_type == DBFT_DATE                                 ? L"{d '"
                     : m_type == DBFT_TIME || m_type == DBFT_SMALLTIME ? L"{t '"
                     : m_type == DBFT_DATETIME || m_type == DBFT_SMALLDATETIME ? L"{ts '"
                                                                               : nullptr;
    if (!escape) return TRUE;
    CString text;
    if (!GetDateTimeText(inner, text)) return FALSE;
    literal = escape + text + L"'}";
    return TRUE;
}

BOOL CODBCFieldInformation::GetDateTimeText(const CString& value, CString& text) const {
    switch (m_type) {
    case DBFT_DATE: {
        // A text that is no date value would be formatted as some other date.
        CDate checked;
        if (!ReadDate(value, checked)) return FALSE;
        text = FormatDateValue(value, CString(L"YYYY-MM-DD"));
        return !text.IsEmpty();
    }
    case DBFT_TIME:
    case DBFT_SMALLTIME:
        if (value.GetLength() < 5) return FALSE;
        text = value;
        if (text.GetLength() == 5) text += L":00";
        return TRUE;
    case DBFT_DATETIME:
    case DBFT_SMALLDATETIME: {
        // A time part out of range ("23:60", "24:00") is no value of the column: refused, not
        // thrown by the time class nor read as midnight.
        const int blank = value.Find(L' ');
        if (blank >= 0) {
            int hour = -1, minute = -1, second = -1;
            SplitTimeText(value.Mid(blank + 1), hour, minute, second);
            if (hour > 23 || minute > 59 || second > 59) return FALSE;
        }
        CDateTime when;
        when.SetDate(CDate(1980, 1, 1));
        when.SetValueString(value);
        return when.FormatWithMask(text, CString(L"YYYY-MM-DD HH:NN:SS"), FALSE);
    }
    default:
        return FALSE;
    }
}

BOOL CODBCFieldInformation::GetOuterJoinOperator(CString& op) {
    op = L"*=";
    return TRUE;
}
