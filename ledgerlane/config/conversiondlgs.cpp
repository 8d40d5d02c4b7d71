#include "ledgerlane/config/conversiondlgs.h"

#include <vector>

#include "afx/winapp.h"
#include "framework/core/dbdatetime.h"
#include "framework/core/superapp.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "framework/views/stringarrayex.h"
#include "ledgerlane/config/conversiontext.h"

IMPLEMENT_DYNAMIC(CDBArraySepDialog, CDialog)
IMPLEMENT_DYNAMIC(CDlgSmtpConvert, CDialog)
IMPLEMENT_DYNAMIC(CDBConvDateDialog, CDialog)
IMPLEMENT_DYNAMIC(CDBConvLongDialog, CDialog)

BEGIN_MESSAGE_MAP(CDBConvDateDialog, CDialog)
ON_EN_CHANGE(CDBConvDateDialog::IDC_FORMAT, OnFormatChange)
ON_BN_CLICKED(CDBConvDateDialog::IDC_UTC, OnUtcClicked)
ON_CONTROL(CGridBox::kGridDblClk, CDBConvDateDialog::IDC_CODES, OnCodeDoubleClick)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDBConvLongDialog, CDialog)
ON_BN_CLICKED(CDBConvLongDialog::IDC_CLEAR, OnClearAll)
END_MESSAGE_MAP()

namespace {

constexpr wchar_t kSettings[] = L"Settings";
constexpr wchar_t kDateWidths[] = L"ConvDate";
constexpr wchar_t kDateWidthsDefault[] = L"47,256";
constexpr wchar_t kListWidths[] = L"ConvLong";
constexpr wchar_t kListWidthsDefault[] = L"94,83,71";
// The code rows of the date format dialog: "code TAB description", in their order.
constexpr UINT kDateCodes[] = {119, 120, 121, 122, 123, 125, 126, 127, 128, 134, 135, 153, 154};

void ShowErrorId(UINT id) {
    if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(id);
}

// The column widths of a grid kept under a Settings value ("," joined pixels).
void LoadWidths(CGridBox& grid, LPCTSTR value, LPCTSTR fallback) {
    CWinApp* app = AfxGetApp();
    CStringArrayEx widths;
    if (!widths.Split(app ? app->GetProfileString(kSettings, value, fallback) : CString(fallback), L",")) return;
    for (int i = 0; i < grid.GetColumnCount() && i < widths.GetSize(); ++i)
        if (const int width = widths.GetAtInt(i); width > 0) grid.SetColumnWidth(i, width);
}

void SaveWidths(CGridBox& grid, LPCTSTR value) {
    CStringArrayEx widths;
    for (int i = 0; i < grid.GetColumnCount(); ++i) {
        int width = 0;
        grid.GetColumnWidth(i, &width);
        widths.AddInt(width);
    }
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kSettings, value, widths.Join(L","));
}

void AddRow(CGridBox& grid, const CString& text) {
    CStringArrayEx cells;
    cells.Split(text, L"\t");
    grid.InsertItemColumns(grid.GetCount(), cells, 0);
}

// The display format of a kind's current time: date, time or both.
LPCTSTR DisplayFormat(int kind) {
    if (kind == 4) return L"%d-%B-%Y";
    if (kind == 5) return L"%H:%M:%S";
    return L"%d-%B-%Y %H:%M:%S";
}

// The current time written with `format`, shifted to UTC first when asked.
CString NowWritten(LPCTSTR format, bool utc) {
    CDBDateTime now(COleDateTime::GetCurrentTime(), nullptr);
    SYSTEMTIME shifted{};
    if (utc) now.ConvertLocalToUtc(&shifted);
    CString text;
    now.FormatValue(text, format);
    return text;
}

}  // namespace

CDBArraySepDialog::CDBArraySepDialog(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CDBArraySepDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SEPARATOR, m_separator);
}

CDlgSmtpConvert::CDlgSmtpConvert(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CDlgSmtpConvert::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    int checked = m_convert ? 1 : 0;
    DDX_Check(pDX, IDC_CONVERT, checked);
    m_convert = checked == 1;
}

BOOL EditArraySeparator(CDBFieldLink* column, CWnd* parent) {
    if (!column) return FALSE;
    CDBArraySepDialog dialog(parent);
    dialog.m_separator = column->GetConversion(FALSE);
    if (dialog.DoModal() != IDOK) return FALSE;
    column->SetConversion(dialog.m_separator);
    return TRUE;
}

