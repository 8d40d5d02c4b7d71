#include "framework/data/criteria.h"

#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/sqlobject.h"

IMPLEMENT_DYNAMIC(CCriteria, CObject)
IMPLEMENT_DYNAMIC(CSearchCriteria, CCriteria)
IMPLEMENT_DYNAMIC(CSortCriteria, CCriteria)
IMPLEMENT_DYNAMIC(CTrigger, CObject)

namespace {

constexpr const wchar_t* kBuiltInOperators =
    L">\n>\n<\n<\n<>\n<>\n=\n=\n<=\n<=\n>=\n>=\nLIKE\nLIKE\nIS NULL\nIS NULL\nIS NOT NULL\nIS NOT NULL";

// Numbers, dates and times: compared, never searched by pattern.
bool IsComparedType(int fieldType) {
    return (fieldType >= DBFT_INT && fieldType <= DBFT_FLOAT) ||
           (fieldType >= DBFT_DATE && fieldType <= DBFT_TIMESTAMP);
}

BOOL LoadText(UINT id, CString& text) {
    if (CSuperApp* app = GetSuperApp()) return app->LoadMessageText(text, id);
    return text.LoadString(id);
}

}  // namespace

CCriteria::CCriteria(CFieldInformation* field, int fieldType, const orv::TextOrId& text)
    : m_fieldType(fieldType), m_field(field) {
    if (text.IsId())
        LoadText(text.GetId(), m_text);
    else
        m_text = text.GetText();
}

CSearchCriteria::CSearchCriteria(CFieldInformation* field, int fieldType, BOOL required, const orv::TextOrId& text)
    : CCriteria(field, fieldType, text) {
    LoadOperators(required);
    SetOperator(GetDefaultOperator(fieldType));
}

LPCTSTR CSearchCriteria::GetDefaultOperator(int fieldType) { return IsComparedType(fieldType) ? L"=" : L"LIKE"; }

void CSearchCriteria::LoadOperators(BOOL required) {
    m_operators.RemoveAll();
    CString source;
    if (!LoadText(IDS_SEARCH_OPERATORS, source)) source = kBuiltInOperators;
    CStringArray items;
    SplitString(source, items, L"\n");
    const INT_PTR pairs = items.GetSize() / 2;
    for (INT_PTR i = 0; i < pairs; ++i) m_operators.SetAt(items[2 * i], items[2 * i + 1]);
    FilterOperators(required);
}

void CSearchCriteria::FilterOperators(BOOL removeNullTests) {
    CStringArray marked;
    CString caption, op;
    for (POSITION pos = m_operators.GetStartPosition(); pos;) {
        m_operators.GetNextAssoc(pos, caption, op);
        bool remove = removeNullTests && (op.CompareNoCase(L"IS NULL") == 0 || op.CompareNoCase(L"IS NOT NULL") == 0);
        if (IsComparedType(m_fieldType)) {
            CString upper(op);
            upper.MakeUpper();
            if (upper.Find(L"LIKE") >= 0 || upper.Find(L"DIFFERENCE") >= 0) remove = true;
        }
        if (remove) marked.Add(caption);
    }
    for (INT_PTR i = 0; i < marked.GetSize(); ++i) m_operators.RemoveKey(marked[i]);
}

BOOL CSearchCriteria::SetOperator(LPCTSTR sqlOperator) {
    CString caption, op;
    for (POSITION pos = m_operators.GetStartPosition(); pos;) {
        m_operators.GetNextAssoc(pos, caption, op);
        if (op.CompareNoCase(sqlOperator ? sqlOperator : L"") == 0) {
            m_operatorCaption = caption;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSearchCriteria::SetOperatorText(LPCTSTR sqlOperator) {
    if (sqlOperator) m_operator = sqlOperator;
    return SetOperator(m_operator.IsEmpty() ? GetDefaultOperator(m_fieldType) : static_cast<LPCTSTR>(m_operator));
}

CString CSearchCriteria::GetOperator() const {
    CString op;
    if (!m_operatorCaption.IsEmpty()) m_operators.Lookup(m_operatorCaption, op);
    return op;
}

CSortCriteria::CSortCriteria(CFieldInformation* field, int fieldType, const orv::TextOrId& text)
    : CCriteria(field, fieldType, text) {}
