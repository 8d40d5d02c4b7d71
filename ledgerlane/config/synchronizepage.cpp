#include "ledgerlane/config/synchronizepage.h"

#include <vector>

#include "com/comruntime.h"
#include "framework/controls/buttons.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkstore.h"
#include "framework/core/regmessages.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/views/resizeobject.h"
#include "ledgerlane/config/taskscheduler.h"
#include "ledgerlane/dbinterface.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "win/image.h"

IMPLEMENT_DYNAMIC(CPropPageSynchronize, CSizingPage)

BEGIN_MESSAGE_MAP(CPropPageSynchronize, CSizingPage)
ON_BN_CLICKED(IDC_AUTOMATIC, OnAutomatic)
ON_EN_CHANGE(IDC_INTERVAL, OnModified)
ON_BN_CLICKED(IDC_MODE_EVERY, OnModified)
ON_BN_CLICKED(IDC_MODE_STARTUP, OnModified)
ON_BN_CLICKED(IDC_MODE_EXTERN, OnModified)
ON_BN_CLICKED(IDC_UP, OnMoveUp)
ON_BN_CLICKED(IDC_DOWN, OnMoveDown)
ON_CONTROL(CGridBox::kGridSelChange, IDC_GRID, OnLinkSelChange)
ON_REGISTERED_MESSAGE(WM_GRIDEDITPOSCHANGE, OnGridEditPosChange)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_USE_WINDOWS_SCHEDULER, OnUseWindowsScheduler)
END_MESSAGE_MAP()

namespace {

using S = SettingsSection;

constexpr wchar_t kSchedulerProgram[] = L"OVScheduler.exe";
constexpr wchar_t kDefaultWorkItem[] = L"Orvantis";
constexpr wchar_t kSharedPrefix[] = L"(Shared)";

// What Apply stores of one row.
struct LinkRow {
    CString entryId;
    int direction = 0;
    int order = 0;
    CString taskName;
};

CString WithoutBlanks(CString text) {
    text.Remove(L' ');
    return text;
}

CString DecimalText(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

}  // namespace

CPropPageSynchronize::CPropPageSynchronize() : CSizingPage(IDD) {
    m_nIDHelp = HELP_ID;
    CString texts;
    texts.LoadString(IDS_MODE_TEXTS);
    SplitString(texts, m_modeTexts, L"\t");
}

CPropPageSynchronize::~CPropPageSynchronize() = default;

BOOL CPropPageSynchronize::HasScheduleChanged() const {
    return m_linksChanged || m_automatic != m_loadAutomatic || m_interval != m_loadInterval || m_mode != m_loadMode;
}

void CPropPageSynchronize::DoDataExchange(CDataExchange* pDX) {
    CSizingPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AUTOMATIC, m_automatic);
    DDX_Text(pDX, IDC_INTERVAL, m_interval);
    DDV_MinMaxInt(pDX, m_interval, 1, kMaxInterval);
    DDX_Radio(pDX, IDC_MODE_STARTUP, m_mode);
    DDX_Control(pDX, IDC_INFO, m_info);
    DDX_Control(pDX, IDC_TASK_NAMES, m_taskNames);
    DDX_Control(pDX, IDC_TASK_NAMES_LABEL, m_taskNamesLabel);
}

BOOL CPropPageSynchronize::OnInitDialog() {
    CSizingPage::OnInitDialog();
    BOOL automatic = FALSE;
    ReadScheduleSettings(ReadSettingsText(S::Settings, L"Synchronize"), automatic, m_mode, m_interval);
    m_automatic = automatic ? 1 : 0;
    if (m_mode < 0 || m_mode > 2) m_mode = 0;
    UpdateData(FALSE);
    m_loadAutomatic = m_automatic;
    m_loadInterval = m_interval;
    m_loadMode = m_mode;
    SetTimer(kTimerId, kTimerMs, nullptr);
    const HINSTANCE resources = AfxGetResourceHandle();
    SubclassAppButton(IDC_UP, this,
                      static_cast<HICON>(::LoadImageW(resources, MAKEINTRESOURCEW(IDI_UP), IMAGE_ICON, 16, 16, 0)));
    SubclassAppButton(IDC_DOWN, this,
                      static_cast<HICON>(::LoadImageW(resources, MAKEINTRESOURCEW(IDI_DOWN), IMAGE_ICON, 16, 16, 0)));
    return TRUE;
}

