#include "framework/views/viewdef.h"

#include <cwchar>
#include <memory>

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/reportdef.h"
#include "framework/views/stringarrayex.h"

IMPLEMENT_DYNAMIC(CViewDefinition, CObject)
IMPLEMENT_DYNAMIC(CEntryDefinition, CViewDefinition)

namespace {

// The caption of a field factory's id form: the string of the caption id, or of the field id
// when the caption id is 0.
CString CaptionOf(UINT fieldId, UINT captionId) { return CViewFieldDefinition::LoadText(captionId ? captionId : fieldId); }

BOOL IsForeignDefinition(const CObject* definition) {
    return definition && definition->IsKindOf(RUNTIME_CLASS(CEntryForeignFieldDefinition));
}

// A bound given as text (a pointer value up to 0xFFFF is a string id); null: no bound.
CString BoundText(LPCTSTR text) { return CViewFieldDefinition::ResolveText(text); }

}  // namespace

// ---- CViewDefinition -------------------------------------------------------------------------

CViewDefinition::~CViewDefinition() { RemoveAllFieldDefinitions(); }

void CViewDefinition::RemoveAllFieldDefinitions() {
    for (INT_PTR i = m_fieldDefinitions.GetSize() - 1; i >= 0; --i) delete m_fieldDefinitions[i];
    m_fieldDefinitions.RemoveAll();
}

void CViewDefinition::Init(int id, LPCTSTR caption, UINT captionId, int dialogFlag) {
    m_id = id;
    if (caption)
        SetCaption(caption);
    else if (captionId != 0)
        SetCaption(captionId);
    m_dialogFlag = dialogFlag;
}

void CViewDefinition::SetCaption(LPCTSTR text) {
    if (!text) {
        m_caption.Empty();
        return;
    }
    m_caption = CViewFieldDefinition::ResolveText(text);
    const int open = m_caption.Find(L"{>");
    const int close = m_caption.Find(L"<}");
    if (open < 0 || close < 0) return;
    const CString title = close > open ? m_caption.Mid(open + 2, close - open - 2) : CString();
    SetTitle(title);
    m_caption.Replace(L"{>" + title + L"<}", L"");
}

void CViewDefinition::SetCaption(UINT captionId) {
    if (captionId == 0) {
        m_caption.Empty();
        return;
    }
    SetCaption(static_cast<LPCTSTR>(CViewFieldDefinition::LoadText(captionId)));
}

CString CViewDefinition::GetTitle() const { return m_title.IsEmpty() ? GetCaption() : m_title; }

BOOL CViewDefinition::AddFieldDefinition(CViewFieldDefinition* definition) {
    if (!definition) return FALSE;
    m_fieldDefinitions.Add(definition);
    return TRUE;
}

BOOL CViewDefinition::RemoveFirst(CUIntArray& ids, UINT id) {
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        if (ids[i] == id) {
            ids.RemoveAt(i);
            break;
        }
    return TRUE;
}

BOOL CViewDefinition::InsertRelatedIds(const CUIntArray& ids) {
    m_relatedIds.InsertAt(0, &ids);
    return TRUE;
}

BOOL CViewDefinition::InsertReportIds(const CUIntArray& ids) {
    m_reportIds.InsertAt(0, &ids);
    return TRUE;
}

template <class Keep>
void CViewDefinition::SelectDefinitions(CObArray& out, Keep keep) const {
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_fieldDefinitions.GetSize(); ++i)
        if (keep(static_cast<const CViewFieldDefinition*>(static_cast<const CObject*>(m_fieldDefinitions[i]))))
            out.Add(m_fieldDefinitions[i]);
}

template <class Keep>
void CViewDefinition::SelectIds(CUIntArray& out, Keep keep) const {
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_fieldDefinitions.GetSize(); ++i) {
        auto* definition = static_cast<const CViewFieldDefinition*>(static_cast<const CObject*>(m_fieldDefinitions[i]));
        if (keep(definition)) out.Add(definition->GetFieldId());
    }
}

