// Query conditions and user SQL placeholders of CSuperPersistentObject (see superpersistent.h).
#include <algorithm>
#include <cwctype>
#include <string>

#include "framework/core/strhelpers.h"
#include "framework/data/conditionsources.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/identquote.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Replaces every marker `prefix` + digits (the whole run of digits) for which `value` gives
// a replacement; others stay. `value` gets the digits as written; FALSE from it stops the
// walk and makes the whole call FALSE.
template <class Value>
BOOL ReplaceNumberedMarkers(CString& text, wchar_t prefix, Value&& value) {
    std::wstring source(static_cast<LPCTSTR>(text));
    std::wstring out;
    out.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        if (source[i] == prefix && i + 1 < source.size() && IsDigit(source[i + 1])) {
            std::size_t end = i + 1;
            while (end < source.size() && IsDigit(source[end])) ++end;
            const std::wstring digits = source.substr(i + 1, end - i - 1);
            CString replacement;
            bool replace = false;
            if (!value(digits, replacement, replace)) return FALSE;
            out += replace ? std::wstring(static_cast<LPCTSTR>(replacement)) : source.substr(i, end - i);
            i = end;
        } else {
            out += source[i++];
        }
    }
    text = out.c_str();
    return TRUE;
}

// The id a marker names: digits written without leading zeros, at most 0xFFFF; else FALSE.
bool MarkerId(const std::wstring& digits, WORD& id) {
    if (digits.empty() || (digits.size() > 1 && digits[0] == L'0') || digits.size() > 5) return false;
    const unsigned long number = std::stoul(digits);
    if (number > 0xFFFF) return false;
    id = static_cast<WORD>(number);
    return true;
}

}  // namespace

// ---- typed search text ------------------------------------------------------------------------

BOOL CSuperPersistentObject::BuildSearchCondition(CString& condition, const orv::TextOrId& search,
                                                  const std::vector<CConditionFieldLink*>* links, TCHAR separator) {
    condition.Empty();
    CString text;
    search.Resolve(text);
    if (text.IsEmpty() || !links) return TRUE;
    CString separatorText;
    separatorText += (text.Find(static_cast<TCHAR>(1)) >= 0) ? static_cast<TCHAR>(1) : separator;
    CStringArray parts;
    SplitString(text, parts, separatorText);
    const std::size_t count = std::min(static_cast<std::size_t>(parts.GetSize()), links->size());
    CString result;
    for (std::size_t i = 0; i < count; ++i) {
        CConditionFieldLink* link = (*links)[i];
        CFieldInformation* field = link ? link->GetFieldInformation() : nullptr;
        CFieldInformation* copy = field ? field->Clone() : nullptr;
        if (!copy) {
            condition.Empty();
            return TRUE;
        }
        const CString part = parts[static_cast<INT_PTR>(i)];
        CString alias;
        field->GetOwnerAlias(alias);
        CString one;
        const UINT type = copy->GetType();
        copy->SetValue(part);
        if (type == DBFT_CHAR || type == DBFT_VARCHAR) {
            // The typed "%", "_" and "!" match only themselves.
            copy->SetValue(orv::data::SearchPatternOf(part, orv::data::kLikeEscape));
            if (!part.IsEmpty() && copy->GetCondition(one, alias, L"LIKE", TRUE)) one += orv::data::LikeEscapeClause();
        } else {
            CString processed = part;
            if (!copy->IsQuotedType() && type != DBFT_BLOBBINARY) {  // 0-4
                if (type == DBFT_DOUBLE || type == DBFT_FLOAT) {
                    int first = 0;
                    while (first < part.GetLength() && !IsDigit(part[first])) ++first;
                    if (first < part.GetLength()) processed = part.Mid(first);
                    TCHAR decimalSeparator = L'.';
                    short decimals = 2;
                    if (link->GetNumberFormat(decimalSeparator, decimals) && decimalSeparator != L'.')
                        processed.Replace(CString(decimalSeparator), CString(L"."));
                    copy->SetDoubleValue(std::wcstod(processed, nullptr), decimals);
                } else {
                    KeepLeadingDigits(processed);
                    copy->SetValue(processed);
                }
            } else if (type == DBFT_BLOBBINARY) {
                KeepLeadingDigits(processed);
                copy->SetValue(processed);
            }
            if (!processed.IsEmpty()) copy->GetCondition(one, alias, L"=", TRUE);
        }
        delete copy;
        if (!one.IsEmpty()) {
            if (!result.IsEmpty()) result += L" AND ";
            result += one;
        }
    }
    condition = result;
    return TRUE;
}

