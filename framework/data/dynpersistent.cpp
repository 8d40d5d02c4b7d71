#include "framework/data/dynpersistent.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/identquote.h"
#include "framework/data/odbcapi.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqlobject.h"
#include "framework/views/listdef.h"

IMPLEMENT_DYNAMIC(CDynamicPersistentObject, CSuperPersistentObject)

namespace {

const wchar_t kSettingsSection[] = L"Settings";
const wchar_t kIgnoreRowsAffected[] = L"IgnoreRowsAffected";

// Sets or clears the block of the fast forward-only cursor of an application SQL object.
void SetFastCursorBlock(CSQLObject* sql, BOOL on) {
    if (auto* app = dynamic_cast<COVSQLObject*>(sql)) app->SetFastCursorBlock(on);
}

// The filter's condition in brackets, so that an OR in it cannot widen the condition it is
// joined to (a DELETE of one row must not reach the rows the OR names). The bracket closes on
// a line of its own, after a "--" comment that may end the filter.
CString BracketedCondition(const CString& condition) { return L"(" + condition + L"\n)"; }

}  // namespace

int FindFilterOrderBy(const CString& filter) {
    wchar_t quote = 0;
    int depth = 0;
    for (int i = 0; i < filter.GetLength(); ++i) {
        const wchar_t c = filter[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == L'\'' || c == L'"') {
            quote = c;
        } else if (c == L'(') {
            ++depth;
        } else if (c == L')') {
            if (depth > 0) --depth;
        } else if (depth == 0 && (c == L'o' || c == L'O') && (i == 0 || !std::iswalnum(static_cast<wint_t>(filter[i - 1]))) &&
                   filter.Mid(i, 8).CompareNoCase(L"order by") == 0) {
            return i;
        }
    }
    return -1;
}

CDynamicPersistentObject::CDynamicPersistentObject() {
    CString alias;
    GetTableAlias(alias);
    if (alias.GetLength() < 3) SetTableAlias(alias + L"OV");
    m_ownDefinitionsOnly = TRUE;
    if (CSuperApp* app = GetSuperApp()) {
        const int value = static_cast<int>(app->GetProfileInt(kSettingsSection, kIgnoreRowsAffected, -1));
        if (value == -1) app->WriteProfileInt(kSettingsSection, kIgnoreRowsAffected, 0);
        m_ignoreRowsAffected = value == 1;
    }
}

CDynamicPersistentObject::~CDynamicPersistentObject() {
    for (auto& [id, child] : m_children) delete child;
    m_children.clear();
}

void CDynamicPersistentObject::SetChildRecord(WORD id, CDynamicPersistentObject* child) {
    auto it = m_children.find(id);
    if (it != m_children.end()) {
        if (it->second == child) return;
        delete it->second;
        m_children.erase(it);
    }
    if (child) m_children[id] = child;
}

CDynamicPersistentObject* CDynamicPersistentObject::GetChildRecord(WORD id) const {
    auto it = m_children.find(id);
    return it == m_children.end() ? nullptr : it->second;
}

void CDynamicPersistentObject::SetQuoteChar(LPCTSTR quote) {
    const CString text = quote ? quote : L"";
    SetQuoteString(text);
    SetQuoteIdentifiers(!text.IsEmpty());
}

// ---- statements ----------------------------------------------------------------------------------

CString CDynamicPersistentObject::GetFilterCondition(CString* orderBy) const {
    if (orderBy) orderBy->Empty();
    CString condition = m_whereFilter;
    const int order = FindFilterOrderBy(condition);
    if (order >= 0) {
        if (orderBy) *orderBy = condition.Mid(order);
        condition = condition.Left(order);
    }
    CString trimmed = condition;
    trimmed.Trim();
    return trimmed.IsEmpty() ? CString() : BracketedCondition(condition);
}

void CDynamicPersistentObject::AppendFilter(CString& sql, BOOL noFilter, BOOL keepOrderBy) const {
    if (noFilter || m_whereFilter.IsEmpty()) return;
    CString orderBy;
    const CString condition = GetFilterCondition(&orderBy);
    if (!condition.IsEmpty()) sql += L" and " + condition;
    // A DELETE takes no ORDER BY on most servers.
    if (keepOrderBy && !orderBy.IsEmpty()) sql += L" " + orderBy;
}

