// The create-table script of a folder link: a CREATE TABLE statement proposed from the Outlook
// fields of the mapping grid, shown as text for the user to copy (nothing runs it here).
//
// CreateTableScript(table, rows, quote):
//   "CREATE TABLE " + table + "(" CR LF, then one line per row, joined by "," CR LF, then
//   CR LF ")". A row's line is "ov_" + the field name without " ", "'", "(" and ")", a blank,
//   its type and "  NULL" (two blanks). Types by the Outlook type name: "varchar" becomes
//   "varchar(256)", "long" and "number" "int", "bit" "char(1)", "date" and "datetime"
//   "datetime"; any other ("time", "string array", "binary", "unknown") stays as it is. The
//   type is chosen per line, so the table's name and the field names are never rewritten.
//   The table and column names come from Outlook (a folder path, field names) and are quoted
//   with the data source's identifier quote (a quote inside a name doubled: no name can end
//   its identifier or change the statement); an empty quote leaves them as they are.
// CreateTableScript(table, fields, quote): the same for every Outlook field link in order
// (its name and COutlookFieldLink::GetTypeName).
// ScriptColumnName(field name): the column name a field gets (before quoting).
// ScriptColumnType(Outlook type name): the column type of a line.
//
// CSampleTextDialog (template 232 "Script sample"): the script in the read-only multi-line
// edit 274, closed with "Close" (2); nothing is run or stored. ShowCreateTableScript(table,
// fields, quote, parent) builds the script and shows it modally.
#pragma once

#include <utility>
#include <vector>

#include "afx/dialog.h"
#include "base/cstring.h"

class COutlookFieldLinkArray;

struct CScriptRow {
    CString fieldName;
    CString typeName;
};

CString ScriptColumnName(const CString& fieldName);
CString ScriptColumnType(const CString& typeName);
CString CreateTableScript(const CString& table, const std::vector<CScriptRow>& rows, const CString& quote);
CString CreateTableScript(const CString& table, const COutlookFieldLinkArray& fields, const CString& quote);

class CSampleTextDialog : public CDialog {
    DECLARE_DYNAMIC(CSampleTextDialog)
public:
    enum : UINT { IDD = 232, IDC_TEXT = 274 };
    explicit CSampleTextDialog(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_text;
};

void ShowCreateTableScript(const CString& table, const COutlookFieldLinkArray& fields, const CString& quote,
                           CWnd* parent);
