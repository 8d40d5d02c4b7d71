#include "framework/controls/listctrlex.h"

#include <algorithm>
#include <cwchar>

#include "win/tooltip.h"

IMPLEMENT_DYNAMIC(CListCtrlEx, CListCtrl)

namespace {

constexpr UINT kEmptyTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;  // 0x925
constexpr UINT kCellFormat = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER;                   // 0x924
constexpr int kFirstColumnMargin = 4;
constexpr int kFirstColumnInset = 2;
constexpr int kCellMargin = 12;
constexpr int kCellInset = 6;
constexpr int kAllLabelsIndent = 2;
constexpr int kIconBackWiden = 2;

int TextWidth(CDC* dc, LPCWSTR text, int length) { return static_cast<int>(dc->GetTextExtent(text, length).cx); }

// The DrawText alignment of a column format.
UINT AlignmentOf(int format) {
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

// The list's font selected into a context for the life of the object.
class ListFont {
public:
    ListFont(CWnd* list, CDC* dc) : m_dc(dc) {
        if (auto font = reinterpret_cast<HGDIOBJ>(list->SendMessage(WM_GETFONT))) m_old = dc->SelectObject(font);
    }
    ~ListFont() {
        if (m_old) m_dc->SelectObject(m_old);
    }
    ListFont(const ListFont&) = delete;
    ListFont& operator=(const ListFont&) = delete;

private:
    CDC* m_dc;
    HGDIOBJ m_old = nullptr;
};

}  // namespace

CListCtrlEx::CListCtrlEx()
    : m_clrText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_clrTextBk(::GetSysColor(COLOR_WINDOW)),
      m_clrBkgnd(::GetSysColor(COLOR_WINDOW)) {}

CListCtrlEx::~CListCtrlEx() {
    if (m_hWnd && m_bSubclassed) UnsubclassWindow();
}

BOOL CListCtrlEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CListCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrlEx::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = (cs.style & ~static_cast<DWORD>(LVS_TYPEMASK)) | LVS_REPORT;
    return CListCtrl::PreCreateWindow(cs);
}

BOOL CListCtrlEx::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (m_hWnd || !pParent || !CWnd::SubclassDlgItem(nID, pParent)) return FALSE;
    m_bSubclassed = TRUE;
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    return TRUE;
}

BOOL CListCtrlEx::SetFullRowSelection(BOOL bOn) {
    if (!m_hWnd) return FALSE;
    SetRedraw(FALSE);
    ModifyStyle(LVS_OWNERDRAWFIXED, 0);
    const DWORD old = GetExtendedStyle();
    const DWORD wanted = bOn ? (old | LVS_EX_FULLROWSELECT) : (old & ~static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    const BOOL changed = wanted != old;
    if (changed) {
        SetExtendedStyle(wanted);
        if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT) Invalidate(TRUE);
    }
    SetRedraw(TRUE);
    return changed;
}

BOOL CListCtrlEx::InitListStyles() {
    if (!m_hWnd) return FALSE;
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    constexpr DWORD kStyles = LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP | LVS_EX_LABELTIP;  // 0x4410
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, kStyles, kStyles);
    if (auto tips = reinterpret_cast<HWND>(SendMessage(LVM_GETTOOLTIPS))) {
        ::SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(32767, 0));
        ::SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(0, 0));
        ::SendMessageW(tips, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(1, 0));
    }
    if (CHeaderCtrl* header = GetHeaderCtrl()) header->ModifyStyle(0, HDS_HOTTRACK);
    return TRUE;
}

BOOL CListCtrlEx::GetEmptyTextRect(RECT* rect) {
    if (!rect || !m_hWnd) return FALSE;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->GetSafeHwnd()) return FALSE;
    RECT band{};
    header->GetWindowRect(&band);
    ScreenToClient(&band);
    const LONG height = band.bottom - band.top;
    band.top += height;
    {
        CClientDC dc(this);
        ListFont font(this, &dc);
        band.bottom = band.top + dc.GetTextExtent(L"A", 1).cy;
    }
    *rect = RECT{band.left + 1, band.top + 1, band.right - 1, band.bottom - 1};
    return TRUE;
}

void CListCtrlEx::DrawCellText(int, int, CDC* dc, LPCTSTR shown, LPCTSTR, int length, RECT* rect, UINT format) {
    if (dc && shown && rect) dc->DrawText(shown, length, rect, format);
}

