// The framework's range controls: a value interface shared by the scroll bar and the track
// bar, through which entry forms read and write the position as a number or as text.
//
// - CBaseSlider: Create, SetRange, GetRange, SetPos and GetPos belong to the window class
//   (abstract here). SetValueText takes the leading decimal integer of the text (LeadingNumber,
//   core/strhelpers.h: blanks, an optional sign, digits; 0 for an empty text or one without
//   digits; held at the ends of the int range) as the position; SetValue sets the
//   position; GetValueText answers the position as a decimal text, GetValue as a number. The
//   four answer TRUE. Without a window the position reads 0 and setting it does nothing.
// - CScrollBarCtrl: a scroll bar control (the bar is its own window, SB_CTL): its scroll
//   range and position (set with redraw).
// - CSliderBar: a track bar: TBM_SETRANGE, TBM_SETPOS (with redraw), TBM_GETPOS.
// Both route focus gained (the default, then ShowPrompt) and focus lost (HidePrompt, then
// the default) and hand the mouse messages to the tool tip first; neither routes
// WM_CONTEXTMENU.
#pragma once

#include "afx/commonctrls.h"
#include "framework/controls/control.h"

class CBaseSlider : public CControl {
public:
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) = 0;
    virtual void SetRange(int min, int max, BOOL redraw) = 0;
    virtual void GetRange(int* min, int* max) = 0;
    virtual void SetPos(int pos) = 0;
    virtual int GetPos() = 0;
    virtual BOOL SetValueText(LPCTSTR text);
    virtual BOOL SetValue(int value);
    virtual BOOL GetValueText(CString& text);
    virtual BOOL GetValue(int* value);
};

class CScrollBarCtrl : public CWndControl<CScrollBar, CBaseSlider, kRouteFocus> {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    void SetRange(int min, int max, BOOL redraw) override;
    void GetRange(int* min, int* max) override;
    void SetPos(int pos) override;
    int GetPos() override;
};

class CSliderBar : public CWndControl<CSliderCtrl, CBaseSlider, kRouteFocus> {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    void SetRange(int min, int max, BOOL redraw) override;
    void GetRange(int* min, int* max) override;
    void SetPos(int pos) override;
    int GetPos() override;
};
