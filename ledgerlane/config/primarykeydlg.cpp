#include "ledgerlane/config/primarykeydlg.h"

#include <cwchar>

#include "framework/core/adminoptions.h"
#include "framework/core/superapp.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/queryresultdlg.h"

IMPLEMENT_DYNAMIC(CDBPrimaryKeyDialog, CDialog)
IMPLEMENT_DYNAMIC(CAttachmentsMandatoryKeysDlg, CDBPrimaryKeyDialog)

namespace {

CString KeyDialogText(UINT id) {
    CString text;
    if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(text, id);
    return text;
}

CStringArrayEx CellsOf(CDBEditGrid& grid, int row) {
    CString text;
    grid.GetItemText(row, text);
    CStringArrayEx cells;
    cells.Split(text, L"\t");
    return cells;
}

// The statement without every identity mark, and whether it had one.
CString WithoutIdentityMark(const CString& statement, BOOL& identity) {
    CString plain = statement;
    identity = plain.Replace(CDBPrimaryKeyDialog::kIdentityMark, L"") > 0;
    return plain;
}

}  // namespace

CDBPrimaryKeyDialog::CDBPrimaryKeyDialog(CDBConnection* connection, CWnd* page, UINT templateId)
    : CDialog(templateId, page), m_connection(connection) {
    m_nIDHelp = HELP_ID;
    m_primaryText = KeyDialogText(IDS_PRIMARY);
    m_mandatoryText = KeyDialogText(IDS_MANDATORY);
    m_yesText = KeyDialogText(IDS_YES);
    m_noText = KeyDialogText(IDS_NO);
}

CDBPrimaryKeyDialog::~CDBPrimaryKeyDialog() = default;

void CDBPrimaryKeyDialog::SetLinks(CDBFieldLinkArray* columns, COutlookFieldLinkArray* outlookFields) {
    m_columns = columns;
    m_outlookFields = outlookFields;
}

BOOL CDBPrimaryKeyDialog::ShowsKeyLink(const CDBFieldLink* link) const {
    return m_showLinkedKeys || !m_outlookFields || !m_outlookFields->IsColumnLinked(link->m_columnName);
}

BOOL CDBPrimaryKeyDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_KEYS, this);
    m_grid.InitListStyles();
    m_grid.SetColumnsText(KeyDialogText(IDS_HEADER));
    CStringArrayEx widths;
    widths.Split(ReadSettingsText(SettingsSection::Settings, L"PrimaryKey"), L",");
    for (INT_PTR column = 0; column < widths.GetSize() && column < m_grid.GetColumnCount(); ++column)
        m_grid.CListCtrl::SetColumnWidth(static_cast<int>(column), widths.GetAtInt(column));

    m_names.RemoveAll();
    m_hidden.clear();
    for (INT_PTR i = 0; m_columns && i < m_columns->GetSize(); ++i) {
        const CDBFieldLink* link = m_columns->GetLink(i);
        if (link->m_primaryKey || link->m_mandatory) {
            if (ShowsKeyLink(link)) {
                BOOL identity = FALSE;
                const CString statement = WithoutIdentityMark(link->m_newStatement, identity);
                m_grid.AddItem(link->m_columnName + L"\t" + TypeText(link->m_primaryKey != 0) + L"\t" + statement +
                                   L"\t" + (identity ? m_yesText : m_noText),
                               0);
            } else {
                m_hidden.insert(link);
            }
        }
        // After the last name that is not greater (code units, case counts).
        INT_PTR at = m_names.GetSize();
        while (at > 0 && std::wcscmp(m_names[at - 1], link->m_columnName) > 0) --at;
        m_names.InsertAt(at, link->m_columnName);
    }

    CStringArray types;
    if (m_offerPrimary) types.Add(m_primaryText);
    types.Add(m_mandatoryText);
    CStringArray yesNo;
    yesNo.Add(m_yesText);
    yesNo.Add(m_noText);
    m_grid.SetColumnType(-1, kName, 5, TRUE, &m_names, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kType, 5, TRUE, &types, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kStatement, 6, TRUE, nullptr, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kIdentity, 5, m_identityEditable, &yesNo, nullptr, -1, nullptr, 0);
    UpdateButtons();
    SetTimer(kTimerId, 500, nullptr);
    return TRUE;
}

void CDBPrimaryKeyDialog::EndGridEdit(CDBEditGrid& grid) {
    if (!grid.GetCellEditor()) return;
    grid.TransferEditValue(TRUE);
    grid.DestroyCellEditor();
}

void CDBPrimaryKeyDialog::UpdateButtons() {
    const int row = m_grid.GetCurSel();
    if (CWnd* remove = GetDlgItem(IDC_REMOVE)) remove->EnableWindow(row >= 0);
    BOOL statement = FALSE;
    if (row >= 0) {
        CString text;
        m_grid.GetCellText(row, kStatement, text);
        statement = !text.IsEmpty();
    }
    if (CWnd* test = GetDlgItem(IDC_TEST)) test->EnableWindow(statement);
}

