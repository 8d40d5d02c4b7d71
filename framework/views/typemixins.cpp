#include "framework/views/typemixins.h"

#include "framework/views/fielddef.h"

CBaseLogicalType::CBaseLogicalType() : m_valueTexts(10) {}

void CBaseLogicalType::SetValues(const CStringArray& values, const CStringArray* texts) {
    m_values.Copy(values);
    if (!texts) return;
    for (INT_PTR i = 0; i < m_values.GetSize(); ++i) {
        if (i >= texts->GetSize()) break;
        const CString& text = texts->GetAt(i);
        if (!text.IsEmpty()) m_valueTexts.SetAt(m_values[i], text);
    }
}

CString& CBaseLogicalType::GetTextForValue(CString& out, LPCTSTR value) const {
    const CString key = CViewFieldDefinition::ResolveText(value);
    CString text;
    out = m_valueTexts.Lookup(key, text) ? text : key;
    return out;
}

CString& CBaseLogicalType::GetValueForText(CString& out, LPCTSTR text) const {
    const CString wanted = CViewFieldDefinition::ResolveText(text);
    if (!m_valueTexts.IsEmpty() && !wanted.IsEmpty()) {
        POSITION position = m_valueTexts.GetStartPosition();
        while (position) {
            CString value;
            CString shown;
            m_valueTexts.GetNextAssoc(position, value, shown);
            if (shown == wanted) {
                out = value;
                return out;
            }
        }
    }
    out = wanted;
    return out;
}

BOOL CBaseLogicalType::GetEmptyChoiceText(CString&) const { return FALSE; }

void CBaseLogicalType::GetValueTexts(CStringArray& out) const {
    for (INT_PTR i = 0; i < m_values.GetSize(); ++i) {
        CString text;
        out.Add(GetTextForValue(text, m_values[i]));
    }
}

CBaseForeignType::CBaseForeignType(int displayMode)
    : m_displayMode(displayMode),
      m_emptyChoiceText(CViewFieldDefinition::LoadText(IDS_EMPTY_CHOICE)),
      m_separator(displayMode == 0 ? L'-' : L'\t') {}

CBaseForeignType::CBaseForeignType(const CBaseForeignType& other)
    : m_displayMode(other.m_displayMode),
      m_referencedDefinitionId(other.m_referencedDefinitionId),
      m_separator(other.GetSeparator()) {}

CBaseForeignType::~CBaseForeignType() { RemoveAllDisplayColumns(); }

void CBaseForeignType::RemoveAllDisplayColumns() {
    for (INT_PTR i = m_displayColumns.GetSize() - 1; i >= 0; --i) delete m_displayColumns[i];
    m_displayColumns.RemoveAll();
}

void CBaseForeignType::AddDisplayColumn(CViewFieldDefinition* definition) {
    if (definition) m_displayColumns.Add(definition);
}

void CBaseForeignType::LoadEmptyChoiceText(UINT textId) {
    m_emptyChoiceText = CViewFieldDefinition::LoadText(textId ? textId : IDS_EMPTY_CHOICE);
}

void CBaseForeignType::CopyFrom(const CBaseForeignType& other) {
    if (&other == this) return;
    RemoveAllDisplayColumns();
    m_displayMode = other.m_displayMode;
    SetSeparator(other.GetSeparator());
    m_emptyChoiceText = other.m_emptyChoiceText;
    m_referencedDefinitionId = other.m_referencedDefinitionId;
    for (INT_PTR i = 0; i < other.m_displayColumns.GetSize(); ++i) {
        auto* column = static_cast<CViewFieldDefinition*>(other.m_displayColumns[i]);
        AddDisplayColumn(column->Clone());
    }
}