BOOL CPropPageSynchronize::AddResizeControls(CResizeObject* manager) {
    manager->AddControl(GetDlgItem(IDC_GROUP), CResizeObject::kRight | CResizeObject::kBottom);
    manager->AddControl(GetDlgItem(IDC_GRID), CResizeObject::kRight | CResizeObject::kBottom);
    manager->AddControl(GetDlgItem(IDC_UP), CResizeObject::kKeepSize | CResizeObject::kRight);
    manager->AddControl(GetDlgItem(IDC_DOWN), CResizeObject::kKeepSize | CResizeObject::kRight);
    manager->AddControl(GetDlgItem(IDC_INFO), CResizeObject::kKeepSize | CResizeObject::kBottom);
    return TRUE;
}

BOOL CPropPageSynchronize::OnSetActive() {
    FillLinkGrid();
    EnableScheduleControls(m_automatic == 1);
    m_schedulerPath.Empty();
    return CSizingPage::OnSetActive();
}

void CPropPageSynchronize::OnDestroy() {
    KillTimer(kTimerId);
    CSizingPage::OnDestroy();
}

void CPropPageSynchronize::FillLinkGrid() {
    CWaitCursor wait;
    if (!m_gridAttached) {
        if (!m_grid.SubclassDlgItem(IDC_GRID, this)) return;
        m_gridAttached = TRUE;
        CString headers;
        headers.LoadString(IDS_GRID_HEADERS);
        m_grid.SetColumnsText(headers);
        m_grid.EnableSortImages();
    }
    m_grid.LockRedraw();
    CStringArray entryIds, directions;
    GetLinkedFolders(nullptr, entryIds, &directions);

    CString names;
    names.LoadString(IDS_DIRECTIONS);
    m_directions.RemoveAll();
    SplitString(names, m_directions, L"-");
    m_grid.ResetContent();
    m_grid.SetColumnType(-1, kColFolder, 6, FALSE, nullptr, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kColDirection, 6, FALSE, &m_directions, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kColTaskName, 6, TRUE, nullptr, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(-1, kColOrder, 1, FALSE, nullptr, nullptr, -1, nullptr, 0);

    CWinApp* app = AfxGetApp();
    const int defaultOrder = static_cast<int>(entryIds.GetSize()) - 1;
    CMapStringToString stores;
    for (INT_PTR i = 0; app && i < entryIds.GetSize(); ++i) {
        const CString section = GetFolderSection(entryIds[i]);
        if (app->GetProfileInt(section, L"Disabled", 0) == 1) continue;
        const CString path = app->GetProfileString(section, L"FolderPath", L"");
        if (m_session) {
            IDispatch* folder = FindFolderByEntryID(entryIds[i], m_session, CString(), stores);
            if (folder) folder->Release();
            else if (path.Left(static_cast<int>(wcslen(kSharedPrefix))) != kSharedPrefix) continue;
        }
        const CString stored = i < directions.GetSize() ? directions[i] : CString();
        int direction = stored.IsEmpty() ? kDirectionNone : LeadingNumber(stored);
        // A number past the names (or below them) shows the first one.
        if (direction < 0 || direction >= m_directions.GetSize()) direction = 0;
        const CString taskName = app->GetProfileString(section, L"TaskName", L"");
        if (path.IsEmpty()) continue;
        const int order = static_cast<int>(app->GetProfileInt(section, L"SyncOrder", defaultOrder));

        int at = 0;
        const int rows = m_grid.GetCount();
        while (at < rows) {
            CString cell;
            m_grid.GetCellText(at, kColOrder, cell);
            if (LeadingNumber(cell) > order) break;
            ++at;
        }
        CStringArray cells;
        cells.Add(path);
        cells.Add(direction < m_directions.GetSize() ? m_directions[direction] : CString());
        cells.Add(taskName);
        cells.Add(DecimalText(order));
        auto* record = new CMapWordToString;
        record->SetAt(kEntryIdKey, entryIds[i]);
        if (m_grid.InsertRecordItemColumns(at, cells, record) < 0) delete record;
    }
    for (int row = 0; row < m_grid.GetCount(); ++row) m_grid.SetItemText(row, kColOrder, DecimalText(row + 1));

    m_grid.EnableCellEditing(TRUE);
    int sortColumn = PeekSettingsInt(S::Settings, L"SynchronizeGridSortCol");
    int sortDirection = PeekSettingsInt(S::Settings, L"SynchronizeGridSortType");
    if (sortColumn < kColFolder || sortColumn > kColOrder) sortColumn = kColOrder;
    if (sortDirection != 1) sortDirection = 0;
    m_grid.SortByColumn(sortColumn, sortDirection);

    RECT client{};
    m_grid.GetClientRect(&client);
    const int sixth = (client.right - client.left) / 6;
    m_grid.SetColumnWidth(kColFolder, sixth * 4);
    m_grid.SetColumnWidth(kColDirection, sixth);
    m_grid.SetColumnWidth(kColTaskName, sixth);

    UpdateMoveButtons();
    RefreshTaskNames(FALSE);
    m_grid.UnlockRedraw();
    m_grid.Invalidate();
}

void CPropPageSynchronize::EnableScheduleControls(BOOL enable) {
    for (UINT id : {IDC_GROUP, IDC_MODE_STARTUP, IDC_MODE_EVERY, IDC_MODE_EXTERN, IDC_INFO, IDC_DIRECTION_LABEL,
                    IDC_INTERVAL, IDC_MINUTES, IDC_USE_WINDOWS_SCHEDULER})
        EnableControl(GetDlgItem(id), enable);
    if (enable) {
        RefreshTaskNames(FALSE);
    } else {
        EnableControl(GetDlgItem(IDC_TASK_NAMES), FALSE);
        EnableControl(GetDlgItem(IDC_TASK_NAMES_LABEL), FALSE);
    }
    UpdateMoveButtons();
    if (m_grid.GetSafeHwnd()) EnableControl(&m_grid, enable);
}

void CPropPageSynchronize::OnAutomatic() {
    SetModified(TRUE);
    UpdateData(TRUE);
    EnableScheduleControls(m_automatic == 1);
}

void CPropPageSynchronize::OnModified() { SetModified(TRUE); }

void CPropPageSynchronize::UpdateMoveButtons() {
    MoveLink(-1, TRUE);
    MoveLink(1, TRUE);
}

void CPropPageSynchronize::OnMoveUp() { MoveLink(-1, FALSE); }

void CPropPageSynchronize::OnMoveDown() { MoveLink(1, FALSE); }

void CPropPageSynchronize::MoveLink(int step, BOOL buttonMode) {
    CWnd* up = GetDlgItem(IDC_UP);
    CWnd* down = GetDlgItem(IDC_DOWN);
    if (m_automatic != 1 || !m_grid.GetSafeHwnd()) {
        EnableControl(up, FALSE);
        EnableControl(down, FALSE);
        return;
    }
    const int from = m_grid.GetCurSel();
    const int to = from + step;
    const BOOL possible = from >= 0 && to >= 0 && to < m_grid.GetCount();
    if (buttonMode) {
        EnableControl(step < 0 ? up : down, possible);
        return;
    }
    if (!possible) return;
    if (m_grid.GetCellEditor()) m_grid.TransferEditValue(TRUE);
    CString fromOrder, toOrder;
    m_grid.GetCellText(from, kColOrder, fromOrder);
    m_grid.GetCellText(to, kColOrder, toOrder);
    CStringArray cells;
    m_grid.GetItemColumns(from, cells);
    const CMapWordToString* record = m_grid.GetItemRecord(from);
    auto* moved = new CMapWordToString;
    if (record) moved->Copy(*record);
    m_grid.DeleteItem(from);
    if (m_grid.InsertRecordItemColumns(to, cells, moved) < 0) {
        delete moved;
        return;
    }
    m_grid.SetItemText(from, kColOrder, fromOrder);
    m_grid.SetItemText(to, kColOrder, toOrder);
    m_grid.SetCurSel(to);
    SetModified(TRUE);
    m_linksChanged = TRUE;
    UpdateMoveButtons();
}

void CPropPageSynchronize::OnLinkSelChange() {
    UpdateMoveButtons();
    RefreshTaskNames(FALSE);
}

LRESULT CPropPageSynchronize::OnGridEditPosChange(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) == 1 && m_grid.GetSafeHwnd() && m_grid.IsEditModified(FALSE)) {
        SetModified(TRUE);
        m_linksChanged = TRUE;
    }
    RefreshTaskNames(FALSE);
    return 0;
}

