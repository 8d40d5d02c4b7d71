#include "ledgerlane/initialsyncdlg.h"

#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/superapp.h"
#include "ledgerlane/latebound.h"

namespace {

constexpr UINT kIdsColumnValue = 33063;  // "Column\tValue"

// Whether a list view change is a check mark change of a whole row.
bool IsCheckChange(const NMHDR* header, int& row, bool& checked) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (!(change->uChanged & LVIF_STATE) || change->iSubItem != 0 || change->iItem < 0) return false;
    if (!((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK)) return false;
    row = change->iItem;
    checked = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
    return true;
}

}  // namespace

// The busy guard of the dialog's actions: a second action while one runs only asks the running
// one to stop; otherwise the dialog is busy for the guard's life.
class CBusyGuard {
public:
    explicit CBusyGuard(CDlgInitialSync& dialog) : m_dialog(dialog) {
        if (m_dialog.m_busy) {
            m_dialog.m_abort = 1;
            return;
        }
        m_dialog.m_busy = 1;
        m_owns = true;
    }
    ~CBusyGuard() {
        if (m_owns) m_dialog.m_busy = 0;
    }
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;
    bool Owns() const { return m_owns; }

private:
    CDlgInitialSync& m_dialog;
    bool m_owns = false;
};

IMPLEMENT_DYNAMIC(CDlgInitialSync, CDialog)
IMPLEMENT_DYNAMIC(CDlgSyncDetail, CDialog)

BEGIN_MESSAGE_MAP(CDlgInitialSync, CDialog)
ON_BN_CLICKED(CDlgInitialSync::IDC_START_SEARCH, OnStartSearch)
ON_BN_CLICKED(CDlgInitialSync::IDC_ASSOCIATE, OnAssociate)
ON_BN_CLICKED(CDlgInitialSync::IDC_DETAILS, OnViewDetails)
ON_COMMAND(CDlgInitialSync::ID_DELETE_ITEM, OnDeleteItem)
ON_UPDATE_COMMAND_UI(CDlgInitialSync::ID_DELETE_ITEM, OnUpdateDeleteItem)
ON_NOTIFY(LVN_ITEMCHANGED, CDlgInitialSync::IDC_GRID, OnGridItemChanged)
ON_CONTROL(CGridBox::kGridSelChange, CDlgInitialSync::IDC_GRID, UpdateDetailsButton)
ON_CONTROL(CGridBox::kGridDblClk, CDlgInitialSync::IDC_GRID, OnGridDoubleClick)
END_MESSAGE_MAP()

CDlgInitialSync::CDlgInitialSync(const COutlookUserInfo& user, IDispatch* folder, CWnd* parent)
    : CDialog(IDD, parent), m_folder(folder) {
    m_nIDHelp = HELP_ID;
    m_engine.m_userInfo = user;
    if (m_folder) m_folder->AddRef();
}

CDlgInitialSync::~CDlgInitialSync() {
    m_engine.Disconnect();
    if (m_folder) m_folder->Release();
}

void CDlgInitialSync::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID, m_grid);
    DDX_Control(pDX, IDC_FIELDS, m_fieldList);
    DDX_Check(pDX, IDC_WILDCARDS, m_useWildcards);
}

BOOL CDlgInitialSync::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    m_abort = 0;
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + m_captionSuffix);
    CStringArray names;
    if (m_engine.Configure(m_folder, &names, TRUE))
        for (INT_PTR i = 0; i < names.GetSize(); ++i) m_fieldList.SetCheck(m_fieldList.AddItem(names[i]), 0);
    UpdateDetailsButton();
    return result;
}

void CDlgInitialSync::OnStartSearch() {
    CBusyGuard busy(*this);
    if (!busy.Owns()) return;
    m_abort = 0;
    UpdateData(TRUE);
    CStringArray columns;
    for (int i = 0; i < m_fieldList.GetCount(); ++i) {
        CString name;
        if (m_fieldList.GetCheck(i) == 1 && m_fieldList.GetItemText(i, name)) columns.Add(name);
    }
    CSuperApp* app = GetSuperApp();
    if (columns.IsEmpty()) {
        if (app) app->ShowErrorById(IDS_NO_COLUMN);
        return;
    }
    if (columns.GetSize() == 1 &&
        (!app || app->AskYesNo(L"It is recommended to select at least 2 columns. Do you want to continue matching only 1 "
                               L"column?") != IDYES))
        return;
    if (!m_engine.Configure(m_folder, nullptr, FALSE)) return;
    m_grid.SetFocus();
    GetDlgItem(IDC_START_SEARCH)->EnableWindow(FALSE);
    m_engine.SearchCandidates(m_grid, GetDlgItem(IDC_STATUS), columns, m_useWildcards, &m_abort);
    if (CWnd* button = GetDlgItem(IDC_START_SEARCH)) {
        button->EnableWindow(TRUE);
        button->SetFocus();
    }
    m_engine.Disconnect();
    UpdateDetailsButton();
}