CViewDefinition* CViewDefinition::CopyFrom(const CViewDefinition& other) {
    if (&other == this) return this;
    // Clones first: a field definition that cannot be cloned leaves this one as it was.
    CObArray clones;
    for (INT_PTR i = 0; i < other.m_fieldDefinitions.GetSize(); ++i) {
        auto* source = static_cast<const CViewFieldDefinition*>(static_cast<const CObject*>(other.m_fieldDefinitions[i]));
        CViewFieldDefinition* clone = source->Clone();
        if (!clone) {
            for (INT_PTR j = clones.GetSize() - 1; j >= 0; --j) delete clones[j];
            return nullptr;
        }
        clones.Add(clone);
    }
    Init(other.GetId(), other.GetCaption(), 0, other.GetDialogFlag());
    SetTitle(other.GetTitle());
    SetPropertyPageFlag(other.GetPropertyPageFlag());
    SetShowButtonsFlag(other.GetShowButtonsFlag());
    m_commandIds.RemoveAll();
    other.GetCommandIds(m_commandIds);
    m_buttonIds.RemoveAll();
    other.GetButtonIds(m_buttonIds);
    m_relatedIds.RemoveAll();
    other.GetRelatedIds(m_relatedIds);
    m_reportIds.RemoveAll();
    other.GetReportIds(m_reportIds);
    RemoveAllFieldDefinitions();
    for (INT_PTR i = 0; i < clones.GetSize(); ++i) AddFieldDefinition(static_cast<CViewFieldDefinition*>(clones[i]));
    return this;
}

// ---- CEntryDefinition: field factories -------------------------------------------------------

CEntryDefinition::~CEntryDefinition() { RemoveAllChildLists(); }

template <class T, class Setup, class SetDefault>
BOOL CEntryDefinition::AddMade(T* definition, LPCTSTR caption, int controlId, UINT flags, UINT tooltipId,
                               Setup setup, SetDefault setDefault) {
    if (!definition) return FALSE;
    std::unique_ptr<T> owned(definition);
    owned->SetCaption(caption);
    owned->SetFlags(flags);
    setup(*owned);
    setDefault(*owned);
    owned->SetControlId(controlId);
    owned->SetTooltipId(static_cast<int>(tooltipId));
    if (!AddFieldDefinition(owned.get())) return FALSE;
    owned.release();
    return TRUE;
}

namespace {
CObjectFactory* Factory() { return GetAppObjectFactory(); }
auto NoSetup = [](auto&) {};
auto TextDefault(LPCTSTR value) {
    return [value](CEntryFieldDefinition& definition) { definition.SetDefaultValue(value); };
}
}  // namespace

