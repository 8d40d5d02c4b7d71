#include "framework/controls/comboboxctrl.h"

#include <algorithm>
#include <vector>

#include "afx/dc.h"
#include "framework/controls/listboxctrl.h"
#include "framework/core/records.h"
#include "framework/core/regmessages.h"
#include "framework/core/superapp.h"
#include "ui/beep.h"
#include "win/edit.h"
#include "win/listbox.h"

IMPLEMENT_DYNAMIC(CComboBoxCtrl, CComboBox)

CComboBoxCtrl::~CComboBoxCtrl() {
    FreeOwnedRecords();
    if (m_hWnd) UnsubclassWindow();
}

void CComboBoxCtrl::FreeOwnedRecords() {
    if (GetOwnsRecords()) {
        for (auto word = m_dataWords.rbegin(); word != m_dataWords.rend(); ++word)
            delete reinterpret_cast<CMapWordToString*>(*word);
        SetOwnsRecords(FALSE);
    }
    m_dataWords.clear();
}

void CComboBoxCtrl::FollowEntries(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    if (result < 0) return;
    const auto at = static_cast<std::size_t>(result);
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
        if (at <= m_dataWords.size()) m_dataWords.insert(m_dataWords.begin() + static_cast<std::ptrdiff_t>(at), 0);
        break;
    case CB_DELETESTRING:
        if (wParam < m_dataWords.size()) m_dataWords.erase(m_dataWords.begin() + static_cast<std::ptrdiff_t>(wParam));
        break;
    case CB_SETITEMDATA:
        if (wParam < m_dataWords.size()) m_dataWords[wParam] = static_cast<DWORD_PTR>(lParam);
        break;
    case CB_RESETCONTENT: m_dataWords.clear(); break;
    default: break;
    }
}

BOOL CComboBoxCtrl::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

BOOL CComboBoxCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
    if (static_cast<UINT>(GetDlgCtrlID()) != id) SetDlgCtrlID(static_cast<int>(id));
    return TRUE;
}

BOOL CComboBoxCtrl::GetLBText(int index, CString& text) const {
    text.Empty();
    if (!m_hWnd || index < 0) return FALSE;
    LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return FALSE;
    std::vector<WCHAR> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    if (SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())) < 0)
        return FALSE;
    text = buffer.data();
    return TRUE;
}

void CComboBoxCtrl::UnlockRedraw() {
    SetRedraw(TRUE);
    Invalidate();
}

int CComboBoxCtrl::KeepWithData(int index, DWORD_PTR data) {
    if (index < 0) return index;
    if (SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)) == CB_ERR) {
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index));
        return -1;
    }
    return index;
}

int CComboBoxCtrl::AddItem(LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return CB_ERR;
    return KeepWithData(static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))), data);
}

int CComboBoxCtrl::InsertItem(int index, LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return CB_ERR;
    return KeepWithData(
        static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text))),
        data);
}

int CComboBoxCtrl::InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data) {
    CString joined;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        if (i) joined += L" ";
        joined += columns[i];
    }
    return InsertItem(index, joined, data);
}

int CComboBoxCtrl::DeleteItem(int index) {
    if (!m_hWnd || index < 0) return CB_ERR;
    DeleteItemData(index);
    const int left = static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
    if (left == 0) SetOwnsRecords(FALSE);
    return left;
}

void CComboBoxCtrl::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItemData();
    SendMessage(CB_RESETCONTENT);
}

int CComboBoxCtrl::GetCount() { return m_hWnd ? static_cast<int>(SendMessage(CB_GETCOUNT)) : CB_ERR; }

int CComboBoxCtrl::GetCurSel() { return m_hWnd ? static_cast<int>(SendMessage(CB_GETCURSEL)) : CB_ERR; }

BOOL CComboBoxCtrl::SetCurSel(int index) {
    if (!m_hWnd) return FALSE;
    return SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)) != CB_ERR || index == -1;
}

BOOL CComboBoxCtrl::GetItem(int index, CString& text, DWORD_PTR* data) {
    return GetItemText(index, text) && GetItemData(index, data);
}