void CDlgInitialSync::OnAssociate() {
    CBusyGuard busy(*this);
    if (!busy.Owns()) return;
    m_abort = 0;
    if (m_engine.Configure(m_folder, nullptr, FALSE))
        m_engine.AssociateChecked(m_grid, GetDlgItem(IDC_STATUS), &m_abort);
    m_engine.Disconnect();
    UpdateDetailsButton();
}

void CDlgInitialSync::OnCancel() {
    CBusyGuard busy(*this);  // a running action is asked to stop; the dialog ends anyway
    EndDialog(IDCANCEL);
}

void CDlgInitialSync::UpdateDetailsButton() {
    CCandidateInfo* info = CInitialSync::CandidateOf(m_grid, m_grid.GetCurSel());
    if (CWnd* button = GetDlgItem(IDC_DETAILS)) button->EnableWindow(info && info->OfferedCount() > 0);
}

void CDlgInitialSync::OnGridItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    int row = -1;
    bool checked = false;
    if (!IsCheckChange(header, row, checked) || !checked) return;
    CCandidateInfo* info = CInitialSync::CandidateOf(m_grid, row);
    if (!info || info->OfferedCount() == 0) {
        m_grid.SetCheck(row, FALSE);
        return;
    }
    if (info->m_nSelected >= 0) return;
    if (info->OfferedCount() == 1) {
        POSITION pos = info->GetStartPosition();
        WORD index = 0;
        CString names;
        info->GetNextAssoc(pos, index, names);
        m_engine.SelectCandidate(row, index, m_grid, FALSE);
        return;
    }
    m_grid.SetCheck(row, FALSE);
    m_grid.SetCurSel(row);
    OnViewDetails();
}

void CDlgInitialSync::OnViewDetails() {
    CDlgSyncDetail detail(this);
    detail.DoModal();
    UpdateDetailsButton();
}

BOOL CDlgInitialSync::GetItemByEntryID(const CString& entryId, IDispatch** item) {
    const HRESULT hr = GetFolderItem(m_folder, entryId, item);
    if (FAILED(hr)) throw ComErrorOf(hr);
    return hr == S_OK;
}

void CDlgInitialSync::OnUpdateDeleteItem(CCmdUI* cmdUI) { cmdUI->Enable(m_grid.GetCurSel() >= 0); }

void CDlgInitialSync::OnDeleteItem() {
    const int row = m_grid.GetCurSel();
    CCandidateInfo* info = CInitialSync::CandidateOf(m_grid, row);
    if (!info) return;
    CSuperApp* app = GetSuperApp();
    CString subject, question;
    m_grid.GetCellText(row, 0, subject);
    // The Outlook item itself goes: only on a person's Yes.
    question.Format(L"Delete the Outlook item \"%s\"?", subject.GetString());
    if (!app || app->AskYesNo(question) != IDYES) return;
    try {
        IDispatch* item = nullptr;
        if (!GetItemByEntryID(info->m_strEntryID, &item)) return;
        VARIANT ignored;
        const HRESULT hr = CallDispatch(item, L"Delete", DISPATCH_METHOD, {}, &ignored);
        VariantClear(&ignored);
        item->Release();
        if (FAILED(hr)) throw ComErrorOf(hr);
        m_grid.DeleteItem(row);
        UpdateDetailsButton();
    } catch (const _com_error& error) {
        CString text;
        ReportComError(text, error);
    }
}

// ---- CDlgSyncDetail

BEGIN_MESSAGE_MAP(CDlgSyncDetail, CDialog)
ON_BN_CLICKED(CDlgSyncDetail::IDC_PREV, OnPrev)
ON_BN_CLICKED(CDlgSyncDetail::IDC_NEXT, OnNext)
ON_NOTIFY(LVN_ITEMCHANGED, CDlgSyncDetail::IDC_CANDIDATES, OnCandidateChanged)
ON_CONTROL(CGridBox::kGridSelChange, CDlgSyncDetail::IDC_CANDIDATES, OnCandidateSelChange)
END_MESSAGE_MAP()

CDlgSyncDetail::CDlgSyncDetail(CDlgInitialSync* owner) : CDialog(IDD, owner), m_owner(owner) { m_nIDHelp = HELP_ID; }