BOOL CEntryDefinition::AddField(UINT fieldId, LPCTSTR caption, LPCTSTR defaultValue, int controlId, UINT flags,
                                UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(factory ? factory->CreateEntryFieldDefinition(fieldId) : nullptr, caption, controlId, flags,
                   tooltipId, NoSetup, TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddField(UINT fieldId, UINT captionId, LPCTSTR defaultValue, int controlId, UINT flags,
                                UINT tooltipId) {
    return AddField(fieldId, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue, controlId, flags,
                    tooltipId);
}

BOOL CEntryDefinition::AddCharField(UINT fieldId, int maxLength, LPCTSTR caption, int controlId, LPCTSTR mask,
                                    LPCTSTR defaultValue, UINT flags, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryCharFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryCharFieldDefinition& d) {
            d.SetMaxLength(maxLength);
            d.SetMask(mask);
        },
        TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddCharField(UINT fieldId, int maxLength, UINT captionId, int controlId, LPCTSTR mask,
                                    LPCTSTR defaultValue, UINT flags, UINT tooltipId) {
    return AddCharField(fieldId, maxLength, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), controlId, mask,
                        defaultValue, flags, tooltipId);
}

// Integers: every form ends in the one with bound pointers.
BOOL CEntryDefinition::AddIntField(UINT fieldId, const int* min, const int* max, LPCTSTR caption,
                                   LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryIntFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryIntFieldDefinition& d) { d.SetLimits(min, max); }, TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, const int* min, const int* max, UINT captionId,
                                   LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId) {
    return AddIntField(fieldId, min, max, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                       controlId, flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, int min, int max, LPCTSTR caption, LPCTSTR defaultValue,
                                   int controlId, UINT flags, UINT tooltipId) {
    return AddIntField(fieldId, &min, &max, caption, defaultValue, controlId, flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, int min, int max, UINT captionId, LPCTSTR defaultValue,
                                   int controlId, UINT flags, UINT tooltipId) {
    return AddIntField(fieldId, &min, &max, captionId, defaultValue, controlId, flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, int min, int max, int defaultValue, LPCTSTR caption, int controlId,
                                   UINT flags, UINT tooltipId) {
    CString text;
    text.Format(L"%d", defaultValue);
    return AddIntField(fieldId, &min, &max, caption, static_cast<LPCTSTR>(text), controlId, flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, int min, int max, int defaultValue, UINT captionId, int controlId,
                                   UINT flags, UINT tooltipId) {
    return AddIntField(fieldId, min, max, defaultValue, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)),
                       controlId, flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                   LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId) {
    const int min = minText ? static_cast<int>(std::wcstol(BoundText(minText), nullptr, 10)) : 0;
    const int max = maxText ? static_cast<int>(std::wcstol(BoundText(maxText), nullptr, 10)) : 0;
    return AddIntField(fieldId, minText ? &min : nullptr, maxText ? &max : nullptr, caption, defaultValue, controlId,
                       flags, tooltipId);
}

BOOL CEntryDefinition::AddIntField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                   LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId) {
    return AddIntField(fieldId, minText, maxText, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                       controlId, flags, tooltipId);
}

// Floats: every form ends in the one with bound pointers.
BOOL CEntryDefinition::AddFloatField(UINT fieldId, const double* min, const double* max, LPCTSTR caption,
                                     LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals,
                                     int separatorMode) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryFloatFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryFloatFieldDefinition& d) {
            d.SetLimits(min, max);
            d.SetDecimals(decimals);
            d.SetSeparatorMode(separatorMode);
        },
        TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, const double* min, const double* max, UINT captionId,
                                     LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals,
                                     int separatorMode) {
    return AddFloatField(fieldId, min, max, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                         controlId, flags, tooltipId, decimals, separatorMode);
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, double min, double max, LPCTSTR caption, LPCTSTR defaultValue,
                                     int controlId, UINT flags, UINT tooltipId, int decimals, int separatorMode) {
    return AddFloatField(fieldId, &min, &max, caption, defaultValue, controlId, flags, tooltipId, decimals,
                         separatorMode);
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, double min, double max, UINT captionId, LPCTSTR defaultValue,
                                     int controlId, UINT flags, UINT tooltipId, int decimals, int separatorMode) {
    return AddFloatField(fieldId, &min, &max, captionId, defaultValue, controlId, flags, tooltipId, decimals,
                         separatorMode);
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, double min, double max, double defaultValue, LPCTSTR caption,
                                     int controlId, UINT flags, UINT tooltipId, int decimals, int separatorMode) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryFloatFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryFloatFieldDefinition& d) {
            d.SetLimits(&min, &max);
            d.SetDecimals(decimals);
            d.SetSeparatorMode(separatorMode);
        },
        [&](CEntryFloatFieldDefinition& d) { d.SetDefaultDouble(defaultValue); });
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, double min, double max, double defaultValue, UINT captionId,
                                     int controlId, UINT flags, UINT tooltipId, int decimals, int separatorMode) {
    return AddFloatField(fieldId, min, max, defaultValue, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)),
                         controlId, flags, tooltipId, decimals, separatorMode);
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                     LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals,
                                     int separatorMode) {
    const double min = minText ? std::wcstod(BoundText(minText), nullptr) : 0.0;
    const double max = maxText ? std::wcstod(BoundText(maxText), nullptr) : 0.0;
    return AddFloatField(fieldId, minText ? &min : nullptr, maxText ? &max : nullptr, caption, defaultValue,
                         controlId, flags, tooltipId, decimals, separatorMode);
}

BOOL CEntryDefinition::AddFloatField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                     LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId, int decimals,
                                     int separatorMode) {
    return AddFloatField(fieldId, minText, maxText, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)),
                         defaultValue, controlId, flags, tooltipId, decimals, separatorMode);
}

