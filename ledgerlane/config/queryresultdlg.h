// CQueyResultDlg (template 227 "Test Query", resizable, help 337): the rows of a statement that
// a person tests from a configuration dialog (the filter, the key statements, the change
// detection statements).
//
// - ShowQuery(connection, statement): nothing and FALSE without a connection or with an empty
//   statement. Otherwise the statement runs on the connection through its test run
//   (CDBConnection::TestQuery: at most 25 rows with the column names, inside a transaction that
//   is rolled back, so a test changes nothing), and on success the dialog shows it modally and
//   answers TRUE. A failing statement answers FALSE; the connection's error handler has shown
//   the server's message.
// - The dialog shows the statement in the read-only edit 355 and the rows in the grid 271
//   (one row "No data found!", string 3003, when there are none; one empty column name when
//   the result has none), each column as wide as its header and rows need. The edit follows
//   the width, the grid the width and height, OK the bottom edge.
#pragma once

#include "framework/controls/gridbox.h"
#include "framework/data/dbconnection.h"
#include "framework/views/dialogview.h"

class CQueyResultDlg : public CSizingDialog {
    DECLARE_DYNAMIC(CQueyResultDlg)
public:
    enum : UINT { IDD = 227, IDC_STATEMENT = 355, IDC_ROWS = 271, IDS_NO_DATA = 3003, HELP_ID = 337 };
    static constexpr int kMaxRows = 25;

    explicit CQueyResultDlg(CWnd* parent);
    BOOL ShowQuery(CDBConnection* connection, const CString& statement);

    BOOL OnInitDialog() override;
    BOOL AddResizeControls(CResizeObject* manager) override;

    const CRowsArray& GetRows() const { return m_rows; }
    const CStringArray& GetColumnNames() const { return m_columnNames; }
    CGridBox& Grid() { return m_grid; }

private:
    CGridBox m_grid;
    CRowsArray m_rows;
    CStringArray m_columnNames;
    CString m_statement;
};