BOOL CDynamicPersistentObject::BuildSelectStatement(CString& sql, CMapWordToString* key) {
    if (!CSuperPersistentObject::BuildSelectStatement(sql, key)) return FALSE;
    AppendFilter(sql, m_noFilterOnSelect, TRUE);
    return TRUE;
}

BOOL CDynamicPersistentObject::BuildBoundSelectStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
    bound = FALSE;
    if (!m_noFilterOnSelect && m_whereFilter.Find(L'?') >= 0) return BuildSelectStatement(sql, key);
    // Falls back to BuildSelectStatement (filter included) when a value has no bound form.
    if (!CSuperPersistentObject::BuildBoundSelectStatement(sql, key, bound)) return FALSE;
    if (bound) AppendFilter(sql, m_noFilterOnSelect, TRUE);
    return TRUE;
}

BOOL CDynamicPersistentObject::ReplaceMarkers(CString& command, const std::vector<CFieldInformation*>& fields,
                                              std::vector<std::pair<CFieldInformation*, int>>& parameters) {
    const std::wstring source(static_cast<LPCTSTR>(command));
    std::wstring out;
    std::map<CFieldInformation*, CString> literals;
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t at = source.find(L"'@", i);
        if (at == std::wstring::npos) {
            out += source.substr(i);
            break;
        }
        out += source.substr(i, at - i);
        CFieldInformation* match = nullptr;
        std::size_t length = 0;
        for (CFieldInformation* field : fields) {
            if (!field || field->GetName().IsEmpty()) continue;
            const std::wstring marker = L"'@" + std::wstring(static_cast<LPCTSTR>(field->GetName())) + L"'";
            if (marker.size() > length && source.compare(at, marker.size(), marker) == 0) {
                match = field;
                length = marker.size();
            }
        }
        if (!match) {
            out += source[at];
            i = at + 1;
            continue;
        }
        auto known = literals.find(match);
        if (known == literals.end()) {
            CString name, literal;
            if (!match->GetSqlValueText(name, literal)) return FALSE;  // no literal: the command is refused
            known = literals.emplace(match, literal).first;
        }
        if (match->NeedsParameter() && known->second == L"?") parameters.emplace_back(match, static_cast<int>(at));
        out += static_cast<LPCTSTR>(known->second);
        i = at + length;
    }
    command = out.c_str();
    return TRUE;
}

BOOL CDynamicPersistentObject::ReplaceFieldMarker(CFieldInformation* field, CString& command,
                                                  std::vector<std::pair<CFieldInformation*, int>>& positions) {
    std::vector<std::pair<CFieldInformation*, int>> found;
    if (!ReplaceMarkers(command, {field}, found)) return FALSE;
    for (const auto& entry : found) {
        auto at = std::find_if(positions.begin(), positions.end(),
                               [&entry](const auto& listed) { return listed.second > entry.second; });
        m_longParameters.InsertAt(at - positions.begin(), entry.first);
        positions.insert(at, entry);
    }
    return TRUE;
}

BOOL CDynamicPersistentObject::BuildUserCommand(CString& sql, const CString& command, CMapWordToString* record) {
    m_longParameters.RemoveAll();
    if (record && record->GetCount() > 0) {
        SetValuesFromRecord(*record, FALSE);
        SetValuesFromRecord(*record, TRUE);
    }
    return ReplaceAllMarkers(sql, command);
}

BOOL CDynamicPersistentObject::ReplaceAllMarkers(CString& sql, const CString& command) {
    std::vector<CFieldInformation*> fields;
    for (auto& [id, field] : m_fields) fields.push_back(field);
    CString work = command;
    std::vector<std::pair<CFieldInformation*, int>> parameters;
    m_longParameters.RemoveAll();
    if (!ReplaceMarkers(work, fields, parameters)) return FALSE;
    for (const auto& entry : parameters) m_longParameters.Add(entry.first);
    sql = work;
    return TRUE;
}

BOOL CDynamicPersistentObject::BuildDeleteStatement(CString& sql, CMapWordToString* key) {
    if (!m_deleteCommand.IsEmpty()) return BuildUserCommand(sql, m_deleteCommand, key);
    const BOOL built = CSuperPersistentObject::BuildDeleteStatement(sql, key);
    AppendFilter(sql, m_noFilterOnDelete, FALSE);
    return built;
}