// ---- user SQL placeholders ---------------------------------------------------------------------

BOOL CSuperPersistentObject::PrepareUserSql(CString& sql) {
    return SubstituteSqlPlaceholders(sql) && ResolveFieldMarkers(sql);
}

BOOL CSuperPersistentObject::SubstituteSqlPlaceholders(CString& sql) {
    if (sql.IsEmpty() || sql.Find(L'@') < 0) return TRUE;
    CString alias;
    GetTableAlias(alias);
    CString work = sql;
    work.Replace(L"@THISTABLE", alias);
    if (!ReplaceNumberedMarkers(work, L'@', [this](const std::wstring& digits, CString& out, bool& replace) {
            WORD id = 0;
            if (!MarkerId(digits, id) || m_links.find(id) == m_links.end()) return TRUE;
            CSuperPersistentObject* linked = GetLinkedObject(id);
            if (!linked) return TRUE;
            linked->GetTableAlias(out);
            replace = true;
            return TRUE;
        }))
        return FALSE;
    sql = work;
    return TRUE;
}

BOOL CSuperPersistentObject::ResolveFieldMarkers(CString& sql) {
    if (sql.IsEmpty() || sql.Find(L'#') < 0) return TRUE;
    CString work = sql;
    if (!ReplaceNumberedMarkers(work, L'#', [this](const std::wstring& digits, CString& out, bool& replace) {
            WORD id = 0;
            if (!MarkerId(digits, id)) return TRUE;
            CFieldInformation* field = GetField(id);
            if (!field) return TRUE;
            CString value = field->GetNewValueText();
            const UINT type = field->GetType();
            const bool hex = type == DBFT_BLOBBINARY || type == DBFT_TIMESTAMP;  // written without quotes
            if (!value.IsEmpty() && (!field->IsQuotedType() || hex)) {
                // A number is written as it stands; anything else would become SQL text.
                const bool ok = hex ? IsSqlHexText(value) : IsSqlNumberText(value);
                if (!ok) return FALSE;
            }
            field->EscapeQuotes(value);
            out = value;
            replace = true;
            return TRUE;
        }))
        return FALSE;
    sql = work;
    return TRUE;
}

// ---- conditions of records, definitions, links and the stored condition -------------------------------

CString CSuperPersistentObject::ConditionWithValue(CFieldInformation* field, const CString& value, LPCTSTR alias,
                                                   LPCTSTR op) {
    const CString saved = field->GetValueText();
    field->SetValue(value);
    CString condition;
    if (!field->GetCondition(condition, alias, op, TRUE)) condition.Empty();
    field->SetValue(saved);
    return condition;
}

BOOL CSuperPersistentObject::BuildValueConditions(CStringArray& conditions, const CMapWordToString& record,
                                                  BOOL equal) {
    conditions.RemoveAll();
    CString alias;
    GetTableAlias(alias);
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        CFieldInformation* field = GetField(id);
        if (!field) continue;
        const CString condition = ConditionWithValue(field, value, alias, equal ? L"=" : L"<>");
        if (!condition.IsEmpty()) conditions.Add(condition);
    }
    return conditions.GetSize() > 0;
}

