// Entry field definitions bound to the controls of a form (fielddef.h, entryfields.h).
#include <cwchar>
#include <algorithm>
#include <memory>
#include <vector>

#include "afx/afxwin.h"
#include "framework/controls/buttons.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/maskedit.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/richedit.h"
#include "framework/controls/sliders.h"
#include "framework/controls/spinedit.h"
#include "framework/controls/timeedit.h"
#include "framework/core/datemask.h"
#include "framework/core/objectfactory.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/timetext.h"
#include "framework/core/utilities.h"
#include "framework/data/dbpermissions.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/persistent.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/fielddef.h"

namespace {

constexpr UINT kFlagHide = 0x20;
constexpr UINT kFlagShow = 0x40;
constexpr UINT kFlagMandatory = 0x100;
constexpr UINT kFlagNoSpin = 0x400;
constexpr UINT kFlagRichEdit = 0x2000;
constexpr UINT kFlagPlainText = 0x4000;
// The exchange modes that move long content.
constexpr int kModeLoad = 0;
constexpr int kModeStore = 1;
constexpr int kModeShowLoaded = 7;

BOOL IsSystemMask(const CString& mask) { return mask.IsEmpty() || mask == L"WINI"; }

LONG ItemStyle(CWnd* item) { return item ? static_cast<LONG>(::GetWindowLongW(item->GetSafeHwnd(), GWL_STYLE)) : 0; }

}  // namespace

// ---- the base: finding, attaching, moving text ----------------------------------------------

CWnd* CEntryFieldDefinition::FindItem(int controlId, CWnd* dialog) const {
    if (!dialog || !dialog->GetSafeHwnd()) return nullptr;
    return dialog->GetDlgItem(controlId ? controlId : m_controlId);
}

CControl* CEntryFieldDefinition::FindControl(int controlId, CWnd* dialog) const {
    CWnd* item = FindItem(controlId, dialog);
    CWnd* attached = item ? CWnd::FromHandlePermanent(item->GetSafeHwnd()) : nullptr;
    return attached ? dynamic_cast<CControl*>(attached) : nullptr;
}

BOOL CEntryFieldDefinition::IsItemClass(CWnd* item, LPCTSTR name) {
    wchar_t found[64] = {};
    return item && ::GetClassNameW(item->GetSafeHwnd(), found, 64) > 0 && CString(found).CompareNoCase(name) == 0;
}

BOOL CEntryFieldDefinition::AttachControl(CControl* control, CWnd* dialog, int controlId) {
    if (!control || !dialog || !dialog->GetSafeHwnd()) return FALSE;
    const int id = controlId ? controlId : m_controlId;
    if (controlId == 0 && (m_flags & kFlagNoSpin)) {
        if (auto* spin = dynamic_cast<CSpinEdit*>(control); spin && spin->GetShowSpinButton()) spin->ShowSpinButton(FALSE);
    }
    if (!dialog->GetDlgItem(id) || !control->SubclassDlgItem(static_cast<UINT>(id), dialog)) return FALSE;
    if (m_tooltipId != 0) control->SetPromptId(static_cast<UINT>(m_tooltipId));
    return TRUE;
}

CWnd* CEntryFieldDefinition::Attached(CControl* control, CWnd* dialog) {
    if (!control) return nullptr;
    if (!AttachControl(control, dialog, 0)) {
        delete control;
        return nullptr;
    }
    return control->GetWnd();
}

CWnd* CEntryFieldDefinition::CreateControl(CFieldInformation*, CWnd*) { return nullptr; }

BOOL CEntryFieldDefinition::GetBinaryFromControl(int controlId, CBlob& value, CWnd* dialog) {
    auto* rich = dynamic_cast<CRichEdit*>(FindControl(controlId, dialog));
    return rich ? rich->GetTextToBlob(&value) : FALSE;
}

