#include "framework/views/fieldlink.h"

#include <cwchar>

#include "framework/core/datemask.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/datetime.h"
#include "framework/core/strhelpers.h"
#include "framework/core/timetext.h"
#include "framework/core/utilities.h"
#include "framework/data/criteria.h"
#include "framework/data/dbpermissions.h"
#include "framework/data/fieldinfo.h"
#include "framework/views/fielddef.h"

IMPLEMENT_DYNAMIC(CFieldLink, CObject)
IMPLEMENT_DYNAMIC(CFloatFieldLink, CFieldLink)
IMPLEMENT_DYNAMIC(CDateFieldLink, CFieldLink)
IMPLEMENT_DYNAMIC(CTimedFieldLink, CFieldLink)
IMPLEMENT_DYNAMIC(CTimeFieldLink, CTimedFieldLink)
IMPLEMENT_DYNAMIC(CDateTimeFieldLink, CTimedFieldLink)
IMPLEMENT_DYNAMIC(CLogicalFieldLink, CFieldLink)
IMPLEMENT_DYNAMIC(CForeignFieldLink, CFieldLink)

namespace {

constexpr DWORD kReadRight = 8;
constexpr UINT kTimeWithoutSeconds = 11;
constexpr UINT kTimestampWithoutSeconds = 13;

BOOL IsSystemMask(const CString& mask) { return mask.IsEmpty() || mask == L"WINI"; }

UINT TypeOf(const CFieldInformation* field) { return field ? field->GetType() : 0; }

}  // namespace

CFieldLink::CFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width, BOOL visible)
    : m_field(field), m_visible(visible ? 1 : 0), m_alignment(alignment), m_width(width) {
    if (caption) {
        m_caption = CViewFieldDefinition::ResolveText(caption);
    } else if (field) {
        m_caption = CViewFieldDefinition::LoadText(field->GetColumnId());
    }
}

CFieldLink::CFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width, CFieldLinkOwner* owner,
                       BOOL visible)
    : CFieldLink(field, caption, alignment, width, visible) {
    Register(owner);
}

CLogicalFieldLink::CLogicalFieldLink(CFieldInformation* field, LPCTSTR caption, int alignment, int width,
                                     CFieldLinkOwner* owner, BOOL visible)
    : CFieldLink(field, caption, alignment, width, visible) {
    Register(owner);
}

void CFieldLink::Register(CFieldLinkOwner* owner) {
    if (owner) owner->AddFieldLink(this);
}

CString CFieldLink::StoredText() const { return m_field ? CString(m_field->GetValueText()) : CString(); }

BOOL CFieldLink::CanRead() const { return m_field && m_field->HasPermission(kReadRight); }

LPCTSTR CFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    m_text = StoredText();
    return m_text;
}

void CFieldLink::AddTextTo(CStringArray& texts) {
    if (!m_visible) return;
    LPCTSTR text = GetText();
    texts.Add(text ? CString(text) : CString());
}

void CFieldLink::AddCaptionTo(CStringArray& captions) const {
    if (m_visible) captions.Add(m_caption);
}

void CFieldLink::AddFieldIdTo(CUIntArray& ids) const {
    if (m_visible && m_field) ids.Add(m_field->GetColumnId());
}

void CFieldLink::AddWidthTo(CUIntArray& widths) const {
    if (m_visible) widths.Add(static_cast<UINT>(m_width));
}

void CFieldLink::AddAlignmentTo(CUIntArray& alignments) const {
    if (m_visible) alignments.Add(static_cast<UINT>(m_alignment));
}

void CFieldLink::AddDisplayTexts(CStringArray& texts) const {
    // The text member is the link's buffer of its last display text, not its state.
    const_cast<CFieldLink*>(this)->AddTextTo(texts);
}

void CFieldLink::AddFieldIds(CWordArray& ids) const {
    if (m_visible && m_field) ids.Add(static_cast<WORD>(m_field->GetColumnId()));
}

void CFieldLink::AddLinkIds(CWordArray&) const {}

void CFieldLink::AddKeyIds(CWordArray& ids) const {
    if (m_field)
        for (int i = GetColumnCount(); i > 0; --i) ids.Add(static_cast<WORD>(m_field->GetColumnId()));
}