BOOL CDynamicPersistentObject::BuildUpdateStatement(CString& sql, CMapWordToString* key) {
    if (!m_updateCommand.IsEmpty()) return BuildUserCommand(sql, m_updateCommand, key);
    return CSuperPersistentObject::BuildUpdateStatement(sql, key);
}

BOOL CDynamicPersistentObject::BuildInsertStatement(CString& sql) {
    if (m_insertCommand.IsEmpty()) return CSuperPersistentObject::BuildInsertStatement(sql);
    m_longParameters.RemoveAll();
    for (auto& [id, field] : m_fields) {
        if (!field->IsNewKeyOnInsert()) continue;
        CString key = field->GetNewValueText();
        if (!field->GetNewKeyValue(key)) return FALSE;
        field->SetNewValue(key);
    }
    return ReplaceAllMarkers(sql, m_insertCommand);
}

// ---- save ----------------------------------------------------------------------------------------

BOOL CDynamicPersistentObject::BuildBoundInsertStatement(CString& sql, BOOL& bound) {
    bound = FALSE;
    if (!m_insertCommand.IsEmpty()) return BuildInsertStatement(sql);
    return CSuperPersistentObject::BuildBoundInsertStatement(sql, bound);
}

BOOL CDynamicPersistentObject::BuildBoundUpdateStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
    bound = FALSE;
    if (!m_updateCommand.IsEmpty()) return BuildUpdateStatement(sql, key);
    return CSuperPersistentObject::BuildBoundUpdateStatement(sql, key, bound);
}

BOOL CDynamicPersistentObject::SaveRecord(CMapWordToString* key, long long* rowsAffected) {
    CString sql;
    BOOL answer = FALSE;
    // The values as bound parameters of a kept statement where they all have a bound form, but
    // not while the statements are traced: the trace shows each with its values.
    BOOL bound = FALSE;
    const int prepared = PrepareSave(key, rowsAffected, sql, answer, m_traceLines ? nullptr : &bound);
    if (prepared <= 0) return prepared == 0 ? answer : FALSE;
    if (m_sqlObject) {
        SetFastCursorBlock(m_sqlObject, TRUE);
        auto* odbc = dynamic_cast<CODBCObject*>(m_sqlObject);
        // (The kept statements stay: the free would drop them.)
        if (odbc && odbc->IsMySQLFamily() && !bound)
            odbc->FreeStatement();
        else
            m_sqlObject->CloseStatement();
    }
    if (m_traceLines) m_traceLines->Add(L"Trace: " + sql);
    CSQLObject* query = GetSQLObject();
    if (!query) return FALSE;
    query->SetRowsetSize(1);
    BOOL ok;
    long long rows = -1;
    if (bound) {
        ok = query->ExecuteKept(sql, [this] { return BindStatementValues(); }, rows);
    } else if (!HasStatementParameters()) {
        ok = query->ExecDirect(sql, FALSE, FALSE, DBCURSOR_BEST);
    } else {
        ok = query->Prepare(sql, FALSE, DBCURSOR_BEST) && BindStatementParameters() &&
             query->Execute(FALSE, m_dataCallback, m_dataContext);
    }
    if (!ok) {
        SetFastCursorBlock(query, FALSE);
        return FALSE;
    }
    if (!bound) {
        rows = query->GetRowCount();
        query->CloseStatement();
    }
    SetFastCursorBlock(query, FALSE);
    if (rows == -1) {
        if (!m_ignoreRowsAffected) {
            if (rowsAffected) *rowsAffected = -1;
            return FALSE;
        }
        rows = 1;
    }
    if (rowsAffected) *rowsAffected = rows;
    for (auto& [id, field] : m_fields) field->AcceptNewValue();
    return TRUE;
}

// ---- reading -------------------------------------------------------------------------------------

BOOL CDynamicPersistentObject::ReadValuesFromQuery() {
    m_readErrors.Empty();
    CSQLObject* query = m_sqlObject;
    if (!query) return FALSE;
    CString value;  // one buffer for every column of the row
    for (INT_PTR i = 0; i < m_selectedFields.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(m_selectedFields[i]);
        const int column = static_cast<int>(i) + 1;
        const UINT type = field->GetType();
        if (!IsLongDataType(static_cast<int>(type))) {
            if (!query->GetColumnText(column, value, static_cast<int>(type))) {
                m_readErrors += L"can't read data for column:" + field->GetName();
                continue;
            }
            field->SetValue(value);
        } else if (!ReadLongColumn(field, column, field->UsesBlob())) {
            return FALSE;
        }
        const LPCTSTR text = field->GetValueText();
        const std::size_t length = text ? std::wcslen(text) : 0;
        if (length > 0 && text[length - 1] == L' ') {
            CString trimmed(text);
            trimmed.TrimRight();
            field->SetValue(trimmed);
        }
    }
    return TRUE;
}