BOOL CEntryFieldDefinition::SetBinaryToControl(int controlId, const CBlob& value, CWnd* dialog) {
    auto* rich = dynamic_cast<CRichEdit*>(FindControl(controlId, dialog));
    return rich ? rich->SetTextFromBlob(&value) : FALSE;
}

BOOL CEntryFieldDefinition::GetControlText(int controlId, CString& text, CWnd* dialog) {
    text.Empty();
    CWnd* item = FindItem(controlId, dialog);
    if (!item) return FALSE;
    CControl* control = FindControl(controlId, dialog);
    if (auto* rich = dynamic_cast<CRichEdit*>(control)) {
        rich->GetText(text);
    } else if (auto* edit = dynamic_cast<CEditCtrl*>(control)) {
        if (!edit->GetValueText(text)) text.Empty();
    } else if (auto* items = dynamic_cast<CCollectionCtrl*>(control)) {
        const int selected = items->GetCurSel();
        if (selected < 0 || !items->GetItemText(selected, text)) item->GetWindowText(text);
    } else if (auto* slider = dynamic_cast<CBaseSlider*>(control)) {
        slider->GetValueText(text);
    } else {
        item->GetWindowText(text);
    }
    return TRUE;
}

BOOL CEntryFieldDefinition::SetControlText(int controlId, LPCTSTR text, CWnd* dialog) {
    CWnd* item = FindItem(controlId, dialog);
    if (!item) return FALSE;
    const CString value = text ? text : L"";
    CControl* control = FindControl(controlId, dialog);
    if (auto* rich = dynamic_cast<CRichEdit*>(control)) {
        rich->SetText(value);
    } else if (auto* edit = dynamic_cast<CEditCtrl*>(control)) {
        edit->SetValueText(value);
    } else if (auto* items = dynamic_cast<CCollectionCtrl*>(control)) {
        items->SelectOrAddText(value);
    } else if (auto* slider = dynamic_cast<CBaseSlider*>(control)) {
        slider->SetValueText(value);
    } else {
        item->SetWindowText(value);
    }
    return TRUE;
}

BOOL CEntryFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    return SetControlText(0, field->GetNewValueText(), dialog);
}

BOOL CEntryFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field) return FALSE;
    CString text;
    if (!GetControlText(0, text, dialog)) return FALSE;
    field->SetNewValue(text);
    return TRUE;
}

// ---- access, emptiness, validity --------------------------------------------------------------

BOOL CEntryFieldDefinition::IsEditable(CFieldInformation* field) {
    if (!field) return FALSE;
    CSuperPersistentObject* owner = field->GetOwner();
    DWORD needed = DBRIGHT_INSERT | DBRIGHT_SELECT | DBRIGHT_UPDATE;
    if (owner) needed = owner->GetRecordState() == PORECORD_NEW ? DBRIGHT_INSERT | DBRIGHT_SELECT
                                                                 : DBRIGHT_SELECT | DBRIGHT_UPDATE;
    return field->HasPermission(needed);
}

BOOL CEntryFieldDefinition::EnableFieldControl(int controlId, CWnd* dialog, BOOL enable) {
    CWnd* item = FindItem(controlId, dialog);
    if (!item) return FALSE;
    if (m_flags & kFlagShow)
        item->ShowWindow(SW_SHOW);
    else if (m_flags & kFlagHide)
        item->ShowWindow(SW_HIDE);
    CControl* control = FindControl(controlId, dialog);
    if (IsItemClass(item, L"EDIT")) {
        item->SendMessage(EM_SETREADONLY, enable ? FALSE : TRUE);
    } else if (auto* combo = dynamic_cast<CComboBoxCtrl*>(control)) {
        combo->SetReadOnly(!enable);
    } else if (!IsItemClass(item, L"STATIC")) {
        EnableControl(item, enable);
    }
    return TRUE;
}

