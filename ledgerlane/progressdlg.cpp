#include "ledgerlane/progressdlg.h"

#include <algorithm>
#include <mutex>

#include "afx/winapp.h"
#include "framework/core/regmessages.h"
#include "framework/views/stringarrayex.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/runwindows.h"
#include "ui/msgbox.h"
#include "win/image.h"
#include "win/message.h"
#include "win/textmetrics.h"
#include "win/window.h"

namespace {

constexpr UINT kFlushMs = 400;
constexpr UINT kTrimMs = 2000;
constexpr int kDefaultMaxRows = 4000;
constexpr int kLeastMaxRows = 100;
constexpr int kLargeBatch = 100;
constexpr int kColumnWidth = 385;
constexpr UINT IDS_PROGRESS_COLUMNS = 145;       // "Messages\t..."
constexpr UINT IDS_PROGRESS_ABORT = 57350;       // "Do you really want to abort?"
constexpr UINT IDS_PROGRESS_STATUS = 61991;      // "%d of %d %s"
constexpr int kImageNone = -1;
constexpr int kImageSuccess = 1;
constexpr int kImageWarning = 2;
constexpr int kImageError = 3;
constexpr int kImageInformation = 4;
constexpr UINT kProgressBitmap = 31000;
// How a control follows a size change of the window: which of its edges move with the
// window's right and bottom edges.
struct Anchor {
    UINT id;
    bool left, right, top, bottom;
};
// The lists and the tabs grow; the line and the progress bar widen; Cancel and Details move
// with the right edge, Clear list and Auto scroll with the right and bottom edges, the hint
// with the bottom edge. Every other control keeps its place.
using ProgressDlg = CProgressDialog;
constexpr Anchor kAnchors[] = {
    {ProgressDlg::kIdLogAll, false, true, false, true}, {ProgressDlg::kIdErrors, false, true, false, true},
    {ProgressDlg::kIdTabs, false, true, false, true}, {ProgressDlg::kIdProgressBar, false, true, false, false},
    {ProgressDlg::kIdLine, false, true, false, false}, {ProgressDlg::kIdCancel, true, true, false, false},
    {ProgressDlg::kIdDetails, true, true, false, false}, {ProgressDlg::kIdClearList, true, true, true, true},
    {ProgressDlg::kIdAutoScroll, true, true, true, true}, {ProgressDlg::kIdErrorsHint, false, false, true, true},
};
const wchar_t kSettings[] = L"Settings";
const wchar_t kListSection[] = L"Settings\\Progress";

// The image list both lists show, made once per process: 16 x 16, 32-bit colour with a mask
// (magenta transparent), one image per 16 pixels of the strip of bitmap kProgressBitmap: 0
// empty, 1 success, 2 warning, 3 error, 4 information. Without the bitmap (a missing or
// malformed file, already reported by the loader) the list stays empty and the rows keep
// their image numbers.
CImageList& ProgressImages() {
    static CImageList images;
    static std::once_flag made;
    std::call_once(made, [] {
        images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 0);
        CBitmap strip;
        if (strip.LoadBitmap(kProgressBitmap)) images.Add(&strip, RGB(255, 0, 255));
    });
    return images;
}

int ProgressSetting(LPCTSTR name, int fallback) {
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(kSettings, name, fallback)) : fallback;
}

void WriteProgressSetting(LPCTSTR name, int value) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSettings, name, value);
}

// A message as one line: CR and LF removed, tabs as spaces.
CString OneLine(const std::wstring& text) {
    CString line(text.c_str());
    line.Remove(L'\r');
    line.Remove(L'\n');
    line.Replace(L'\t', L' ');
    return line;
}

}  // namespace

CProgressDialog::CProgressDialog() : CDialogView(IDD, nullptr) {
    m_nMaxRows = ReadMaxRows();
    if (!m_strStatusFormat.LoadString(IDS_PROGRESS_STATUS)) m_strStatusFormat = L"%d of %d %s";
    ProgressImages();
}

