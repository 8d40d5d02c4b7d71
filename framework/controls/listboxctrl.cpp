#include "framework/controls/listboxctrl.h"

#include "afx/dc.h"

IMPLEMENT_DYNAMIC(CListBoxCtrl, CListBox)

BOOL AdjustListBoxExtent(CWnd* listBox, int* widthOut) {
    HWND hWnd = listBox ? listBox->GetSafeHwnd() : nullptr;
    if (!hWnd || !::IsWindow(hWnd)) return FALSE;
    CClientDC dc(listBox);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    const int count = static_cast<int>(::SendMessageW(hWnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = ::SendMessageW(hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        CString text;
        LPWSTR buffer = text.GetBuffer(static_cast<int>(length) + 1);
        ::SendMessageW(hWnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        text.ReleaseBuffer(static_cast<int>(length));
        int width = 0;
        if (text.Find(L'\t') >= 0)
            width = static_cast<SHORT>(LOWORD(::GetTabbedTextExtentW(dc.GetSafeHdc(), text, text.GetLength(), 0, nullptr)));
        else
            width = dc.GetTextExtent(text).cx;
        widest = std::max(widest, width);
    }
    if (widthOut) {
        *widthOut = widest + 2;
    } else {
        const bool checkList = listBox->IsKindOf(RUNTIME_CLASS(CCheckListBox));
        ::SendMessageW(hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + (checkList ? 14 : 2)), 0);
        const int selected = static_cast<int>(::SendMessageW(hWnd, LB_GETCURSEL, 0, 0));
        if (selected >= 0) ::SendMessageW(hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(selected), 0);
    }
    if (oldFont) dc.SelectObject(oldFont);
    return TRUE;
}