void CFieldLink::AddSearchCriterion(CObArray& criteria) const {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!CanRead() || !factory) return;
    CSearchCriteria* criterion = factory->CreateSearchCriteria(m_field, static_cast<int>(m_field->GetType()),
                                                               m_field->IsRequired(), orv::TextOrId(m_caption));
    if (criterion) criteria.Add(criterion);
}

void CFieldLink::AddSortCriterion(CObArray& criteria) const {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!CanRead() || !factory) return;
    CSortCriteria* criterion =
        factory->CreateSortCriteria(m_field, static_cast<int>(m_field->GetType()), orv::TextOrId(m_caption));
    if (criterion) criteria.Add(criterion);
}

CFloatFieldLink::CFloatFieldLink(CFieldInformation* field, const CNumberFormat& format, LPCTSTR caption,
                                 int alignment, int width, CFieldLinkOwner* owner, BOOL visible)
    : CFieldLink(field, caption, alignment, width, visible),
      m_decimals(format.decimals),
      m_decimalCharacter(format.separator),
      m_decimalMode(format.separatorMode) {
    if (m_decimalMode == 0) {
        m_systemFormat = 1;
        m_decimalCharacter = GetDecimalSeparator();
    } else {
        m_decimalCharacter = m_decimalMode == 1 ? L',' : L'.';
    }
    Register(owner);
}

void CFloatFieldLink::AddSearchCriterion(CObArray& criteria) const {
    const INT_PTR before = criteria.GetSize();
    CFieldLink::AddSearchCriterion(criteria);
    if (criteria.GetSize() == before) return;
    auto* criterion = static_cast<CSearchCriteria*>(criteria[criteria.GetSize() - 1]);
    criterion->SetDecimals(m_decimals);
    if (!m_systemFormat) criterion->SetFormatText(CString(m_decimalCharacter));
}

LPCTSTR CFloatFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    const CString stored = StoredText();
    m_text.Empty();
    if (stored.IsEmpty()) return m_text;
    DoubleToString(m_text, std::wcstod(stored, nullptr), static_cast<short>(m_decimals));
    if (m_decimalCharacter != L'.') m_text.Replace(L'.', m_decimalCharacter);
    return m_text;
}

BOOL CFloatFieldLink::GetNumberFormat(TCHAR& decimalSeparator, short& decimals) const {
    decimalSeparator = m_decimalCharacter;
    decimals = static_cast<short>(m_decimals);
    return TRUE;
}

CDateFieldLink::CDateFieldLink(CFieldInformation* field, LPCTSTR mask, LPCTSTR caption, int alignment, int width,
                               CFieldLinkOwner* owner, BOOL visible)
    : CFieldLink(field, caption, alignment, width, visible), m_mask(mask ? mask : L"") {
    if (IsSystemMask(m_mask)) {
        m_mask = GetShortDateMask();
        m_systemFormat = 1;
    }
    Register(owner);
}

// The link's mask becomes the format of its last search criterion unless it is the system's.
void CFieldLink::FormatLastCriterion(CObArray& criteria, INT_PTR before, const CString& mask) const {
    if (criteria.GetSize() == before || m_systemFormat) return;
    static_cast<CSearchCriteria*>(criteria[criteria.GetSize() - 1])->SetFormatText(mask);
}

void CDateFieldLink::AddSearchCriterion(CObArray& criteria) const {
    const INT_PTR before = criteria.GetSize();
    CFieldLink::AddSearchCriterion(criteria);
    FormatLastCriterion(criteria, before, m_mask);
}

LPCTSTR CDateFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    const CString stored = StoredText();
    m_text = stored.IsEmpty() ? CString() : FormatDateValue(stored, orv::TextOrId(m_mask));
    return m_text;
}

CTimedFieldLink::CTimedFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption,
                                 int alignment, int width, BOOL visible, UINT typeWithoutSeconds,
                                 CString (*systemMask)(BOOL))
    : CFieldLink(field, caption, alignment, width, visible),
      m_withoutSeconds(format.withoutSeconds),
      m_mask(format.mask) {
    if (IsSystemMask(m_mask)) {
        m_withoutSeconds = TypeOf(field) == typeWithoutSeconds;
        m_mask = systemMask(m_withoutSeconds);
        m_systemFormat = 1;
    }
}