CProgressDialog::~CProgressDialog() = default;

int CProgressDialog::ReadMaxRows() {
    int rows = ProgressSetting(L"MaxProgressRows", -1);
    if (rows < kLeastMaxRows) {
        rows = kDefaultMaxRows;
        WriteProgressSetting(L"MaxProgressRows", rows);
    }
    return rows;
}

BOOL CProgressDialog::Open(HWND owner) {
    if (!Create(IDD, owner ? CWnd::FromHandle(owner) : nullptr)) return FALSE;
    CenterWindow();
    ShowRedraw();
    SetTimer(kFlushTimer, kFlushMs, nullptr);
    SetTimer(kTrimTimer, kTrimMs, nullptr);
    return TRUE;
}

BOOL CProgressDialog::OnInitDialog() {
    CDialogView::OnInitDialog();
    // The template's places in pixels are the layout of the designed size; the collapsed
    // window ends at the bottom of the etched line.
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    m_designedClient = SIZE{client.right - client.left, client.bottom - client.top};
    m_places.clear();
    // Places as the dialog was made from them: left, top, width and height each turned.
    auto pixels = [this](const orv::afx::DialogUnitsRect& place) {
        RECT r{place.x, place.y, place.cx, place.cy};
        ::MapDialogRect(m_hWnd, &r);
        return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
    };
    if (const orv::afx::DialogTemplate* t = FindTemplate(); t && t->place.given) {
        const RECT designed = pixels(t->place);
        m_designedClient = SIZE{designed.right - designed.left, designed.bottom - designed.top};
        for (const orv::afx::DialogControl& c : t->controls)
            if (c.place.given && c.id >= 0) m_places.push_back({static_cast<UINT>(c.id), pixels(c.place)});
    }
    LONG collapsedClient = m_designedClient.cy;
    for (auto& [id, r] : m_places) {
        if (id == kIdLine) collapsedClient = r.bottom;
    }
    // "Errors" lies exactly over "Log all".
    for (auto& [id, r] : m_places) {
        if (id != kIdErrors) continue;
        for (const auto& [other, place] : m_places)
            if (other == kIdLogAll) r = place;
    }
    const int frameWidth = (window.right - window.left) - (client.right - client.left);
    const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
    m_nFullHeight = m_designedClient.cy + frameHeight;
    m_nCollapsedHeight = collapsedClient + frameHeight;
    m_nMinWidth = m_designedClient.cx + frameWidth;
    m_nCollapsedClient = collapsedClient;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nMinWidth, m_nFullHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    m_progress.SubclassDlgItem(kIdProgressBar, this);
    if (m_progress.GetSafeHwnd()) m_progress.ShowWindow(m_bUseProgress ? SW_SHOW : SW_HIDE);
    m_tabs.SubclassDlgItem(kIdTabs, this);
    m_tabs.InsertItem(0, L"Log all");
    m_tabs.InsertItem(1, L"Errors");
    SetupMessageList(m_logAll, kIdLogAll);
    SetupMessageList(m_errors, kIdErrors);
    m_bAutoScroll = ProgressSetting(L"AutoScroll", 1) != 0;
    m_bBringToTop = ProgressSetting(L"BringToTop", 1) != 0;
    CheckDlgButton(kIdAutoScroll, m_bAutoScroll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kIdBringToTop, m_bBringToTop ? BST_CHECKED : BST_UNCHECKED);
    if (m_nPendingButtonText) SetButtonText(m_nPendingButtonText);
    m_bShowDetails = ProgressSetting(L"ShowDetails", 1) != 0;
    m_nMaxRows = ReadMaxRows();
    ApplyDetails();
    return TRUE;
}

