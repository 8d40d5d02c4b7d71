// CEditGrid: rows bound to persistent objects, the new-row entry and saving (editgrid.h).
#include <algorithm>
#include <memory>

#include "afx/winapp.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/editgrid.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/dbpermissions.h"
#include "framework/data/dbtransaction.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/fielddef.h"
#include "framework/views/foreignlookup.h"
#include "framework/views/listdef.h"
#include "framework/views/progressmsg.h"

namespace {

// Every field of the object set to `value`, stored (unedited) or current.
void SetAllFields(CSuperPersistentObject& object, LPCTSTR value, BOOL stored) {
    object.ForEachField([&](CFieldInformation* field) {
        if (stored)
            field->SetValue(value);
        else
            field->SetNewValue(value);
    });
}

// The record's entries that name a key field of the object.
CMapWordToString KeyPartOf(CSuperPersistentObject& object, const CMapWordToString& record) {
    CMapWordToString key;
    CWordArray ids;
    object.GetKeyFieldIds(ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString value;
        if (record.Lookup(ids[i], value)) key.SetAt(ids[i], value);
    }
    return key;
}

// The text of the error the object's connection holds.
CString ConnectionErrorText(CSuperPersistentObject& object) {
    CString message;
    if (CSQLObject* sql = object.GetSQLObject()) sql->GetStatusMessage(message, nullptr, TRUE);
    return message;
}

}  // namespace

BOOL CEditGrid::IsNewRow(const CMapWordToString* record) {
    CString marker;
    return record && record->Lookup(kNewRowKey, marker);
}

int CEditGrid::FindNewRow() {
    if (!m_hWnd || !GetOwnsRecords()) return -1;
    for (int row = 0; row < GetItemCount(); ++row)
        if (IsNewRow(GetItemRecord(row))) return row;
    return -1;
}

CSuperPersistentObject* CEditGrid::CreateRowObject(UINT prototypeId) {
    CSuperPersistentObject* object = CreatePersistentObject(static_cast<WORD>(prototypeId), nullptr);
    if (object && !m_objectName.IsEmpty()) object->SetConnectionName(m_objectName);
    return object;
}

CSuperPersistentObject* CEditGrid::FindRowObject(const CMapWordToString* record) {
    if (!record) return nullptr;
    const BOOL newRow = IsNewRow(record);
    for (CSuperPersistentObject* object : m_rowObjects) {
        if (newRow ? object->GetRecordState() == PORECORD_NEW
                   : object->GetRecordState() != PORECORD_NEW && object->KeyMatchesRecord(*record))
            return object;
    }
    return nullptr;
}

CSuperPersistentObject* CEditGrid::GetRowObject(CMapWordToString* record, int row) {
    CMapWordToString marker;
    marker.SetAt(kNewRowKey, kUntouched);
    if (CSuperPersistentObject* found = FindRowObject(record ? record : &marker)) return found;
    if (!m_rowObjectKind) return nullptr;
    CWaitCursor wait;
    const BOOL newRow = !record || IsNewRow(record);
    if (!newRow) {
        CDataMessage message(kMsgBeforeRowObject, record, m_rowObjectKind, 2);
        if (!SendDataMessage(&message)) return nullptr;
    }
    CSuperPersistentObject* object = CreateRowObject(static_cast<UINT>(m_rowObjectKind));
    if (!object) return nullptr;
    if (!object->IsAccessAllowed(newRow ? DBRIGHT_INSERT : DBRIGHT_UPDATE, newRow ? nullptr : record)) {
        delete object;
        return nullptr;
    }
    CString text;
    GetItemText(row, text);
    SetAllFields(*object, L"", TRUE);
    SetAllFields(*object, L"", FALSE);
    object->SetRecordState(PORECORD_EDIT);
    if (!newRow) {
        CMapWordToString key = KeyPartOf(*object, *record);
        object->LoadRecord(&key);
        object->SetRecordState(PORECORD_EDIT);
        object->SetValuesFromRecord(*record, TRUE);
    } else if (m_newRowEntry && m_editingEnabled) {
        object->SetRecordState(PORECORD_NEW);
        SetAllFields(*object, kUntouched, TRUE);
    } else {
        delete object;
        return nullptr;
    }
    object->SetValuesFromRecord(m_presetValues, TRUE);
    object->OnRecordLoaded();  // every field back at its unedited value
    m_rowObjects.push_back(object);
    m_uneditedTexts[object] = text;
    m_drawRow = -1;
    return object;
}

