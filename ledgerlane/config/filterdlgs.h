// The two dialogs that help a person write SQL with placeholders.
//
// CDlgEnterTestParam (template 249 "Enter test param value"): one value a statement test
// needs. The caller sets m_name (shown in the label 362) and m_value (edit 355) and reads
// m_value after IDOK.
//
// CDlgFilterRows (template 226 "Filter rows", help 337): the WHERE filter of a folder link,
// without the keyword WHERE, and whether it is ignored when rows are updated (309) or deleted
// (310). Constructed with the link's table, its connection (not owned; the opener opens the
// dialog only while it is connected) and the link page; the placeholder map (CDynWhereParam)
// is filled from the connection's login, database user, Outlook user and folder owner. The
// opener may hand the link's Outlook folder (SetFolder: referenced for the dialog's life),
// sets m_filter, m_ignoreUpdate and m_ignoreDelete, and takes them back after IDOK.
// - The combo 266 lists the placeholder names; "Current param value" (268) shows the value of
//   the chosen or typed text (a text that is no placeholder shows unchanged).
// - "&Insert" (261) puts the chosen text in single quotes in place of the filter's selection.
// - The preview (269) follows every change of the filter: "select * from %s where %s" with
//   the table as the connection writes it in statements (quoted identifier) and the filter,
//   every placeholder replaced by its value as one value (CDynWhereParam::Replace: a value
//   never ends the literal it stands in). The stored filter keeps its placeholders.
// - "Test &Query" (270) runs the preview (without a filter, without its closing " where ";
//   a table name that holds " where " stays whole) through the query result dialog: at most
//   25 rows, inside a transaction rolled back.
#pragma once

#include "afx/dialog.h"
#include "com/automation.h"
#include "framework/data/dynwhereparam.h"

class CDBConnection;

class CDlgEnterTestParam : public CDialog {
    DECLARE_DYNAMIC(CDlgEnterTestParam)
public:
    enum : UINT { IDD = 249, IDC_NAME = 362, IDC_VALUE = 355 };
    explicit CDlgEnterTestParam(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_name;
    CString m_value;
};

class CDlgFilterRows : public CDialog {
    DECLARE_DYNAMIC(CDlgFilterRows)
public:
    enum : UINT {
        IDD = 226,
        IDC_INSERT = 261,
        IDC_PARAMETER = 266,
        IDC_FILTER = 267,
        IDC_PARAM_VALUE = 268,
        IDC_PREVIEW = 269,
        IDC_TEST = 270,
        IDC_IGNORE_UPDATE = 309,
        IDC_IGNORE_DELETE = 310,
        HELP_ID = 337,
    };

    CDlgFilterRows(LPCTSTR table, CDBConnection* connection, CWnd* page);
    ~CDlgFilterRows() override;

    void SetFolder(IDispatch* folder);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The statement the preview shows for a filter, and the one its test runs (without a
    // filter the closing " where " left out).
    CString BuildPreview(const CString& filter) const;
    CString TestStatementOf(const CString& filter) const;
    const CDynWhereParam& GetParams() const { return m_params; }

    CString m_parameter;
    CString m_filter;
    BOOL m_ignoreUpdate = FALSE;
    BOOL m_ignoreDelete = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdatePreview();
    void UpdateParamValue(BOOL fromSelection);
    void OnInsert();
    void OnTestQuery();

    CDBConnection* m_connection = nullptr;
    CDynWhereParam m_params;
    CString m_table;
    IDispatch* m_folder = nullptr;
};
