#include "framework/views/entryfields.h"

#include <cwchar>

#include "framework/core/datemask.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/timetext.h"
#include "framework/core/utilities.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/fieldlink.h"

IMPLEMENT_DYNAMIC(CEntryCharFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryOleFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryDateFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryDateTimeFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryTimeFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryFloatFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryIntFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryLogicalFieldDefinition, CEntryFieldDefinition)
IMPLEMENT_DYNAMIC(CEntryForeignFieldDefinition, CEntryFieldDefinition)

namespace {

// Makes the twin through `create` and copies the entry part into it; null without a factory.
template <class T, class Create>
T* EntryTwin(const T& source, Create create) {
    CObjectFactory* factory = GetAppObjectFactory();
    T* copy = factory ? create(*factory) : nullptr;
    if (copy) copy->CEntryFieldDefinition::CopyFrom(source);
    return copy;
}

// Stores `value` behind `has`/`target` when given, clears the flag otherwise.
template <class V>
void StoreLimit(BOOL& has, V& target, const V* value) {
    has = value ? 1 : 0;
    if (value) target = *value;
}

// Copies each limit with its has-flag (the limits are set after CopyFrom, unchecked).
template <class T>
void CopyLimits(T& to, const T& from) {
    const auto lower = from.GetMinValue();
    const auto upper = from.GetMaxValue();
    to.SetLimits(from.HasMinimum() ? &lower : nullptr, from.HasMaximum() ? &upper : nullptr);
}

template <class V>
BOOL WithinLimits(V value, BOOL hasMinimum, V minimum, BOOL hasMaximum, V maximum) {
    if (hasMinimum && value < minimum) return FALSE;
    if (hasMaximum && value > maximum) return FALSE;
    return TRUE;
}

}  // namespace

// ---- char ------------------------------------------------------------------------------------

CViewFieldDefinition* CEntryCharFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryCharFieldDefinition(m_fieldId); });
    if (copy) {
        copy->m_maxLength = m_maxLength;
        copy->m_mask = m_mask;
    }
    return copy;
}

CFieldLink* CEntryCharFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateLogicalFieldLink(field, m_caption, 0, 0, owner, TRUE);
}

// ---- OLE -------------------------------------------------------------------------------------

CViewFieldDefinition* CEntryOleFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [](CObjectFactory& f) { return f.CreateEntryOleFieldDefinition(); });
    if (copy) {
        copy->m_oleText = m_oleText;
        copy->m_oleType = m_oleType;
    }
    return copy;
}

void CEntryOleFieldDefinition::SetDefaultValue(LPCTSTR) { CEntryFieldDefinition::SetDefaultValue(nullptr); }

// ---- date ------------------------------------------------------------------------------------

void CEntryDateFieldDefinition::SetLimits(const CDate* minimum, const CDate* maximum) {
    StoreLimit(m_hasMinimum, m_minimum, minimum);
    StoreLimit(m_hasMaximum, m_maximum, maximum);
}

void CEntryDateFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value && !IsAcceptableDate(value)) return;
    CEntryFieldDefinition::SetDefaultValue(value);
}

BOOL CEntryDateFieldDefinition::IsAcceptableDate(LPCTSTR text) const {
    const CDate* lower = m_hasMinimum ? &m_minimum : nullptr;
    const CDate* upper = m_hasMaximum ? &m_maximum : nullptr;
    // A date value text ("YYYYMMDD", as a CDate default gives it) within the limits...
    CDate date;
    date.SetValueString(text);
    if (!date.IsNull() && std::wcslen(text) == 8) return (!lower || date >= *lower) && (!upper || date <= *upper);
    // ... or a text typed in the mask.
    return ValidateDateText(text, orv::TextOrId(m_mask), lower, upper);
}

CViewFieldDefinition* CEntryDateFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryDateFieldDefinition(m_fieldId); });
    if (copy) {
        copy->m_mask = m_mask;
        CopyLimits(*copy, *this);
    }
    return copy;
}

CFieldLink* CEntryDateFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateDateFieldLink(field, m_mask, m_caption, 0, 0, owner, TRUE);
}

// ---- date-time -------------------------------------------------------------------------------

void CEntryDateTimeFieldDefinition::SetLimits(const CDateTime* minimum, const CDateTime* maximum) {
    StoreLimit(m_hasMinimum, m_minimum, minimum);
    StoreLimit(m_hasMaximum, m_maximum, maximum);
}

void CEntryDateTimeFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value && !ValidateDateTimeText(value, orv::TextOrId(m_mask), m_withoutSeconds,
                                       m_hasMinimum ? &m_minimum : nullptr, m_hasMaximum ? &m_maximum : nullptr))
        return;
    CEntryFieldDefinition::SetDefaultValue(value);
}

void CEntryDateTimeFieldDefinition::SetDefaultDateTime(const CDateTime& value) {
    CString text;
    if (value.FormatWithMask(text, orv::TextOrId(m_mask), TRUE)) SetDefaultValue(text);
}

CViewFieldDefinition* CEntryDateTimeFieldDefinition::Clone() const {
    auto* copy =
        EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryDateTimeFieldDefinition(m_fieldId); });
    if (copy) {
        copy->m_withoutSeconds = m_withoutSeconds;
        copy->m_mask = m_mask;
        CopyLimits(*copy, *this);
    }
    return copy;
}

CFieldLink* CEntryDateTimeFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateDateTimeFieldLink(field, CTimeFormat{m_withoutSeconds, m_mask}, m_caption, 0, 0, owner,
                                            TRUE);
}

// ---- time ------------------------------------------------------------------------------------

CTime CEntryTimeFieldDefinition::TimeBase() { return CTime(1980, 1, 1, 0, 0, 0); }

CEntryTimeFieldDefinition::CEntryTimeFieldDefinition(UINT fieldId)
    : CEntryFieldDefinition(fieldId, 0), m_minimum(TimeBase()), m_maximum(TimeBase()) {}

void CEntryTimeFieldDefinition::SetLimits(const CTime* minimum, const CTime* maximum) {
    StoreLimit(m_hasMinimum, m_minimum, minimum);
    StoreLimit(m_hasMaximum, m_maximum, maximum);
}

void CEntryTimeFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value && !ValidateTimeText(value, orv::TextOrId(m_mask), m_hasMinimum ? &m_minimum : nullptr,
                                   m_hasMaximum ? &m_maximum : nullptr))
        return;
    CEntryFieldDefinition::SetDefaultValue(value);
}

void CEntryTimeFieldDefinition::SetDefaultTime(const CTime& value) { SetDefaultValue(value.Format(L"%H:%M:%S")); }

CViewFieldDefinition* CEntryTimeFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryTimeFieldDefinition(m_fieldId); });
    if (copy) {
        copy->m_withoutSeconds = m_withoutSeconds;
        copy->m_mask = m_mask;
        CopyLimits(*copy, *this);
    }
    return copy;
}

CFieldLink* CEntryTimeFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateTimeFieldLink(field, CTimeFormat{m_withoutSeconds, m_mask}, m_caption, 0, 0, owner, TRUE);
}

// ---- float -----------------------------------------------------------------------------------

void CEntryFloatFieldDefinition::SetSeparatorMode(int mode) {
    m_separatorMode = mode;
    m_decimalCharacter = mode == 0 ? GetDecimalSeparator() : (mode == 1 ? L',' : L'.');
}

void CEntryFloatFieldDefinition::SetLimits(const double* minimum, const double* maximum) {
    StoreLimit(m_hasMinimum, m_minimum, minimum);
    StoreLimit(m_hasMaximum, m_maximum, maximum);
}

void CEntryFloatFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value) {
        const double number = *value ? std::wcstod(value, nullptr) : 0.0;
        if (!WithinLimits(number, m_hasMinimum, m_minimum, m_hasMaximum, m_maximum)) return;
    }
    CEntryFieldDefinition::SetDefaultValue(value);
}

void CEntryFloatFieldDefinition::SetDefaultDouble(double value) {
    CString text;
    text.Format(L"%lf", value);
    SetDefaultValue(text);
}

CViewFieldDefinition* CEntryFloatFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryFloatFieldDefinition(m_fieldId); });
    if (copy) {
        copy->m_decimals = m_decimals;
        copy->m_decimalCharacter = m_decimalCharacter;
        copy->m_separatorMode = m_separatorMode;
        CopyLimits(*copy, *this);
    }
    return copy;
}

CFieldLink* CEntryFloatFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateFloatFieldLink(field, CNumberFormat{m_decimals, m_decimalCharacter, m_separatorMode},
                                         m_caption, 0, 0, owner, TRUE);
}

