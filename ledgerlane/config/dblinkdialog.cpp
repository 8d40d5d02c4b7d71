#include "ledgerlane/config/dblinkdialog.h"

#include "afx/dc.h"
#include "afx/filedlg.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/superapp.h"
#include "framework/data/dynwhereparam.h"
#include "framework/views/resizeobject.h"
#include "framework/views/stringarrayex.h"
#include "ledgerlane/config/conversiondlgs.h"
#include "ledgerlane/config/conversiontext.h"
#include "ledgerlane/config/filterdlgs.h"
#include "ledgerlane/config/linkdefinition.h"
#include "ledgerlane/config/linkmapping.h"
#include "ledgerlane/config/primarykeydlg.h"
#include "ledgerlane/config/sampledatadlg.h"
#include "ledgerlane/config/unicodesyntaxdlg.h"
#include "ledgerlane/interfaces.h"
#include "ledgerlane/latebound.h"
#include "ledgerlane/linkfile.h"
#include "ui/shellexec.h"
#include "ledgerlane/ledgerlaneapp.h"

IMPLEMENT_DYNAMIC(CDBLinkDialog, CSizingPage)

BEGIN_MESSAGE_MAP(CDBLinkDialog, CSizingPage)
ON_BN_CLICKED(CDBLinkDialog::IDC_CHECK_TYPES, OnCheckTypes)
ON_BN_CLICKED(CDBLinkDialog::IDC_CONNECT, OnConnect)
ON_BN_CLICKED(CDBLinkDialog::IDC_CONVERSION, OnConversion)
ON_CBN_DROPDOWN(CDBLinkDialog::IDC_DATA_SOURCE, OnDataSourceDropDown)
ON_CBN_SELCHANGE(CDBLinkDialog::IDC_TABLE, OnTableSelChange)
ON_CBN_CLOSEUP(CDBLinkDialog::IDC_TABLE, OnTableCloseUp)
ON_CBN_EDITCHANGE(CDBLinkDialog::IDC_TABLE, OnTableEditChange)
ON_BN_CLICKED(CDBLinkDialog::IDC_KEYS, OnMandatoryKeys)
ON_CONTROL(CGridBox::kGridSelChange, CDBLinkDialog::IDC_GRID, OnGridSelChange)
ON_BN_CLICKED(CDBLinkDialog::IDC_ODBC_ADMIN, OnOdbcAdministrator)
ON_BN_CLICKED(CDBLinkDialog::IDC_FILTER, OnFilterRows)
ON_BN_CLICKED(CDBLinkDialog::IDC_OPTIONS, OnFolderOptions)
ON_BN_CLICKED(CDBLinkDialog::IDC_ANSI, OnAnsiClicked)
ON_BN_CLICKED(CDBLinkDialog::IDC_UNICODE_SYNTAX, OnUnicodeSyntax)
ON_BN_CLICKED(CDBLinkDialog::IDC_EXPORT, OnExport)
ON_BN_CLICKED(CDBLinkDialog::IDC_SHOW_VALUES, OnShowValuesWindow)
ON_MESSAGE(CSampleDataDlg::kValuesWindowMessage, OnValuesWindowMessage)
ON_BN_CLICKED(CDBLinkDialog::IDC_IMPORT, OnImport)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr wchar_t kSettings[] = L"Settings";
constexpr wchar_t kLayoutValue[] = L"Link";
constexpr wchar_t kShowSysTables[] = L"ShowSysTables";
constexpr wchar_t kNoColumns[] = L"unexpected result (No columns found)";

// Resize codes of the page's controls (the resize manager's rules).
constexpr WORD kStretchBoth = 0x24, kMoveRight = 0x05, kStretchRight = 0x04, kMoveDown = 0x21;