void CEditGrid::ReleaseRowObjects(CSuperPersistentObject* only, BOOL keepChanged, int row) {
    for (auto at = m_rowObjects.size(); at-- > 0;) {
        CSuperPersistentObject* object = m_rowObjects[at];
        if (only && object != only) continue;
        const BOOL changed = !object->IsUnchanged();
        if (keepChanged && changed) continue;
        if (!keepChanged && changed && m_hWnd) {
            int place = row;
            if (place < 0 && object->GetRecordState() == PORECORD_NEW) place = FindNewRow();
            if (place < 0) {
                CMapWordToString values;
                object->GetValuesToRecord(values, TRUE);
                place = FindItemByRecord(values, 0);
            }
            if (place >= 0) CGridBox::SetItemText(place, m_uneditedTexts[object]);
        }
        m_uneditedTexts.erase(object);
        m_rowObjects.erase(m_rowObjects.begin() + static_cast<std::ptrdiff_t>(at));
        delete object;
    }
    m_drawRow = -1;
}

BOOL CEditGrid::StoreCellInObject(CEditColType* type, LPCTSTR value, CString& display, int row, int column) {
    if (!m_rowObjectKind || !type || !type->m_definition) return TRUE;
    CMapWordToString* record = GetItemRecord(row);
    if (!record) return FALSE;
    const BOOL newRow = IsNewRow(record);
    CMapWordToString copy;
    copy.Copy(*record);
    CSuperPersistentObject* object = FindRowObject(&copy);
    if (!object) {
        CString current;
        GetCellText(row, column, current);
        if (display == current) return FALSE;
        object = GetRowObject(newRow ? nullptr : record, row);
        if (!object) return FALSE;
    }
    const WORD fieldId = static_cast<WORD>(type->m_definition->GetFieldId());
    CFieldInformation* field = object->GetField(fieldId);
    if (!field) return FALSE;
    const CString text = value ? value : L"";
    const BOOL mandatory = (type->m_definition->GetFlags() & kFlagMandatory) != 0;
    auto* foreign = dynamic_cast<CEntryForeignFieldDefinition*>(type->m_definition);
    auto* combo = m_editColumn == column ? dynamic_cast<CComboBoxCtrl*>(m_editor) : nullptr;
    if (foreign && combo) {
        const BOOL stored = StoreChosenKey(*object, *field, *foreign, *combo, display, newRow);
        ReleaseRowObjects(object, TRUE, row);  // an object left unchanged goes again
        return stored;
    }
    if (text.IsEmpty() && mandatory && !newRow) return FALSE;
    if (text.IsEmpty() && newRow) {
        field->SetNewValue(kUntouched);
    } else if (auto* logical = dynamic_cast<CEntryLogicalFieldDefinition*>(type->m_definition)) {
        // A logical column shows the texts of its values and stores the values.
        CString stored;
        field->SetNewValue(logical->GetValueForText(stored, text));
    } else {
        field->SetNewValue(text);
    }
    ReleaseRowObjects(object, TRUE, row);
    return TRUE;
}

BOOL CEditGrid::StoreChosenKey(CSuperPersistentObject& object, CFieldInformation& field,
                               CEntryForeignFieldDefinition& definition, CComboBoxCtrl& combo, CString& display,
                               BOOL newRow) {
    CMapWordToString chosen;
    if (CMapWordToString* selected = combo.GetSelectedRecord()) chosen.Copy(*selected);
    const WORD linkId = static_cast<WORD>(field.GetRelationId());
    if (!RecordHasValue(chosen)) {
        // Text that names no row is refused; the empty choice empties the key.
        CString typed;
        combo.GetWindowText(typed);
        if (!typed.IsEmpty() && typed != definition.GetEmptyChoiceText()) return FALSE;
        if ((definition.GetFlags() & kFlagMandatory) && !newRow) return FALSE;
        display.Empty();
        CMapWordToString none;
        if (newRow) object.GetLinkStoredValues(linkId, none, FALSE);  // back to untouched
        return object.SetLinkCurrentValues(linkId, none, FALSE);
    }
    // The key of the chosen row goes into the link's fields, once the row is known to exist.
    CMapWordToString key;
    key.Copy(chosen);
    if (!object.MapRecordToLink(key, linkId)) return FALSE;
    CEditColType* type = GetColumnType(m_editRow, m_editColumn);
    std::unique_ptr<CSuperPersistentObject> lookup(type ? CreateRowObject(type->m_lookupKind) : nullptr);
    if (!lookup || !CheckChosenRowExists(*lookup, chosen)) return FALSE;
    return object.SetLinkCurrentValues(linkId, key, FALSE);
}