void CProgressDialog::Layout() {
    RECT client{};
    GetClientRect(&client);
    // Never laid out narrower than designed nor lower than the collapsed window.
    const LONG dx = std::max<LONG>(client.right - client.left, m_designedClient.cx) - m_designedClient.cx;
    const LONG dy = std::max<LONG>(client.bottom - client.top, m_nCollapsedClient) - m_designedClient.cy;
    for (const auto& [id, place] : m_places) {
        HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (!control) continue;
        RECT r = place;
        for (const Anchor& a : kAnchors) {
            if (a.id != id) continue;
            if (a.left) r.left += dx;
            if (a.right) r.right += dx;
            if (a.top) r.top += dy;
            if (a.bottom) r.bottom += dy;
        }
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        // Told its new size, a list lays its column header out across its width again.
        viewwindow::MoveAndTellSize(control, r, FALSE);
    }
}

void CProgressDialog::SetupMessageList(CGridColCustomize& list, UINT id) {
    list.SetLayoutSection(kListSection);
    list.SetHeaderMenuId(CGridColCustomize::kMenuExport);
    list.SetContextMenuId(CGridColCustomize::kMenuExport);
    if (!list.SubclassDlgItem(id, this)) return;
    // The list carries out the export of its context menu itself.
    list.SetCommandTarget(list.GetSafeHwnd());
    list.SetNotifyParent(FALSE);
    CString columns;
    if (!columns.LoadString(IDS_PROGRESS_COLUMNS)) columns = L"Messages\t...";
    list.SetColumnsText(columns);
    list.SetImageList(&ProgressImages(), LVSIL_SMALL);
    if (!list.LoadLayout(nullptr)) list.SetColumnWidth(-1, kColumnWidth);
}

BOOL CProgressDialog::CheckOf(UINT id) const { return IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; }

void CProgressDialog::ApplyDetails() {
    CString text;
    GetDlgItemText(kIdDetails, text);
    text.Replace(L" >>", L"");
    text.Replace(L"<< ", L"");
    int height = m_nCollapsedHeight;
    if (m_bShowDetails) {
        text = L"<< " + text;
        height = m_nFullHeight;
        if (m_bAutoScroll && m_logAll.GetItemCount() > 0) m_logAll.SetCurSel(m_logAll.GetItemCount() - 1);
    } else {
        text += L" >>";
    }
    SetDlgItemText(kIdDetails, text);
    RECT window{};
    GetWindowRect(&window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + m_nExtraWidth, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    m_nExtraWidth = 0;
    for (UINT id : {kIdClearList, kIdTabs, kIdLine}) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(m_bShowDetails ? SW_SHOW : SW_HIDE);
            control->EnableWindow(m_bShowDetails);
        }
    }
    OnTabChange();
}

void CProgressDialog::OnTabChange() {
    const int tab = m_tabs.GetSafeHwnd() ? m_tabs.GetCurSel() : 0;
    const BOOL logAll = m_bShowDetails && tab <= 0;
    const BOOL errors = m_bShowDetails && tab == 1;
    for (UINT id : {kIdLogAll, kIdAutoScroll})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(logAll ? SW_SHOW : SW_HIDE);
    for (UINT id : {kIdErrors, kIdErrorsHint})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(errors ? SW_SHOW : SW_HIDE);
}

void CProgressDialog::OnDetails() {
    m_bShowDetails = ProgressSetting(L"ShowDetails", 1) == 0;
    WriteProgressSetting(L"ShowDetails", m_bShowDetails ? 1 : 0);
    ApplyDetails();
}

void CProgressDialog::OnDontShow() {
    m_bDontShow = CheckOf(kIdDontShow);
    CWinApp* app = AfxGetApp();
    if (!app) return;
    CStringArrayEx options;
    options.Split(app->GetProfileString(kSettings, L"Options", L""), L",");
    // Entry 3 is written, so the list has at least four entries.
    while (options.GetSize() < 4) options.Add(CString(L"0"));
    options[3] = m_bDontShow ? L"0" : L"1";
    app->WriteProfileString(kSettings, L"Options", options.Join(L","));
}

void CProgressDialog::SetUseProgress(BOOL use) {
    m_bUseProgress = use;
    if (m_progress.GetSafeHwnd()) m_progress.ShowWindow(use ? SW_SHOW : SW_HIDE);
}

