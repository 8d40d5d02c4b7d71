// What the edit grid's database tests share: a form with a database edit grid (and one other
// control to take the focus from) over a registered connection on the test's driver, the list
// of kinds a lookup column chooses from, and a person's clicks on the grid's cells.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "control_test_util.h"
#include "stored_rows_util.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/dialogview.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace controltest {

// The kinds a lookup column chooses from (table "kinds": Id, Name), listed by name; its clones
// count the lookups.
class CKindList : public CSuperPersistentObject {
public:
    static constexpr WORD kDefinition = 704;
    enum : WORD { kIdField = 1, kNameField = 2 };
    CKindList() {
        SetDefinitionId(kDefinition);
        AddField(kIdField, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        AddField(kNameField, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        SetRawTableName(L"kinds");
        SetPermission(DBRIGHT_ALL, TRUE);
        SetListFieldLinks({new CStoredFieldColumn(*this, kNameField)});
    }
    CSuperPersistentObject* CloneRecord() override {
        ++lookups;
        return new CKindList;
    }
    static inline int lookups = 0;  // clones made: one per lookup
};

// The form: a 400 x 300 grid (id 300) with the given columns, each 100 wide, and a button
// (id 301) beside it, on a dialog of the test application.
class EditGridDbForm : public orvtest::DbBackendTest {
protected:
    static constexpr UINT kGridId = 300;
    static constexpr UINT kOtherId = 301;

    // Makes the application, the connection "D_CONNECT" and the form; the caller then sets
    // the grid's column types.
    void MakeForm(const wchar_t* appName, const wchar_t* columns, int columnCount) {
        m_app = std::make_unique<AppWithStatusBar<>>(appName);
        ASSERT_TRUE(m_app->created);
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::afx::DialogTemplate form;
        form.id = 3;
        form.caption = L"Rows";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.controls.push_back({L"SysListView32", static_cast<int>(kGridId), L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 0});
        form.controls.push_back({L"Button", static_cast<int>(kOtherId), L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(form, &m_app->main));
        m_dialog.MoveWindow(0, 0, 500, 400);
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
        ASSERT_TRUE(viewwindow::MoveAndTellSize(m_grid.GetSafeHwnd(), RECT{0, 0, 400, 300}, FALSE));
        m_dialog.GetDlgItem(kOtherId)->MoveWindow(410, 10, 80, 24);
        ASSERT_TRUE(m_grid.SetColumnsText(columns));
        for (int column = 0; column < columnCount; ++column) m_grid.CListCtrl::SetColumnWidth(column, 100);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
        m_app.reset();
        DbBackendTest::TearDown();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << orvtest::Narrow(sql); }
    std::string Cell(int row, int column) {
        CString text;
        m_grid.GetCellText(row, column, text);
        return orvtest::Narrow(text);
    }
    // A click in the middle of a cell.
    void ClickCell(int row, int column) {
        RECT cell{};
        ASSERT_TRUE(m_grid.GetCellRect(row, column, cell));
        orvtest::WindowDriver::ClickPoint(m_grid.GetSafeHwnd(),
                                          POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    }
    // The text of the last message box shown.
    std::wstring LastBox() {
        auto shown = orv::MessageBoxSink::Shown();
        return shown.empty() ? L"" : shown.back().text;
    }

    std::unique_ptr<AppWithStatusBar<>> m_app;
    CSQLObject* m_sql = nullptr;
    CDialog m_dialog;
    CDBEditGrid m_grid;
};

}  // namespace controltest