BOOL CEditGrid::LinkRecordOfRow(int row, CEntryFieldDefinition* definition, CMapWordToString& record) {
    record.RemoveAll();
    CMapWordToString* values = GetItemRecord(row);
    if (!definition || !values || IsNewRow(values)) return FALSE;
    const WORD fieldId = static_cast<WORD>(definition->GetFieldId());
    CMapWordToString copy;
    copy.Copy(*values);
    if (CSuperPersistentObject* object = FindRowObject(&copy)) {
        CFieldInformation* field = object->GetField(fieldId);
        return field && object->GetLinkCurrentValues(static_cast<WORD>(field->GetRelationId()), record, TRUE);
    }
    CSuperApp* app = GetSuperApp();
    CSuperPersistentObject* prototype = app ? app->FindPrototype(static_cast<WORD>(m_rowObjectKind)) : nullptr;
    CFieldInformation* field = prototype ? prototype->GetField(fieldId) : nullptr;
    if (!field) return FALSE;
    CWordArray ids;
    prototype->GetLinkFieldIds(static_cast<WORD>(field->GetRelationId()), ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CFieldInformation* part = prototype->GetField(ids[i]);
        CString value;
        if (part && values->Lookup(ids[i], value)) record.SetAt(static_cast<WORD>(part->GetForeignColumnId()), value);
    }
    return RecordHasValue(record);
}

BOOL CEditGrid::CheckMandatoryFields(CSuperPersistentObject* object, int row, CString* error) {
    if (!object) return TRUE;
    CObArray missing;
    for (int column = 0; column < GetColumnCount(); ++column) {
        CEditColType* type = GetColumnType(row, column);
        if (!type || !type->m_definition || !(type->m_definition->GetFlags() & kFlagMandatory)) continue;
        CString value;
        if (!object->GetFieldCurrentText(static_cast<WORD>(type->m_definition->GetFieldId()), value)) continue;
        if (value.IsEmpty() || value == kUntouched) missing.Add(type->m_definition);
    }
    if (missing.GetSize() == 0) return TRUE;
    CSuperApp* app = GetSuperApp();
    CString message;
    if (app) app->LoadMessageText(message, IDS_MANDATORY_FIELDS);
    CString names;
    BuildFieldNameList(names, missing, nullptr);
    message += names;
    if (error)
        *error = message;
    else if (app)
        app->ShowInformation(message);
    return FALSE;
}

BOOL CEditGrid::IsEditModified(BOOL saveEditor) {
    if (saveEditor) TransferEditValue(TRUE);
    for (CSuperPersistentObject* object : m_rowObjects)
        if (!object->IsUnchanged()) return TRUE;
    if (saveEditor || !m_editor) return FALSE;
    CString typed;
    CEditColType* type = GetColumnType(m_editRow, m_editor->GetDlgCtrlID());
    auto* combo = dynamic_cast<CComboBoxCtrl*>(m_editor);
    if (auto* edit = dynamic_cast<CEditCtrl*>(m_editor)) {
        if (!edit->IsEmpty()) edit->GetValueText(typed);
    } else if (combo && type && dynamic_cast<CEntryForeignFieldDefinition*>(type->m_definition)) {
        // A foreign-key box tells its value by the row chosen in it.
        if (combo->GetSelectedRecord()) m_editor->GetWindowText(typed);
    } else {
        m_editor->GetWindowText(typed);
    }
    CString value;
    GetCellValue(m_editRow, m_editor->GetDlgCtrlID(), value);
    return typed != value;
}

BOOL CEditGrid::CancelNewRow(int row) {
    if (!IsNewRow(GetItemRecord(row))) return FALSE;
    CMapWordToString* record = GetItemRecord(row);
    if (CSuperPersistentObject* object = FindRowObject(record)) ReleaseRowObjects(object, FALSE, row);
    if (row == m_currentRow && m_editor) {
        const BOOL focusInEditor = IsInsideGrid(::GetFocus()) && ::GetFocus() != m_hWnd;
        DestroyCellEditor();
        if (focusInEditor) SetFocus();
    }
    return TRUE;
}