BOOL CEntryFieldDefinition::UpdateAccess(CFieldInformation* field, CWnd* dialog, BOOL request) {
    BOOL access = request;
    if (access) access = IsEditable(field);
    const BOOL result = EnableFieldControl(0, dialog, access);
    OnAccessChanged(field, FindItem(0, dialog), access);
    return result;
}

BOOL CEntryFieldDefinition::IsControlEmpty(int controlId, CWnd* dialog) {
    CWnd* item = FindItem(controlId, dialog);
    if (!item) return TRUE;
    CControl* control = FindControl(controlId, dialog);
    if (auto* rich = dynamic_cast<CRichEdit*>(control)) {
        CString content;
        rich->GetText(content);
        return content.IsEmpty();
    }
    if (auto* edit = dynamic_cast<CEditCtrl*>(control)) return edit->IsEmpty();
    if (auto* items = dynamic_cast<CCollectionCtrl*>(control); items && items->GetCurSel() >= 0) return FALSE;
    if (IsItemClass(item, L"BUTTON")) return FALSE;
    CString text;
    item->GetWindowText(text);
    return text.IsEmpty();
}

BOOL CEntryFieldDefinition::IsEmpty(CFieldInformation*, CWnd* dialog) { return IsControlEmpty(0, dialog); }

BOOL CEntryFieldDefinition::IsControlValid(int controlId, CWnd* dialog) {
    auto* edit = dynamic_cast<CEditCtrl*>(FindControl(controlId, dialog));
    return edit ? edit->IsValid() : TRUE;
}

BOOL CEntryFieldDefinition::IsValid(CFieldInformation*, CWnd* dialog) { return IsControlValid(0, dialog); }

// ---- char --------------------------------------------------------------------------------------

CWnd* CEntryCharFieldDefinition::CreateControl(CFieldInformation* field, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory) return nullptr;
    int limit = m_maxLength;
    if (limit < 1 && field) limit = static_cast<int>(field->GetSize());
    if (IsItemClass(item, L"EDIT") && (m_flags & kFlagRichEdit)) {
        CWnd* made = Attached(factory->CreateRichEdit(), dialog);
        auto* rich = made ? dynamic_cast<CRichEdit*>(made) : nullptr;
        if (!rich) return made;
        rich->SetPlainText((m_flags & kFlagPlainText) != 0);
        if (limit > 0) made->SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(limit));
        return made;
    }
    if (IsItemClass(item, L"EDIT")) {
        const BOOL multiLine = (ItemStyle(item) & ES_MULTILINE) != 0;
        if (multiLine || m_mask.IsEmpty()) {
            CWnd* made = Attached(multiLine ? factory->CreateMultiLineEdit() : factory->CreateSingleLineEdit(), dialog);
            if (made && limit > 0) made->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit));
            return made;
        }
        CControl* control = factory->CreateMaskEdit();
        CWnd* made = Attached(control, dialog);
        if (auto* mask = made ? dynamic_cast<CMaskEdit*>(made) : nullptr) mask->SetMask(m_mask);
        return made;
    }
    if (IsItemClass(item, L"COMBOBOX")) {
        CWnd* made = Attached(factory->CreateComboBox(), dialog);
        if (made && limit > 0) made->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(limit));
        return made;
    }
    return nullptr;
}

BOOL CEntryCharFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    auto* rich = dynamic_cast<CRichEdit*>(FindControl(0, dialog));
    if (rich && (m_flags & kFlagRichEdit)) rich->SetPlainText((m_flags & kFlagPlainText) != 0);
    if (!rich || !field->UsesBlob()) return CEntryFieldDefinition::ShowValue(field, dialog, mode);
    if ((mode == kModeLoad || mode == kModeShowLoaded) && !SetBinaryToControl(0, field->GetBlob(), dialog)) return FALSE;
    rich->SendMessage(EM_SETMODIFY, FALSE);
    return TRUE;
}

