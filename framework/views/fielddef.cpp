#include "framework/views/fielddef.h"

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/views/fieldlink.h"

IMPLEMENT_DYNAMIC(CViewFieldDefinition, CObject)
IMPLEMENT_DYNAMIC(CEntryFieldDefinition, CViewFieldDefinition)

CViewFieldDefinition::CViewFieldDefinition(UINT fieldId) : m_fieldId(fieldId) {
    if (fieldId != 0) m_caption = LoadText(fieldId);
}

CString CViewFieldDefinition::LoadText(UINT id) {
    CString text;
    if (id == 0) return text;
    if (CSuperApp* app = GetSuperApp()) {
        if (!app->LoadMessageText(text, id)) text.Empty();
    } else if (!text.LoadString(id)) {
        text.Empty();
    }
    return text;
}

CString CViewFieldDefinition::ResolveText(LPCTSTR text) {
    if (!text) return CString();
    if (IS_INTRESOURCE(text)) return LoadText(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
    return CString(text);
}

CFieldLink* CViewFieldDefinition::CreateFieldLink(CFieldInformation*, CFieldLinkOwner*) { return nullptr; }

void CViewFieldDefinition::SetCaption(UINT captionId) {
    m_caption = LoadText(captionId);
    if (m_caption.IsEmpty()) m_caption = LoadText(m_fieldId);
}

void CViewFieldDefinition::SetCaption(LPCTSTR text) {
    m_caption = text ? text : L"";
    if (m_caption.IsEmpty() && m_fieldId != 0) m_caption = LoadText(m_fieldId);
}

CViewFieldDefinition* CViewFieldDefinition::Clone() const {
    auto* copy = new CViewFieldDefinition(0);
    copy->CopyFrom(*this);
    return copy;
}

CViewFieldDefinition* CViewFieldDefinition::CopyFrom(const CViewFieldDefinition& other) {
    if (&other == this) return this;
    SetFieldId(other.m_fieldId);
    SetCaption(static_cast<LPCTSTR>(other.m_caption));
    SetFlags(other.m_flags);
    return this;
}

CEntryFieldDefinition::CEntryFieldDefinition(UINT fieldId, UINT flags)
    : CViewFieldDefinition(fieldId), m_controlId(static_cast<int>(fieldId)) {
    m_flags = flags;
}

void CEntryFieldDefinition::SetDefaultValue(LPCTSTR value) {
    m_hasDefault = value != nullptr;
    m_defaultValue = value ? value : L"";
}

CViewFieldDefinition* CEntryFieldDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    CEntryFieldDefinition* copy = factory ? factory->CreateEntryFieldDefinition(m_fieldId) : nullptr;
    if (copy) copy->CopyFrom(*this);
    return copy;
}

CViewFieldDefinition* CEntryFieldDefinition::CopyFrom(const CViewFieldDefinition& other) {
    if (&other == this) return this;
    CViewFieldDefinition::CopyFrom(other);
    if (const auto* entry = dynamic_cast<const CEntryFieldDefinition*>(&other)) {
        SetControlId(entry->m_controlId);
        SetTooltipId(entry->m_tooltipId);
        // The copy starts without limits (a clone copies them afterwards), so the default
        // is taken as it stands.
        m_hasMinimum = FALSE;
        m_hasMaximum = FALSE;
        SetDefaultValue(entry->m_hasDefault ? static_cast<LPCTSTR>(entry->m_defaultValue) : nullptr);
    }
    return this;
}

CFieldLink* CEntryFieldDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    return CreateFieldLinkByType(field, m_caption, 0, 0, owner, TRUE);
}
