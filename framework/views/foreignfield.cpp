// The foreign-key entry field on a form (entryfields.h).
#include <memory>

#include "afx/afxwin.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/baseview.h"
#include "framework/views/entryfields.h"
#include "framework/views/foreignlookup.h"
#include "framework/views/listdef.h"

namespace {

constexpr UINT kFlagMandatory = 0x100;
constexpr UINT kFlagReselect = 0x200;
constexpr int kKeptListMost = 49;

// The busy mark of an item control while it is filled.
class CFillingMark {
public:
    explicit CFillingMark(CCollectionCtrl& control) : m_control(control) { m_control.SetState(1); }
    ~CFillingMark() { m_control.SetState(0); }
    CFillingMark(const CFillingMark&) = delete;
    CFillingMark& operator=(const CFillingMark&) = delete;

private:
    CCollectionCtrl& m_control;
};

}  // namespace

CWnd* CEntryForeignFieldDefinition::CreateControl(CFieldInformation* field, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory) return nullptr;
    const LONG style = static_cast<LONG>(::GetWindowLongW(item->GetSafeHwnd(), GWL_STYLE));
    if (IsItemClass(item, L"COMBOBOX")) {
        CWnd* made = Attached(factory->CreateComboBox(), dialog);
        if (auto* combo = made ? dynamic_cast<CComboBoxCtrl*>(made) : nullptr) {
            combo->SetFillOnDropDown(TRUE);
            combo->SetTypeAheadLookup(TRUE);
            combo->SetNotifyOnCloseUp(TRUE);
            combo->SetMinSearchChars(m_minTypedLength);
            OnLookupComboCreated(field, combo);
        }
        return made;
    }
    if (IsItemClass(item, L"LISTBOX")) {
        if ((style & (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) == (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) {
            CControl* control = factory->CreateCheckListBox();
            if (auto* checks = dynamic_cast<CCheckListBoxCtrl*>(control)) checks->SetSingleCheck(TRUE);
            return Attached(control, dialog);
        }
        return Attached(factory->CreateListBox(), dialog);
    }
    if (IsItemClass(item, L"EDIT"))
        return Attached((style & ES_MULTILINE) ? factory->CreateMultiLineEdit() : factory->CreateSingleLineEdit(), dialog);
    return nullptr;
}

CSuperPersistentObject* CEntryForeignFieldDefinition::OpenLookupObject(CFieldInformation* field, CMapWordToString& key) {
    CSuperPersistentObject* owner = field ? field->GetOwner() : nullptr;
    if (!owner) return nullptr;
    const WORD linkId = static_cast<WORD>(field->GetRelationId());
    CSuperPersistentObject* referenced = owner->GetLinkedObject(linkId);
    if (!referenced) return nullptr;
    key.RemoveAll();
    owner->GetLinkCurrentValues(linkId, key, TRUE);
    CString condition;
    if (owner->GetRecordState() != PORECORD_SHOWN && !m_lookupCondition.IsEmpty()) {
        condition = m_lookupCondition;
        if (!owner->PrepareUserSql(condition)) condition.Empty();
    }
    // The condition replaces the referenced object's own (the order stays the list's: the key
    // columns).
    referenced->SetStoredCondition(condition);
    return referenced;
}

BOOL CEntryForeignFieldDefinition::GetLookupText(CFieldInformation* field, CString& text, BOOL) {
    text.Empty();
    CMapWordToString key;
    CSuperPersistentObject* referenced = OpenLookupObject(field, key);
    if (!referenced) return FALSE;
    CWaitCursor wait;
    if (!RecordHasValue(key)) {
        text = m_emptyChoiceText;
        return TRUE;
    }
    referenced->GetSQLObject();
    referenced->SetMaxRows(1);
    if (!SelectForeignRows(*referenced, this, &key, nullptr, FALSE)) {
        ReportErrorAndCloseQuery(referenced);
        return FALSE;
    }
    if (referenced->FetchNextRecord()) {
        referenced->GetListText(text);
        referenced->CloseQuery();
        return TRUE;
    }
    CSQLObject* query = referenced->GetSQLObject();
    if (!referenced->HasSQLError() || (query && query->GetStatus() == DBSTATUS_NO_DATA)) {
        referenced->CloseQuery();
        text = m_emptyChoiceText;
        return TRUE;
    }
    ReportErrorAndCloseQuery(referenced);
    return FALSE;
}

BOOL CEntryForeignFieldDefinition::ShowLookupValue(CFieldInformation* field, CWnd* dialog, BOOL listFlag) {
    if (auto* list = dynamic_cast<CCollectionCtrl*>(FindControl(0, dialog))) return FillLookupControl(field, list, listFlag);
    if (m_keepList && !FindItem(0, dialog)) return TRUE;
    CString text;
    if (!GetLookupText(field, text, listFlag)) return FALSE;
    return SetControlText(0, text, dialog);
}

BOOL CEntryForeignFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    CControl* control = FindControl(0, dialog);
    BOOL listFlag = TRUE;
    if (auto* list = dynamic_cast<CCollectionCtrl*>(control)) {
        auto* combo = dynamic_cast<CComboBoxCtrl*>(control);
        listFlag = combo && combo->GetComboStyle() != CBS_SIMPLE;
        (void)list;
    }
    if (mode == kModeShowAgain && m_keepList) {
        m_keepList = FALSE;
        const BOOL shown = ShowLookupValue(field, dialog, listFlag);
        m_keepList = TRUE;
        return shown;
    }
    return ShowLookupValue(field, dialog, listFlag);
}