void CTimedFieldLink::AddSearchCriterion(CObArray& criteria) const {
    const INT_PTR before = criteria.GetSize();
    CFieldLink::AddSearchCriterion(criteria);
    FormatLastCriterion(criteria, before, m_mask);
}

CTimeFieldLink::CTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption, int alignment,
                               int width, CFieldLinkOwner* owner, BOOL visible)
    : CTimedFieldLink(field, format, caption, alignment, width, visible, kTimeWithoutSeconds, &GetTimeMask) {
    Register(owner);
}

LPCTSTR CTimeFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    const CString stored = StoredText();
    m_text.Empty();
    if (!stored.IsEmpty()) FormatTimeValue(m_text, stored, orv::TextOrId(m_mask));
    return m_text;
}

CDateTimeFieldLink::CDateTimeFieldLink(CFieldInformation* field, const CTimeFormat& format, LPCTSTR caption,
                                       int alignment, int width, CFieldLinkOwner* owner, BOOL visible)
    : CTimedFieldLink(field, format, caption, alignment, width, visible, kTimestampWithoutSeconds,
                      [](BOOL) { return GetDateTimeMask(); }) {
    Register(owner);
}

LPCTSTR CDateTimeFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    CDateTime value;
    value.SetValueString(StoredText());
    if (!value.FormatWithMask(m_text, orv::TextOrId(m_mask), m_withoutSeconds)) m_text.Empty();
    return m_text;
}

LPCTSTR CLogicalFieldLink::GetText() {
    if (!CanRead()) return GetNoAccessText();
    GetTextForValue(m_text, StoredText());
    return m_text;
}

CForeignFieldLink::CForeignFieldLink(CFieldInformation* field, const CBaseForeignType& type, LPCTSTR caption,
                                     int alignment, int width, CFieldLinkOwner* owner, BOOL visible)
    : CFieldLink(field, caption, alignment, width, visible), CBaseForeignType(type) {
    if (m_displayMode == 0) {
        m_caption = BuildCaption();
        if (m_caption.IsEmpty() && field) m_caption = CViewFieldDefinition::LoadText(field->GetColumnId());
    }
    Register(owner);
}

CForeignFieldLink::~CForeignFieldLink() {
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) delete m_subLinks[i];
}

BOOL CForeignFieldLink::AddSubLink(CFieldLink* link) {
    if (link) m_subLinks.Add(link);
    return TRUE;
}

BOOL CForeignFieldLink::IsLinkedTo(const CFieldInformation* field) const {
    for (INT_PTR i = m_subLinks.GetSize() - 1; i >= 0; --i)
        if (GetSubLink(i)->IsLinkedTo(field)) return TRUE;
    return FALSE;
}

BOOL CForeignFieldLink::UsesSystemFormat() const {
    for (INT_PTR i = m_subLinks.GetSize() - 1; i >= 0; --i)
        if (GetSubLink(i)->UsesSystemFormat()) return TRUE;
    return FALSE;
}

LPCTSTR CForeignFieldLink::GetText() {
    m_text.Empty();
    if (!m_visible) return m_text;
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) {
        CFieldLink* link = GetSubLink(i);
        if (!link->IsVisible()) continue;
        LPCTSTR text = link->GetText();
        if (!text || !*text) continue;
        if (!m_text.IsEmpty()) m_text += m_separator;
        m_text += text;
    }
    return m_text;
}

void CForeignFieldLink::AddTextTo(CStringArray& texts) {
    if (!m_visible) return;
    if (m_displayMode == 0) {
        texts.Add(GetText());
        return;
    }
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddTextTo(texts);
}

CString CForeignFieldLink::BuildCaption() {
    if (!m_visible) return CString();
    if (m_displayMode == 0) return m_caption;
    CString caption;
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) {
        CFieldLink* link = GetSubLink(i);
        if (!link->IsVisible()) continue;
        if (!caption.IsEmpty()) caption += m_separator;
        caption += link->GetCaption();
    }
    return caption;
}

void CForeignFieldLink::AddCaptionsTo(CStringArray& captions) {
    if (!m_visible) return;
    if (m_displayMode == 0) {
        captions.Add(BuildCaption());
        return;
    }
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddCaptionTo(captions);
}