BOOL EditSmtpConversion(CDBFieldLink* column, CWnd* parent) {
    if (!column) return FALSE;
    CDlgSmtpConvert dialog(parent);
    dialog.m_convert = IsSmtpConversion(column->GetConversion(FALSE));
    if (dialog.DoModal() != IDOK) return FALSE;
    column->SetConversion(MakeSmtpConversion(dialog.m_convert != FALSE));
    return TRUE;
}

// ---- the date format -------------------------------------------------------------------------

CDBConvDateDialog::CDBConvDateDialog(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

BOOL CDBConvDateDialog::SetLink(CDBFieldLink* column, int kind) {
    if (!column) return FALSE;
    m_column = column;
    m_kind = kind;
    bool utc = false;
    SplitDateConversion(column->GetConversion(TRUE), m_format, utc);
    m_utc = utc;
    if (!m_format.IsEmpty() && CheckDateFormat(m_format, kind) != 0) m_result = LoadLinkText(IDS_CONV_INVALID_FORMAT);
    return TRUE;
}

void CDBConvDateDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FORMAT, m_format);
    DDX_Text(pDX, IDC_TEST, m_test);
    DDX_Text(pDX, IDC_RESULT, m_result);
    int utc = m_utc ? 1 : 0;
    DDX_Check(pDX, IDC_UTC, utc);
    m_utc = utc == 1;
}

BOOL CDBConvDateDialog::OnInitDialog() {
    m_codes.SubclassDlgItem(IDC_CODES, this);
    CDialog::OnInitDialog();
    m_codes.SetColumnsText(LoadLinkText(IDS_CODES_HEADER));
    for (UINT id : kDateCodes) AddRow(m_codes, LoadLinkText(id));
    for (int column = 0; column < m_codes.GetColumnCount(); ++column)
        m_codes.SetColumnType(-1, column, 6, FALSE, nullptr, nullptr, 0, nullptr, 0);
    LoadWidths(m_codes, kDateWidths, kDateWidthsDefault);
    if (m_column && IsDateSqlType(m_column->m_sqlType)) {
        CWnd* edit = GetDlgItem(IDC_FORMAT);
        if (edit && ::GetFocus() == edit->GetSafeHwnd()) NextDlgCtrl();
        if (edit) edit->EnableWindow(FALSE);
        m_codes.EnableWindow(FALSE);
        m_format.Empty();
        UpdateData(FALSE);
        UpdateExample();
    }
    return TRUE;
}

UINT CDBConvDateDialog::CheckFormat(int kind) {
    const UINT id = CheckDateFormat(m_format, kind);
    if (id != 0) return id;
    m_test = NowWritten(DisplayFormat(kind), false);
    m_result = NowWritten(m_format, m_utc != FALSE);
    return 0;
}

void CDBConvDateDialog::UpdateExample() {
    if (m_updating || !GetSafeHwnd()) return;
    m_updating = true;
    UpdateData(TRUE);
    if (CheckFormat(m_kind) != 0) m_result = LoadLinkText(IDS_CONV_INVALID_FORMAT);
    bool utc = m_utc != FALSE;
    m_format = NormalizeDateFormat(m_format, utc);
    m_utc = utc;
    if (m_format.IsEmpty() && !m_codes.IsWindowEnabled()) {
        m_test = NowWritten(DisplayFormat(m_kind), false);
        m_result = NowWritten(DisplayFormat(m_kind), m_utc != FALSE);
    }
    CString shown;
    GetDlgItemText(IDC_FORMAT, shown);
    if (shown != m_format) {
        UpdateData(FALSE);
    } else {
        SetDlgItemText(IDC_TEST, m_test);
        SetDlgItemText(IDC_RESULT, m_result);
        CheckDlgButton(IDC_UTC, m_utc ? BST_CHECKED : BST_UNCHECKED);
    }
    m_updating = false;
}

void CDBConvDateDialog::OnFormatChange() { UpdateExample(); }

void CDBConvDateDialog::OnUtcClicked() { UpdateExample(); }

void CDBConvDateDialog::OnCodeDoubleClick() {
    const int row = m_codes.GetCurSel();
    CString code;
    if (row < 0 || !m_codes.GetCellText(row, 0, code) || !m_codes.IsWindowEnabled()) return;
    UpdateData(TRUE);
    m_format += code;
    SetDlgItemText(IDC_FORMAT, m_format);
    UpdateExample();
}