BOOL CEditGrid::EnsureNewRow() {
    if (!m_newRowEntry || !m_editingEnabled || !m_hWnd || FindNewRow() >= 0) return FALSE;
    auto* record = new CMapWordToString;
    record->SetAt(kNewRowKey, kUntouched);
    const int row = InsertRecordItem(0, L"", record);
    if (row < 0) return FALSE;
    CSuperPersistentObject* object = GetRowObject(nullptr, row);
    if (!object) {
        CGridBox::DeleteItem(row);
        return FALSE;
    }
    object->GetValuesToRecord(*record, FALSE);
    if (m_saveRow >= 0) ++m_saveRow;
    return TRUE;
}

// ---- foreign-key choices -----------------------------------------------------------------------

BOOL CEditGrid::FillForeignChoices(UINT lookupKind, CCollectionCtrl* combo, CEntryFieldDefinition* definition) {
    if (!combo) return FALSE;
    if (m_fillingChoices) return TRUE;
    if (auto* foreign = dynamic_cast<CEntryForeignFieldDefinition*>(definition))
        return FillKeyChoices(lookupKind, combo, foreign);
    std::unique_ptr<CSuperPersistentObject> lookup(CreateRowObject(lookupKind));
    if (!lookup) return FALSE;
    m_fillingChoices = TRUE;
    CString chosen;
    const int selected = combo->GetCurSel();
    if (selected >= 0) combo->GetItemText(selected, chosen);
    combo->SetMaxItems(CCollectionCtrl::kDefaultMaxItems);
    lookup->SetMaxRows(CCollectionCtrl::kDefaultMaxItems + 1);
    BOOL filled = FALSE;
    if (lookup->OpenList(nullptr)) {
        filled = combo->AttachResult(lookup.get(), CCollectionCtrl::kFillAll, 50, TRUE);
    } else {
        ReportErrorAndCloseQuery(lookup.get());
    }
    combo->CloseResult();  // the lookup object goes now
    const BOOL mandatory = definition && (definition->GetFlags() & kFlagMandatory);
    CString first;
    // The empty choice first: a column that may be empty can be emptied.
    if (!mandatory && (combo->GetCount() == 0 || (combo->GetItemText(0, first) && !first.IsEmpty())))
        combo->InsertItem(0, L"", 0);
    int again = -1;
    for (int i = 0; i < combo->GetCount() && again < 0 && !chosen.IsEmpty(); ++i) {
        CString entry;
        if (combo->GetItemText(i, entry) && entry == chosen) again = i;
    }
    if (again < 0 && !chosen.IsEmpty()) again = combo->AddItem(chosen, 0);
    combo->SetCurSel(again);
    m_fillingChoices = FALSE;
    return filled;
}

BOOL CEditGrid::FillKeyChoices(UINT lookupKind, CCollectionCtrl* combo, CEntryForeignFieldDefinition* definition) {
    std::unique_ptr<CSuperPersistentObject> lookup(CreateRowObject(lookupKind));
    if (!lookup) return FALSE;
    m_fillingChoices = TRUE;
    // The row limit: the definition's, else the referenced list definition's, else 4000.
    int limit = definition->GetRowLimit();
    if (limit <= 0) {
        auto* list = dynamic_cast<CListDefinition*>(
            lookup->GetListDefinition(static_cast<WORD>(definition->GetReferencedDefinitionId())));
        limit = list && list->GetMaxRows() > 0 ? list->GetMaxRows() : CCollectionCtrl::kDefaultMaxItems;
    }
    combo->SetMaxItems(limit);
    lookup->GetSQLObject();  // the row limit goes to its statement
    lookup->SetMaxRows(limit + 1);
    CMapWordToString remembered;
    if (CMapWordToString* selected = combo->GetSelectedRecord()) remembered.Copy(*selected);
    const BOOL rememberedValue = RecordHasValue(remembered);
    const CString emptyChoice = definition->GetEmptyChoiceText();
    const short minimum = definition->GetMinTypedLength();
    auto* box = dynamic_cast<CComboBoxCtrl*>(combo);
    const BOOL typedMode = box && box->GetSafeHwnd() && IsComboBoxCtrlStyle(box, CBS_DROPDOWN);
    CString search;
    BOOL byRecord = FALSE;
    BOOL query = TRUE;
    CString typed;
    if (typedMode) {
        box->GetWindowText(search);
        typed = search;
        if (search.IsEmpty()) search = emptyChoice;
        if (search == emptyChoice) {
            if (minimum > 0) query = FALSE;
            search.Empty();
        } else if (rememberedValue && minimum < 1) {
            search.Empty();
        }
        if (box->IsValidating()) {
            lookup->SetMaxRows(1);
            if (rememberedValue) byRecord = TRUE;
        }
    }
    BOOL filled = TRUE;
    if (query) {
        if (SelectForeignRows(*lookup, definition, byRecord ? &remembered : nullptr, byRecord ? nullptr : search.GetString())) {
            filled = combo->AttachResult(lookup.get(), CCollectionCtrl::kFillAll, 50, TRUE);
        } else {
            ReportErrorAndCloseQuery(lookup.get());
            filled = FALSE;
        }
        combo->CloseResult();  // the lookup object goes now
        if (rememberedValue) {
            const int again = FindItemWithKey(*combo, remembered);
            if (again >= 0) combo->SetCurSel(again);
        }
    }
    FinishLookupFill(*combo, emptyChoice,
                     (definition->GetFlags() & kFlagMandatory) && combo->GetCurSel() >= 0 && !typedMode, typed,
                     !typedMode && !IsComboBoxCtrlStyle(box, CBS_DROPDOWNLIST));
    m_fillingChoices = FALSE;
    return filled;
}