BOOL CEntryForeignFieldDefinition::FillLookupControl(CFieldInformation* field, CCollectionCtrl* control, BOOL listFlag) {
    CWaitCursor wait;
    CMapWordToString key;
    CSuperPersistentObject* referenced = control ? OpenLookupObject(field, key) : nullptr;
    if (!referenced) return FALSE;
    if (control->GetState() != 0) return TRUE;
    CFillingMark filling(*control);
    int limit = m_rowLimit;
    if (limit <= 0) {
        auto* list = dynamic_cast<CListDefinition*>(referenced->GetListDefinition(static_cast<WORD>(m_referencedDefinitionId)));
        limit = list && list->GetMaxRows() > 0 ? list->GetMaxRows() : CCollectionCtrl::kDefaultMaxItems;
    }
    control->SetMaxItems(limit);
    referenced->GetSQLObject();
    referenced->SetMaxRows(limit + 1);
    const BOOL keyed = RecordHasValue(key);
    auto* combo = dynamic_cast<CComboBoxCtrl*>(control);
    BOOL typed = FALSE;
    CString typedText;
    CString search;
    BOOL filled = TRUE;
    BOOL query = TRUE;
    const CMapWordToString* byKey = nullptr;
    if (listFlag) {
        if (!keyed) {
            control->ResetContent();
            query = FALSE;
        } else if (m_keepList && control->GetCount() >= 1 && control->GetCount() <= kKeptListMost) {
            const int found = FindItemWithKey(*control, key);
            if (found >= 0) {
                control->SetCurSel(found);
                return TRUE;
            }
            byKey = &key;
        } else {
            byKey = &key;
        }
    } else if (combo && combo->GetComboStyle() == CBS_DROPDOWN) {
        combo->GetWindowText(search);
        typedText = search;
        typed = TRUE;
        if (search.IsEmpty() || search == m_emptyChoiceText) {
            search.Empty();
            if (m_minTypedLength >= 1) query = FALSE;
        } else if (keyed) {
            CString selected;
            const int at = control->GetCurSel();
            if (m_minTypedLength < 1) {
                search.Empty();
            } else if (at >= 0 && control->GetItemText(at, selected) && selected == search) {
                byKey = &key;
                search.Empty();
            }
        } else if (m_minTypedLength < 1) {
            search.Empty();
        }
        if (!byKey && combo->IsValidating()) referenced->SetMaxRows(1);
    }
    if (query) {
        if (SelectForeignRows(*referenced, this, byKey, search.IsEmpty() ? nullptr : search.GetString(), FALSE)) {
            filled = control->AttachResult(referenced, CCollectionCtrl::kFillAll, 50, TRUE);
            control->CloseResult();
            if (listFlag) {
                if (filled) control->SetCurSel(0);
            } else if (keyed) {
                const int found = FindItemWithKey(*control, key);
                if (found >= 0) control->SetCurSel(found);
                if (filled && (m_flags & kFlagReselect) && SelectForeignRows(*referenced, this, &key, nullptr, FALSE)) {
                    referenced->FetchNextRecord();
                    referenced->CloseQuery();
                }
            }
        } else {
            ReportErrorAndCloseQuery(referenced);
            filled = FALSE;
        }
    }
    FinishLookupFill(*control, m_emptyChoiceText, (m_flags & kFlagMandatory) && control->GetCurSel() >= 0 && !typed,
                     typedText, !typed && !(combo && combo->GetComboStyle() == CBS_DROPDOWNLIST));
    return filled;
}

