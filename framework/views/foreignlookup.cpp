#include "framework/views/foreignlookup.h"

#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/records.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/identquote.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"

namespace {

// The escape of the LIKE patterns made of typed text.
const wchar_t kPatternEscape[] = L"!";

// The record's entries that name key fields of the object with a value.
CMapWordToString KeyValuesOf(CSuperPersistentObject& object, const CMapWordToString& record) {
    CMapWordToString key;
    CWordArray ids;
    object.GetKeyFieldIds(ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString value;
        if (record.Lookup(ids[i], value) && !value.IsEmpty()) key.SetAt(ids[i], value);
    }
    return key;
}

// The fields typed text narrows, in order.
void SearchedFields(CSuperPersistentObject& lookup, const CEntryForeignFieldDefinition* definition,
                    CPtrArray& fields) {
    CWordArray ids;
    if (lookup.GetListFieldIds(ids) && ids.GetSize() > 0) {
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            if (CFieldInformation* field = lookup.GetField(ids[i])) fields.Add(field);
        if (fields.GetSize() > 0) return;
    }
    if (definition) {
        const CObArray& columns = definition->GetDisplayColumns();
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
            auto* column = static_cast<CViewFieldDefinition*>(columns[i]);
            if (CFieldInformation* field = lookup.GetField(static_cast<WORD>(column->GetFieldId()))) fields.Add(field);
        }
        if (fields.GetSize() > 0) return;
    }
    lookup.ForEachField([&](CFieldInformation* field) {
        const UINT type = field->GetType();
        if (fields.GetSize() == 0 && (type == DBFT_CHAR || type == DBFT_VARCHAR)) fields.Add(field);
    });
}

BOOL IsTextField(const CFieldInformation* field) {
    return field->GetType() == DBFT_CHAR || field->GetType() == DBFT_VARCHAR;
}

// The conditions of the typed text; each text pattern goes to `patterns` for its "?".
BOOL AddSearchConditions(CSuperPersistentObject& lookup, const CEntryForeignFieldDefinition* definition,
                         const CString& search, CStringArray& conditions, std::vector<std::u16string>& patterns) {
    CPtrArray fields;
    SearchedFields(lookup, definition, fields);
    CStringArray parts;
    const WCHAR separator = definition ? definition->GetSeparator() : L'\t';
    SplitString(search, parts, CString(separator));
    for (INT_PTR i = 0; i < parts.GetSize() && i < fields.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(fields[i]);
        const CString& part = parts[i];
        if (part.IsEmpty()) continue;
        CString column;
        if (!field->GetColumnName(column, 0)) return FALSE;
        field->QuoteColumnName(column, nullptr);
        if (IsTextField(field)) {
            conditions.Add(column + L" LIKE ? ESCAPE '" + kPatternEscape + L"'");
            const CString pattern = orv::data::SearchPatternOf(part, kPatternEscape) + L"%";
            patterns.push_back(orv::WideToUtf16(pattern.str()));
            continue;
        }
        // Another field: the part's leading digits, as the field's own literal.
        int end = 0;
        while (end < part.GetLength() && part[end] >= L'0' && part[end] <= L'9') ++end;
        if (end == 0) continue;
        CFieldInformation* copy = field->Clone();
        if (!copy) return FALSE;
        copy->SetValue(part.Left(end));
        CString condition;
        const BOOL written = copy->GetCondition(condition, nullptr, L"=", TRUE);
        delete copy;
        if (!written) return FALSE;
        conditions.Add(condition);
    }
    return TRUE;
}

}  // namespace