BOOL CComboBoxCtrl::GetItemData(int index, DWORD_PTR* data) {
    if (!m_hWnd || !data || index < 0 || index >= GetCount()) return FALSE;
    const LRESULT value = SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index));
    if (value == CB_ERR) return FALSE;
    *data = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL CComboBoxCtrl::SetItemData(int index, DWORD_PTR data) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return FALSE;
    return SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)) != CB_ERR;
}

int CComboBoxCtrl::FindItemText(LPCTSTR text) {
    if (!m_hWnd || !text) return -1;
    const int found = static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    return found == CB_ERR ? -1 : found;
}

int CComboBoxCtrl::SelectItemText(LPCTSTR text) {
    if (!m_hWnd || !text) return -1;
    const int found =
        static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    return found == CB_ERR ? -1 : found;
}

BOOL CComboBoxCtrl::InitStorage(int items, int bytesPerItem) {
    if (!m_hWnd) return FALSE;
    return SendMessage(CB_INITSTORAGE, static_cast<WPARAM>(items), static_cast<LPARAM>(items) * bytesPerItem) !=
           CB_ERRSPACE;
}

BOOL CComboBoxCtrl::AdjustWidth() {
    if (!m_hWnd) return FALSE;
    if (GetComboStyle() != CBS_SIMPLE) return TRUE;
    return AdjustListBoxExtent(GetDlgItem(ORV_COMBO_LIST_ID));
}

int CComboBoxCtrl::GetComboStyle() {
    if (m_comboStyle < 0 && m_hWnd) {
        WCHAR name[16] = {};
        ::GetClassNameW(m_hWnd, name, 16);
        if (CString(name).CompareNoCase(L"combobox") == 0) m_comboStyle = static_cast<short>(GetStyle() & 0xF);
    }
    return m_comboStyle < 0 ? 0 : m_comboStyle;
}

BOOL IsComboBoxCtrlStyle(CWnd* window, int style) {
    if (!window || !window->GetSafeHwnd()) return FALSE;
    if (auto* combo = DYNAMIC_DOWNCAST(CComboBoxCtrl, window)) return combo->GetComboStyle() == style;
    WCHAR name[16] = {};
    ::GetClassNameW(window->GetSafeHwnd(), name, 16);
    return CString(name).CompareNoCase(L"combobox") == 0 && static_cast<int>(window->GetStyle() & 0xF) == style;
}

HWND CComboBoxCtrl::EditChild() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return m_hWnd && ::GetComboBoxInfo(m_hWnd, &info) ? info.hwndItem : nullptr;
}

HWND CComboBoxCtrl::ListWindow() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return m_hWnd && ::GetComboBoxInfo(m_hWnd, &info) ? info.hwndList : nullptr;
}