// Dates: every form ends in the one with bound pointers.
BOOL CEntryDefinition::AddDateField(UINT fieldId, const CDate* min, const CDate* max, LPCTSTR caption,
                                    LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryDateFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryDateFieldDefinition& d) {
            d.SetLimits(min, max);
            d.SetMask(format);
        },
        TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, const CDate* min, const CDate* max, UINT captionId,
                                    LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    return AddDateField(fieldId, min, max, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                        controlId, flags, format, tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, CDate min, CDate max, LPCTSTR caption, LPCTSTR defaultValue,
                                    int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    return AddDateField(fieldId, &min, &max, caption, defaultValue, controlId, flags, format, tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, CDate min, CDate max, UINT captionId, LPCTSTR defaultValue,
                                    int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    return AddDateField(fieldId, &min, &max, captionId, defaultValue, controlId, flags, format, tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, CDate min, CDate max, CDate defaultDate, LPCTSTR caption,
                                    int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    const CString value = defaultDate.GetValueString();
    return AddDateField(fieldId, min, max, caption, static_cast<LPCTSTR>(value), controlId, flags, format, tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, CDate min, CDate max, CDate defaultDate, UINT captionId,
                                    int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    const CString value = defaultDate.GetValueString();
    return AddDateField(fieldId, min, max, captionId, static_cast<LPCTSTR>(value), controlId, flags, format,
                        tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,
                                    LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    CDate min;
    CDate max;
    if (minText) min.SetValueString(BoundText(minText));
    if (maxText) max.SetValueString(BoundText(maxText));
    return AddDateField(fieldId, minText ? &min : nullptr, maxText ? &max : nullptr, caption, defaultValue,
                        controlId, flags, format, tooltipId);
}

BOOL CEntryDefinition::AddDateField(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,
                                    LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {
    return AddDateField(fieldId, minText, maxText, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)),
                        defaultValue, controlId, flags, format, tooltipId);
}

// Date-times, with and without seconds.
BOOL CEntryDefinition::AddDateTimeKind(UINT fieldId, BOOL withoutSeconds, const CDateTime* min,
                                       const CDateTime* max, LPCTSTR caption, const CDateTime* defaultDateTime,
                                       LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format,
                                       UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryDateTimeFieldDefinition(fieldId) : nullptr, caption, controlId, flags,
        tooltipId,
        [&](CEntryDateTimeFieldDefinition& d) {
            d.SetLimits(min, max);
            d.SetMask(format);
            d.SetWithoutSeconds(withoutSeconds);
        },
        [&](CEntryDateTimeFieldDefinition& d) {
            if (defaultDateTime)
                d.SetDefaultDateTime(*defaultDateTime);
            else
                d.SetDefaultValue(defaultValue);
        });
}

namespace {
// The date-time bounds of a text form: a date value text, optionally a blank and a time text.
void ReadDateTimeBound(CDateTime& bound, LPCTSTR text) {
    if (text) bound.SetValueString(BoundText(text));
}
}  // namespace

// The overloads of a date-time or a time field, all ending in the kind's own Add...Kind; the
// text forms read their bounds with ReadBound.
#define ORV_TIMED_FORMS(Name, Type, AddKind, ReadBound, withoutSeconds)                                               \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type* min, const Type* max, LPCTSTR caption,                      \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        return AddKind(fieldId, withoutSeconds, min, max, caption, nullptr, defaultValue, controlId, flags, format,   \
                       tooltipId);                                                                                    \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type* min, const Type* max, UINT captionId,                       \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        return Name(fieldId, min, max, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue, controlId,  \
                    flags, format, tooltipId);                                                                        \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type& min, const Type& max, LPCTSTR caption,                      \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        return Name(fieldId, &min, &max, caption, defaultValue, controlId, flags, format, tooltipId);                 \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type& min, const Type& max, UINT captionId,                       \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        return Name(fieldId, &min, &max, captionId, defaultValue, controlId, flags, format, tooltipId);               \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type& min, const Type& max,                                       \
                                const Type& defaultValue, LPCTSTR caption, int controlId, UINT flags,                 \
                                LPCTSTR format, UINT tooltipId) {                                                     \
        return AddKind(fieldId, withoutSeconds, &min, &max, caption, &defaultValue, nullptr, controlId, flags,        \
                       format, tooltipId);                                                                            \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, const Type& min, const Type& max,                                       \
                                const Type& defaultValue, UINT captionId, int controlId, UINT flags,                  \
                                LPCTSTR format, UINT tooltipId) {                                                     \
        return Name(fieldId, min, max, defaultValue, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), controlId,  \
                    flags, format, tooltipId);                                                                        \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, LPCTSTR caption,                      \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        Type min;                                                                                                     \
        Type max;                                                                                                     \
        ReadBound(min, minText);                                                                                      \
        ReadBound(max, maxText);                                                                                      \
        return Name(fieldId, minText ? &min : nullptr, maxText ? &max : nullptr, caption, defaultValue, controlId,    \
                    flags, format, tooltipId);                                                                        \
    }                                                                                                                 \
    BOOL CEntryDefinition::Name(UINT fieldId, LPCTSTR minText, LPCTSTR maxText, UINT captionId,                       \
                                LPCTSTR defaultValue, int controlId, UINT flags, LPCTSTR format, UINT tooltipId) {    \
        return Name(fieldId, minText, maxText, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,     \
                    controlId, flags, format, tooltipId);                                                             \
    }