CString CListCtrlEx::MakeEllipsisText(CDC* dc, LPCTSTR text, int length, int width, int margin) {
    if (!text) return CString();
    const int whole = length < 0 ? static_cast<int>(std::wcslen(text)) : length;
    if (whole == 0 || !dc) return CString(text, whole);
    if (TextWidth(dc, text, whole) + margin <= width) return CString(text, whole);

    static constexpr wchar_t kDots[] = L"...";
    const int dotsWidth = TextWidth(dc, kDots, 3);
    wchar_t buffer[kEllipsisBuffer];
    int kept = std::min(whole, kEllipsisKeep);
    std::wmemcpy(buffer, text, static_cast<std::size_t>(kept));
    while (kept > 1 && TextWidth(dc, buffer, kept) + dotsWidth + margin > width) --kept;
    std::wmemcpy(buffer + kept, kDots, 4);  // with the end mark: kept + 4 <= kEllipsisBuffer
    return CString(buffer);
}

int CListCtrlEx::GetCurSel() const {
    if (!m_hWnd) return -1;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    if (first < 0 || GetSelectedCount() <= 1) return first;
    const int focused = GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
    return focused >= 0 ? focused : first;
}

int CListCtrlEx::SetCurSel(int row) {
    if (!m_hWnd) return -1;
    const int current = GetCurSel();
    if (row == current) return row;
    if (current >= 0) SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0) return -1;
    if (!SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return -1;
    EnsureVisible(row, FALSE);
    return row;
}

void CListCtrlEx::RepaintFocusRow() {
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0) {
        if (GetStyle() & LVS_OWNERDRAWFIXED) {
            RECT bounds{}, label{};
            if (GetItemRect(focused, &bounds, LVIR_BOUNDS) && GetItemRect(focused, &label, LVIR_LABEL)) {
                bounds.left = label.left;
                InvalidateRect(&bounds, FALSE);
            }
        }
    } else if (GetItemCount() > 0) {
        if (GetFocus() == this) SetItemState(GetTopIndex(), LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        RECT band{};
        if (GetEmptyTextRect(&band)) InvalidateRect(&band, FALSE);
    }
}

void CListCtrlEx::PaintEmptyText() {
    RECT band{};
    if (GetItemCount() != 0 || !GetEmptyTextRect(&band)) return;
    // The context of this paint: the painter's while it draws the list, else one that
    // draws nothing.
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    dc.FillSolidRect(&band, m_clrTextBk);
    if (!m_strEmptyText.IsEmpty()) {
        ListFont font(this, &dc);
        dc.SetTextColor(m_clrText);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(m_strEmptyText, &band, kEmptyTextFormat);
    }
    if (GetFocus() == this) dc.DrawFocusRect(&band);
    dc.RestoreDC(saved);
}

void CListCtrlEx::FollowSystemColors() {
    if (m_clrText != static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR))) m_clrText = ::GetSysColor(COLOR_WINDOWTEXT);
    if (m_clrTextBk != static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR))) m_clrTextBk = ::GetSysColor(COLOR_WINDOW);
    if (m_clrBkgnd != static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR))) m_clrBkgnd = ::GetSysColor(COLOR_WINDOW);
}