// ---- saving ------------------------------------------------------------------------------------

int CEditGrid::FindObjectRow(CSuperPersistentObject* object, const CMapWordToString* values) {
    if (object->GetRecordState() == PORECORD_NEW || m_pendingNewRow == object) return FindNewRow();
    if (!m_hWnd) return -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        CMapWordToString* record = GetItemRecord(row);
        if (record && !IsNewRow(record) && object->KeyMatchesRecord(*record)) return row;
    }
    return values ? FindItemByRecord(*values, 0) : -1;
}

void CEditGrid::SettleSavedRow(const SavedRow& saved, BOOL quiet) {
    CSuperPersistentObject* object = saved.object;
    m_pendingNewRow = saved.wasNew ? object : nullptr;
    const int row = FindObjectRow(object, &saved.values);
    m_pendingNewRow = nullptr;
    CMapWordToString stored;
    object->GetValuesToRecord(stored, TRUE);
    if (CMapWordToString* record = row >= 0 ? GetItemRecord(row) : nullptr) {
        POSITION pos = stored.GetStartPosition();
        while (pos) {
            WORD id = 0;
            CString value;
            stored.GetNextAssoc(pos, id, value);
            record->SetAt(id, value);
        }
        // A saved new row is an ordinary row from now on; a fresh new row follows it.
        if (saved.wasNew) record->RemoveKey(kNewRowKey);
    }
    if (!quiet) {
        CDataMessage message(kMsgAfterSave, &stored, m_rowObjectKind, reinterpret_cast<UINT_PTR>(object));
        SendDataMessage(&message);
    }
    ReleaseRowObjects(object, TRUE, row);
}

BOOL CEditGrid::SaveRowObjects(CString& error) { return SaveObjects(error, FALSE); }

BOOL CEditGrid::SaveRowObjectsQuiet(CString& error) { return SaveObjects(error, TRUE); }