BOOL CEntryForeignFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    CSuperPersistentObject* owner = field ? field->GetOwner() : nullptr;
    if (!owner) return FALSE;
    auto* list = dynamic_cast<CCollectionCtrl*>(FindControl(0, dialog));
    if (!list) return TRUE;
    const WORD linkId = static_cast<WORD>(field->GetRelationId());
    CMapWordToString chosen;
    if (CMapWordToString* selected = list->GetSelectedRecord()) chosen.Copy(*selected);
    if (!RecordHasValue(chosen)) {
        // Text typed into a drop-down box that names no row is refused: the key stays.
        auto* combo = dynamic_cast<CComboBoxCtrl*>(list);
        CString typed;
        if (combo && combo->GetComboStyle() == CBS_DROPDOWN) combo->GetWindowText(typed);
        if (!typed.IsEmpty() && typed != m_emptyChoiceText) return FALSE;
        return owner->SetLinkCurrentValues(linkId, CMapWordToString(), FALSE);
    }
    // A row another user removed since the list was filled is not stored as a dangling key.
    CSuperPersistentObject* referenced = owner->GetLinkedObject(linkId);
    if (!referenced || !CheckChosenRowExists(*referenced, chosen)) return FALSE;
    CMapWordToString key;
    key.Copy(chosen);
    if (!owner->MapRecordToLink(key, linkId)) return FALSE;
    return owner->SetLinkCurrentValues(linkId, key, FALSE);
}

BOOL CEntryForeignFieldDefinition::IsEmpty(CFieldInformation* field, CWnd* dialog) {
    CSuperPersistentObject* owner = field ? field->GetOwner() : nullptr;
    CControl* control = FindControl(0, dialog);
    if (!owner || !control) return FALSE;
    if (auto* list = dynamic_cast<CCollectionCtrl*>(control)) {
        CMapWordToString* selected = list->GetSelectedRecord();
        auto* combo = dynamic_cast<CComboBoxCtrl*>(control);
        if (!selected && combo && combo->GetComboStyle() == CBS_DROPDOWN && !combo->IsValidating() &&
            ::GetFocus() && (::GetFocus() == combo->GetSafeHwnd() || ::IsChild(combo->GetSafeHwnd(), ::GetFocus()))) {
            combo->ValidateText();
            selected = list->GetSelectedRecord();
        }
        return !selected || !RecordHasValue(*selected);
    }
    CMapWordToString key;
    owner->GetLinkCurrentValues(static_cast<WORD>(field->GetRelationId()), key, TRUE);
    return !RecordHasValue(key);
}

BOOL CEntryForeignFieldDefinition::EnableFieldControl(int controlId, CWnd* dialog, BOOL enable) {
    if (!CEntryFieldDefinition::EnableFieldControl(controlId, dialog, enable)) return FALSE;
    if (m_secondControlId != 0) CEntryFieldDefinition::EnableFieldControl(m_secondControlId, dialog, enable);
    return TRUE;
}

BOOL CEntryForeignFieldDefinition::RegisterTriggers(CFieldInformation* field, CBaseView* view, int) {
    CSuperPersistentObject* owner = field ? field->GetOwner() : nullptr;
    if (!owner || !view) return FALSE;
    const WORD linkId = static_cast<WORD>(field->GetRelationId());
    if (!owner->GetLinkedObject(linkId)) return FALSE;
    const int prototypeId = owner->GetLinkDefinitionId(linkId);
    auto give = [&](CTrigger* trigger) {
        if (!view->AddButtonTrigger(trigger)) delete trigger;
    };
    if (m_secondControlId != 0)
        give(new CTrigger(m_secondControlId, static_cast<UINT>(m_secondDefinitionId), prototypeId));
    if (view->IsControlOfClass(L"ComboBox", m_controlId)) give(new CTrigger(m_controlId, 0, prototypeId));
    return TRUE;
}