int ParseInt(const CString& text) { return static_cast<int>(wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

CDBLinkDialog::ItemholdMaker& CDBLinkDialog::ItemholdFactory() {
    static ItemholdMaker maker;
    return maker;
}

CDBLinkDialog::CDBLinkDialog(int loginTimeout, const COutlookUserInfo& user, UINT templateId)
    : CSizingPage(templateId ? templateId : IDD), m_loginTimeout(loginTimeout), m_connection(this) {
    m_nIDHelp = HELP_ID;
    m_connection.SetOutlookUser(user);
    m_columns.SetSize(0, 20);
    m_stateImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4);
    CBitmap strip;
    if (strip.LoadBitmap(IDB_STATE_IMAGES)) m_stateImages.Add(&strip, RGB(255, 0, 255));
    if (CWinApp* app = AfxGetApp(); app && static_cast<int>(app->GetProfileInt(kSettings, kShowSysTables, -1)) == -1)
        app->WriteProfileInt(kSettings, kShowSysTables, 0);
}

CDBLinkDialog::~CDBLinkDialog() {
    if (m_folder) m_folder->Release();
}

IItemhold* CDBLinkDialog::MakeItemhold() const {
    const ItemholdMaker& maker = ItemholdFactory();
    return maker ? maker() : CreateItemholdObject();
}

// ---- the folder and the section ------------------------------------------------------------

void CDBLinkDialog::SetLinkFolder(LPCTSTR entryId, LPCTSTR storeId, int folderType, IDispatch* folder,
                                  LPCTSTR folderPath) {
    m_entryId = entryId ? entryId : L"";
    m_storeId = storeId ? storeId : L"";
    m_folderType = folderType;
    m_folderPath = folderPath ? folderPath : L"";
    if (folder) folder->AddRef();
    if (m_folder) m_folder->Release();
    m_folder = folder;
    if (CExchangeFolderInfo* info = m_connection.GetFolderInfo()) info->m_folderPath = m_folderPath;
}

CString CDBLinkDialog::GetSection() { return GetFolderSection(m_entryId); }

void CDBLinkDialog::LoadLink() {
    CWinApp* app = AfxGetApp();
    if (app && m_grid.GetSafeHwnd()) {
        CStringArrayEx widths;
        if (widths.Split(app->GetProfileString(kSettings, kLayoutValue), L",")) {
            for (int i = 0; i < m_grid.GetColumnCount() && i + 5 < widths.GetSize(); ++i)
                m_grid.SetColumnWidth(i, ParseInt(widths[i + 5]));
        }
    }
    m_record.Load(m_entryId);
    m_storedTable = m_record.m_table;
    m_dataSource = m_record.m_dataSource;
    m_login = m_record.m_login;
    m_password = m_record.GetPassword();
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CDBLinkDialog::DoDataExchange(CDataExchange* pDX) {
    CSizingPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DATA_SOURCE, m_dataSource);
    DDX_Text(pDX, IDC_LOGIN, m_login);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    int show = m_showValues ? 1 : 0, ansi = m_ansi ? 1 : 0;
    DDX_Check(pDX, IDC_SHOW_VALUES, show);
    DDX_Check(pDX, IDC_ANSI, ansi);
    m_showValues = show == 1;
    m_ansi = ansi == 1;
}

// ---- opening -------------------------------------------------------------------------------

BOOL CDBLinkDialog::CreateResizer() {
    m_grid.SubclassDlgItem(IDC_GRID, this);
    m_grid.SetColumnsText(LoadLinkText(IDS_LINK_GRID_HEADER));
    m_grid.SetImageList(&m_stateImages, LVSIL_STATE);
    m_grid.m_cellObserver = this;
    m_dataSources.SubclassControl(IDC_DATA_SOURCE, this);
    m_tables.SubclassControl(IDC_TABLE, this);
    m_dataSources.SendMessage(CB_SETEXTENDEDUI, TRUE, 0);
    m_tables.SendMessage(CB_SETEXTENDEDUI, TRUE, 0);
    return CSizingPage::CreateResizer();
}

BOOL CDBLinkDialog::AddResizeControls(CResizeObject* manager) {
    if (!manager) return FALSE;
    struct Rule {
        UINT id;
        WORD rule;
    };
    static constexpr Rule kRules[] = {
        {IDC_GRID, kStretchBoth},        {IDC_CONNECT, kMoveRight},     {IDC_KEYS, kMoveRight},
        {IDC_CHECK_TYPES, kMoveRight},   {IDC_CONVERSION, kMoveRight},  {IDC_ODBC_ADMIN, kMoveRight},
        {IDC_FILTER, kMoveRight},        {IDC_OPTIONS, kMoveRight},     {IDC_DATA_SOURCE, kStretchRight},
        {IDC_LOGIN, kStretchRight},      {IDC_PASSWORD, kStretchRight}, {IDC_TABLE, kStretchRight},
        {IDC_EXPORT, kMoveDown},         {IDC_IMPORT, kMoveDown},
    };
    for (const Rule& rule : kRules)
        if (CWnd* control = GetDlgItem(rule.id)) manager->AddControl(control, rule.rule);
    return TRUE;
}

BOOL CDBLinkDialog::OnInitDialog() {
    m_showValues = FALSE;
    m_modified = FALSE;
    m_gridReady = TRUE;
    CWaitCursor wait;
    CSizingPage::OnInitDialog();
    for (UINT id : {static_cast<UINT>(IDC_SCRIPT), static_cast<UINT>(IDC_UNICODE_GROUP),
                    static_cast<UINT>(IDC_UNICODE_SYNTAX), static_cast<UINT>(IDC_UNICODE_LABEL)}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(FALSE);
            control->ShowWindow(SW_HIDE);
        }
    }
    if (CWnd* label = GetDlgItem(IDC_UNICODE_LABEL); label && m_unicodeNotSet.IsEmpty())
        label->GetWindowText(m_unicodeNotSet);
    LoadLink();
    FillDataSources(TRUE);
    if (m_dataSources.GetCurSel() >= 0 && !m_dataSource.IsEmpty()) OnConnect();
    UpdateConnectControls();
    EnableControls();
    ShowUnicodeSyntax();
    return TRUE;
}