void CPropPageSynchronize::CollectTaskNames(CStringArray& names, BOOL takeEditor) {
    names.RemoveAll();
    if (!m_grid.GetSafeHwnd()) return;
    if (takeEditor && m_grid.GetCellEditor()) m_grid.TransferEditValue(TRUE);
    for (int row = 0; row < m_grid.GetCount(); ++row) {
        CString name;
        m_grid.GetCellText(row, kColTaskName, name);
        name = WithoutBlanks(name);
        if (FindInStringArray(name, names, TRUE) < 0) names.Add(name);
    }
}

void CPropPageSynchronize::RefreshTaskNames(BOOL takeEditor) {
    CStringArray names;
    CollectTaskNames(names, takeEditor);
    if (!m_taskNames.GetSafeHwnd()) return;
    const int count = m_taskNames.GetCount();
    BOOL same = count == names.GetSize();
    for (int i = 0; same && i < count; ++i) {
        CString item;
        m_taskNames.GetLBText(i, item);
        same = FindInStringArray(item, names, TRUE) >= 0;
    }
    if (!same) {
        CString selected;
        const int selection = m_taskNames.GetCurSel();
        if (selection >= 0) m_taskNames.GetLBText(selection, selected);
        m_taskNames.ResetContent();
        int pick = -1;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            m_taskNames.AddString(names[i]);
            if (selection >= 0 && pick < 0 && names[i].Left(selected.GetLength()) == selected)
                pick = static_cast<int>(i);
        }
        if (names.GetSize() > 0) m_taskNames.SetCurSel(pick < 0 ? 0 : pick);
    }
    // Shown and enabled with some name to choose (also when the list was already right: the
    // schedule controls may have been disabled in between).
    BOOL anyName = FALSE;
    for (INT_PTR i = 0; i < names.GetSize() && !anyName; ++i) anyName = !names[i].IsEmpty();
    for (CWnd* control : {static_cast<CWnd*>(&m_taskNames), static_cast<CWnd*>(&m_taskNamesLabel)}) {
        EnableControl(control, anyName);
        control->ShowWindow(anyName ? SW_SHOW : SW_HIDE);
    }
}

