// The pages of a folder link's own SQL statements and their shared base.
//
// CDynWhereParamEx: the link's placeholders (CDynWhereParam) and "{_DETECT_TRAN_NR}", the
// transaction number of a change record, empty until a test sets it (SetTestValue keeps it
// with "'" doubled, as every value of the map).
//
// CSQLPropPage (a CSizingPage on the page's template): the link's connection (not owned; set
// by the opener with SetConnection, which fills the placeholder map from it) and the map.
// - InsertParameters(edit id, list): an empty list shows 33062 ("No parameters! ..."); else
//   the list joined by "," replaces the edit's selection and the page is marked changed.
//   Nothing without the edit.
// - TestStatement(edit id): the edit's text; when it holds "{_DETECT_TRAN_NR}" the value is
//   asked for (CDlgEnterTestParam; Cancel runs nothing) and kept for later tests of the page;
//   every placeholder is replaced by its value as one value (a value never ends the literal it
//   stands in); the text runs through the query result dialog (at most 25 rows, inside a
//   transaction rolled back). A text of blanks only runs nothing and says "There is no
//   statement to test.". TRUE when the rows were shown.
//
// CDBDetectionPropPage (template 31039 "Database change detection", help 448): whether the
// link's table is polled for changes ("Enable detection" 359), every how many seconds (355, a
// number edit with spin buttons, 0 to 2147483647, kept as text: a text outside the range or
// no number is not taken over), the statement that lists pending changes (357) and the one
// that marks a change processed (358). "Insert parameters" 356 inserts every placeholder in
// single quotes except "{_DETECT_TRAN_NR}" into 357, 309 every placeholder into 358; "Test..."
// 361 tests 357, 362 tests 358. The buttons, the interval and both statements are enabled
// exactly while detection is on. Leaving the page with detection on and a statement of blanks
// only is refused with "Change detection SQL command can not be empty!\nDisable detection or
// enter a valid SQL command.". The opener sets the four members before the sheet opens and
// takes them back after IDOK.
#pragma once

#include "framework/controls/numericedit.h"
#include "framework/data/dynwhereparam.h"
#include "ledgerlane/configpage.h"

class CDBConnection;

class CDynWhereParamEx : public CDynWhereParam {
public:
    static constexpr const wchar_t* kDetectTranNr = L"{_DETECT_TRAN_NR}";
    BOOL SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                   const CExchangeFolderInfo* folder) override;
    void SetTestValue(const CString& value) { SetParam(kDetectTranNr, value); }
};

class CSQLPropPage : public CSizingPage {
    DECLARE_DYNAMIC(CSQLPropPage)
public:
    enum : UINT { IDS_NO_PARAMETERS = 33062 };
    static constexpr const wchar_t* kNoStatementText = L"There is no statement to test.";
    explicit CSQLPropPage(UINT templateId, UINT captionId = 0);

    void SetConnection(CDBConnection* connection);
    CDBConnection* GetConnection() const { return m_connection; }
    CDynWhereParamEx& GetParams() { return m_params; }

    BOOL InsertParameters(UINT editId, const CStringArray& parameters);
    BOOL TestStatement(UINT editId);

protected:
    CDBConnection* m_connection = nullptr;
    CDynWhereParamEx m_params;
};

class CDBDetectionPropPage : public CSQLPropPage {
    DECLARE_DYNAMIC(CDBDetectionPropPage)
public:
    enum : UINT {
        IDD = 31039,
        IDC_INSERT_PROCESSED = 309,
        IDC_INTERVAL = 355,
        IDC_INSERT_DETECTION = 356,
        IDC_DETECTION_SQL = 357,
        IDC_PROCESSED_SQL = 358,
        IDC_ENABLE = 359,
        IDC_TEST_DETECTION = 361,
        IDC_TEST_PROCESSED = 362,
        IDC_DETECTION_GROUP = 435,
        IDC_PROCESSED_GROUP = 436,
        IDC_DETECTION_LABEL = 437,
        IDC_PROCESSED_LABEL = 438,
        HELP_ID = 448,
    };
    static constexpr const wchar_t* kEmptyStatementText =
        L"Change detection SQL command can not be empty!\nDisable detection or enter a valid SQL command.";

    CDBDetectionPropPage();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnKillActive() override;
    BOOL AddResizeControls(CResizeObject* manager) override;

    BOOL m_enabled = FALSE;
    CString m_interval;
    CString m_detectionSql;
    CString m_processedSql;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControls();

    CLongEdit m_intervalEdit;
};