void CDBLinkDialog::FillDataSources(BOOL reportMissing) {
    CStringArrayEx names;
    if (FAILED(m_connection.GetDataSources(names))) return;  // shown by ReportError
    names.ReorderPass();
    m_dataSources.ResetContent();
    for (INT_PTR i = 0; i < names.GetSize(); ++i) m_dataSources.AddItem(names[i]);
    if (m_dataSource.IsEmpty()) return;
    int found = -1;
    for (int i = 0; i < m_dataSources.GetCount() && found < 0; ++i) {
        CString entry;
        m_dataSources.GetLBText(i, entry);
        if (entry.GetLength() >= m_dataSource.GetLength() &&
            entry.Left(m_dataSource.GetLength()).CompareNoCase(m_dataSource) == 0)
            found = i;
    }
    if (found >= 0) {
        m_dataSources.SetCurSel(found);
        return;
    }
    if (!reportMissing) return;
    CString text;
    text.Format(LoadLinkText(IDS_LINK_NO_DATA_SOURCE).GetString(), m_dataSource.GetString());
    if (CSuperApp* app = GetSuperApp()) app->ShowError(text);
}

void CDBLinkDialog::OnDataSourceDropDown() {
    UpdateData(TRUE);
    FillDataSources(FALSE);  // the missing one was named when the link was read
}

// ---- connecting ----------------------------------------------------------------------------

void CDBLinkDialog::OnConnect() {
    CWaitCursor wait;
    if (m_connected) {
        Disconnect();
        m_tables.ResetContent();
    } else {
        UpdateData(TRUE);
        if (!m_dataSource.IsEmpty() && Connect() == S_OK) FillTables();
    }
    UpdateConnectControls();
    EnableControls();
}

HRESULT CDBLinkDialog::Connect() {
    if (GetSafeHwnd()) UpdateData(TRUE);
    if (m_dataSource.IsEmpty()) return 1;
    m_connection.Disconnect();
    m_connection.SetTimeout(static_cast<unsigned>(GetLoginTimeout()));
    CString source = m_dataSource, login = m_login, password = m_password;
    if (FAILED(m_connection.Connect(source, login, password, FALSE, FALSE))) return E_FAIL;
    m_connected = TRUE;
    return S_OK;
}

void CDBLinkDialog::Disconnect() {
    m_connection.Disconnect();
    if (m_grid.GetSafeHwnd()) m_grid.ResetContent();
    m_connected = FALSE;
}

void CDBLinkDialog::UpdateConnectControls() {
    if (!GetSafeHwnd()) return;
    if (CWnd* button = GetDlgItem(IDC_CONNECT))
        button->SetWindowText(LoadLinkText(m_connected ? IDS_LINK_DISCONNECT : IDS_LINK_CONNECT));
    for (UINT id : {static_cast<UINT>(IDC_DATA_SOURCE), static_cast<UINT>(IDC_LOGIN),
                    static_cast<UINT>(IDC_PASSWORD)}) {
        CWnd* control = GetDlgItem(id);
        if (!control) continue;
        if (m_connected && ::GetFocus() == control->GetSafeHwnd()) NextDlgCtrl();
        control->EnableWindow(!m_connected);
    }
}

BOOL CDBLinkDialog::IsTableSelected() { return m_connected && m_tables.GetSafeHwnd() && m_tables.GetCurSel() >= 0; }

CString CDBLinkDialog::GetSelectedTable() {
    CString table;
    if (m_tables.GetSafeHwnd()) {
        const int selected = m_tables.GetCurSel();
        if (selected >= 0) m_tables.GetLBText(selected, table);
    }
    return table;
}

void CDBLinkDialog::FillTables() {
    CWinApp* app = AfxGetApp();
    const BOOL system = app && app->GetProfileInt(kSettings, kShowSysTables, 0) == 1;
    CStringArray names;
    CString source = m_dataSource, login = m_login, password = m_password;
    const HRESULT hr = m_connection.GetTables(source, login, password, names, system);
    if (SUCCEEDED(hr)) m_tables.ResetContent();
    m_grid.ResetContent();
    if (FAILED(hr)) return;
    BOOL selected = FALSE;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const int index = m_tables.AddItem(names[i]);
        if (!selected && IsStoredTable(m_storedTable, names[i])) {
            m_tables.SetCurSel(index);
            selected = TRUE;
        }
    }
    if (selected) {
        LoadColumns();
        FillGrid();
    }
}

// ---- the table -----------------------------------------------------------------------------

void CDBLinkDialog::OnTableSelChange() {
    if (m_tables.SendMessage(CB_GETDROPPEDSTATE, 0, 0)) {
        m_deferredTable = 1;
        return;
    }
    LoadColumns();
    FillGrid();
    EnableControls();
    m_deferredTable = 0;
}

void CDBLinkDialog::OnTableCloseUp() {
    if (m_deferredTable) OnTableSelChange();
}

