#include "ledgerlane/config/tablescript.h"

#include "framework/data/identquote.h"
#include "framework/outlook/olfieldlink.h"

CString ScriptColumnName(const CString& fieldName) {
    CString name = fieldName;
    for (const wchar_t* dropped : {L" ", L"'", L"(", L")"}) name.Replace(dropped, L"");
    return L"ov_" + name;
}

CString ScriptColumnType(const CString& typeName) {
    if (typeName == L"varchar") return L"varchar(256)";
    if (typeName == L"long" || typeName == L"number") return L"int";
    if (typeName == L"bit") return L"char(1)";
    if (typeName == L"date" || typeName == L"datetime") return L"datetime";
    return typeName;
}

CString CreateTableScript(const CString& table, const std::vector<CScriptRow>& rows, const CString& quote) {
    CString script = L"CREATE TABLE " + orv::data::QuoteIdentifier(table, quote) + L"(\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        script += orv::data::QuoteIdentifier(ScriptColumnName(rows[i].fieldName), quote) + L" " +
                  ScriptColumnType(rows[i].typeName) + L"  NULL";
        if (i + 1 < rows.size()) script += L",";
        script += L"\r\n";
    }
    return script + L")";
}

CString CreateTableScript(const CString& table, const COutlookFieldLinkArray& fields, const CString& quote) {
    std::vector<CScriptRow> rows;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (const COutlookFieldLink* field = fields.GetLink(i)) rows.push_back({field->m_name, field->GetTypeName()});
    return CreateTableScript(table, rows, quote);
}

IMPLEMENT_DYNAMIC(CSampleTextDialog, CDialog)

void CSampleTextDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEXT, m_text);
}

void ShowCreateTableScript(const CString& table, const COutlookFieldLinkArray& fields, const CString& quote,
                           CWnd* parent) {
    CSampleTextDialog dialog(parent);
    dialog.m_text = CreateTableScript(table, fields, quote);
    dialog.DoModal();
}