BOOL CDlgSyncDetail::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    m_candidates.SubclassDlgItem(IDC_CANDIDATES, this);
    m_itemValues.SubclassDlgItem(IDC_ITEM, this);
    m_recordValues.SubclassDlgItem(IDC_RECORD, this);
    m_candidates.SetFullRowSelection(TRUE);
    m_candidates.SetExtendedStyle(m_candidates.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    m_itemValues.SetFullRowSelection(TRUE);
    m_recordValues.SetFullRowSelection(TRUE);
    m_candidates.SetColumns(m_owner->Engine().m_arrLinkedFields);
    CString columnValue;
    columnValue.LoadString(kIdsColumnValue);
    m_itemValues.SetColumnsText(columnValue);
    m_recordValues.SetColumnsText(columnValue);
    ++m_updating;
    FillCandidates();
    --m_updating;
    return result;
}

void CDlgSyncDetail::FillCandidates() {
    m_candidates.ResetContent();
    const int itemRow = m_itemValues.GetCurSel();
    m_itemValues.ResetContent();
    m_recordValues.ResetContent();
    CGridBox& results = m_owner->Grid();
    const int resultRow = results.GetCurSel();
    CCandidateInfo* info = CInitialSync::CandidateOf(results, resultRow);
    if (!info) return;
    CString caption, subject;
    GetWindowText(caption);
    const int colon = caption.Find(L':', 1);
    if (colon > 0) {
        results.GetCellText(resultRow, 0, subject);
        SetWindowText(caption.Left(colon + 1) + subject);
    }
    const CStringArray& fields = m_owner->Engine().m_arrLinkedFields;
    for (int j = 0; j < static_cast<int>(info->m_arrRecords.size()); ++j) {
        if (!info->Offers(j)) continue;
        CStringArray cells;
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            CString value;
            info->m_arrRecords[static_cast<std::size_t>(j)]->Lookup(fields[f], value);
            cells.Add(value);
        }
        const int row = m_candidates.AddItemColumns(cells);
        m_candidates.SetItemData(row, static_cast<DWORD_PTR>(j));
        if (j == info->m_nSelected) {
            m_candidates.SetCurSel(row);
            if (results.GetCheck(resultRow)) m_candidates.SetCheck(row, TRUE);
        }
    }
    for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
        CStringArray cells;
        CString value;
        info->m_mapItemValues.Lookup(fields[f], value);
        cells.Add(fields[f]);
        cells.Add(value);
        m_itemValues.AddItemColumns(cells);
    }
    m_candidates.SizeColumnsToContent();
    m_itemValues.SizeColumnsToContent();
    ShowRecordDetail();
    if (itemRow >= 0) {
        m_itemValues.SetCurSel(itemRow);
        m_recordValues.SetCurSel(itemRow);
    }
}

void CDlgSyncDetail::ShowRecordDetail() {
    const int remembered = m_recordValues.GetCurSel();
    m_recordValues.ResetContent();
    const int current = m_candidates.GetCurSel();
    if (current < 0) return;
    CStringArray titles;
    m_candidates.GetColumnNames(titles);
    for (INT_PTR c = 0; c < titles.GetSize(); ++c) {
        CStringArray cells;
        CString value;
        m_candidates.GetCellText(current, static_cast<int>(c), value);
        cells.Add(titles[c]);
        cells.Add(value);
        m_recordValues.AddItemColumns(cells);
    }
    if (remembered >= 0) m_recordValues.SetCurSel(remembered);
    m_recordValues.SizeColumnsToContent();
}

void CDlgSyncDetail::MoveToItem(int step) {
    CGridBox& results = m_owner->Grid();
    const int count = results.GetCount();
    const int start = results.GetCurSel();
    if (count == 0) return;
    int row = start;
    for (int visited = 0; visited < count; ++visited) {
        row = (row + step + count) % count;
        if (row == start) return;
        CCandidateInfo* info = CInitialSync::CandidateOf(results, row);
        if (info && info->OfferedCount() > 0) {
            results.SetCurSel(row);
            ++m_updating;
            FillCandidates();
            --m_updating;
            return;
        }
    }
}

void CDlgSyncDetail::OnCandidateChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    int row = -1;
    bool checked = false;
    if (m_updating || !IsCheckChange(header, row, checked)) return;
    CGridBox& results = m_owner->Grid();
    const int resultRow = results.GetCurSel();
    const int candidate = checked ? static_cast<int>(m_candidates.GetItemData(row)) : -1;
    ++m_updating;
    if (m_owner->Engine().SelectCandidate(resultRow, candidate, results, TRUE) != resultRow) {
        m_candidates.SetCheck(row, checked ? FALSE : TRUE);
    } else if (checked) {
        for (int other = 0; other < m_candidates.GetCount(); ++other)
            if (other != row) m_candidates.SetCheck(other, FALSE);
    }
    --m_updating;
}