void CComboBoxCtrl::PostToParent(UINT code) {
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- selection reports --------------------------------------------------------------------

void CComboBoxCtrl::CanNotifySelChange() {
    if (m_notifyOnCloseUp && GetDroppedState()) {
        m_notifyPending = TRUE;
        return;
    }
    NotifySelChange();
}

void CComboBoxCtrl::SelectQuietly(int index) {
    CWndControl::WindowProc(CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- lookup -------------------------------------------------------------------------------

BOOL CComboBoxCtrl::OnDropDown() {
    if (!m_fillOnDropDown) {
        PostMessage(WM_SETCOMBOHEXTENT);
        return FALSE;
    }
    if (m_firstPhase) {
        if (IsEditable() && m_minSearchChars >= 1 && GetWindowTextLength() < m_minSearchChars) {
            const CString promptText = GetPromptText();
            const UINT promptId = GetPromptId();
            CString message;
            CSuperApp* app = GetSuperApp();
            if (app && app->LoadMessageText(message, IDS_MIN_SEARCH_CHARS)) {
                CString minimum;
                minimum.Format(L"%d", static_cast<int>(m_minSearchChars));
                message.Replace(L"%1", minimum);
                SetPromptText(message);
                ShowPrompt();
            }
            ::MessageBeep(MB_ICONHAND);
            SetPromptText(promptText);
            SetPromptId(promptId);
            PostMessage(WM_SETCOMBOHEXTENT);
            return TRUE;
        }
        m_lastSel = GetCurSel();
        if (IsEditable() && m_lastSel < 0) GetWindowText(m_rememberedText);
        m_firstPhase = FALSE;
        PostToParent(CBN_DROPDOWN);
        return TRUE;
    }
    // The second phase: the parent's own handler fills the list after this.
    if (GetCurSel() < 0 && m_lastSel >= 0) {
        SelectQuietly(m_lastSel);
    } else if (m_lastSel < 0 && !m_rememberedText.IsEmpty()) {
        SelectQuietly(-1);
        SetWindowText(m_rememberedText);
    }
    m_rememberedText.Empty();
    m_lastSel = -1;
    m_firstPhase = TRUE;
    if (GetDroppedState()) PostMessage(WM_SETCOMBOHEXTENT);
    return FALSE;
}

void CComboBoxCtrl::TypeAhead(UINT virtualKey) {
    if (!m_typeAheadLookup || m_readOnly || GetDroppedState() || GetCount() >= 2) return;
    const bool letterOrDigit = (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
    if (!letterOrDigit && virtualKey != VK_DOWN) return;
    if (m_fillOnDropDown) m_firstPhase = FALSE;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_DROPDOWN), reinterpret_cast<LPARAM>(m_hWnd));
}

void CComboBoxCtrl::ValidateText() {
    if (!m_hWnd) return;
    if (m_notifyOnCloseUp) {
        if (GetDroppedState()) {
            m_notifyPending = TRUE;
            return;
        }
        m_notifyPending = FALSE;
    }
    m_lastSel = -1;
    m_validating = TRUE;
    if (IsEditable() && GetCurSel() < 0) {
        const int typed = GetWindowTextLength();
        if (typed == 0) {
            NotifySelChange();
        } else if ((m_minSearchChars <= 0 || typed >= m_minSearchChars) && ::GetParent(m_hWnd)) {
            if (m_fillOnDropDown) m_firstPhase = FALSE;
            ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_DROPDOWN),
                           reinterpret_cast<LPARAM>(m_hWnd));
        }
    }
    m_validating = FALSE;
}

// ---- fitting the open list ----------------------------------------------------------------