BOOL CEntryCharFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field) return FALSE;
    auto* rich = dynamic_cast<CRichEdit*>(FindControl(0, dialog));
    if (!rich || !field->UsesBlob()) return CEntryFieldDefinition::StoreValue(field, dialog, mode);
    if (!rich->SendMessage(EM_GETMODIFY)) return TRUE;
    if (mode == kModeLoad || mode == kModeStore) {
        if (!GetBinaryFromControl(0, field->GetBlob(), dialog)) return FALSE;
        rich->SendMessage(EM_SETMODIFY, FALSE);
    }
    field->SetModified(TRUE);
    return TRUE;
}

// ---- OLE ---------------------------------------------------------------------------------------

CWnd* CEntryOleFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!FindItem(0, dialog) || !factory) return nullptr;
    return Attached(factory->CreateOleControl(static_cast<UINT>(m_controlId)), dialog);
}

// No OLE control exists in this system: the content travels through the item's own control.
BOOL CEntryOleFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    return SetBinaryToControl(0, field->GetBlob(), dialog);
}

BOOL CEntryOleFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field || !field->IsLongData()) return FALSE;
    return GetBinaryFromControl(0, field->GetBlob(), dialog);
}

// ---- numbers -----------------------------------------------------------------------------------

CWnd* CEntryIntFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory) return nullptr;
    if (IsItemClass(item, L"EDIT")) {
        CWnd* made = Attached(factory->CreateLongEdit(), dialog);
        if (auto* number = made ? dynamic_cast<CNumberEdit*>(made) : nullptr) {
            double lower = 0;
            double upper = 0;
            number->GetRange(&lower, &upper);
            NarrowToLimits(*this, lower, upper);
            number->SetRange(lower, upper);
        }
        return made;
    }
    const BOOL scrollBar = IsItemClass(item, L"SCROLLBAR");
    if (!scrollBar && !IsItemClass(item, L"msctls_trackbar32")) return nullptr;
    CWnd* made = Attached(scrollBar ? factory->CreateScrollBar() : factory->CreateSlider(), dialog);
    if (auto* slider = made ? dynamic_cast<CBaseSlider*>(made) : nullptr) {
        slider->SetRange(m_minimum, m_maximum, TRUE);
        if (m_hasDefault) slider->SetPos(static_cast<int>(std::wcstol(m_defaultValue, nullptr, 10)));
    }
    return made;
}

CWnd* CEntryFloatFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory || !IsItemClass(item, L"EDIT")) return nullptr;
    const BOOL whole = m_decimals <= 0;
    CWnd* made = Attached(whole ? factory->CreateLongEdit() : factory->CreateFloatEdit(), dialog);
    auto* number = made ? dynamic_cast<CNumberEdit*>(made) : nullptr;
    if (!number) return made;
    double lower = 0;
    double upper = 0;
    if (whole) {
        lower = -1.7976931348623157e308;
        upper = 1.7976931348623157e308;
    } else {
        number->GetRange(&lower, &upper);
    }
    NarrowToLimits(*this, lower, upper);
    number->SetRange(lower, upper);
    number->SetDecimals(m_decimals);
    if (m_separatorMode != 0) number->SetDecimalSeparator(m_separatorMode == 1 ? L',' : L'.');
    return made;
}

BOOL CEntryFloatFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    CString text;
    if (!field || !GetControlText(0, text, dialog)) return FALSE;
    if (text.IsEmpty()) {
        field->SetNewValue(L"");
    } else {
        text.Replace(L',', L'.');
        field->SetNewDoubleValue(std::wcstod(text, nullptr), static_cast<short>(m_decimals));
    }
    return TRUE;
}

// ---- dates and times ---------------------------------------------------------------------------

CString CEntryDateFieldDefinition::GetCurrentValueText() const {
    return CDate(CTime::GetCurrentTime()).GetValueString();
}