void CDBLinkDialog::OnTableEditChange() {
    CString typed;
    m_tables.GetWindowText(typed);
    CStringArray entries;
    for (int i = 0; i < m_tables.GetCount(); ++i) {
        CString entry;
        m_tables.GetLBText(i, entry);
        entries.Add(entry);
    }
    CString lowered = typed;
    lowered.MakeLower();
    const int selected = m_tables.GetCurSel();
    if (selected >= 0) {
        CString entry = entries[selected];
        entry.MakeLower();
        if (entry.Find(lowered) >= 0) return;
    }
    MSG waiting;
    if (::PeekMessageW(&waiting, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return;
    const int found = FindTypedEntry(entries, typed);
    if (found < 0) return;
    if (!m_tables.SendMessage(CB_GETDROPPEDSTATE, 0, 0)) m_tables.SendMessage(CB_SHOWDROPDOWN, TRUE, 0);
    m_tables.PostMessage(CB_SETTOPINDEX, static_cast<WPARAM>(found), 0);
}

// ---- the mapping ---------------------------------------------------------------------------

void CDBLinkDialog::LoadColumns() {
    CWaitCursor wait;
    UpdateData(TRUE);
    m_grid.DestroyCellEditor();
    m_grid.ResetContent();
    m_fields.DeleteAll();
    m_columns.DeleteAll();
    m_columnChoices.RemoveAll();
    m_readOnlyFields.RemoveAll();
    CString source = m_dataSource, login = m_login, password = m_password, table = GetSelectedTable();
    CStringArray descriptions;
    const HRESULT hr = m_connection.ConnectAndGetColumns(source, login, password, table, descriptions);
    if (SUCCEEDED(hr) && descriptions.GetSize() == 0) {
        CString text;
        text.Format(L"ODBC driver %s.", kNoColumns);
        if (CSuperApp* app = GetSuperApp()) app->ShowError(text);
    }
    for (INT_PTR i = 0; i < descriptions.GetSize(); ++i) m_columns.AddFromColumnDescription(descriptions[i]);
    BuildColumnChoices(m_columns, m_columnChoices);
    if (descriptions.GetSize() > 0) LoadDefinition();
}

BOOL CDBLinkDialog::LoadDefinition() {
    IItemhold* itemhold = MakeItemhold();
    if (!itemhold) return FALSE;
    CStringArray readOnly;
    BOOL ansi = FALSE;
    const HRESULT hr = ReadLinkDefinition(itemhold, {m_entryId, m_dataSource, GetSelectedTable()}, m_folder, m_fields,
                                          m_columns, ansi, readOnly);
    if (FAILED(hr)) {
        CString text;
        ReportComError(text, ComErrorOf(hr));
    }
    itemhold->Release();
    m_ansi = CheckAnsiQuoting(ansi, m_connection, GetSafeHwnd() != nullptr);
    for (INT_PTR i = 0; i < readOnly.GetSize(); ++i) m_readOnlyFields.SetAt(readOnly[i], readOnly[i]);
    if (GetSafeHwnd()) UpdateData(FALSE);
    return SUCCEEDED(hr);
}

void CDBLinkDialog::FillGrid() {
    m_gridReady = FALSE;
    m_grid.ResetContent();
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) {
        COutlookFieldLink* field = m_fields.GetLink(i);
        CString hint;
        CString readOnly;
        if (m_readOnlyFields.Lookup(field->m_name, readOnly))
            hint = LoadLinkText(IDS_LINK_READ_ONLY_FIELD);
        else if (const UINT id = LinkHintId(field->m_name))
            hint = LoadLinkText(id);
        field->m_state = 0;
        field->CheckConversion(nullptr);
        CStringArrayEx cells;
        cells.Split(MappingRowText(*field, hint), L"\t");
        const int row = m_grid.InsertItemColumns(m_grid.GetCount(), cells, 0);
        SetRowImage(row, field);
    }
    SetColumnChoices();
    m_grid.Invalidate();
    m_gridReady = TRUE;
}

void CDBLinkDialog::SetColumnChoices() {
    if (!m_grid.GetSafeHwnd()) return;
    CStringArray linked;
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        CString cell;
        m_grid.GetCellText(row, kCellColumn, cell);
        linked.Add(cell);
    }
    CStringArray choices;
    ChoicesForRow(m_columnChoices, linked, m_grid.GetCurSel(), choices);
    for (int column = 0; column < kMappingCells; ++column) {
        if (column == kCellColumn)
            m_grid.SetColumnType(-1, column, 6, TRUE, &choices, nullptr, 0, nullptr, 0);
        else
            m_grid.SetColumnType(-1, column, 6, FALSE, nullptr, nullptr, 0, nullptr, 0);
    }
}

COutlookFieldLink* CDBLinkDialog::GetRowOutlookLink(int row) {
    if (row < 0 || row >= m_grid.GetCount()) return nullptr;
    CString cell;
    m_grid.GetCellText(row, kCellField, cell);
    return m_fields.FindLink(cell);
}

CDBFieldLink* CDBLinkDialog::GetRowColumnLink(int row) {
    if (row < 0 || row >= m_grid.GetCount()) return nullptr;
    CString cell;
    m_grid.GetCellText(row, kCellColumn, cell);
    return cell.IsEmpty() ? nullptr : m_columns.FindLink(cell);
}

void CDBLinkDialog::SyncRowsToLinks() {
    if (!m_grid.GetSafeHwnd()) return;
    m_grid.TransferEditValue(TRUE);
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        CString text;
        m_grid.GetItemText(row, text);
        SyncRowToLinks(text, m_fields, m_columns);
    }
}