void CComboBoxCtrl::FitOpenList() {
    HWND list = ListWindow();
    if (!list || !::IsWindow(list) || (::GetWindowLongPtrW(list, GWL_STYLE) & WS_CHILD)) return;
    int width = 0;
    if (!AdjustListBoxExtent(CWnd::FromHandle(list), &width)) return;
    RECT client{};
    ::GetClientRect(list, &client);
    const int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
    const int extraWidth = std::max(0, width - clientWidth);
    int extraHeight = 0;
    RECT dropped{};
    GetDroppedControlRect(&dropped);
    const int droppedHeight = dropped.bottom - dropped.top;
    const int count = GetCount();
    if (clientHeight < droppedHeight && count > 0) {
        CClientDC dc(this);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
        HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
        // A row of the list is never lower than its text.
        const int row = std::max(static_cast<int>(dc.GetTextExtent(CString(L"W")).cy),
                                 static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)));
        if (oldFont) dc.SelectObject(oldFont);
        const int wanted = std::min(count * row, droppedHeight);
        extraHeight = wanted - clientHeight;
    }
    if (extraWidth == 0 && extraHeight == 0) return;
    RECT window{};
    ::GetWindowRect(list, &window);
    ::SetWindowPos(list, nullptr, 0, 0, window.right - window.left + extraWidth,
                   window.bottom - window.top + extraHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- read-only mode -----------------------------------------------------------------------

void CComboBoxCtrl::SetReadOnly(BOOL readOnly) {
    const BOOL changed = (readOnly != FALSE) != (m_readOnly != FALSE);
    m_readOnly = readOnly;
    if (!m_hWnd) return;
    if (HWND edit = EditChild()) ::SendMessageW(edit, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    m_lastSel = readOnly ? GetCurSel() : -1;
    if (changed) Invalidate();
}

BOOL CComboBoxCtrl::ReadOnlyColors(UINT message, WPARAM wParam, LRESULT* result) {
    if (!m_readOnly || message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return FALSE;
    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
    if (result) *result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

BOOL CComboBoxCtrl::OnReadOnlyNotify(UINT message, WPARAM wParam) {
    if (message != WM_COMMAND) return TRUE;
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
        if (GetCurSel() != m_lastSel) SelectQuietly(m_lastSel);
        break;
    case CBN_SETFOCUS:
        m_lastSel = GetCurSel();
        ShowPrompt();
        break;
    case CBN_KILLFOCUS:
        HidePrompt();
        break;
    case CBN_DROPDOWN:
        m_lastSel = GetCurSel();
        if (EditChild()) PostMessage(CB_SHOWDROPDOWN, FALSE);
        PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
        break;
    default:
        break;
    }
    return TRUE;
}

// ---- messages -----------------------------------------------------------------------------

BOOL CComboBoxCtrl::PreTranslateMessage(MSG* message) {
    RelayToolTipEvent(message);
    // Keys typed into the edit child reach the box here.
    if (message && message->message == WM_KEYDOWN && m_hWnd && message->hwnd != m_hWnd &&
        message->hwnd == EditChild())
        TypeAhead(static_cast<UINT>(message->wParam));
    return CComboBox::PreTranslateMessage(message);
}

BOOL CComboBoxCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (ReadOnlyColors(message, wParam, pResult)) return TRUE;
    if (m_readOnly) {
        if (pResult) *pResult = 0;
        return OnReadOnlyNotify(message, wParam);
    }
    if (message == WM_COMMAND) {
        switch (HIWORD(wParam)) {
        case CBN_SELCHANGE:
            CanNotifySelChange();
            break;
        case CBN_CLOSEUP:
            m_lastSel = -1;
            if (m_notifyPending) {
                m_notifyPending = FALSE;
                NotifySelChange();
                return TRUE;
            }
            break;
        case CBN_DROPDOWN:
            if (OnDropDown()) return TRUE;
            break;
        case CBN_SETFOCUS:
            ShowPrompt();
            break;
        case CBN_KILLFOCUS:
            if (!IsFilling()) {
                ValidateText();
                HidePrompt();
            }
            break;
        default:
            break;
        }
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CComboBoxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == IsMsgEnabledMessage()) return IsMessageEnabled(static_cast<UINT>(wParam));
    if (message == WM_SETCOMBOHEXTENT) {
        FitOpenList();
        return 0;
    }
    LRESULT colours = 0;
    if (ReadOnlyColors(message, wParam, &colours)) return colours;
    switch (message) {
    case WM_DESTROY:
        FreeOwnedRecords();
        break;
    case CB_SETCURSEL: {
        const int before = GetCurSel();
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        if (m_hWnd && GetCurSel() != before && !m_readOnly) CanNotifySelChange();
        return result;
    }
    case WM_KEYDOWN:
        TypeAhead(static_cast<UINT>(wParam));
        break;
    case WM_MOUSEWHEEL: {
        HWND list = ListWindow();
        const int top = list ? static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0)) : 0;
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        const int moved = list && ::IsWindow(list) ? static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0)) - top : 0;
        if (moved >= 1 && IsAttached()) FetchRows(moved);
        return result;
    }
    case WM_SETFOCUS: {
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        ShowPrompt();
        return result;
    }
    case WM_KILLFOCUS:
        HidePrompt();
        break;
    case WM_CONTEXTMENU:
        ShowContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                        POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_COPY:
        CopyToClipboard();
        return 0;
    default:
        break;
    }
    const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
    if (message == CB_ADDSTRING || message == CB_INSERTSTRING || message == CB_DELETESTRING ||
        message == CB_SETITEMDATA || message == CB_RESETCONTENT)
        FollowEntries(message, wParam, lParam, result);
    return result;
}