CWnd* CEntryDateFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory || !IsItemClass(item, L"EDIT")) return nullptr;
    CWnd* made = Attached(factory->CreateDateEdit(), dialog);
    if (auto* date = made ? dynamic_cast<CDateEdit*>(made) : nullptr) {
        if (!IsSystemMask(m_mask)) date->SetFormat(m_mask);
        NarrowEditRange<CDate>(*date, *this);
    }
    return made;
}

BOOL CEntryDateFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    if (dynamic_cast<CDateEdit*>(FindControl(0, dialog))) return SetControlText(0, field->GetNewValueText(), dialog);
    const CString mask = IsSystemMask(m_mask) ? GetShortDateMask() : m_mask;
    return SetControlText(0, FormatDateValue(field->GetNewValueText(), orv::TextOrId(mask)), dialog);
}

BOOL CEntryDateFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field || !FindItem(0, dialog)) return FALSE;
    CString value;
    if (auto* edit = dynamic_cast<CDateEdit*>(FindControl(0, dialog))) {
        CDate date;
        if (edit->GetDate(date)) value = date.GetValueString();
    } else {
        CString text;
        GetControlText(0, text, dialog);
        const CString mask = IsSystemMask(m_mask) ? GetShortDateMask() : m_mask;
        CDate date;
        if (!text.IsEmpty() && ValidateDateText(text, orv::TextOrId(mask), nullptr, nullptr) &&
            ParseDateText(date, text, orv::TextOrId(mask)) && !date.IsNull())
            value = date.GetValueString();
    }
    field->SetNewValue(value);
    return TRUE;
}

CString CEntryTimeFieldDefinition::GetCurrentValueText() const {
    return CTime::GetCurrentTime().Format(m_withoutSeconds ? L"%H:%M" : L"%H:%M:%S");
}

CWnd* CEntryTimeFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory || !IsItemClass(item, L"EDIT")) return nullptr;
    CWnd* made = Attached(factory->CreateTimeEdit(), dialog);
    if (auto* time = made ? dynamic_cast<CTimeEdit*>(made) : nullptr) {
        if (!IsSystemMask(m_mask)) time->SetFormat(m_mask);
        time->SetWithoutSeconds(m_withoutSeconds);
        NarrowEditRange<CTime>(*time, *this);
    }
    return made;
}

BOOL CEntryTimeFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    if (!field) return FALSE;
    if (dynamic_cast<CTimeEdit*>(FindControl(0, dialog))) return SetControlText(0, field->GetNewValueText(), dialog);
    const CString mask = IsSystemMask(m_mask) ? GetTimeMask(field->GetType() == 11) : m_mask;
    CString text;
    if (*field->GetNewValueText()) FormatTimeValue(text, field->GetNewValueText(), orv::TextOrId(mask));
    return SetControlText(0, text, dialog);
}

BOOL CEntryTimeFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field || !FindItem(0, dialog)) return FALSE;
    CString value;
    if (auto* edit = dynamic_cast<CTimeEdit*>(FindControl(0, dialog))) {
        if (!edit->GetValueText(value)) value.Empty();
    } else {
        CString text;
        GetControlText(0, text, dialog);
        const CString mask = IsSystemMask(m_mask) ? GetTimeMask(m_withoutSeconds) : m_mask;
        if (!text.IsEmpty() && ValidateTimeText(text, orv::TextOrId(mask), nullptr, nullptr))
            NormalizeTimeText(value, text, orv::TextOrId(mask), nullptr, nullptr, nullptr);
    }
    field->SetNewValue(value);
    return TRUE;
}

CString CEntryDateTimeFieldDefinition::GetCurrentValueText() const {
    const CTime now = CTime::GetCurrentTime();
    return CDate(now).GetValueString() + L" " + now.Format(m_withoutSeconds ? L"%H:%M" : L"%H:%M:%S");
}