int CPropPageSynchronize::CheckedMode() {
    if (IsDlgButtonChecked(IDC_MODE_STARTUP)) return 0;
    if (IsDlgButtonChecked(IDC_MODE_EVERY)) return 1;
    if (IsDlgButtonChecked(IDC_MODE_EXTERN)) return 2;
    return -1;
}

void CPropPageSynchronize::OnTimer(UINT_PTR id) {
    if (id == kTimerId && m_info.GetSafeHwnd()) {
        const int mode = CheckedMode();
        CString text;
        if (m_automatic == 1 && mode >= 0 && mode < m_modeTexts.GetSize()) {
            RefreshTaskNames(TRUE);
            if (mode == 1) {
                CString typed;
                GetDlgItemText(IDC_INTERVAL, typed);
                text.Format(m_modeTexts[1], LeadingNumber(typed), static_cast<int>(kMaxInterval));
            } else if (mode == 2) {
                text.Format(m_modeTexts[2], GetSchedulerPath().GetString());
            } else {
                text = m_modeTexts[0];
            }
        }
        CString shown;
        m_info.GetWindowText(shown);
        if (shown != text) m_info.SetWindowText(text);
    }
    CSizingPage::OnTimer(id);
}

CString CPropPageSynchronize::FindSchedulerProgram(const CString& modulePath) {
    const int separator = LastPathSeparator(modulePath);
    if (separator >= 0) {
        const CString beside = modulePath.Left(separator + 1) + kSchedulerProgram;
        const DWORD attributes = ::GetFileAttributesW(beside);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return beside;
    }
    return kSchedulerProgram;
}