// ---- integer ---------------------------------------------------------------------------------

void CEntryIntFieldDefinition::SetLimits(const int* minimum, const int* maximum) {
    StoreLimit(m_hasMinimum, m_minimum, minimum);
    StoreLimit(m_hasMaximum, m_maximum, maximum);
}

void CEntryIntFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value) {
        const long long number = *value ? std::wcstoll(value, nullptr, 10) : 0;
        if (!WithinLimits<long long>(number, m_hasMinimum, m_minimum, m_hasMaximum, m_maximum)) return;
    }
    CEntryFieldDefinition::SetDefaultValue(value);
}

CViewFieldDefinition* CEntryIntFieldDefinition::Clone() const {
    auto* copy = EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryIntFieldDefinition(m_fieldId); });
    if (copy) {
        CopyLimits(*copy, *this);
    }
    return copy;
}

// ---- logical ---------------------------------------------------------------------------------

void CEntryLogicalFieldDefinition::SetDefaultValue(LPCTSTR value) {
    if (value) {
        BOOL known = FALSE;
        for (INT_PTR i = 0; i < m_values.GetSize() && !known; ++i) known = m_values[i] == value;
        if (!known) return;
    }
    CEntryFieldDefinition::SetDefaultValue(value);
}

BOOL CEntryLogicalFieldDefinition::GetEmptyChoiceText(CString& out) const {
    out = LoadText(IDS_EMPTY_CHOICE);
    return !out.IsEmpty();
}

CViewFieldDefinition* CEntryLogicalFieldDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    CEntryLogicalFieldDefinition* copy = factory ? factory->CreateEntryLogicalFieldDefinition(m_fieldId) : nullptr;
    if (!copy) return nullptr;
    // The values first, so that the copied default is checked against them.
    CStringArray texts;
    for (INT_PTR i = 0; i < m_values.GetSize(); ++i) {
        CString text;
        texts.Add(m_valueTexts.Lookup(m_values[i], text) ? text : CString());
    }
    copy->SetValues(m_values, &texts);
    copy->CopyFrom(*this);
    return copy;
}

// ---- foreign ---------------------------------------------------------------------------------

CViewFieldDefinition* CEntryForeignFieldDefinition::Clone() const {
    auto* copy =
        EntryTwin(*this, [&](CObjectFactory& f) { return f.CreateEntryForeignFieldDefinition(m_fieldId); });
    if (!copy) return nullptr;
    copy->CBaseForeignType::CopyFrom(*this);
    copy->m_secondControlId = m_secondControlId;
    copy->m_secondDefinitionId = m_secondDefinitionId;
    copy->m_rowLimit = m_rowLimit;
    copy->m_lookupCondition = m_lookupCondition;
    copy->m_lookupOrder = m_lookupOrder;
    copy->m_keepList = m_keepList;
    copy->m_valueList.Copy(m_valueList);
    copy->m_firstRecord.Copy(m_firstRecord);
    copy->m_secondRecord.Copy(m_secondRecord);
    copy->m_minTypedLength = m_minTypedLength;
    return copy;
}

CFieldLink* CEntryForeignFieldDefinition::CreateForeignFieldLink(CFieldInformation* field) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateForeignFieldLink(field, *this, m_caption, 0, 0, TRUE);
}

BOOL CEntryForeignFieldDefinition::BuildKeyMask(CString& mask, CFieldInformation* field) const {
    mask.Empty();
    CSuperPersistentObject* owner = field ? field->GetOwner() : nullptr;
    if (!owner) return FALSE;
    CPtrArray keys;
    owner->GetLinkFields(static_cast<WORD>(field->GetRelationId()), keys);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        const auto* key = static_cast<CFieldInformation*>(keys[i]);
        WCHAR character = L'X';
        int length = 0;
        switch (key->GetType()) {
        case 1: character = L'9'; length = 9; break;
        case 2: character = L'9'; length = 5; break;
        case 3:
        case 4: length = 9; break;
        case 9: length = 10; break;
        case 10: length = 11; break;
        case 11: length = 8; break;
        case 12: length = 22; break;
        case 13: length = 19; break;
        default: length = static_cast<int>(key->GetSize()); break;
        }
        if (i > 0) mask += m_separator;
        mask += CString(character, length);
    }
    return TRUE;
}