ORV_TIMED_FORMS(AddDateTimeField, CDateTime, AddDateTimeKind, ReadDateTimeBound, FALSE)
ORV_TIMED_FORMS(AddDateTimeFieldWithoutSeconds, CDateTime, AddDateTimeKind, ReadDateTimeBound, TRUE)

// Times, with and without seconds.
BOOL CEntryDefinition::AddTimeKind(UINT fieldId, BOOL withoutSeconds, const CTime* min, const CTime* max,
                                   LPCTSTR caption, const CTime* defaultTime, LPCTSTR defaultValue, int controlId,
                                   UINT flags, LPCTSTR format, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryTimeFieldDefinition(fieldId) : nullptr, caption, controlId, flags, tooltipId,
        [&](CEntryTimeFieldDefinition& d) {
            d.SetLimits(min, max);
            d.SetMask(format);
            d.SetWithoutSeconds(withoutSeconds);
        },
        [&](CEntryTimeFieldDefinition& d) {
            if (defaultTime)
                d.SetDefaultTime(*defaultTime);
            else
                d.SetDefaultValue(defaultValue);
        });
}

namespace {
// A time bound of a text form: midnight of 1 January 1980 (local) with the text's time read
// into it. Raises the platform's exception when that day cannot be formed.
void ReadTimeBound(CTime& bound, LPCTSTR text) {
    bound = CEntryTimeFieldDefinition::TimeBase();
    const CString value = BoundText(text);
    CTime parsed;
    if (ParseTimeValue(value, parsed)) bound = parsed;
}
}  // namespace

ORV_TIMED_FORMS(AddTimeField, CTime, AddTimeKind, ReadTimeBound, FALSE)
ORV_TIMED_FORMS(AddTimeFieldWithoutSeconds, CTime, AddTimeKind, ReadTimeBound, TRUE)
#undef ORV_TIMED_FORMS

// Logical fields: every form ends in the one with the values as an array.
BOOL CEntryDefinition::AddLogicalField(UINT fieldId, const CStringArray& values, LPCTSTR caption,
                                       LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId,
                                       const CStringArray* texts) {
    CObjectFactory* factory = Factory();
    return AddMade(
        factory ? factory->CreateEntryLogicalFieldDefinition(fieldId) : nullptr, caption, controlId, flags,
        tooltipId, [&](CEntryLogicalFieldDefinition& d) { d.SetValues(values, texts); }, TextDefault(defaultValue));
}

BOOL CEntryDefinition::AddLogicalField(UINT fieldId, const CStringArray& values, UINT captionId,
                                       LPCTSTR defaultValue, int controlId, UINT flags, UINT tooltipId,
                                       const CStringArray* texts) {
    return AddLogicalField(fieldId, values, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                           controlId, flags, tooltipId, texts);
}

