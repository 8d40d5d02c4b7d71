#include "framework/views/columndefs.h"

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/views/fieldlink.h"

IMPLEMENT_DYNAMIC(CListColumnDefinition, CViewFieldDefinition)
IMPLEMENT_DYNAMIC(CListCharColumnDefinition, CListColumnDefinition)
IMPLEMENT_DYNAMIC(CListIntColumnDefinition, CListColumnDefinition)
IMPLEMENT_DYNAMIC(CListFloatColumnDefinition, CListColumnDefinition)
IMPLEMENT_DYNAMIC(CListDateColumnDefinition, CListColumnDefinition)
IMPLEMENT_DYNAMIC(CListTimedColumnDefinition, CListColumnDefinition)
IMPLEMENT_DYNAMIC(CListTimeColumnDefinition, CListTimedColumnDefinition)
IMPLEMENT_DYNAMIC(CListDateTimeColumnDefinition, CListTimedColumnDefinition)
IMPLEMENT_DYNAMIC(CListForeignColumnDefinition, CListColumnDefinition)

CListColumnDefinition::CListColumnDefinition(UINT fieldId) : CViewFieldDefinition(fieldId) { m_flags = 7; }

CListColumnDefinition* CListColumnDefinition::CopyFrom(const CListColumnDefinition& other) {
    if (&other == this) return this;
    CViewFieldDefinition::CopyFrom(other);
    m_alignment = other.m_alignment;
    m_width = other.m_width;
    m_order = other.m_order;
    return this;
}

CViewFieldDefinition* CListColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    return CopiedInto(factory ? factory->CreateListColumnDefinition(m_fieldId) : nullptr);
}

CFieldLink* CListColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    return CreateFieldLinkByType(field, m_caption, m_alignment, m_width, owner, IsVisible());
}

CViewFieldDefinition* CListCharColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    return CopiedInto(factory ? factory->CreateListCharColumnDefinition(m_fieldId) : nullptr);
}

CFieldLink* CListCharColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateLogicalFieldLink(field, m_caption, m_alignment, m_width, owner, IsVisible());
}

CViewFieldDefinition* CListIntColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    return CopiedInto(factory ? factory->CreateListIntColumnDefinition(m_fieldId) : nullptr);
}

CFieldLink* CListIntColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateLogicalFieldLink(field, m_caption, m_alignment, m_width, owner, IsVisible());
}

CViewFieldDefinition* CListFloatColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    auto* copy = CopiedInto(factory ? factory->CreateListFloatColumnDefinition(m_fieldId) : nullptr);
    if (copy) {
        copy->m_decimals = m_decimals;
        copy->m_decimalSeparator = m_decimalSeparator;
        copy->m_separatorMode = m_separatorMode;
    }
    return copy;
}

CFieldLink* CListFloatColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateFloatFieldLink(field, CNumberFormat{m_decimals, m_decimalSeparator, m_separatorMode},
                                         m_caption, m_alignment, m_width, owner, IsVisible());
}

CViewFieldDefinition* CListDateColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    auto* copy = CopiedInto(factory ? factory->CreateListDateColumnDefinition(m_fieldId) : nullptr);
    if (copy) copy->m_format = m_format;
    return copy;
}

CFieldLink* CListDateColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateDateFieldLink(field, m_format, m_caption, m_alignment, m_width, owner, IsVisible());
}

CListTimedColumnDefinition* CListTimedColumnDefinition::CopiedTimedInto(CListTimedColumnDefinition* created) const {
    if (CopiedInto(created)) {
        created->m_withoutSeconds = m_withoutSeconds;
        created->m_format = m_format;
    }
    return created;
}

CViewFieldDefinition* CListTimeColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    return CopiedTimedInto(factory ? factory->CreateListTimeColumnDefinition(m_fieldId) : nullptr);
}

CFieldLink* CListTimeColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateTimeFieldLink(field, CTimeFormat{m_withoutSeconds, m_format}, m_caption, m_alignment,
                                        m_width, owner, IsVisible());
}

CViewFieldDefinition* CListDateTimeColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    return CopiedTimedInto(factory ? factory->CreateListDateTimeColumnDefinition(m_fieldId) : nullptr);
}

CFieldLink* CListDateTimeColumnDefinition::CreateFieldLink(CFieldInformation* field, CFieldLinkOwner* owner) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateDateTimeFieldLink(field, CTimeFormat{m_withoutSeconds, m_format}, m_caption, m_alignment,
                                            m_width, owner, IsVisible());
}

CViewFieldDefinition* CListForeignColumnDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    auto* copy = CopiedInto(factory ? factory->CreateListForeignColumnDefinition(m_fieldId) : nullptr);
    if (copy) copy->CBaseForeignType::CopyFrom(*this);
    return copy;
}

CFieldLink* CListForeignColumnDefinition::CreateForeignFieldLink(CFieldInformation* field) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    return factory->CreateForeignFieldLink(field, *this, m_caption, m_alignment, m_width, IsVisible());
}