void CDBLinkDialog::SetRowImage(int row, const COutlookFieldLink* field) {
    if (row < 0) return;
    const int image = field ? MappingRowImage(*field) : 0;
    m_grid.SetItemState(row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

void CDBLinkDialog::OnCellValueSet(CDBEditGrid*, int row, int column, LPCTSTR) {
    if (column == kCellColumn && m_gridReady) RowChanged(row);
}

void CDBLinkDialog::RowChanged(int row) {
    if (row < 0 || row >= m_grid.GetCount()) return;
    m_gridReady = FALSE;
    CString text;
    m_grid.GetItemText(row, text);
    COutlookFieldLink* field = SyncRowToLinks(text, m_fields, m_columns);
    if (field) {
        field->m_state = 0;
        field->CheckConversion(nullptr);
    }
    CStringArrayEx cells;
    cells.Split(RefreshRowTypes(text, field ? field->m_column : nullptr), L"\t");
    for (int column = kCellColumnType; column <= kCellConversion && column < cells.GetSize(); ++column)
        m_grid.SetItemText(row, column, cells[column]);
    SetRowImage(row, field);
    m_gridReady = TRUE;
    m_mappingChanged = TRUE;
    SetModified(TRUE);
    if (CWnd* button = GetDlgItem(IDC_CONVERSION)) button->EnableWindow(IsTableSelected() && CanConvert());
}

void CDBLinkDialog::PostValuesRequest() {
    if (!m_valuesWindow || !m_valuesWindow->IsWindowVisible()) return;
    const int row = m_grid.GetCurSel();
    if (m_connected && row >= 0)
        PostMessage(CSampleDataDlg::kValuesWindowMessage, 2, row);
    else
        PostMessage(CSampleDataDlg::kValuesWindowMessage, 1, 0);
}

void CDBLinkDialog::OnShowValuesWindow() {
    UpdateData(TRUE);
    if (!m_valuesWindow && m_showValues) {
        m_valuesWindow = std::make_unique<CSampleDataDlg>();
        if (!m_valuesWindow->CreateFor(this)) {
            m_valuesWindow.reset();
            return;
        }
    }
    if (!m_valuesWindow) return;
    if (m_showValues) {
        m_valuesWindow->ShowWindow(SW_SHOWNOACTIVATE);
        PostValuesRequest();
    } else {
        m_valuesWindow->ShowWindow(SW_HIDE);
    }
}

void CDBLinkDialog::ClearValuesWindow() {
    if (m_valuesWindow) m_valuesWindow->ClearValues();
    m_samples.Clear();
}

LRESULT CDBLinkDialog::OnValuesWindowMessage(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
        case 0:  // the window was closed by the person
            UpdateData(TRUE);
            m_showValues = FALSE;
            UpdateData(FALSE);
            return 0;
        case 1:
            ClearValuesWindow();
            return 0;
        case 2: {
            if (!m_valuesWindow) return -1;
            const CDBFieldLink* column = GetRowColumnLink(static_cast<int>(lParam));
            if (!column || !m_valuesWindow->IsWindowVisible()) {
                ClearValuesWindow();
                return 0;
            }
            UpdateData(TRUE);
            CRowsArray rows;
            if (m_samples.Fetch(m_connection, m_dataSource, m_login, m_password, GetSelectedTable(),
                                column->m_columnName, m_ansi, rows, TRUE) == S_OK)
                m_valuesWindow->ShowValues(column->m_columnName, rows);
            return 0;
        }
        default:
            return 0;
    }
}

void CDBLinkDialog::OnGridSelChange() {
    PostValuesRequest();
    SetColumnChoices();
    if (CWnd* button = GetDlgItem(IDC_CONVERSION)) button->EnableWindow(IsTableSelected() && CanConvert());
}

BOOL CDBLinkDialog::CanConvert() {
    const int row = m_grid.GetSafeHwnd() ? m_grid.GetCurSel() : -1;
    return CanConvertField(GetRowOutlookLink(row), GetRowColumnLink(row));
}

void CDBLinkDialog::OnConversion() {
    CWaitCursor wait;
    const int row = m_grid.GetCurSel();
    if (row < 0) return;
    m_grid.TransferEditValue(TRUE);
    CString text;
    m_grid.GetItemText(row, text);
    COutlookFieldLink* field = SyncRowToLinks(text, m_fields, m_columns);
    if (!field || !field->m_column) return;
    if (!EditConversion(field->m_column, field)) return;
    m_gridReady = FALSE;
    m_grid.SetItemText(row, kCellConversion, field->m_column->GetConversion(TRUE));
    field->m_state = 0;
    field->CheckConversion(nullptr);
    SetRowImage(row, field);
    m_gridReady = TRUE;
    m_mappingChanged = TRUE;
    SetModified(TRUE);
}

BOOL CDBLinkDialog::EditConversion(CDBFieldLink* column, COutlookFieldLink* field) {
    if (!column || !field) return FALSE;
    switch (ConversionKindOf(field->m_typeCode, column->m_sqlType, field->m_valueList)) {
        case ConversionKind::YesNoList:
        case ConversionKind::ValueList: {
            CRowsArray rows;
            UpdateData(TRUE);
            m_samples.Fetch(m_connection, m_dataSource, m_login, m_password, GetSelectedTable(),
                            column->m_columnName, m_ansi, rows, FALSE);
            CStringArray samples;
            for (INT_PTR i = 0; i < rows.GetSize(); ++i) samples.Add(rows[i].IsEmpty() ? CString() : rows[i][0]);
            return EditValueList(column, field,
                                 ConversionKindOf(field->m_typeCode, column->m_sqlType, field->m_valueList) ==
                                     ConversionKind::YesNoList,
                                 samples, this);
        }
        case ConversionKind::DateFormat:
            return EditDateConversion(column, field->m_typeCode, this);
        case ConversionKind::ArraySeparator:
            return EditArraySeparator(column, this);
        case ConversionKind::EmailSmtp:
            return EditSmtpConversion(column, this);
        case ConversionKind::NotPossible:
            if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(IDS_CONV_NOT_POSSIBLE);
            return FALSE;
        default:
            return FALSE;
    }
}

void CDBLinkDialog::OnCheckTypes() {
    CWaitCursor wait;
    SyncRowsToLinks();
    m_gridReady = FALSE;
    for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) m_fields.GetLink(i)->m_state = 0;
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        COutlookFieldLink* field = GetRowOutlookLink(row);
        CString text;
        m_grid.GetItemText(row, text);
        CStringArrayEx cells;
        cells.Split(RefreshRowTypes(text, field ? field->m_column : nullptr), L"\t");
        for (int column = kCellColumnType; column <= kCellConversion && column < cells.GetSize(); ++column)
            m_grid.SetItemText(row, column, cells[column]);
        if (field) field->CheckConversion(nullptr);
        SetRowImage(row, field);
    }
    m_gridReady = TRUE;
}