LRESULT CListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        PaintEmptyText();
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        auto other = reinterpret_cast<HWND>(wParam);
        if (m_hWnd && !(other && ::IsChild(m_hWnd, other)) && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
            RepaintFocusRow();
        return result;
    }
    case LVM_SETIMAGELIST:
        if (wParam == LVSIL_STATE) {
            int cx = 0, cy = 0;
            m_cxStateImageOffset =
                lParam && ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lParam), &cx, &cy) ? cx : 0;
        }
        break;
    case LVM_SETTEXTCOLOR: m_clrText = static_cast<COLORREF>(lParam); break;
    case LVM_SETTEXTBKCOLOR: m_clrTextBk = static_cast<COLORREF>(lParam); break;
    case LVM_SETBKCOLOR: m_clrBkgnd = static_cast<COLORREF>(lParam); break;
    case WM_SYSCOLORCHANGE: {
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        if (m_hWnd) FollowSystemColors();
        return result;
    }
    default: break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!lpDrawItemStruct || !m_hWnd) return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (!dc) return;
    const int row = static_cast<int>(lpDrawItemStruct->itemID);

    // 1. The first column and whether the row shows as selected.
    wchar_t text[kEllipsisBuffer] = {};
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    item.stateMask = 0xFFFF;
    item.pszText = text;
    item.cchTextMax = kEllipsisBuffer;
    if (!GetItem(&item)) return;
    text[kEllipsisBuffer - 1] = L'\0';
    CWnd* focus = GetFocus();
    const bool hasFocus = focus == this;
    const bool focusInside = hasFocus || (focus && IsChild(focus));
    const bool showSelection = focusInside || (GetStyle() & LVS_SHOWSELALWAYS);
    const bool selected = (item.state & LVIS_DROPHILITED) || (showSelection && (item.state & LVIS_SELECTED));

    const int saved = dc->SaveDC();
    ListFont font(this, dc);

    // 2. The all-labels rectangle and the first column's label.
    RECT allLabels{}, label{};
    GetItemRect(row, &allLabels, LVIR_BOUNDS);
    allLabels.left += kAllLabelsIndent;
    GetItemRect(row, &label, LVIR_LABEL);

    // 3. Colours and the fill.
    COLORREF textColor = m_clrText, fill = m_clrTextBk;
    if (selected) {
        textColor = hasFocus ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : m_clrText;
        fill = ::GetSysColor(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    dc->FillSolidRect(&allLabels, fill);

    // 4. The state image.
    const int stateImage = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
    if (stateImage > 0) {
        if (CImageList* states = GetImageList(LVSIL_STATE)) {
            states->Draw(dc, stateImage - 1, POINT{lpDrawItemStruct->rcItem.left, lpDrawItemStruct->rcItem.top},
                         ILD_TRANSPARENT);
        }
    }

    // 5. The small image.
    CImageList* small = GetImageList(LVSIL_SMALL);
    if (small && lpDrawItemStruct->rcItem.right - lpDrawItemStruct->rcItem.left > 1) {
        RECT icon{};
        GetItemRect(row, &icon, LVIR_ICON);
        RECT back = icon;
        back.left -= kIconBackWiden;
        dc->FillSolidRect(&back, m_clrBkgnd);
        UINT style = ILD_TRANSPARENT | (item.state & LVIS_OVERLAYMASK);
        COLORREF blend = CLR_NONE;
        if (selected || (item.state & LVIS_CUT)) {
            style |= ILD_BLEND50;
            blend = selected ? fill : m_clrBkgnd;
        }
        small->DrawEx(dc, item.iImage, POINT{icon.left, icon.top},
                      SIZE{icon.right - icon.left, icon.bottom - icon.top}, m_clrBkgnd, blend, style);
        if (allLabels.left == icon.left) allLabels.left = icon.right;
    }

    // 6. The first column. The fill is the text's background.
    dc->SetTextColor(textColor);
    dc->SetBkColor(fill);
    LVCOLUMN column{};
    column.mask = LVCF_FMT;
    const UINT ownAlign = GetColumn(0, &column) ? AlignmentOf(column.fmt) : DT_LEFT;
    label.right -= m_cxStateImageOffset;
    CString shown = MakeEllipsisText(dc, text, -1, label.right - label.left, kFirstColumnMargin);
    RECT cell = RECT{label.left + kFirstColumnInset, label.top, label.right - kFirstColumnInset, label.bottom};
    UINT align = shown == text ? ownAlign : DT_LEFT;
    DrawCellText(row, 0, dc, shown, text, -1, &cell, kCellFormat | align);

    // 7. Every further column.
    for (int sub = 1;; ++sub) {
        column = LVCOLUMN{};
        column.mask = LVCF_FMT;
        if (!GetColumn(sub, &column)) break;
        RECT rect{};
        if (!GetSubItemRect(row, sub, LVIR_LABEL, rect)) continue;
        const CString full = GetItemText(row, sub);
        if (full.IsEmpty()) continue;
        shown = MakeEllipsisText(dc, full, full.GetLength(), rect.right - rect.left, kCellMargin);
        cell = RECT{rect.left + kCellInset, rect.top, rect.right - kCellInset, rect.bottom};
        align = shown == full ? AlignmentOf(column.fmt) : DT_LEFT;
        DrawCellText(row, sub, dc, shown, full, -1, &cell, kCellFormat | align);
    }

    // 9. The focus rectangle.
    if ((item.state & LVIS_FOCUSED) && hasFocus) dc->DrawFocusRect(&allLabels);
    dc->RestoreDC(saved);
}