void CDBConvDateDialog::OnOK() {
    m_codes.TransferEditValue(TRUE);
    m_codes.DestroyCellEditor();
    UpdateData(TRUE);
    if (!m_column) {
        ShowErrorId(IDS_CONV_UNKNOWN_ERROR);
        return;
    }
    if (!m_format.IsEmpty()) {
        if (const UINT id = CheckDateConversionForColumn(m_format, m_kind, m_column->m_sqlType)) {
            ShowErrorId(id);
            return;
        }
    }
    SaveWidths(m_codes, kDateWidths);
    CDialog::OnOK();
}

void CDBConvDateDialog::StoreConversion(CDBFieldLink* column) const {
    if (column) column->SetConversion(MakeDateConversion(m_format, m_utc != FALSE));
}

BOOL EditDateConversion(CDBFieldLink* column, int kind, CWnd* parent) {
    CDBConvDateDialog dialog(parent);
    if (!dialog.SetLink(column, kind) || dialog.DoModal() != IDOK) return FALSE;
    dialog.StoreConversion(column);
    return TRUE;
}

// ---- the value list --------------------------------------------------------------------------

CDBConvLongDialog::CDBConvLongDialog(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

BOOL CDBConvLongDialog::SetLinks(CDBFieldLink* column, COutlookFieldLink* field, BOOL yesNo) {
    if (!column || !field) return FALSE;
    m_column = column;
    m_field = field;
    m_yesNo = yesNo;
    m_conversion = column->GetConversion(FALSE);
    return TRUE;
}

BOOL CDBConvLongDialog::OnInitDialog() {
    m_values.SubclassDlgItem(IDC_VALUES, this);
    m_dbValues.SubclassDlgItem(IDC_DB_VALUES, this);
    CDialog::OnInitDialog();
    m_values.SetColumnsText(LoadLinkText(IDS_VALUES_HEADER));
    LoadWidths(m_values, kListWidths, kListWidthsDefault);
    std::vector<CValueListRow> rows;
    if (m_field) ReadValueList(m_field->m_valueList, rows);
    if (rows.empty()) return TRUE;  // no pairs to map: no rows, no editor, no values
    FillDbValues(rows, m_conversion);
    for (const CValueListRow& row : rows) {
        CStringArray cells;
        cells.Add(row.description);
        cells.Add(row.outlookValue);
        cells.Add(row.dbValue);
        m_values.InsertItemColumns(m_values.GetCount(), cells, 0);
    }
    for (int column = 0; column < 3; ++column)
        m_values.SetColumnType(-1, column, 6, column == 2, nullptr, nullptr, 0, nullptr, 0);
    m_dbValues.SetColumnsText(LoadLinkText(IDS_DB_VALUES_HEADER));
    for (INT_PTR i = 0; i < m_samples.GetSize(); ++i) AddRow(m_dbValues, m_samples[i]);
    return TRUE;
}

void CDBConvLongDialog::OnClearAll() {
    m_values.DestroyCellEditor();
    for (int row = 0; row < m_values.GetCount(); ++row) m_values.SetItemText(row, 2, L"");
}

void CDBConvLongDialog::OnOK() {
    m_values.TransferEditValue(TRUE);  // the open edit ends with its value kept
    m_values.DestroyCellEditor();
    if (!m_column) {
        ShowErrorId(IDS_CONV_UNKNOWN_ERROR);
        return;
    }
    std::vector<CValueListRow> rows;
    for (int row = 0; row < m_values.GetCount(); ++row) {
        CValueListRow values;
        m_values.GetCellText(row, 0, values.description);
        m_values.GetCellText(row, 1, values.outlookValue);
        m_values.GetCellText(row, 2, values.dbValue);
        rows.push_back(values);
    }
    if (const UINT id = StoreValueListConversion(*m_column, rows, m_yesNo != FALSE)) {
        ShowErrorId(id);
        return;
    }
    SaveWidths(m_values, kListWidths);
    CDialog::OnOK();
}

BOOL EditValueList(CDBFieldLink* column, COutlookFieldLink* field, BOOL yesNo, const CStringArray& samples,
                   CWnd* parent) {
    CDBConvLongDialog dialog(parent);
    if (!dialog.SetLinks(column, field, yesNo)) return FALSE;
    dialog.m_samples.Copy(samples);
    return dialog.DoModal() == IDOK;
}