void CDBLinkDialog::ShowCheckResults(int firstProblem) {
    for (int row = 0; row < m_grid.GetCount(); ++row) SetRowImage(row, GetRowOutlookLink(row));
    if (firstProblem < 0) return;
    const COutlookFieldLink* problem = m_fields.GetLink(firstProblem);
    for (int row = 0; row < m_grid.GetCount(); ++row)
        if (GetRowOutlookLink(row) == problem) m_grid.SetCurSel(row);
}

// ---- the enabling rules --------------------------------------------------------------------

void CDBLinkDialog::EnableControls() {
    if (!GetSafeHwnd()) return;
    if (CWnd* tables = GetDlgItem(IDC_TABLE)) tables->EnableWindow(m_connected);
    const BOOL ready = IsTableSelected();
    for (UINT id : {IDC_GRID, IDC_KEYS, IDC_CHECK_TYPES, IDC_SHOW_VALUES, IDC_ANSI, IDC_IMPORT, IDC_EXPORT,
                    IDC_FILTER, IDC_OPTIONS}) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(ready);
    }
    for (UINT id : {IDC_UNICODE_GROUP, IDC_UNICODE_SYNTAX, IDC_UNICODE_LABEL}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(ready ? SW_SHOW : SW_HIDE);
            control->EnableWindow(ready);
        }
    }
    if (CWnd* button = GetDlgItem(IDC_CONVERSION)) button->EnableWindow(ready && CanConvert());
    if (ready)
        OnShowValuesWindow();
    else if (m_valuesWindow)
        m_valuesWindow->ShowWindow(SW_HIDE);
}

void CDBLinkDialog::ShowUnicodeSyntax() {
    CWnd* label = GetSafeHwnd() ? GetDlgItem(IDC_UNICODE_LABEL) : nullptr;
    if (!label) return;
    if (m_record.m_unicodePrefix.IsEmpty() && m_record.m_unicodePostfix.IsEmpty())
        label->SetWindowText(m_unicodeNotSet);
    else
        label->SetWindowText(UnicodeLiteralExample(m_record.m_unicodePrefix, m_record.m_unicodePostfix));
}

void CDBLinkDialog::MarkModified() {
    m_modified = TRUE;
    SetModified(TRUE);
}

void CDBLinkDialog::OnAnsiClicked() { MarkModified(); }

// ---- the sub-commands ------------------------------------------------------------------------

void CDBLinkDialog::OnMandatoryKeys() {
    CWaitCursor wait;
    SyncRowsToLinks();
    if (RunPrimaryKeyDialog()) MarkModified();
}

void CDBLinkDialog::OnFilterRows() {
    if (!m_connected) return;
    UpdateData(TRUE);
    m_connection.SetQuoteIdentifiers(m_ansi);
    if (RunRowFilterDialog()) MarkModified();
}

void CDBLinkDialog::OnFolderOptions() {
    UpdateData(TRUE);
    SyncRowsToLinks();
    if (RunFolderOptionsSheet()) MarkModified();
}

BOOL CDBLinkDialog::RunPrimaryKeyDialog() {
    CDBPrimaryKeyDialog dialog(&m_connection, this);
    dialog.SetLinks(&m_columns, &m_fields);
    return dialog.DoModal() == IDOK;
}

BOOL CDBLinkDialog::RunRowFilterDialog() {
    CDlgFilterRows dialog(GetSelectedTable(), &m_connection, this);
    dialog.SetFolder(m_folder);
    dialog.m_filter = m_record.m_whereFilter;
    dialog.m_ignoreUpdate = m_record.m_updateIgnoreWhereFilter;
    dialog.m_ignoreDelete = m_record.m_deleteIgnoreWhereFilter;
    if (dialog.DoModal() != IDOK) return FALSE;
    m_record.m_whereFilter = dialog.m_filter;
    m_record.m_updateIgnoreWhereFilter = dialog.m_ignoreUpdate;
    m_record.m_deleteIgnoreWhereFilter = dialog.m_ignoreDelete;
    return TRUE;
}

BOOL CDBLinkDialog::RunFolderOptionsSheet() { return FALSE; }

