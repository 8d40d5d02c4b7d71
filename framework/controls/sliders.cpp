#include "framework/controls/sliders.h"

#include "framework/core/strhelpers.h"

BOOL CBaseSlider::SetValueText(LPCTSTR text) {
    SetPos(LeadingNumber(text));
    return TRUE;
}

BOOL CBaseSlider::SetValue(int value) {
    SetPos(value);
    return TRUE;
}

BOOL CBaseSlider::GetValueText(CString& text) {
    text.Format(L"%d", GetPos());
    return TRUE;
}

BOOL CBaseSlider::GetValue(int* value) {
    if (value) *value = GetPos();
    return TRUE;
}

// ---- scroll bar -----------------------------------------------------------------------------

BOOL CScrollBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CScrollBar::Create(style, rect, parent, id);
}

void CScrollBarCtrl::SetRange(int min, int max, BOOL redraw) {
    if (GetSafeHwnd()) SetScrollRange(min, max, redraw);
}

void CScrollBarCtrl::GetRange(int* min, int* max) {
    int low = 0, high = 0;
    if (GetSafeHwnd()) GetScrollRange(&low, &high);
    if (min) *min = low;
    if (max) *max = high;
}

void CScrollBarCtrl::SetPos(int pos) {
    if (GetSafeHwnd()) SetScrollPos(pos, TRUE);
}

int CScrollBarCtrl::GetPos() { return GetSafeHwnd() ? GetScrollPos() : 0; }

// ---- track bar ------------------------------------------------------------------------------

BOOL CSliderBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CSliderCtrl::Create(style, rect, parent, id);
}

void CSliderBar::SetRange(int min, int max, BOOL redraw) {
    if (GetSafeHwnd()) CSliderCtrl::SetRange(min, max, redraw);
}

void CSliderBar::GetRange(int* min, int* max) {
    int low = 0, high = 0;
    if (GetSafeHwnd()) CSliderCtrl::GetRange(low, high);
    if (min) *min = low;
    if (max) *max = high;
}

void CSliderBar::SetPos(int pos) {
    if (GetSafeHwnd()) CSliderCtrl::SetPos(pos);
}

int CSliderBar::GetPos() { return GetSafeHwnd() ? CSliderCtrl::GetPos() : 0; }