void CDBPrimaryKeyDialog::OnAdd() {
    const int row = m_grid.AddItem(L"\t" + TypeText(m_offerPrimary) + L"\t\t" + m_noText, 0);
    m_grid.SetCurSel(row);
    UpdateButtons();
}

void CDBPrimaryKeyDialog::OnRemove() {
    const int row = m_grid.GetCurSel();
    if (row < 0) return;
    m_grid.DeleteItem(row);
    const int count = m_grid.GetCount();
    if (count > 0) m_grid.SetCurSel(row < count ? row : count - 1);
    UpdateButtons();
}

void CDBPrimaryKeyDialog::OnTestQuery() {
    const int row = m_grid.GetCurSel();
    if (row < 0) return;
    EndGridEdit(m_grid);
    CString statement;
    m_grid.GetCellText(row, kStatement, statement);
    if (statement.IsEmpty() || !m_connection) return;
    m_connection->ReplaceParams(statement);
    CQueyResultDlg result(this);
    result.ShowQuery(m_connection, statement);
}

UINT CDBPrimaryKeyDialog::ValidateRows(BOOL& question) {
    question = FALSE;
    EndGridEdit(m_grid);
    UINT answer = 0;
    CStringArray seen;
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        const CStringArrayEx cells = CellsOf(m_grid, row);
        if (cells.GetSize() <= 2) continue;
        if (cells[kStatement].IsEmpty()) {
            answer = IDS_NO_STATEMENT;
            question = TRUE;
        }
        for (INT_PTR i = 0; i < seen.GetSize(); ++i) {
            if (seen[i] == cells[kName]) {
                question = FALSE;
                return IDS_DUPLICATE;
            }
        }
        seen.Add(cells[kName]);
    }
    return answer;
}

void CDBPrimaryKeyDialog::ClearKeyFlags() {
    for (INT_PTR i = 0; m_columns && i < m_columns->GetSize(); ++i) {
        CDBFieldLink* link = m_columns->GetLink(i);
        if (m_hidden.count(link)) continue;
        link->m_primaryKey = 0;
        link->m_mandatory = 0;
        link->m_newStatement.Empty();
    }
}

void CDBPrimaryKeyDialog::StoreRows() {
    ClearKeyFlags();
    for (int row = 0; m_columns && row < m_grid.GetCount(); ++row) {
        const CStringArrayEx cells = CellsOf(m_grid, row);
        if (cells.GetSize() < 3) continue;
        CDBFieldLink* link = m_columns->FindLink(cells[kName]);
        if (!link) continue;
        const BOOL identity = cells.GetSize() > kIdentity && cells[kIdentity] == m_yesText;
        link->m_newStatement = identity ? CString(kIdentityMark) + cells[kStatement] : cells[kStatement];
        if (cells[kType].CompareNoCase(m_primaryText) == 0)
            link->m_primaryKey = 1;
        else if (cells[kType].CompareNoCase(m_mandatoryText) == 0)
            link->m_mandatory = 1;
    }
}

void CDBPrimaryKeyDialog::ApplyRows() { StoreRows(); }

void CDBPrimaryKeyDialog::OnOK() {
    BOOL question = FALSE;
    const UINT found = ValidateRows(question);
    CSuperApp* app = GetSuperApp();
    if (found && !question) {
        if (app) app->ShowErrorById(found);
        return;
    }
    if (found && question && (!app || app->AskYesNoById(found) != IDYES)) return;
    CStringArrayEx widths;
    for (int column = 0; column < m_grid.GetColumnCount(); ++column) {
        int width = 0;
        m_grid.GetColumnWidth(column, &width);
        widths.AddInt(width);
    }
    WriteSettingsText(SettingsSection::Settings, L"PrimaryKey", widths.Join(L","));
    ApplyRows();
    KillTimer(kTimerId);
    EndDialog(IDOK);
}

BOOL CDBPrimaryKeyDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_KEYS) {
        if (code == CGridBox::kGridSelChange) UpdateButtons();
        if (code == CGridBox::kGridSelChange || code == CGridBox::kGridDblClk) return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADD: OnAdd(); return TRUE;
        case IDC_REMOVE: OnRemove(); return TRUE;
        case IDC_TEST: OnTestQuery(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CDBPrimaryKeyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimerId) {
        UpdateButtons();
        return 0;
    }
    if (message == WM_DESTROY) KillTimer(kTimerId);
    return CDialog::WindowProc(message, wParam, lParam);
}

int CDBPrimaryKeyDialog::FindKeyRow(const CString& column) {
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        CString name;
        m_grid.GetCellText(row, kName, name);
        if (name == column) return row;
    }
    return -1;
}