CSQLObject* CDynamicPersistentObject::OpenQuery(LPCTSTR sql, BOOL bindColumns, BOOL scrollable, int rowsetSize,
                                                int cursorKind) {
    if (CSQLObject* query = GetSQLObject()) query->SetAsyncExecution(FALSE);
    return CSuperPersistentObject::OpenQuery(sql, bindColumns, scrollable, rowsetSize, cursorKind);
}

CSQLObject* CDynamicPersistentObject::OpenKeptQuery(LPCTSTR sql) {
    if (CSQLObject* query = GetSQLObject()) query->SetAsyncExecution(FALSE);
    return CSuperPersistentObject::OpenKeptQuery(sql);
}

CSQLObject* CDynamicPersistentObject::OpenList(CMapWordToString* criteria) {
    CString sql;
    if (!BuildListQuery(sql, criteria)) return nullptr;
    return OpenQuery(sql, TRUE, m_blockFetch, m_blockFetch ? m_pageSize : 1, DBCURSOR_BEST);
}

// ---- fields ------------------------------------------------------------------------------------------

CFieldInformation* CDynamicPersistentObject::FindFieldByName(LPCTSTR name) const {
    if (!name || !*name) return nullptr;
    NameIndex& index = m_nameIndex;
    const unsigned long long renames = CFieldInformation::RenameSerial();
    if (!index.built || index.fieldSet != FieldSetSerial() || index.renames != renames) {
        // A name compares up to its first NUL, as a C text does.
        index.firsts.clear();
        index.fields.clear();
        index.fields.reserve(m_fields.size());
        for (const auto& [id, field] : m_fields)
            index.fields.push_back({std::wstring(field->GetName().GetString()), field, false});
        for (std::size_t i = 0; i < index.fields.size(); ++i) {
            NamedField& entry = index.fields[i];
            if (!entry.name.empty()) entry.first = index.firsts.try_emplace(entry.name, i).second;
        }
        index.last = 0;
        index.built = true;
        index.fieldSet = FieldSetSerial();
        index.renames = renames;
    }
    if (index.fields.empty()) return nullptr;
    const std::wstring_view wanted(name);
    NamedField& previous = index.fields[index.last];
    const NamedField& guess = index.fields[previous.next];
    if (guess.first && guess.name == wanted) {
        index.last = previous.next;
        return guess.field;
    }
    const auto found = index.firsts.find(wanted);
    if (found == index.firsts.end()) return nullptr;
    previous.next = found->second;
    index.last = found->second;
    return index.fields[found->second].field;
}

BOOL CDynamicPersistentObject::GetFieldNamesAndValues(CStringArray& names, CStringArray& values,
                                                      BOOL keysOnly) const {
    INT_PTR count = 0;
    for (auto& [id, field] : m_fields)
        if (!keysOnly || field->IsPrimaryKey()) ++count;
    // Sized once: each name and value is written into its place (over what arrays kept from
    // an earlier row held, so that their texts' memory serves again).
    names.SetSize(count);
    values.SetSize(count);
    INT_PTR at = 0;
    for (auto& [id, field] : m_fields) {
        if (keysOnly && !field->IsPrimaryKey()) continue;
        names[at] = field->GetName();
        // A value in the long-value buffer reads as UTF-16 text up to its first NUL (binary too).
        if (field->UsesBlob()) {
            values[at] = orv::OdbcTextOf(field->GetBlob()).c_str();
        } else {
            values[at] = field->GetValueText();
        }
        ++at;
    }
    return count > 0;
}

BOOL CDynamicPersistentObject::IsShortField(CFieldInformation* field) {
    return field && (m_binaryInLists || field->GetType() != DBFT_BLOBBINARY);
}