void CProgressDialog::SetStatusLine(const CString& text) {
    if (!m_bUseProgress || !m_progress.GetSafeHwnd()) {
        SetDlgItemText(kIdStatusLine, text);
        return;
    }
    int lower = 0, upper = 0;
    m_progress.GetRange(lower, upper);
    CString line;
    line.Format(m_strStatusFormat, m_progress.GetPos(), upper, text.GetString());
    SetDlgItemText(kIdStatusLine, line);
}

void CProgressDialog::SetButtonText(UINT id) {
    if (!GetSafeHwnd() || !GetDlgItem(kIdCancel)) {
        m_nPendingButtonText = id;
        return;
    }
    FlushPendingMessages();
    m_nMaxRows = ReadMaxRows();
    runwindows::progress::SetRunning(id);
    CString text;
    text.LoadString(id);
    SetDlgItemText(kIdCancel, text);
    runwindows::progress::NoteButton(id);
}

void CProgressDialog::OnCancelButton() {
    if (!runwindows::progress::IsRunning()) {
        ShowWindow(SW_HIDE);
        SetButtonText(IDS_DBI_CLOSE);
        return;
    }
    if (runwindows::progress::IsCancelRequested()) {
        SetButtonText(IDS_DBI_CLOSE);
        return;
    }
    // The run waits for the answer: it cannot queue a message while the question is up.
    auto pending = runwindows::progress::HoldPending();
    CSuperApp* app = GetLedgerlaneApp();
    int answer = IDNO;
    if (app) {
        answer = app->AskYesNoById(IDS_PROGRESS_ABORT);
    } else {
        CString question;
        question.LoadString(IDS_PROGRESS_ABORT);
        answer = ::MessageBoxW(m_hWnd, question, L"Orvantis", MB_YESNO | MB_ICONQUESTION);
    }
    if (answer != IDYES) return;
    runwindows::progress::RequestCancel();
    SetButtonText(IDS_DBI_CLOSE);
    ShowLogMessage(L"Interrupted by user (pressed cancel button).", kRunWarning, TRUE);
}

void CProgressDialog::RemoveLogAllHead(int count) {
    const int rows = m_logAll.GetTextCount();
    count = std::min(count, rows);
    if (count <= 0) return;
    const int current = m_logAll.GetCurSel();
    const int top = m_logAll.GetTopIndex();
    m_logAll.m_texts.RemoveAt(0, count);
    m_logAll.m_images.RemoveAt(0, count);
    m_logAll.SetRowCount();
    // The "Errors" rows point at their message's row.
    for (int row = 0; row < m_errors.GetItemCount(); ++row) {
        const auto index = static_cast<INT_PTR>(m_errors.GetItemData(row));
        m_errors.SetItemData(row, static_cast<DWORD_PTR>(index >= count ? index - count : -1));
    }
    const int last = m_logAll.GetTextCount() - 1;
    if (current >= 0) m_logAll.SetCurSel(std::clamp(current - count, 0, std::max(last, 0)));
    if (last >= 0) m_logAll.EnsureVisible(std::clamp(top - count, 0, last), FALSE);
}

void CProgressDialog::ClearLogAll() {
    m_logAll.ResetContent();
    for (int row = 0; row < m_errors.GetItemCount(); ++row) m_errors.SetItemData(row, static_cast<DWORD_PTR>(-1));
}