BOOL CEntryDefinition::AddLogicalField(UINT fieldId, LPCTSTR valuesList, LPCTSTR caption, LPCTSTR defaultValue,
                                       int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                       const CStringArray* texts) {
    CStringArrayEx values;
    const WCHAR separatorText[2] = {separator, 0};
    values.Split(valuesList, separatorText);
    return AddLogicalField(fieldId, static_cast<const CStringArray&>(values), caption, defaultValue, controlId,
                           flags, tooltipId, texts);
}

BOOL CEntryDefinition::AddLogicalField(UINT fieldId, LPCTSTR valuesList, UINT captionId, LPCTSTR defaultValue,
                                       int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                       const CStringArray* texts) {
    return AddLogicalField(fieldId, valuesList, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), defaultValue,
                           controlId, flags, tooltipId, separator, texts);
}

BOOL CEntryDefinition::AddLogicalField(UINT fieldId, UINT valuesListId, UINT captionId, LPCTSTR defaultValue,
                                       int controlId, UINT flags, UINT tooltipId, WCHAR separator,
                                       const CStringArray* texts) {
    const CString valuesList = CViewFieldDefinition::LoadText(valuesListId);
    return AddLogicalField(fieldId, static_cast<LPCTSTR>(valuesList), captionId, defaultValue, controlId, flags,
                           tooltipId, separator, texts);
}

CEntryForeignFieldDefinition* CEntryDefinition::AddForeignField(UINT fieldId, LPCTSTR caption, int controlId,
                                                                UINT flags, WCHAR separator, UINT emptyTextId,
                                                                int referencedDefinitionId, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    CEntryForeignFieldDefinition* definition = factory ? factory->CreateEntryForeignFieldDefinition(fieldId) : nullptr;
    const BOOL added = AddMade(
        definition, caption, controlId, flags, tooltipId,
        [&](CEntryForeignFieldDefinition& d) {
            d.SetSeparator(separator);
            d.LoadEmptyChoiceText(emptyTextId);
            d.SetReferencedDefinitionId(referencedDefinitionId);
        },
        TextDefault(nullptr));
    return added ? definition : nullptr;
}

CEntryForeignFieldDefinition* CEntryDefinition::AddForeignField(UINT fieldId, UINT captionId, int controlId,
                                                                UINT flags, WCHAR separator, UINT emptyTextId,
                                                                int referencedDefinitionId, UINT tooltipId) {
    return AddForeignField(fieldId, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), controlId, flags, separator,
                           emptyTextId, referencedDefinitionId, tooltipId);
}

BOOL CEntryDefinition::AddOleField(UINT fieldId, int oleOption, LPCTSTR caption, int controlId, LPCTSTR oleText,
                                   UINT flags, UINT tooltipId) {
    CObjectFactory* factory = Factory();
    CEntryOleFieldDefinition* definition = factory ? factory->CreateEntryOleFieldDefinition() : nullptr;
    // The OLE definition is made without a field id: it gets it before its caption.
    if (definition) definition->SetFieldId(fieldId);
    return AddMade(
        definition, caption, controlId, flags, tooltipId,
        [&](CEntryOleFieldDefinition& d) {
            d.SetOleType(oleOption);
            d.SetOleText(oleText);
        },
        [](CEntryOleFieldDefinition&) {});
}

BOOL CEntryDefinition::AddOleField(UINT fieldId, int oleOption, UINT captionId, int controlId, LPCTSTR oleText,
                                   UINT flags, UINT tooltipId) {
    return AddOleField(fieldId, oleOption, static_cast<LPCTSTR>(CaptionOf(fieldId, captionId)), controlId, oleText,
                       flags, tooltipId);
}

// ---- CEntryDefinition: child lists -----------------------------------------------------------

BOOL CEntryDefinition::AddChildList(int childObjectId, int listDefinitionId, int mandatory, int followReadOnly) {
    CObjectFactory* factory = Factory();
    std::unique_ptr<CChildListViewDefinition> child(
        factory ? factory->CreateChildListViewDefinition(childObjectId, listDefinitionId) : nullptr);
    if (!child) return FALSE;
    child->SetMandatory(mandatory);
    child->SetFollowReadOnly(followReadOnly);
    if (!AddChildListDefinition(child.get())) return FALSE;
    child.release();
    return TRUE;
}

