#include "framework/controls/virtuallistctrl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVirtualListCtrl, CGridColCustomize)

namespace {

// Copies `count` characters of `text` from `start` into the request's buffer, cut to its size.
void VirtualListCopyText(const CString& text, int start, int count, LVITEMW& item) {
    if (!item.pszText || item.pszText == LPSTR_TEXTCALLBACKW || item.cchTextMax <= 0) return;
    const int length = std::max(0, std::min(count, std::min(text.GetLength() - start, item.cchTextMax - 1)));
    std::copy_n(text.GetString() + start, length, item.pszText);
    item.pszText[length] = L'\0';
}

}  // namespace

CVirtualListCtrl::CVirtualListCtrl() {
    m_texts.SetSize(0, 256);
    m_images.SetSize(0, 256);
}

void CVirtualListCtrl::SetRowCount() {
    if (m_hWnd) SetItemCountEx(GetTextCount(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void CVirtualListCtrl::ResetContent() {
    m_texts.RemoveAll();
    m_images.RemoveAll();
    if (!m_hWnd) return;
    DeleteAllItems();
    SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
}

BOOL CVirtualListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if (item.iItem < 0 || item.iItem >= GetTextCount()) return TRUE;
        const CString& text = m_texts[item.iItem];
        if (item.mask & LVIF_TEXT) {
            if (item.iSubItem == 0)
                VirtualListCopyText(text, 0, kFirstColumnChars, item);
            else if (item.iSubItem == 1 && text.GetLength() > kFirstColumnChars)
                VirtualListCopyText(text, kFirstColumnChars, text.GetLength(), item);
        }
        if (item.mask & LVIF_IMAGE) item.iImage = static_cast<int>(m_images.GetSize() > item.iItem ? m_images[item.iItem] : -1);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CGridColCustomize::OnChildNotify(message, wParam, lParam, pResult);
}