void CProgressDialog::FlushPendingMessages() {
    if (!GetSafeHwnd() || !m_logAll.GetSafeHwnd() || m_bFlushing) return;
    m_bFlushing = TRUE;
    runwindows::progress::Pending pending = runwindows::progress::TakePending();
    const int count = static_cast<int>(pending.size());
    if (count > 0) {
        std::size_t first = 0;
        if (count > m_nMaxRows) {
            ClearLogAll();
            first = static_cast<std::size_t>(count - m_nMaxRows);
        } else if (count > kLargeBatch) {
            const int rows = m_logAll.GetTextCount();
            const int excess = rows + count - m_nMaxRows;
            if (excess > 0) {
                if (excess >= rows)
                    ClearLogAll();
                else
                    RemoveLogAllHead(excess);
            }
        }
        const int start = m_logAll.GetTextCount();
        for (std::size_t i = first; i < pending.size(); ++i) {
            m_logAll.m_texts.Add(OneLine(pending[i].first));
            m_logAll.m_images.Add(static_cast<DWORD>(kImageNone));
        }
        m_logAll.SetRowCount();
        const int end = m_logAll.GetTextCount();
        for (int index = start; index < end; ++index) {
            const std::size_t from = first + static_cast<std::size_t>(index - start);
            ShowLogMessage(m_logAll.m_texts[index], pending[from].second, index == end - 1, index);
        }
    }
    m_bFlushing = FALSE;
}

void CProgressDialog::ShowLogMessage(const CString& text, int type, BOOL last, int index) {
    if (!m_logAll.GetSafeHwnd()) return;
    if (index < 0) {
        m_logAll.m_texts.Add(text);
        m_logAll.m_images.Add(static_cast<DWORD>(kImageNone));
        m_logAll.SetRowCount();
        index = m_logAll.GetTextCount() - 1;
    }
    runwindows::progress::NoteShown(text.GetString(), type);
    if (last) SetStatusLine(text);
    int image = text.IsEmpty() ? kImageNone : kImageSuccess;
    if (type == kRunInformation) image = text.IsEmpty() ? kImageNone : kImageInformation;
    if (type == kRunWarning || type == kRunError) {
        if (type == kRunError && !m_bShowDetails) {
            m_bShowDetails = TRUE;
            WriteProgressSetting(L"ShowDetails", 1);
            ApplyDetails();
        }
        image = type == kRunError ? kImageError : kImageWarning;
        CStringArray cells;
        if (text.GetLength() >= CVirtualListCtrl::kFirstColumnChars + 1) {
            cells.Add(text.Left(CVirtualListCtrl::kFirstColumnChars));
            cells.Add(text.Mid(CVirtualListCtrl::kFirstColumnChars));
        } else {
            cells.Add(text);
        }
        const int row = m_errors.AddItemColumns(cells);
        if (row >= 0) {
            m_errors.SetItemData(row, static_cast<DWORD_PTR>(index));
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iImage = image;
            m_errors.SetItem(&item);
            if (row > m_nMaxRows) m_errors.DeleteItem(0);
        }
    }
    if (index < m_logAll.m_images.GetSize()) m_logAll.m_images[index] = static_cast<DWORD>(image);
    if (last && m_bShowDetails && m_bAutoScroll) m_logAll.SetCurSel(index);
}

void CProgressDialog::TrimLogAll() {
    const int excess = m_logAll.GetTextCount() - m_nMaxRows;
    if (excess <= 0) return;
    m_logAll.SendMessage(WM_SETREDRAW, FALSE);
    RemoveLogAllHead(excess);
    m_logAll.SendMessage(WM_SETREDRAW, TRUE);
}

void CProgressDialog::OnClearList() {
    if (m_tabs.GetCurSel() == 1)
        m_errors.ResetContent();
    else
        ClearLogAll();
}

void CProgressDialog::OnErrorDblClk(int row) {
    if (row < 0) row = m_errors.GetCurSel();
    if (row < 0) return;
    const auto index = static_cast<INT_PTR>(m_errors.GetItemData(row));
    if (index < 0 || index >= m_logAll.GetTextCount()) return;
    m_logAll.SetCurSel(static_cast<int>(index));
    m_tabs.SetCurSel(0);
    OnTabChange();
}