void CSuperPersistentObject::AddCriteriaOf(const CConditionDefinition* definition, CStringArray& conditions,
                                           CPtrArray& fields) {
    if (!definition) return;
    const CMapWordToString& values = definition->GetCriteriaValues();
    const CMapWordToString& operators = definition->GetCriteriaOperators();
    POSITION pos = values.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        values.GetNextAssoc(pos, id, value);
        CFieldInformation* field = FindFieldInTree(id);
        if (!field) continue;
        CString op;
        if (!operators.Lookup(id, op) || op.IsEmpty()) op = L"=";
        CString alias;
        field->GetOwnerAlias(alias);
        const CString condition = ConditionWithValue(field, value, alias, op);
        if (condition.IsEmpty()) continue;
        conditions.Add(condition);
        fields.Add(field);
    }
}

void CSuperPersistentObject::AddListCriteria(const CConditionDefinition* definition, CStringArray& conditions,
                                             CPtrArray& fields) {
    AddCriteriaOf(definition, conditions, fields);
}

void CSuperPersistentObject::AddDefinitionCriteria(const CConditionDefinition* definition, CStringArray& conditions,
                                                   CPtrArray& fields) {
    AddCriteriaOf(definition, conditions, fields);
}

void CSuperPersistentObject::AddLinkConditions(CStringArray& conditions, const std::vector<CConditionFieldLink*>* links,
                                               CPtrArray& fields, std::map<WORD, CFieldInformation*>* linkFields) {
    if (!links) return;
    for (CConditionFieldLink* link : *links) {
        CFieldInformation* field = link ? link->GetFieldInformation() : nullptr;
        if (!field) continue;
        CString op = link->GetFilterOperator();
        const CString value = link->GetFilterValue();
        CString upper = op;
        upper.MakeUpper();
        const bool nullTest = upper.Left(2) == L"IS";
        if ((op.IsEmpty() || value.IsEmpty()) && !nullTest) continue;
        // The field reads a NULL test in capitals only ("is not null" would become IS NULL).
        if (nullTest) op = upper;
        if (!IsFieldInTree(field)) continue;
        CString alias;
        field->GetOwnerAlias(alias);
        const CString condition = ConditionWithValue(field, value, alias, op);
        if (condition.IsEmpty()) continue;
        conditions.Add(condition);
        fields.Add(field);
        if (linkFields && !field->IsRequired() && field->GetRelationId() != 0)
            (*linkFields)[static_cast<WORD>(field->GetRelationId())] = field;
    }
}

void CSuperPersistentObject::AddStoredCondition(CStringArray& conditions) {
    CString condition;
    GetStoredCondition().Resolve(condition);
    if (!condition.IsEmpty()) conditions.Add(condition);
}

// ---- fields of the linked-object tree -----------------------------------------------------------

CFieldInformation* CSuperPersistentObject::FindFieldInTree(WORD fieldId) {
    std::vector<const CSuperPersistentObject*> visited;
    return FindFieldInTreeGuarded(fieldId, visited);
}

CFieldInformation* CSuperPersistentObject::FindFieldInTreeGuarded(WORD fieldId,
                                                                  std::vector<const CSuperPersistentObject*>& visited) {
    if (std::find(visited.begin(), visited.end(), this) != visited.end()) return nullptr;
    visited.push_back(this);
    if (CFieldInformation* own = GetField(fieldId)) return own;
    for (auto& [link, object] : m_linkedObjects)
        if (object)
            if (CFieldInformation* found = object->FindFieldInTreeGuarded(fieldId, visited)) return found;
    return nullptr;
}

BOOL CSuperPersistentObject::IsFieldInTree(const CFieldInformation* field) {
    std::vector<const CSuperPersistentObject*> visited;
    return IsFieldInTreeGuarded(field, visited);
}

BOOL CSuperPersistentObject::IsFieldInTreeGuarded(const CFieldInformation* field,
                                                  std::vector<const CSuperPersistentObject*>& visited) {
    if (!field || std::find(visited.begin(), visited.end(), this) != visited.end()) return FALSE;
    visited.push_back(this);
    for (auto& [id, own] : m_fields)
        if (own == field) return TRUE;
    for (auto& [link, object] : m_linkedObjects)
        if (object && object->IsFieldInTreeGuarded(field, visited)) return TRUE;
    return FALSE;
}