CWnd* CEntryDateTimeFieldDefinition::CreateControl(CFieldInformation* field, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !item || !factory || !IsItemClass(item, L"EDIT")) return nullptr;
    CWnd* made = Attached(factory->CreateDateTimeEdit(), dialog);
    if (auto* edit = made ? dynamic_cast<CDateTimeEdit*>(made) : nullptr) {
        if (!IsSystemMask(m_mask)) edit->SetFullFormat(m_mask);
        edit->SetWithoutSeconds(m_withoutSeconds);
        NarrowEditRange<CDateTime>(*edit, *this);
    }
    return made;
}

BOOL CEntryDateTimeFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    if (!field || !FindItem(0, dialog)) return FALSE;
    CString value;
    if (auto* edit = dynamic_cast<CDateTimeEdit*>(FindControl(0, dialog))) {
        if (!edit->GetValueText(value)) value.Empty();
    } else {
        CString text;
        GetControlText(0, text, dialog);
        CDateTime moment;
        if (!text.IsEmpty() && ParseDateTimeText(moment, text, orv::TextOrId(m_mask), m_withoutSeconds))
            value = moment.GetValueString();
    }
    field->SetNewValue(value);
    return TRUE;
}

// ---- logical -----------------------------------------------------------------------------------

CWnd* CEntryLogicalFieldDefinition::CreateControl(CFieldInformation*, CWnd* dialog) {
    CWnd* item = FindItem(0, dialog);
    CObjectFactory* factory = GetAppObjectFactory();
    if (!item || !factory) return nullptr;
    CStringArray choices;
    GetValueTexts(choices);
    if (IsItemClass(item, L"BUTTON")) {
        const LONG kind = ItemStyle(item) & BS_TYPEMASK;
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE)
            return Attached(factory->CreateCheckBox(), dialog);
        if (kind != BS_RADIOBUTTON && kind != BS_AUTORADIOBUTTON) return nullptr;
        CWnd* first = nullptr;
        std::vector<HWND> group = RadioGroup(dialog, choices.GetSize());
        for (HWND radio : group) {
            CControl* control = factory->CreateRadioButton();
            if (!control) continue;
            if (!AttachControl(control, dialog, ::GetDlgCtrlID(radio))) {
                delete control;
                continue;
            }
            // The caller keeps the first; the others go with their windows.
            if (!first)
                first = control->GetWnd();
            else
                control->SetDeleteOnDestroy(TRUE);
        }
        return first;
    }
    if (IsItemClass(item, L"EDIT")) {
        int longest = 0;
        for (INT_PTR i = 0; i < choices.GetSize(); ++i) longest = std::max(longest, choices[i].GetLength());
        if (longest > 0) item->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(longest));
        return Attached(factory->CreateSingleLineEdit(), dialog);
    }
    if (!IsItemClass(item, L"COMBOBOX")) return nullptr;
    CWnd* made = Attached(factory->CreateComboBox(), dialog);
    if (!made) return nullptr;
    for (INT_PTR i = 0; i < choices.GetSize(); ++i) made->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].GetString()));
    CString empty;
    if (!(m_flags & kFlagMandatory) && GetEmptyChoiceText(empty))
        made->SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(empty.GetString()));
    return made;
}