void CDBLinkDialog::OnUnicodeSyntax() {
    CUnicodeSyntaxDlg dialog(this);
    dialog.m_prefix = m_record.m_unicodePrefix;
    dialog.m_postfix = m_record.m_unicodePostfix;
    if (dialog.DoModal() != IDOK) return;
    m_record.m_unicodePrefix = dialog.m_prefix;
    m_record.m_unicodePostfix = dialog.m_postfix;
    MarkModified();
    ShowUnicodeSyntax();
}

void CDBLinkDialog::OnOdbcAdministrator() {
    CWaitCursor wait;
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecute(GetSafeHwnd(), nullptr, L"odbcad32.exe", nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return;
    CString reason, text;
    GetShellExecuteErrorText(reason, result);
    text.Format(LoadLinkText(IDS_LINK_NO_ODBC_ADMIN).GetString(), reason.GetString());
    if (CSuperApp* app = GetSuperApp()) app->ShowError(text);
}

void CDBLinkDialog::GetParameterList(CStringArray& list, BOOL keysOnly, BOOL wherePlaceholders) {
    AppendColumnParameters(m_columns, m_fields, keysOnly, list);
    if (!wherePlaceholders) return;
    CString login, userName;
    if (FAILED(m_connection.GetDatabaseUser(login, userName))) {
        login.Empty();
        userName.Empty();
    }
    CDynWhereParam params;
    params.SetParams(login, userName, m_connection.GetOutlookUserInfo(), m_connection.GetFolderInfo());
    params.GetParamNames(list, nullptr, TRUE);
}

// ---- the link settings file --------------------------------------------------------------

void CDBLinkDialog::OnExport() {
    CFileDialog dialog(FALSE, L"ini", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       LoadLinkText(IDS_LINK_FILE_FILTER), this);
    if (dialog.DoModal() != IDOK) return;
    CWaitCursor wait;
    UpdateData(TRUE);
    SyncRowsToLinks();
    CSuperApp* app = GetSuperApp();
    CLinkFile file;
    if (!file.Open(dialog.GetPathName(), CFile::modeCreate | CFile::modeWrite)) {
        if (app) app->ShowErrorById(IDS_LINK_FILE_NOT_WRITTEN);
        return;
    }
    const CFolderLinkRecord& r = m_record;
    const BOOL attachments = IsAttachmentsPage();
    const BOOL written = file.WriteLinkSettings(
        attachments, &m_fields, &m_columns, r.m_whereFilter, r.m_updateIgnoreWhereFilter, r.m_deleteIgnoreWhereFilter,
        r.m_options + L"\\" + r.m_conflictResolution, r.m_insertSql, r.m_updateSql, r.m_deleteSql, r.m_startSql,
        r.m_endSql, attachments ? nullptr : &r.m_advanced, attachments ? nullptr : &r.m_toolbar, nullptr);
    file.Close();
    if (!written && app) {
        if (!file.GetWriteError().IsEmpty())
            app->ShowError(file.GetWriteError());
        else
            app->ShowErrorById(IDS_LINK_FILE_NOT_WRITTEN);
    }
}

void CDBLinkDialog::OnImport() {
    CWinApp* winApp = AfxGetApp();
    const CString initialDir = winApp ? winApp->GetProfileString(kSettings, L"InitDir") : CString();
    CFileDialog dialog(TRUE, L"ini", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, LoadLinkText(IDS_LINK_FILE_FILTER),
                       this);
    if (!initialDir.IsEmpty()) dialog.m_ofn.lpstrInitialDir = initialDir.GetString();
    if (dialog.DoModal() != IDOK) return;
    CWaitCursor wait;
    CSuperApp* app = GetSuperApp();
    CLinkFile file;
    if (!file.Open(dialog.GetPathName(), CFile::modeRead)) {
        if (app) app->ShowErrorById(IDS_LINK_FILE_NOT_READ);
        return;
    }
    // The file's values land in copies first: a file that applies nothing changes nothing.
    CFolderLinkRecord read = m_record;
    CString options = read.m_options + L"\\" + read.m_conflictResolution;
    int updateIgnore = read.m_updateIgnoreWhereFilter, deleteIgnore = read.m_deleteIgnoreWhereFilter;
    CStringArray errors;
    const BOOL attachments = IsAttachmentsPage();
    const int applied = file.ReadLinkSettings(
        attachments, &m_fields, &m_columns, read.m_whereFilter, updateIgnore, deleteIgnore, options, read.m_insertSql,
        read.m_updateSql, read.m_deleteSql, read.m_startSql, read.m_endSql, attachments ? nullptr : &read.m_advanced,
        attachments ? nullptr : &read.m_toolbar, errors, nullptr);
    file.Close();
    if (applied <= 0) {
        SyncRowsToLinks();  // the page keeps what it had
    } else {
        read.m_updateIgnoreWhereFilter = updateIgnore;
        read.m_deleteIgnoreWhereFilter = deleteIgnore;
        const int split = options.Find(L'\\');
        read.m_options = split < 0 ? options : options.Left(split);
        read.m_conflictResolution = split < 0 ? CString() : options.Mid(split + 1);
        m_record = read;
        FillGrid();
        MarkModified();
        OnCheckTypes();
    }
    if (errors.GetSize() > 0 && app) {
        CString text;
        text.Format(LoadLinkText(IDS_LINK_IMPORT_ERRORS).GetString(), static_cast<int>(errors.GetSize()));
        for (INT_PTR i = 0; i < errors.GetSize(); ++i) text += (i ? L"\n" : L"") + errors[i];
        app->ShowError(text);
    }
}

// ---- Apply and Cancel ----------------------------------------------------------------------

BOOL CDBLinkDialog::ValidateLink() {
    CWaitCursor wait;
    if (m_grid.GetSafeHwnd()) m_grid.TransferEditValue(TRUE);
    UpdateData(TRUE);
    CSuperApp* app = GetSuperApp();
    if (IsLinkRequired() && !m_connected) {
        if (app) app->ShowError(LoadLinkText(IDS_LINK_NOT_CONNECTED));
        return FALSE;
    }
    if (IsLinkRequired() && !IsTableSelected()) {
        if (app) app->ShowError(LoadLinkText(IDS_LINK_NO_TABLE));
        if (CPropertySheet* sheet = GetSheet(); sheet && sheet->GetActivePage() != this) sheet->SetActivePage(this);
        return FALSE;
    }
    SyncRowsToLinks();
    int firstProblem = -1;
    const BOOL valid = ValidateMapping(m_fields, m_columns, IsLinkRequired(), RequiresKeyColumns(), firstProblem);
    if (!valid) ShowCheckResults(firstProblem);
    return valid;
}

void CDBLinkDialog::SaveLayout() {
    CWinApp* app = AfxGetApp();
    if (!app || !GetSafeHwnd()) return;
    RECT rect{};
    GetWindowRect(&rect);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    const int show = GetWindowPlacement(&placement) ? static_cast<int>(placement.showCmd) : 5;
    CStringArrayEx values;
    values.AddInt(rect.top);
    values.AddInt(rect.left);
    values.AddInt(rect.bottom);
    values.AddInt(rect.right);
    values.AddInt(show);
    for (int i = 0; i < m_grid.GetColumnCount(); ++i) {
        int width = 0;
        m_grid.GetColumnWidth(i, &width);
        values.AddInt(width);
    }
    app->WriteProfileString(kSettings, kLayoutValue, values.Join(L","));
}

BOOL CDBLinkDialog::OnApply() {
    if (!ValidateLink()) return FALSE;
    SaveLayout();
    UpdateData(TRUE);
    m_record.m_table = GetSelectedTable();
    m_record.m_dataSource = m_dataSource;
    m_record.m_login = m_login;
    if (m_password != m_record.GetPassword() || !m_record.IsPasswordUnread()) m_record.SetPassword(m_password);
    m_record.m_folderStorageId = m_storeId;
    m_record.m_folderPath = m_folderPath;
    m_record.m_folderType = m_folderType;
    SyncRowsToLinks();
    IItemhold* itemhold = MakeItemhold();
    DefinitionCheck check = DefinitionCheck::Ready;
    const HRESULT hr = ApplyFolderLink(itemhold, m_entryId, m_record, m_fields, m_columns, m_ansi,
                                       WarnLinkedPrimaryKeys(), RequiresKeyColumns(), &check);
    if (FAILED(hr)) {
        CString text;
        ReportComError(text, ComErrorOf(hr));
    } else if (hr == S_FALSE && !MayApplyWithoutDefinition()) {
        // Refused before anything was written; a declined question has said all there is.
        CSuperApp* app = GetSuperApp();
        if (app && check == DefinitionCheck::NoFields) app->ShowError(L"The folder link maps no Outlook field.");
        if (app && check == DefinitionCheck::NoKeys) app->ShowError(LoadLinkText(IDS_LINK_NO_PRIMARY_KEY));
    }
    if (itemhold) itemhold->Release();
    if (hr != S_OK && !MayApplyWithoutDefinition()) return FALSE;
    m_modified = FALSE;
    m_mappingChanged = FALSE;
    m_storedTable = m_record.m_table;
    return CSizingPage::OnApply();
}

BOOL CDBLinkDialog::OnQueryCancel() {
    if (!m_connected) return TRUE;
    const CString selected = GetSelectedTable();
    const BOOL sameTable = m_storedTable.IsEmpty() || IsStoredTable(m_storedTable, selected);
    if (!m_modified && !m_mappingChanged && !m_grid.IsEditModified(FALSE) && sameTable) return TRUE;
    CSuperApp* app = GetSuperApp();
    return app && app->AskYesNo(LoadLinkText(IDS_LINK_CANCEL_CHANGES)) == IDYES;
}

void CDBLinkDialog::OnDestroy() {
    if (m_valuesWindow) {
        m_valuesWindow->DestroyWindow();
        m_valuesWindow.reset();
    }
    Disconnect();
    CSizingPage::OnDestroy();
}

// ---- the connection's reports --------------------------------------------------------------

HRESULT CDBLinkDialog::ReportError(LPCTSTR text, HRESULT hr) {
    if (CSuperApp* app = GetSuperApp()) app->ShowError(text ? text : L"");
    return hr;
}

int CDBLinkDialog::ShowMessage(LPCTSTR text) {
    if (CSuperApp* app = GetSuperApp()) app->ShowError(text ? text : L"");
    return TRUE;
}