void CForeignFieldLink::AddAlignmentTo(CUIntArray& alignments) const {
    if (!m_visible) return;
    if (m_displayMode == 0) {
        alignments.Add(static_cast<UINT>(m_alignment));
        return;
    }
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddAlignmentTo(alignments);
}

void CForeignFieldLink::AddWidthTo(CUIntArray& widths) const {
    if (!m_visible) return;
    if (m_displayMode == 0) {
        widths.Add(static_cast<UINT>(m_width));
        return;
    }
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddWidthTo(widths);
}

void CForeignFieldLink::AddFieldIdsTo(CUIntArray& ids) const {
    if (!m_visible) return;
    if (m_displayMode == 0) {
        if (m_field) ids.Add(m_field->GetColumnId());
        return;
    }
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddFieldIdTo(ids);
}

int CForeignFieldLink::GetColumnCount() const {
    if (!m_visible) return 0;
    if (m_displayMode == 0) return 1;
    int count = 0;
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) count += GetSubLink(i)->IsVisible() ? 1 : 0;
    return count;
}

void CForeignFieldLink::AddFieldIds(CWordArray& ids) const {
    CUIntArray all;
    AddFieldIdsTo(all);
    for (INT_PTR i = 0; i < all.GetSize(); ++i) ids.Add(static_cast<WORD>(all[i]));
}

void CForeignFieldLink::AddLinkIds(CWordArray& ids) const {
    if (m_field && m_field->GetRelationId() != 0) ids.Add(static_cast<WORD>(m_field->GetRelationId()));
}

void CForeignFieldLink::AddKeyIds(CWordArray& ids) const { CFieldLink::AddKeyIds(ids); }

void CForeignFieldLink::NameSingleCriterion(CObArray& criteria, INT_PTR before) const {
    if (m_subLinks.GetSize() != 1 || criteria.GetSize() == 0 || criteria.GetSize() == before) return;
    CString caption = const_cast<CForeignFieldLink*>(this)->BuildCaption();
    static_cast<CCriteria*>(criteria[criteria.GetSize() - 1])->SetText(caption);
}

void CForeignFieldLink::AddSearchCriterion(CObArray& criteria) const {
    const INT_PTR before = criteria.GetSize();
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddSearchCriterion(criteria);
    NameSingleCriterion(criteria, before);
}

void CForeignFieldLink::AddSortCriterion(CObArray& criteria) const {
    const INT_PTR before = criteria.GetSize();
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) GetSubLink(i)->AddSortCriterion(criteria);
    NameSingleCriterion(criteria, before);
}

void CForeignFieldLink::MoveLinkToFront(const CFieldInformation* field) {
    for (INT_PTR i = 0; i < m_subLinks.GetSize(); ++i) {
        CFieldLink* link = GetSubLink(i);
        if (!link->IsLinkedTo(field)) continue;
        if (auto* foreign = DYNAMIC_DOWNCAST(CForeignFieldLink, link)) foreign->MoveLinkToFront(field);
        m_subLinks.RemoveAt(i);
        m_subLinks.InsertAt(0, link);
        return;
    }
}

CFieldLink* CreateFieldLinkByType(CFieldInformation* field, LPCTSTR caption, int alignment, int width,
                                  CFieldLinkOwner* owner, BOOL visible) {
    CObjectFactory* factory = GetAppObjectFactory();
    if (!field || !factory) return nullptr;
    switch (field->GetType()) {
    case 1:
    case 2:
        return factory->CreateLogicalFieldLink(field, caption, 1, 0, owner, visible);
    case 3:
    case 4:
        return factory->CreateFloatFieldLink(field, CNumberFormat{2, L'.', 0}, caption, 1, 0, owner, visible);
    case 9:
        return factory->CreateDateFieldLink(field, L"", caption, 0, 0, owner, visible);
    case 10:
    case 11:
        return factory->CreateTimeFieldLink(field, CTimeFormat{1, CString()}, caption, 0, 0, owner, visible);
    case 12:
    case 13:
        return factory->CreateDateTimeFieldLink(field, CTimeFormat{field->GetType() == 13, CString()}, caption, 0, 0,
                                                owner, visible);
    default:
        return factory->CreateLogicalFieldLink(field, caption, alignment, width, owner, visible);
    }
}