BOOL CEntryDefinition::AddChildListDefinition(CChildListViewDefinition* definition) {
    if (!definition) return FALSE;
    if (FindChildList(definition->GetChildObjectId(), definition->GetListDefinitionId())) return FALSE;
    m_childLists.Add(definition);
    return TRUE;
}

void CEntryDefinition::RemoveAllChildLists() {
    for (INT_PTR i = m_childLists.GetSize() - 1; i >= 0; --i) delete m_childLists[i];
    m_childLists.RemoveAll();
}

BOOL CEntryDefinition::RemoveChildList(int childObjectId, int listDefinitionId) {
    for (INT_PTR i = 0; i < m_childLists.GetSize(); ++i) {
        auto* child = static_cast<CChildListViewDefinition*>(m_childLists[i]);
        if (child->IsSameList(childObjectId, listDefinitionId)) {
            m_childLists.RemoveAt(i);
            delete child;
            return TRUE;
        }
    }
    return FALSE;
}

CChildListViewDefinition* CEntryDefinition::FindChildList(int childObjectId, int listDefinitionId) const {
    for (INT_PTR i = 0; i < m_childLists.GetSize(); ++i) {
        auto* child = static_cast<CChildListViewDefinition*>(m_childLists[i]);
        if (child->IsSameList(childObjectId, listDefinitionId)) return child;
    }
    return nullptr;
}

void CEntryDefinition::GetChildLists(CObArray& out) const { out.Copy(m_childLists); }

void CEntryDefinition::GetMandatoryChildLists(CObArray& out) const {
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_childLists.GetSize(); ++i)
        if (static_cast<CChildListViewDefinition*>(m_childLists[i])->GetMandatory() != 0) out.Add(m_childLists[i]);
}

// ---- CEntryDefinition: lookups and selections ------------------------------------------------

CEntryFieldDefinition* CEntryDefinition::FindFieldDefinition(UINT fieldId) const {
    for (INT_PTR i = 0; i < m_fieldDefinitions.GetSize(); ++i) {
        auto* definition = static_cast<CViewFieldDefinition*>(m_fieldDefinitions[i]);
        if (definition->GetFieldId() == fieldId) return DYNAMIC_DOWNCAST(CEntryFieldDefinition, definition);
    }
    return nullptr;
}

CEntryForeignFieldDefinition* CEntryDefinition::FindForeignFieldDefinition(CSuperPersistentObject* object,
                                                                           int objectId) const {
    if (!object || objectId == 0) return nullptr;
    CWordArray links;
    if (!object->GetLinkIds(links, static_cast<WORD>(objectId))) return nullptr;
    CWordArray fieldIds;
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        CWordArray ofLink;
        if (object->GetLinkFieldIds(links[i], ofLink)) fieldIds.Append(ofLink);
    }
    CObArray foreign;
    GetForeignFieldDefinitions(foreign);
    for (INT_PTR i = 0; i < foreign.GetSize(); ++i) {
        auto* definition = static_cast<CEntryForeignFieldDefinition*>(static_cast<CEntryFieldDefinition*>(
            static_cast<CViewFieldDefinition*>(foreign[i])));
        for (INT_PTR j = 0; j < fieldIds.GetSize(); ++j)
            if (fieldIds[j] == definition->GetFieldId()) return definition;
    }
    return nullptr;
}

BOOL CEntryDefinition::GetPlainFieldDefinitions(CObArray& out) const {
    SelectDefinitions(out, [](const CViewFieldDefinition* d) { return !IsForeignDefinition(d); });
    return TRUE;
}

BOOL CEntryDefinition::GetPlainFieldIds(CUIntArray& out) const {
    SelectIds(out, [](const CViewFieldDefinition* d) { return !IsForeignDefinition(d); });
    return TRUE;
}

BOOL CEntryDefinition::GetForeignFieldDefinitions(CObArray& out) const {
    SelectDefinitions(out, [](const CViewFieldDefinition* d) { return IsForeignDefinition(d); });
    return TRUE;
}