BOOL SelectForeignRows(CSuperPersistentObject& lookup, const CEntryForeignFieldDefinition* definition,
                       const CMapWordToString* record, LPCTSTR searchText, BOOL ownCondition) {
    CStringArray conditions;
    std::vector<std::u16string> patterns;
    if (record) {
        CMapWordToString key = KeyValuesOf(lookup, *record);
        if (!key.IsEmpty()) {
            CString condition;
            if (!lookup.BuildKeyCondition(condition, &key, orv::TextOrId())) return FALSE;
            conditions.Add(condition);
        }
    }
    const CString search = searchText ? searchText : L"";
    if (!search.IsEmpty() && !AddSearchConditions(lookup, definition, search, conditions, patterns)) return FALSE;
    if (ownCondition && definition && !definition->GetLookupCondition().IsEmpty()) {
        CString filter = definition->GetLookupCondition();
        if (!lookup.PrepareUserSql(filter)) return FALSE;
        conditions.Add(L"(" + filter + L")");
    }
    CString own;
    lookup.GetStoredCondition().Resolve(own);
    if (!own.IsEmpty()) conditions.InsertAt(0, L"(" + own + L")");
    CString joined;
    JoinStrings(joined, conditions, L" AND ");
    CString sql;
    lookup.SetStoredCondition(joined);
    const BOOL built = lookup.BuildListQuery(sql, nullptr);
    lookup.SetStoredCondition(own);
    if (!built) return FALSE;
    CSQLObject* query = lookup.GetSQLObject();
    if (!query || !query->Prepare(sql, FALSE, 0)) return FALSE;
    const short cType = SqlCTypeOfFieldType(DBFT_VARCHAR);
    const short sqlType = SqlParamTypeOfFieldType(DBFT_VARCHAR);
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::u16string& pattern = patterns[i];
        if (!query->BindInputValue(static_cast<int>(i) + 1, cType, sqlType, pattern.size(), pattern.data(),
                                   static_cast<long long>(pattern.size() * sizeof(char16_t))))
            return FALSE;
    }
    const BOOL executed = query->Execute(TRUE);
    // The patterns go with this call. After a failure the statement's diagnostics stay for the
    // caller's report: only the parameter records go (the prepared handle is replaced by the
    // next statement anyway).
    if (executed)
        query->FreeParameters();
    else
        query->CSQLObject::FreeParameters();
    return executed;
}

BOOL ForeignKeyExists(CSuperPersistentObject& lookup, const CMapWordToString& record) {
    CMapWordToString key = KeyValuesOf(lookup, record);
    if (key.IsEmpty()) return FALSE;
    return lookup.CountByKey(&key) > 0;
}

BOOL CheckChosenRowExists(CSuperPersistentObject& lookup, const CMapWordToString& record) {
    if (ForeignKeyExists(lookup, record)) return TRUE;
    if (lookup.HasSQLError()) {
        ReportErrorAndCloseQuery(&lookup);
    } else if (CSuperApp* app = GetSuperApp()) {
        app->ShowInformationById(IDS_FOREIGN_ROW_GONE);
    }
    return FALSE;
}

BOOL RecordHasValue(const CMapWordToString& record) {
    POSITION pos = record.GetStartPosition();
    while (pos) {
        WORD id = 0;
        CString value;
        record.GetNextAssoc(pos, id, value);
        if (!value.IsEmpty()) return TRUE;
    }
    return FALSE;
}

int FindItemWithKey(CCollectionCtrl& control, const CMapWordToString& key) {
    for (int i = 0; i < control.GetCount(); ++i) {
        const CMapWordToString* record = control.GetItemRecord(i);
        if (!record) continue;
        BOOL holds = TRUE;
        POSITION pos = key.GetStartPosition();
        while (pos && holds) {
            WORD id = 0;
            CString value;
            key.GetNextAssoc(pos, id, value);
            CString own;
            holds = record->Lookup(id, own) && own == value;
        }
        if (holds) return i;
    }
    return -1;
}

void FinishLookupFill(CCollectionCtrl& control, const CString& emptyChoice, BOOL keepChosen, const CString& typed,
                      BOOL adjustWidth) {
    if (keepChosen) return;
    CString taken;
    if (control.GetCurSel() >= 0) control.GetItemText(control.GetCurSel(), taken);
    const BOOL typedText = !typed.IsEmpty() && typed != emptyChoice;
    if (typedText && taken != typed) taken.Empty();
    if (!emptyChoice.IsEmpty() && control.FindItemText(emptyChoice) < 0) {
        control.InsertItem(0, emptyChoice, 0);
        if (adjustWidth) control.AdjustWidth();
    }
    if (!taken.IsEmpty()) {
        control.SelectItemText(taken);
    } else if (!typedText) {
        control.SetCurSel(0);
    } else if (control.GetCount() >= 2) {
        control.SetCurSel(1);
    } else {
        control.SetCurSel(-1);
        if (auto* combo = dynamic_cast<CComboBoxCtrl*>(&control)) combo->SetWindowText(typed);
    }
}