BOOL CEditGrid::SaveObjects(CString& error, BOOL quiet) {
    m_saveRow = m_currentRow;
    m_saveColumn = m_currentColumn;
    DestroyCellEditor();
    std::vector<CSuperPersistentObject*> taken = std::move(m_rowObjects);
    std::map<CSuperPersistentObject*, CString> takenTexts = std::move(m_uneditedTexts);
    m_rowObjects.clear();
    m_uneditedTexts.clear();
    m_savedRows.clear();
    CProgressMsg progress(IDS_DATA_SAVING, static_cast<int>(taken.size()));
    const BOOL deferred = m_transactionOpen;
    BOOL ok = TRUE;
    for (auto at = taken.size(); ok && at-- > 0;) {
        CSuperPersistentObject* object = taken[at];
        if (object->IsUnchanged()) continue;
        SavedRow saved;
        saved.object = object;
        saved.state = object->GetRecordState();
        saved.wasNew = saved.state == PORECORD_NEW;
        object->GetValuesToRecord(saved.values, FALSE);
        object->GetValuesToRecord(saved.unedited, TRUE);
        if (!quiet) {
            CDataMessage message(kMsgBeforeSave, &saved.values, m_rowObjectKind, reinterpret_cast<UINT_PTR>(object));
            if (!SendDataMessage(&message)) {
                ok = FALSE;
                break;
            }
        }
        if (saved.wasNew) {
            const int row = FindNewRow();
            if (!CheckMandatoryFields(object, row, m_saveInTransaction ? &error : nullptr)) {
                m_saveRow = row;
                ok = FALSE;
                break;
            }
            // Fields nobody entered go into the INSERT as no value.
            object->ForEachField([](CFieldInformation* field) {
                CString value;
                field->GetNewValue(value);
                if (value == kUntouched) field->SetNewValue(L"");
            });
        }
        long long rows = 0;
        if (!object->SaveRecord(nullptr, &rows)) {
            error = ConnectionErrorText(*object);
            m_pendingNewRow = saved.wasNew ? object : nullptr;
            m_saveRow = FindObjectRow(object, &saved.values);
            m_pendingNewRow = nullptr;
            ok = FALSE;
            break;
        }
        progress.StepIt();
        m_savedRows.push_back(std::move(saved));
    }
    // The objects go back; a saved row stays until it is settled (at once, or after the
    // commit of the transaction around the save).
    m_rowObjects = std::move(taken);
    m_uneditedTexts = std::move(takenTexts);
    if (!deferred) {
        for (const SavedRow& saved : m_savedRows) SettleSavedRow(saved, quiet);
        m_savedRows.clear();
        ReleaseRowObjects(nullptr, TRUE, -1);
        FinishSave();
    }
    m_lastSaveQuiet = quiet;
    return ok;
}

void CEditGrid::FinishSave() {
    EnsureNewRow();
    const int row = m_saveRow;
    const int column = m_saveColumn;
    m_saveRow = m_saveColumn = -1;
    if (row >= 0 && column >= 0) SetCurrentCell(row, column);
    if (m_hWnd) Invalidate();
}

void CEditGrid::UndoSavedRows() {
    // The transaction was rolled back: every row of the save is changed again, as it was.
    for (const SavedRow& saved : m_savedRows) {
        saved.object->SetValuesFromRecord(saved.unedited, TRUE);
        saved.object->SetValuesFromRecord(saved.values, FALSE);
        saved.object->SetRecordState(saved.state);
    }
    m_savedRows.clear();
}

BOOL CEditGrid::SaveRows() {
    CWaitCursor wait;
    TransferEditValue(TRUE);
    if (m_rowObjects.empty()) return TRUE;
    CSuperApp* app = GetSuperApp();
    std::unique_ptr<CDBTransaction> transaction;
    // The transaction runs on a statement object of its own that shares the first row's
    // connection: it outlives every row object the save may drop.
    std::unique_ptr<CSQLObject> transactionSql;
    if (m_saveInTransaction) {
        CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
        if (!factory || !m_rowObjects.front()->GetSQLObject()) return FALSE;
        transactionSql.reset(factory->CreateSQLObject(m_rowObjects.front()->GetConnectionName()));
        CSQLObject* sql = transactionSql.get();
        if (!sql) return FALSE;
        transaction = std::make_unique<CDBTransaction>(sql);
        if (!transaction->Begin()) {
            if (app) app->ReportConnectionError(sql, nullptr);
            sql->SetStatus(0);
            return FALSE;
        }
        m_transactionOpen = TRUE;
    }
    CString error;
    BOOL ok = m_quietSave ? SaveRowObjectsQuiet(error) : SaveRowObjects(error);
    m_transactionOpen = FALSE;
    if (transaction) {
        CSQLObject* sql = transaction->m_sqlObject;
        if (ok && !transaction->Commit()) {
            if (app) app->ReportConnectionError(sql, nullptr);
            sql->SetStatus(0);
            ok = FALSE;
        }
        if (ok) {
            for (const SavedRow& saved : m_savedRows) SettleSavedRow(saved, m_lastSaveQuiet);
            m_savedRows.clear();
            ReleaseRowObjects(nullptr, TRUE, -1);
        } else {
            transaction.reset();  // rolls back what the save wrote
            UndoSavedRows();
        }
        FinishSave();
    }
    if (!ok && !error.IsEmpty() && app) app->ShowDatabaseError(orv::TextOrId(error), nullptr);
    if (m_hWnd) Invalidate();
    return ok;
}