void CProgressDialog::ShowRedraw() {
    if (m_bBringToTop) {
        if (m_tabs.GetSafeHwnd()) m_tabs.SetCurSel(0);
        OnTabChange();
        if (!IsIconic()) ShowWindow(SW_MINIMIZE);
        ShowWindow(SW_RESTORE);
        HWND foreground = ::GetForegroundWindow();
        if (foreground && foreground != m_hWnd)
            ::SetWindowPos(m_hWnd, foreground, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return;
    }
    if (!IsWindowVisible()) ShowWindow(SW_SHOWMINNOACTIVE);
    FlashWindow(TRUE);
    FlashWindow(TRUE);
}

BOOL CProgressDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case kIdCancel:
        OnCancelButton();
        return TRUE;
    case kIdClearList:
        OnClearList();
        return TRUE;
    case kIdBringToTop:
        m_bBringToTop = CheckOf(kIdBringToTop);
        WriteProgressSetting(L"BringToTop", m_bBringToTop ? 1 : 0);
        return TRUE;
    case kIdAutoScroll:
        m_bAutoScroll = CheckOf(kIdAutoScroll);
        WriteProgressSetting(L"AutoScroll", m_bAutoScroll ? 1 : 0);
        return TRUE;
    case kIdDontShow:
        OnDontShow();
        return TRUE;
    case kIdDetails:
        OnDetails();
        return TRUE;
    default:
        return CDialogView::OnCommand(wParam, lParam);
    }
}

BOOL CProgressDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == kIdTabs && hdr->code == TCN_SELCHANGE) {
        OnTabChange();
        return TRUE;
    }
    if (hdr && hdr->idFrom == kIdErrors && hdr->code == NM_DBLCLK) {
        OnErrorDblClk(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        return TRUE;
    }
    return CDialogView::OnNotify(wParam, lParam, pResult);
}

LRESULT CProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && (wParam == kFlushTimer || wParam == kTrimTimer)) {
        if (wParam == kFlushTimer)
            FlushPendingMessages();
        else
            TrimLogAll();
        return 0;
    }
    if (message == WM_SIZE) {
        const LRESULT result = CDialogView::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    if (message < 0xC000) return CDialogView::WindowProc(message, wParam, lParam);
    if (!runwindows::progress::NoteReceived(message, wParam, lParam))
        return CDialogView::WindowProc(message, wParam, lParam);
    if (message == WM_ADD_MESSAGE) {
        FlushPendingMessages();
    } else if (message == WM_SET_BUTTON_TEXT) {
        if (wParam != 0) SetButtonText(static_cast<UINT>(wParam));
    } else if (message == WM_SET_USE_PROGRESS) {
        SetUseProgress(wParam != 0);
    } else if (message == WM_INCREASE_PROGRESS_RANGE) {
        int lower = 0, upper = 0;
        m_progress.GetRange(lower, upper);
        m_progress.SetRange32(lower, upper + static_cast<int>(wParam));
    } else if (message == WM_SET_PROGRESS_POSITION) {
        // Only the last of the positions already queued counts.
        MSG later;
        while (::PeekMessageW(&later, m_hWnd, WM_SET_PROGRESS_POSITION, WM_SET_PROGRESS_POSITION, PM_REMOVE)) {
            wParam = later.wParam;
            lParam = later.lParam;
        }
        m_progress.SetPos(static_cast<int>(wParam));
        if (lParam) SetStatusLine(CString(reinterpret_cast<LPCWSTR>(lParam)));
    } else if (message == WM_SET_PROGRESS_RANGE) {
        m_progress.SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
    } else if (message == WM_SHOW_REDRAW) {
        ShowRedraw();
    } else if (message == runwindows::CancelRunMessage()) {
        // A cancel of a run that has ended before it came changes nothing.
        if (!runwindows::progress::IsCurrentRun(wParam)) return 0;
        SetButtonText(IDS_DBI_CLOSE);
        ShowLogMessage(L"Interrupted by user", kRunWarning, TRUE);
    } else if (message == WM_KILL_THREAD) {
        FlushPendingMessages();
        ::PostQuitMessage(0);
    }
    return 0;
}