// ---- the attachment table's keys -------------------------------------------------------------

CAttachmentsMandatoryKeysDlg::CAttachmentsMandatoryKeysDlg(CDBConnection* connection, LPCTSTR parentTable,
                                                           LPCTSTR attachmentTable, CWnd* page)
    : CDBPrimaryKeyDialog(connection, page, IDD),
      m_parentTable(parentTable ? parentTable : L""),
      m_attachmentTable(attachmentTable ? attachmentTable : L"") {
    m_nIDHelp = HELP_ID;
    m_offerPrimary = FALSE;
    m_showLinkedKeys = FALSE;
    m_identityEditable = FALSE;
}

INT_PTR CAttachmentsMandatoryKeysDlg::DoModal() {
    if (m_parentKeys.IsEmpty()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(IDS_NO_PARENT_KEY);
        return IDCANCEL;
    }
    return CDBPrimaryKeyDialog::DoModal();
}

BOOL CAttachmentsMandatoryKeysDlg::OnInitDialog() {
    // A column mapped to a parent key is shown in the mapping grid, not hidden.
    CDBPrimaryKeyDialog::OnInitDialog();
    for (auto it = m_hidden.begin(); it != m_hidden.end();)
        it = (*it)->m_parentColumn.IsEmpty() ? std::next(it) : m_hidden.erase(it);
    m_mappings.SubclassDlgItem(IDC_MAPPINGS, this);
    m_mappings.InitListStyles();
    CString header;
    header.Format(KeyDialogText(IDS_MAPPING_HEADER), m_parentTable.GetString(), m_attachmentTable.GetString());
    m_mappings.SetColumnsText(header);
    for (INT_PTR i = 0; i < m_parentKeys.GetSize(); ++i) {
        CString child;
        for (INT_PTR j = 0; m_columns && j < m_columns->GetSize(); ++j) {
            const CDBFieldLink* link = m_columns->GetLink(j);
            if (link->m_parentColumn == m_parentKeys[i]) {
                child = link->m_columnName;
                break;
            }
        }
        if (!child.IsEmpty()) {
            const int row = FindKeyRow(child);
            if (row >= 0) m_grid.DeleteItem(row);
        }
        m_mappings.AddItem(child.IsEmpty() ? m_parentKeys[i] : m_parentKeys[i] + L"\t" + child, 0);
    }
    m_mappings.SetColumnType(-1, 0, 0, FALSE, nullptr, nullptr, -1, nullptr, 0);
    m_mappings.SetColumnType(-1, 1, 5, TRUE, &m_names, nullptr, -1, nullptr, 0);
    m_mappings.m_cellObserver = this;
    UpdateButtons();
    return TRUE;
}

void CAttachmentsMandatoryKeysDlg::OnCellValueSet(CDBEditGrid* grid, int, int column, LPCTSTR value) {
    if (grid != &m_mappings || column != 1 || !value || !*value) return;
    const int row = FindKeyRow(value);
    if (row >= 0) m_grid.DeleteItem(row);
}

UINT CAttachmentsMandatoryKeysDlg::ValidateRows(BOOL& question) {
    question = FALSE;
    EndGridEdit(m_mappings);
    for (int row = 0; row < m_mappings.GetCount(); ++row) {
        CString child;
        m_mappings.GetCellText(row, 1, child);
        if (child.IsEmpty()) return IDS_MAPPING_MISSING;
        const int keyRow = FindKeyRow(child);
        if (keyRow >= 0) m_grid.DeleteItem(keyRow);
    }
    return CDBPrimaryKeyDialog::ValidateRows(question);
}

void CAttachmentsMandatoryKeysDlg::ApplyRows() {
    for (INT_PTR i = 0; m_columns && i < m_columns->GetSize(); ++i) m_columns->GetLink(i)->m_parentColumn.Empty();
    for (int row = 0; m_columns && row < m_mappings.GetCount(); ++row) {
        CString parent, child;
        m_mappings.GetCellText(row, 0, parent);
        m_mappings.GetCellText(row, 1, child);
        if (CDBFieldLink* link = m_columns->FindLink(child)) {
            link->m_parentColumn = parent;
            link->m_primaryKey = 1;
        }
    }
    CDBPrimaryKeyDialog::ApplyRows();
}

void CAttachmentsMandatoryKeysDlg::ClearKeyFlags() {
    for (INT_PTR i = 0; m_columns && i < m_columns->GetSize(); ++i) {
        CDBFieldLink* link = m_columns->GetLink(i);
        if (m_hidden.count(link)) continue;
        link->m_mandatory = 0;
        link->m_newStatement.Empty();
        if (link->m_parentColumn.IsEmpty()) link->m_primaryKey = 0;
    }
}