CString CPropPageSynchronize::GetSchedulerPath() {
    if (m_schedulerPath.IsEmpty()) {
        wchar_t module[4096] = {};
        const DWORD length = ::GetModuleFileNameW(orv::ThisModuleHandle(), module, 4096);
        m_schedulerPath = FindSchedulerProgram(length > 0 && length < 4096 ? CString(module) : CString());
    }
    return m_schedulerPath;
}

void CPropPageSynchronize::OnUseWindowsScheduler() {
    CSuperApp* app = GetSuperApp();
    CWnd* sheet = GetParent();
    CTaskSchedulerWrapper wrapper(sheet ? sheet->GetSafeHwnd() : nullptr);
    ITaskScheduler* scheduler = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                        reinterpret_cast<void**>(&scheduler));
    if (FAILED(hr) || !scheduler) {
        CString text;
        FormatHResultMessage(text, FAILED(hr) ? hr : E_NOINTERFACE, L"Error: Can't create instance of ITaskScheduler");
        if (app) app->ShowError(text);
        return;
    }
    wrapper.Attach(scheduler);
    m_mode = 2;
    CheckRadioButton(IDC_MODE_EVERY, IDC_MODE_EXTERN, IDC_MODE_EXTERN);
    SetModified(TRUE);

    CString taskName;
    const int selection = m_taskNames.GetSafeHwnd() ? m_taskNames.GetCurSel() : -1;
    if (selection >= 0) m_taskNames.GetLBText(selection, taskName);
    m_schedulerPath.Empty();
    CString error;
    if (!wrapper.AddTask(taskName.IsEmpty() ? CString(kDefaultWorkItem) : taskName, GetSchedulerPath(), L"", taskName,
                         error) &&
        app)
        app->ShowError(error);
}

BOOL CPropPageSynchronize::OnKillActive() {
    // The controls first: a value they refuse keeps the page and stores nothing.
    if (!CSizingPage::OnKillActive()) return FALSE;
    return m_grid.GetSafeHwnd() ? OnApply() : TRUE;
}

BOOL CPropPageSynchronize::OnApply() {
    CWinApp* app = AfxGetApp();
    if (!GetSafeHwnd() || !app) return CSizingPage::OnApply();
    // Everything is read and checked before anything is stored.
    std::vector<LinkRow> rows;
    BOOL anyDirection = FALSE;
    if (m_grid.GetSafeHwnd()) {
        if (m_grid.GetCellEditor()) m_grid.TransferEditValue(TRUE);
        for (int row = 0; row < m_grid.GetCount(); ++row) {
            CString direction, taskName, order;
            m_grid.GetCellText(row, kColDirection, direction);
            m_grid.GetCellText(row, kColTaskName, taskName);
            m_grid.GetCellText(row, kColOrder, order);
            CString entryId;
            const CMapWordToString* record = m_grid.GetItemRecord(row);
            if (direction.IsEmpty() || !record || !record->Lookup(kEntryIdKey, entryId)) continue;
            const int index = FindInStringArray(direction, m_directions, TRUE);
            if (index < 0) continue;
            if (index != kDirectionNone) anyDirection = TRUE;
            rows.push_back(LinkRow{entryId, index, LeadingNumber(order), WithoutBlanks(taskName)});
        }
    }
    if (m_automatic == 1 && !anyDirection) {
        if (CSuperApp* superApp = GetSuperApp()) superApp->ShowErrorById(IDS_NO_DIRECTION);
        return FALSE;
    }

    CString schedule;
    schedule.Format(L"%d,%d,,%d", m_automatic, m_mode, m_interval);
    WriteSettingsText(S::Settings, L"Synchronize", schedule);
    if (m_grid.GetSafeHwnd()) {
        WriteSettingsInt(S::Settings, L"SynchronizeGridSortCol", m_grid.GetSortColumn());
        WriteSettingsInt(S::Settings, L"SynchronizeGridSortType", m_grid.GetSortDirection());
    }
    for (const LinkRow& row : rows) {
        const CString section = GetFolderSection(row.entryId);
        app->WriteProfileString(section, L"SyncDirection", DecimalText(row.direction));
        app->WriteProfileInt(section, L"SyncOrder", row.order);
        app->WriteProfileString(section, L"TaskName", row.taskName);
    }
    return CSizingPage::OnApply();
}