BOOL CEntryDefinition::GetForeignFieldIds(CUIntArray& out) const {
    SelectIds(out, [](const CViewFieldDefinition* d) { return IsForeignDefinition(d); });
    return TRUE;
}

BOOL CEntryDefinition::GetFieldDefinitions(CObArray& out) const {
    SelectDefinitions(out, [](const CViewFieldDefinition*) { return true; });
    return TRUE;
}

BOOL CEntryDefinition::GetFieldIds(CUIntArray& out) const {
    SelectIds(out, [](const CViewFieldDefinition*) { return true; });
    return TRUE;
}

BOOL CEntryDefinition::GetPlainFieldDefinitionsWithFlag(CObArray& out, UINT flag) const {
    SelectDefinitions(out, [flag](const CViewFieldDefinition* d) {
        return !IsForeignDefinition(d) && (d->GetFlags() & flag) != 0;
    });
    return TRUE;
}

BOOL CEntryDefinition::GetPlainFieldIdsWithFlag(CUIntArray& out, UINT flag) const {
    SelectIds(out, [flag](const CViewFieldDefinition* d) {
        return !IsForeignDefinition(d) && (d->GetFlags() & flag) != 0;
    });
    return TRUE;
}

BOOL CEntryDefinition::GetForeignFieldDefinitionsWithFlag(CObArray& out, UINT flag) const {
    SelectDefinitions(out, [flag](const CViewFieldDefinition* d) {
        return IsForeignDefinition(d) && (d->GetFlags() & flag) != 0;
    });
    return TRUE;
}

BOOL CEntryDefinition::GetForeignFieldIdsWithFlag(CUIntArray& out, UINT flag) const {
    SelectIds(out, [flag](const CViewFieldDefinition* d) {
        return IsForeignDefinition(d) && (d->GetFlags() & flag) != 0;
    });
    return TRUE;
}

BOOL CEntryDefinition::GetFieldDefinitionsWithFlag(CObArray& out, UINT flag) const {
    SelectDefinitions(out, [flag](const CViewFieldDefinition* d) { return (d->GetFlags() & flag) != 0; });
    return TRUE;
}

BOOL CEntryDefinition::GetFieldIdsWithFlag(CUIntArray& out, UINT flag) const {
    SelectIds(out, [flag](const CViewFieldDefinition* d) { return (d->GetFlags() & flag) != 0; });
    return TRUE;
}

// ---- CEntryDefinition: copies ----------------------------------------------------------------

CViewDefinition* CEntryDefinition::Clone() const {
    CObjectFactory* factory = Factory();
    CEntryDefinition* copy = factory ? factory->CreateEntryDefinition() : nullptr;
    if (copy && !copy->CopyFrom(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

CViewDefinition* CEntryDefinition::CopyFrom(const CViewDefinition& other) {
    if (const auto* entry = dynamic_cast<const CEntryDefinition*>(&other))
        return CopyFrom(*entry);
    return CViewDefinition::CopyFrom(other);
}

CEntryDefinition* CEntryDefinition::CopyFrom(const CEntryDefinition& other) {
    if (&other == this) return this;
    // The child lists' clones first, so that a failed clone changes nothing.
    CObArray children;
    for (INT_PTR i = 0; i < other.m_childLists.GetSize(); ++i) {
        CChildListViewDefinition* clone = static_cast<CChildListViewDefinition*>(other.m_childLists[i])->Clone();
        if (!clone) {
            for (INT_PTR j = children.GetSize() - 1; j >= 0; --j) delete children[j];
            return nullptr;
        }
        children.Add(clone);
    }
    if (!CViewDefinition::CopyFrom(other)) {
        for (INT_PTR j = children.GetSize() - 1; j >= 0; --j) delete children[j];
        return nullptr;
    }
    RemoveAllChildLists();
    for (INT_PTR i = 0; i < children.GetSize(); ++i)
        if (!AddChildListDefinition(static_cast<CChildListViewDefinition*>(children[i]))) delete children[i];
    SetSeparator(other.GetSeparator());
    SetNavigationMode(other.GetNavigationMode());
    return this;
}