std::vector<HWND> CEntryLogicalFieldDefinition::RadioGroup(CWnd* dialog, INT_PTR choices) const {
    std::vector<HWND> group;
    CWnd* item = FindItem(0, dialog);
    if (!item) return group;
    const HWND first = item->GetSafeHwnd();
    for (HWND at = first; at && static_cast<INT_PTR>(group.size()) < choices;) {
        if (!(::SendMessageW(at, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) break;
        group.push_back(at);
        at = ::GetWindow(at, GW_HWNDNEXT);
        if (!at || at == first || (::GetWindowLongW(at, GWL_STYLE) & WS_GROUP)) break;
    }
    return group;
}

int CEntryLogicalFieldDefinition::ChoiceIndexOf(const CString& text) const {
    CStringArray choices;
    GetValueTexts(choices);
    for (INT_PTR i = 0; i < choices.GetSize(); ++i)
        if (choices[i] == text) return static_cast<int>(i);
    return -1;
}

BOOL CEntryLogicalFieldDefinition::ShowValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepShown) return TRUE;
    CWnd* item = FindItem(0, dialog);
    if (!field || !item) return FALSE;
    CString shown;
    GetTextForValue(shown, field->GetNewValueText());
    const int index = ChoiceIndexOf(shown);
    if (IsItemClass(item, L"BUTTON")) {
        const LONG kind = ItemStyle(item) & BS_TYPEMASK;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            const std::vector<HWND> group = RadioGroup(dialog, m_values.GetSize());
            for (std::size_t i = 0; i < group.size(); ++i)
                ::SendMessageW(group[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
            return TRUE;
        }
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE) {
            if (m_values.GetSize() > 3) return FALSE;
            UINT check = index == 0 ? BST_CHECKED : BST_UNCHECKED;
            if (shown.IsEmpty() && kind == BS_AUTO3STATE) check = BST_INDETERMINATE;
            item->SendMessage(BM_SETCHECK, check);
            return TRUE;
        }
        item->SetWindowText(shown);
        return TRUE;
    }
    if (IsItemClass(item, L"COMBOBOX")) {
        if (item->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown.GetString())) ==
                CB_ERR ||
            shown.IsEmpty()) {
            CString empty;
            if (!(m_flags & kFlagMandatory) && GetEmptyChoiceText(empty))
                item->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(empty.GetString()));
            else
                item->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
        }
        return TRUE;
    }
    return SetControlText(0, shown, dialog);
}

BOOL CEntryLogicalFieldDefinition::StoreValue(CFieldInformation* field, CWnd* dialog, int mode) {
    if (mode == kModeKeepStored) return TRUE;
    CWnd* item = FindItem(0, dialog);
    if (!field || !item) return FALSE;
    field->SetNewValue(L"");
    CStringArray choices;
    GetValueTexts(choices);
    if (IsItemClass(item, L"BUTTON")) {
        const LONG kind = ItemStyle(item) & BS_TYPEMASK;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            const std::vector<HWND> group = RadioGroup(dialog, m_values.GetSize());
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (::SendMessageW(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    field->SetNewValue(m_values[static_cast<INT_PTR>(i)]);
                    break;
                }
            }
            return TRUE;
        }
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE) {
            const LRESULT check = item->SendMessage(BM_GETCHECK);
            if (m_values.GetSize() == 2 && check != BST_INDETERMINATE)
                field->SetNewValue(m_values[check == BST_CHECKED ? 0 : 1]);
            return TRUE;
        }
        return FALSE;
    }
    CString text;
    GetControlText(0, text, dialog);
    const int index = ChoiceIndexOf(text);
    if (index >= 0) field->SetNewValue(m_values[index]);
    return TRUE;
}

BOOL CEntryLogicalFieldDefinition::EnableFieldControl(int controlId, CWnd* dialog, BOOL enable) {
    CWnd* item = FindItem(controlId, dialog);
    const LONG kind = ItemStyle(item) & BS_TYPEMASK;
    if (!item || !IsItemClass(item, L"BUTTON") || (kind != BS_RADIOBUTTON && kind != BS_AUTORADIOBUTTON))
        return CEntryFieldDefinition::EnableFieldControl(controlId, dialog, enable);
    for (HWND radio : RadioGroup(dialog, m_values.GetSize())) {
        if (!enable && ::GetFocus() == radio) dialog->SendMessage(WM_NEXTDLGCTL);
        ::EnableWindow(radio, enable);
    }
    return TRUE;
}

BOOL CEntryLogicalFieldDefinition::IsEmpty(CFieldInformation* field, CWnd* dialog) {
    if (!field) return TRUE;
    const CString kept = field->GetNewValueText();
    field->SetNewValue(L"");
    StoreValue(field, dialog, 0);
    const CString result = field->GetNewValueText();
    field->SetNewValue(kept);
    return result.IsEmpty();
}