BOOL CDynamicPersistentObject::CreateDefaultListDefinition() {
    CObjectFactory* factory = GetAppObjectFactory();
    std::unique_ptr<CListDefinition> list(factory ? factory->CreateListDefinition() : nullptr);
    if (!list) return FALSE;
    list->Init(GetDefinitionId(), nullptr, 0, 0);
    for (auto& [id, field] : m_fields) {
        if (!IsShortField(field)) continue;
        CString name;
        field->GetColumnName(name, 0);
        if (!list->AddColumn(id, static_cast<LPCTSTR>(name), 0, 7, 0, 0)) return FALSE;
    }
    if (!AddListDefinition(list.get())) return FALSE;
    list.release();
    return TRUE;
}

CSQLObject* CDynamicPersistentObject::SelectByValues(const CStringArray& columns, BOOL useLike) {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    if (!factory) return nullptr;
    if (m_likeWildcard.IsEmpty()) m_likeWildcard = L"%";
    CString alias;
    GetTableAlias(alias);
    CStringArray conditions;
    for (auto& [id, field] : m_fields) {
        if (!IsShortField(field) || FindInStringArray(field->GetName(), columns, TRUE) < 0) continue;
        CSearchCriteria* criterion =
            factory->CreateSearchCriteria(field, static_cast<int>(field->GetType()), field->IsRequired(), field->GetName());
        if (!criterion) continue;
        criterion->SetOperatorText(nullptr);
        CString op = criterion->GetOperator();
        CString value = field->GetValueText();
        // The operator table may spell the pattern operator in any case.
        CString upper = op;
        upper.MakeUpper();
        bool like = upper.Find(L"LIKE") >= 0;
        bool escaped = false;
        if (value.IsEmpty()) {
            if (!field->IsRequired()) {
                op = L"IS NULL";
                like = false;
            }
        } else if (!useLike) {
            op = L"=";
            like = false;
        } else if (like) {
            // The value's own "%" and "_" match only themselves.
            escaped = m_likeWildcard == L"%";
            if (escaped) value = orv::data::SearchPatternOf(value, orv::data::kLikeEscape);
            value = m_likeWildcard + value + m_likeWildcard;
        }
        criterion->SetValue(value);
        // The field writes the condition (the literal is its own); LIKE adds its own "%".
        CString operand = criterion->GetValue();
        if (like && !operand.IsEmpty() && m_likeWildcard == L"%")
            operand = operand.Left(operand.GetLength() - 1);
        CString condition = ConditionWithValue(field, operand, nullptr, op);
        delete criterion;
        if (condition.IsEmpty()) return nullptr;  // a value that gives no literal selects nothing blindly
        if (escaped) condition += orv::data::LikeEscapeClause();
        conditions.Add(condition);
    }
    const CString filter = GetFilterCondition();
    if (!filter.IsEmpty()) conditions.Add(filter);
    CString joined;
    JoinStrings(joined, conditions, L" AND ");
    const orv::TextOrId savedCondition = GetStoredCondition();
    CString saved;
    savedCondition.Resolve(saved);
    SetStoredCondition(joined);
    CSQLObject* result = OpenList(nullptr);
    SetStoredCondition(saved);
    return result;
}

// ---- clone ---------------------------------------------------------------------------------------------

CSuperPersistentObject* CDynamicPersistentObject::CloneRecord() {
    CDynamicPersistentObject* copy = NewEmptyRecord();
    copy->CopyFrom(*this);
    copy->m_whereFilter = m_whereFilter;
    copy->m_insertCommand = m_insertCommand;
    copy->m_updateCommand = m_updateCommand;
    copy->m_deleteCommand = m_deleteCommand;
    copy->m_noFilterOnSelect = m_noFilterOnSelect;
    copy->m_noFilterOnDelete = m_noFilterOnDelete;
    copy->m_binaryInLists = m_binaryInLists;
    copy->m_moduleFlag = m_moduleFlag;
    copy->m_moduleSetting = m_moduleSetting;
    copy->m_moduleNumber1 = m_moduleNumber1;
    copy->m_moduleNumber2 = m_moduleNumber2;
    if (CDynamicPersistentObject* child = GetChildRecord(DYNOBJ_ATTACHMENT_CHILD)) {
        auto* childCopy = static_cast<CDynamicPersistentObject*>(child->CloneRecord());
        // The copy works on the child's own connection, whichever that is.
        if (childCopy && child->m_sqlObject) {
            childCopy->ReleaseSQLObject();
            childCopy->m_sqlObject = child->m_sqlObject->Clone();
        }
        copy->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, childCopy);
    }
    return copy;
}
