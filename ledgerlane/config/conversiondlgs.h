// The conversion dialogs of a column link, each shown modally by the folder link page's
// "Co&nversion..." for the kind of its field (conversiontext.h gives the texts they make):
// - CDBArraySepDialog (template 234 "Set array separator", help 441): edit 304 holds the
//   separator of an Outlook string array. EditArraySeparator(column, parent): the edit starts
//   with the column's conversion without the UTC marker; OK stores the edited text unchanged
//   (empty stands for ","); TRUE on OK. FALSE without a column or on Cancel, the column as it
//   was.
// - CDlgSmtpConvert (template 254 "Email conversion (MS Exchange Only)", help 1000): check box
//   385 "Try convert to SMTP format". EditSmtpConversion(column, parent): the box starts checked
//   when the conversion (without marker) is exactly "SMTP"; OK stores "SMTP" when checked, else
//   the empty text; TRUE on OK, FALSE without a column or on Cancel.
// - CDBConvDateDialog (template 206 "Database conversion", help 199): the UTC box 353, the
//   format edit 212, the code grid 208 (header 115, one row per code string 119 to 154; a
//   double-click appends the row's code to the format) and the example: edit 215 the current
//   local time in the kind's display format, edit 214 that time (in UTC when the box is
//   checked) written with the format, or "Invalid format!" when the format does not read
//   back. Every change of the format and of the box runs the example again, which also
//   reduces a format holding "%TIME_TO_LOCAL" or "%TIME" to exactly that (the first clears
//   the box). On a date or time column the format and the grid are disabled and the format
//   emptied (only the UTC box counts). OK checks the format for the column
//   (CheckDateConversionForColumn; an empty one passes) and stays open with the message of a
//   refusal; the grid's column widths are kept in "ConvDate" (Settings, default "47,256").
//   EditDateConversion(column, kind, parent): TRUE on OK, the column's conversion then the
//   format with "[UTC_DB_VALUES]" when the box is checked.
// - CDBConvLongDialog (template 205 "Database conversion", help 120): grid 208 (header 114
//   "Description TAB Outlook Value TAB DB Value") one row per pair of the field's value list
//   with the conversion's value at its position, the DB Value cells edited in place; list 218
//   (header 146) the column's sample values; "Clear all" (209) empties every DB value. OK
//   stores the values through StoreValueListConversion: a value holding "," or an empty
//   value once another is filled is refused (60021, 60009) and so is a list the column
//   cannot hold, each with its message and the dialog left open; widths in "ConvLong"
//   (default "94,83,71"). EditValueList(column, field, yesNo, samples, parent): TRUE on OK.
#pragma once

#include "afx/dialog.h"
#include "base/collections.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/controls/gridbox.h"

class CDBFieldLink;
class COutlookFieldLink;

class CDBArraySepDialog : public CDialog {
    DECLARE_DYNAMIC(CDBArraySepDialog)
public:
    enum : UINT { IDD = 234, IDC_SEPARATOR = 304, HELP_ID = 441 };
    explicit CDBArraySepDialog(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_separator;
};

class CDlgSmtpConvert : public CDialog {
    DECLARE_DYNAMIC(CDlgSmtpConvert)
public:
    enum : UINT { IDD = 254, IDC_CONVERT = 385, HELP_ID = 1000 };
    explicit CDlgSmtpConvert(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL m_convert = FALSE;
};

class CDBConvDateDialog : public CDialog {
    DECLARE_DYNAMIC(CDBConvDateDialog)
public:
    enum : UINT {
        IDD = 206,
        IDC_UTC = 353,
        IDC_FORMAT = 212,
        IDC_CODES = 208,
        IDC_TEST = 215,
        IDC_RESULT = 214,
        HELP_ID = 199,
        IDS_CODES_HEADER = 115,
    };
    explicit CDBConvDateDialog(CWnd* parent = nullptr);
    BOOL SetLink(CDBFieldLink* column, int kind);
    void StoreConversion(CDBFieldLink* column) const;
    UINT CheckFormat(int kind);
    void UpdateExample();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString m_format;
    CString m_test;
    CString m_result;
    BOOL m_utc = FALSE;
    CDBEditGrid m_codes;

protected:
    void OnFormatChange();
    void OnUtcClicked();
    void OnCodeDoubleClick();

    CDBFieldLink* m_column = nullptr;
    int m_kind = 0;
    bool m_updating = false;

    DECLARE_MESSAGE_MAP()
};

class CDBConvLongDialog : public CDialog {
    DECLARE_DYNAMIC(CDBConvLongDialog)
public:
    enum : UINT {
        IDD = 205,
        IDC_VALUES = 208,
        IDC_DB_VALUES = 218,
        IDC_CLEAR = 209,
        HELP_ID = 120,
        IDS_VALUES_HEADER = 114,
        IDS_DB_VALUES_HEADER = 146,
    };
    explicit CDBConvLongDialog(CWnd* parent = nullptr);
    BOOL SetLinks(CDBFieldLink* column, COutlookFieldLink* field, BOOL yesNo);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CStringArray m_samples;
    CDBEditGrid m_values;
    CGridBox m_dbValues;

protected:
    void OnClearAll();

    CDBFieldLink* m_column = nullptr;
    COutlookFieldLink* m_field = nullptr;
    BOOL m_yesNo = FALSE;
    CString m_conversion;

    DECLARE_MESSAGE_MAP()
};

BOOL EditArraySeparator(CDBFieldLink* column, CWnd* parent);
BOOL EditValueList(CDBFieldLink* column, COutlookFieldLink* field, BOOL yesNo, const CStringArray& samples,
                   CWnd* parent);
BOOL EditDateConversion(CDBFieldLink* column, int kind, CWnd* parent);
BOOL EditSmtpConversion(CDBFieldLink* column, CWnd* parent);
