// The painter: windows drawn on a cairo surface and written as PNG. See win/painter.h.
#include "win/painter.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "base/textconv.h"
#include "win/commctrl.h"
#include "win/gdiimpl.h"
#include "win/geometry.h"
#include "win/menu.h"
#include "win/richedit.h"
#include "win/winuser.h"

namespace {

std::wstring ClassOf(HWND h) {
    WCHAR buf[64] = {};
    GetClassNameW(h, buf, 64);
    std::wstring s(buf);
    for (auto& c : s) c = static_cast<WCHAR>(std::towlower(c));
    return s;
}

std::wstring TextOf(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring s(static_cast<size_t>(std::max(0, n)) + 1, L'\0');
    s.resize(static_cast<size_t>(std::max(0, GetWindowTextW(h, s.data(), n + 1))));
    return s;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

RECT ClientOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

// ---------------------------------------------------------------------------------------
// Flow layout.

enum class FlowKind { PushButton, Label, Field, Line, Group, Box, Calendar, Other };

FlowKind KindOf(HWND h) {
    std::wstring cls = ClassOf(h);
    DWORD style = StyleOf(h);
    if (cls == L"button") {
        DWORD type = style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) return FlowKind::PushButton;
        if (type == BS_GROUPBOX) return FlowKind::Group;
        return FlowKind::Line;
    }
    if (cls == L"static") return FlowKind::Label;
    if (cls == L"edit") return (style & ES_MULTILINE) ? FlowKind::Box : FlowKind::Field;
    if (cls == L"combobox") return FlowKind::Field;
    if (cls == L"listbox" || cls == L"syslistview32" || cls == L"systreeview32" || cls == L"systabcontrol32" ||
        cls == L"richedit20w" || cls == L"richedit50w" || cls == L"#32770")
        return FlowKind::Box;
    if (cls == L"sysmonthcal32") return FlowKind::Calendar;
    return FlowKind::Other;
}

int FlowHeight(FlowKind k) {
    switch (k) {
    case FlowKind::PushButton:
    case FlowKind::Field:
    case FlowKind::Other: return 14;
    case FlowKind::Label:
    case FlowKind::Line: return 10;
    case FlowKind::Group: return 12;
    case FlowKind::Box: return 80;
    case FlowKind::Calendar: return 90;
    }
    return 14;
}

int DluX(int x) { return x * orv::kTextCharWidth / 4; }
int DluY(int y) { return y * orv::kTextCharHeight / 8; }

bool HasSize(HWND h) {
    RECT r = ClientOf(h);
    return r.right > 0 || r.bottom > 0;
}

bool IsDialogWindow(HWND h) { return ClassOf(h) == L"#32770"; }

// Moves a window and tells it its new client size, as its first layout would.
void Resize(HWND h, int x, int y, int width, int height) {
    MoveWindow(h, x, y, width, height, FALSE);
    RECT client = ClientOf(h);
    SendMessageW(h, WM_SIZE, 0 /* restored */, MAKELPARAM(client.right, client.bottom));
}

// The window's rectangle where it is kept: in its parent's client coordinates (a child) or
// on the screen.
RECT PlaceOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    if (StyleOf(h) & WS_CHILD) MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

// Where the client area starts inside the window (the frame's left and top).
POINT ClientOffset(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    POINT p{0, 0};
    ClientToScreen(h, &p);
    return POINT{p.x - r.left, p.y - r.top};
}

// Places the controls of `dialog` that have no size; gives the dialog a size when it has none.
void FlowLayout(HWND dialog) {
    const int margin = 7, gap = 4;
    const bool sized = HasSize(dialog);
    const int width = sized ? static_cast<int>(ClientOf(dialog).right) * 4 / orv::kTextCharWidth : orv::kFlowDialogWidth;
    const int inner = width - 2 * margin;
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    int y = margin, buttonX = margin, buttonRowHeight = 0;
    auto place = [](HWND h, int x, int top, int w, int hgt) { Resize(h, DluX(x), DluY(top), DluX(w), DluY(hgt)); };
    auto endButtonRow = [&] {
        if (buttonRowHeight) y += buttonRowHeight + gap;
        buttonX = margin;
        buttonRowHeight = 0;
    };
    for (size_t i = 0; i < children.size(); ++i) {
        HWND c = children[i];
        if (!(StyleOf(c) & WS_VISIBLE)) continue;
        FlowKind kind = KindOf(c);
        if (HasSize(c)) {
            continue;
        }
        if (kind == FlowKind::PushButton) {
            if (buttonX > margin && buttonX + 50 > width - margin) endButtonRow();
            place(c, buttonX, y, 50, 14);
            buttonX += 50 + gap;
            buttonRowHeight = 14;
            continue;
        }
        endButtonRow();
        HWND next = i + 1 < children.size() ? children[i + 1] : nullptr;
        if (kind == FlowKind::Label && next && !HasSize(next) && (StyleOf(next) & WS_VISIBLE) &&
            KindOf(next) == FlowKind::Field) {
            place(c, margin, y + 2, 70, 10);
            place(next, margin + 70 + gap, y, inner - 70 - gap, 14);
            ++i;
            y += 14 + gap;
            continue;
        }
        int h = FlowHeight(kind);
        place(c, margin, y, inner, h);
        y += h + gap;
    }
    endButtonRow();
    if (!sized) {
        // The client area gets the size; the frame goes around it (measured on a window large
        // enough to hold it).
        RECT r = PlaceOf(dialog);
        MoveWindow(dialog, r.left, r.top, 1000, 1000, FALSE);
        RECT client = ClientOf(dialog);
        int frameX = 1000 - client.right, frameY = 1000 - client.bottom;
        Resize(dialog, r.left, r.top, DluX(width) + frameX, DluY(std::max(y - gap + margin, 2 * margin)) + frameY);
    }
}

void LayOut(HWND h) {
    if (IsDialogWindow(h) || !GetParent(h)) FlowLayout(h);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsDialogWindow(c)) LayOut(c);
}

// ---------------------------------------------------------------------------------------
// Drawing the standard controls.

class Canvas {
public:
    explicit Canvas(HDC dc) : dc_(dc) {}
    void Fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    void Frame(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FrameRect(dc_, &r, b);
        DeleteObject(b);
    }
    void Text(std::wstring_view text, RECT r, UINT format, COLORREF color = GetSysColor(COLOR_WINDOWTEXT)) {
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, color);
        std::wstring s(text);
        DrawTextW(dc_, s.c_str(), static_cast<int>(s.size()), &r, format);
    }
    void Line(int x1, int y1, int x2, int y2) {
        MoveToEx(dc_, x1, y1, nullptr);
        LineTo(dc_, x2, y2);
    }
    void Field(RECT r) {
        Fill(r, paper != CLR_NONE ? paper : GetSysColor(COLOR_WINDOW));
        Frame(r, GetSysColor(COLOR_BTNSHADOW));
    }
    HDC dc() const { return dc_; }
    // The text colour of an enabled or a disabled control.
    COLORREF Ink(bool enabled) const { return enabled ? ink : GetSysColor(COLOR_GRAYTEXT); }

    // The colours the parent chose on WM_CTLCOLOR...: the text colour and the background.
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF paper = CLR_NONE;

private:
    HDC dc_;
};

bool PaintControlImage(HWND h, Canvas& cv, RECT rc, bool button);  // with the images, below

// The non-client area of a window whose top left corner is at `at` on the picture: the frame,
// the caption with the window's text, the client edge and the standard scroll bars, from the
// rectangles the window layer gives.
void PaintFrame(HWND h, cairo_t* cr, POINT at) {
    RECT window{};
    GetWindowRect(h, &window);
    const RECT client = ClientOf(h);
    const POINT in = ClientOffset(h);
    const int width = window.right - window.left, height = window.bottom - window.top;
    if (in.x == 0 && in.y == 0 && client.right == width && client.bottom == height) return;
    const DWORD style = StyleOf(h), exStyle = static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE));
    HDC dc = orv::win::CreatePictureDC(cr, at);
    {
        Canvas cv(dc);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        cv.Fill(RECT{0, 0, width, height}, GetSysColor(COLOR_BTNFACE));
        int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
        if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
        const int outer = std::max(0, static_cast<int>(in.x) - edge);
        if (outer > 0) cv.Frame(RECT{0, 0, width, height}, shadow);
        if ((style & WS_CAPTION) == WS_CAPTION) {
            RECT bar{outer, outer, width - outer, outer + GetSystemMetrics(SM_CYCAPTION)};
            cv.Fill(bar, GetSysColor(COLOR_ACTIVECAPTION));
            cv.Text(TextOf(h), RECT{bar.left + 6, bar.top, bar.right - 6, bar.bottom},
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, GetSysColor(COLOR_CAPTIONTEXT));
        }
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        const RECT inside{in.x, in.y, in.x + client.right, in.y + client.bottom};
        auto scrollBar = [&](RECT r) {
            cv.Fill(r, GetSysColor(COLOR_SCROLLBAR));
            cv.Frame(r, shadow);
        };
        if (style & WS_VSCROLL) scrollBar(RECT{inside.right, inside.top, inside.right + bar, inside.bottom});
        if (style & WS_HSCROLL) scrollBar(RECT{inside.left, inside.bottom, inside.right, inside.bottom + bar});
        if (edge > 0) {
            RECT around{inside.left - edge, inside.top - edge, inside.right + edge + ((style & WS_VSCROLL) ? bar : 0),
                        inside.bottom + edge + ((style & WS_HSCROLL) ? bar : 0)};
            cv.Frame(around, shadow);
        }
    }
    orv::win::DeletePictureDC(dc);
}

void DrawItemAtParent(HWND h, UINT ctlType, UINT itemId, UINT state, RECT rc, ULONG_PTR data, HDC dc) {
    DRAWITEMSTRUCT dis{ctlType, static_cast<UINT>(GetDlgCtrlID(h)), itemId, ODA_DRAWENTIRE, state, h, dc, rc, data};
    SendMessageW(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

bool IsDefaultButton(HWND h) {
    DWORD type = StyleOf(h) & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON) return true;
    HWND parent = GetParent(h);
    LRESULT def = parent ? SendMessageW(parent, DM_GETDEFID, 0, 0) : 0;
    return HIWORD(def) == DC_HASDEFID && LOWORD(def) == GetDlgCtrlID(h);
}

// An ellipse in `r`, filled and outlined.
void PaintEllipse(Canvas& cv, RECT r, COLORREF fill, COLORREF outline) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = SelectObject(cv.dc(), brush), oldPen = SelectObject(cv.dc(), pen);
    Ellipse(cv.dc(), r.left, r.top, r.right, r.bottom);
    SelectObject(cv.dc(), oldBrush);
    SelectObject(cv.dc(), oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A line in a colour of its own.
void PaintLine(Canvas& cv, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(cv.dc(), pen);
    cv.Line(x1, y1, x2, y2);
    SelectObject(cv.dc(), old);
    DeleteObject(pen);
}

// The mark of a check box or a radio button in `mark`: a radio button's round field with a
// dot when checked; a check box's square field with a tick when checked, grey inside when
// indeterminate. A disabled control's field is the face colour and its mark grey.
void PaintCheckMark(Canvas& cv, RECT mark, bool radio, LRESULT check, bool enabled) {
    const COLORREF field = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (radio) {
        PaintEllipse(cv, mark, field, frame);
        if (check == BST_CHECKED)
            PaintEllipse(cv, RECT{mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4}, ink, ink);
        return;
    }
    cv.Fill(mark, field);
    cv.Frame(mark, frame);
    if (check == BST_CHECKED) {
        PaintLine(cv, mark.left + 3, mark.top + 6, mark.left + 5, mark.top + 9, ink);
        PaintLine(cv, mark.left + 5, mark.top + 9, mark.left + 10, mark.top + 3, ink);
    } else if (check == BST_INDETERMINATE) {
        cv.Fill(RECT{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3}, frame);
    }
}

void PaintButton(HWND h, Canvas& cv, RECT rc, const std::wstring& text, bool enabled) {
    DWORD type = StyleOf(h) & BS_TYPEMASK;
    COLORREF fg = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (type == BS_OWNERDRAW) {
        UINT state = enabled ? 0u : UINT{ODS_DISABLED};
        if (GetFocus() == h) state |= ODS_FOCUS;
        DrawItemAtParent(h, ODT_BUTTON, 0, state, rc, 0, cv.dc());
        return;
    }
    if (type == BS_GROUPBOX) {
        fg = cv.Ink(enabled);
        RECT frame{rc.left, rc.top + orv::kTextCharHeight / 2, rc.right, rc.bottom};
        cv.Frame(frame, GetSysColor(COLOR_BTNSHADOW));
        SIZE ext = orv::TextExtent(text);
        RECT label{rc.left + 6, rc.top, rc.left + 10 + ext.cx, rc.top + orv::kTextCharHeight};
        cv.Fill(label, cv.paper != CLR_NONE ? cv.paper : GetSysColor(COLOR_BTNFACE));
        cv.Text(text, RECT{label.left + 2, label.top, label.right, label.bottom}, DT_SINGLELINE | DT_NOCLIP, fg);
        return;
    }
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (StyleOf(h) & BS_PUSHLIKE)) {
        bool pressed = (StyleOf(h) & BS_PUSHLIKE) && SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
        cv.Fill(rc, pressed ? GetSysColor(COLOR_BTNSHADOW) : RGB(225, 225, 225));
        cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
        if (IsDefaultButton(h)) {
            cv.Frame(rc, GetSysColor(COLOR_HIGHLIGHT));
            cv.Frame(RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        }
        if (!((StyleOf(h) & (BS_ICON | BS_BITMAP)) && PaintControlImage(h, cv, rc, true)))
            cv.Text(text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, fg);
        if (GetFocus() == h) {
            RECT focus{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            DrawFocusRect(cv.dc(), &focus);
        }
        return;
    }
    // Check boxes and radio buttons: the mark, then the text.
    fg = cv.Ink(enabled);
    if (cv.paper != CLR_NONE) cv.Fill(rc, cv.paper);
    const int box = 13;
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    RECT mark{rc.left, top, rc.left + box, top + box};
    LRESULT check = SendMessageW(h, BM_GETCHECK, 0, 0);
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    PaintCheckMark(cv, mark, radio, check, enabled);
    cv.Text(text, RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom}, DT_VCENTER | DT_SINGLELINE, fg);
}

// How a static text control draws its text: left, centred or right-aligned lines wrapped at
// words with tabs expanded; SS_SIMPLE one line; SS_LEFTNOWORDWRAP lines not wrapped;
// SS_CENTERIMAGE one line centred vertically; the ellipsis styles shorten instead of
// wrapping; SS_NOPREFIX shows ampersands as they are.
UINT StaticTextFormat(DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS | DT_WORDBREAK;
    if (type == SS_CENTER) format |= DT_CENTER;
    else if (type == SS_RIGHT) format |= DT_RIGHT;
    else if (type == SS_SIMPLE) format = DT_SINGLELINE;
    else if (type == SS_LEFTNOWORDWRAP) format = DT_EXPANDTABS;
    const UINT noWrap = ~static_cast<UINT>(DT_WORDBREAK);
    if (style & SS_CENTERIMAGE) format = (format & noWrap) | DT_SINGLELINE | DT_VCENTER;
    if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) format = (format & noWrap) | DT_PATH_ELLIPSIS;
    else if (style & SS_ELLIPSISMASK) format = (format & noWrap) | DT_END_ELLIPSIS;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    return format;
}

void PaintStatic(HWND h, Canvas& cv, RECT rc, const std::wstring& text, bool enabled) {
    DWORD style = StyleOf(h);
    DWORD type = style & 0x1F;
    if (type == 0x0D) {  // owner-drawn
        DrawItemAtParent(h, ODT_STATIC, 0, enabled ? 0u : UINT{ODS_DISABLED}, rc, 0, cv.dc());
        return;
    }
    if (type == SS_ICON || type == SS_BITMAP) {
        if (!PaintControlImage(h, cv, rc, false))
            cv.Frame(RECT{rc.left, rc.top, rc.left + 32, rc.top + 32}, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    if (type >= 0x04 && type <= 0x09) {  // rectangles and frames
        cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    if (type == 0x10 || type == 0x11 || type == 0x12) {  // etched lines and frame
        cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    if (cv.paper != CLR_NONE) cv.Fill(rc, cv.paper);
    cv.Text(text, rc, StaticTextFormat(style), cv.Ink(enabled));
}

void PaintEdit(HWND h, Canvas& cv, RECT rc, std::wstring text, bool enabled) {
    DWORD style = StyleOf(h);
    cv.Fill(rc, cv.paper != CLR_NONE ? cv.paper : GetSysColor((enabled && !(style & ES_READONLY)) ? COLOR_WINDOW : COLOR_BTNFACE));
    cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
    if (style & ES_PASSWORD) text.assign(text.size(), L'\x25CF');
    RECT inner{rc.left + 3, rc.top + 2, rc.right - 3, rc.bottom - 2};
    UINT format = DT_NOPREFIX | ((style & ES_MULTILINE) ? UINT{DT_WORDBREAK} : UINT{DT_SINGLELINE | DT_VCENTER});
    cv.Text(text, inner, format, cv.Ink(enabled));
}

std::wstring ListText(HWND h, UINT lenMsg, UINT textMsg, int index) {
    LRESULT n = SendMessageW(h, lenMsg, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    LRESULT got = SendMessageW(h, textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, n)));
    return s;
}

void PaintCombo(HWND h, Canvas& cv, RECT rc, bool enabled) {
    DWORD style = StyleOf(h);
    RECT field{rc.left, rc.top, rc.right, std::min<LONG>(rc.bottom, rc.top + ORV_COMBO_FIELD_HEIGHT)};
    cv.Field(field);
    if (!enabled) cv.Fill(RECT{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1}, GetSysColor(COLOR_BTNFACE));
    else if (cv.paper != CLR_NONE) cv.Fill(RECT{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1}, cv.paper);
    RECT arrow{field.right - 16, field.top + 1, field.right - 1, field.bottom - 1};
    cv.Fill(arrow, RGB(225, 225, 225));
    cv.Line(arrow.left + 4, arrow.top + 8, arrow.left + 8, arrow.top + 12);
    cv.Line(arrow.left + 8, arrow.top + 12, arrow.left + 12, arrow.top + 8);
    int sel = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
    RECT inner{field.left + 3, field.top, arrow.left - 2, field.bottom};
    if (style & (CBS_OWNERDRAWFIXED | 0x0020)) {
        if (sel >= 0)
            DrawItemAtParent(h, ODT_COMBOBOX, static_cast<UINT>(sel), enabled ? 0u : UINT{ODS_DISABLED}, inner,
                             static_cast<ULONG_PTR>(SendMessageW(h, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0)),
                             cv.dc());
        return;
    }
    std::wstring text = (style & 0x3) == CBS_DROPDOWNLIST && sel >= 0 ? ListText(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel)
                                                                       : TextOf(h);
    cv.Text(text, inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
            GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
}

void PaintListBox(HWND h, Canvas& cv, RECT rc, bool enabled) {
    cv.Field(rc);
    DWORD style = StyleOf(h);
    int count = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
    int top = std::max(0, static_cast<int>(SendMessageW(h, LB_GETTOPINDEX, 0, 0)));
    for (int i = top, y = 1; i < count && y < rc.bottom; ++i, y += orv::kListItemHeight) {
        RECT row{1, y, rc.right - 1, y + orv::kListItemHeight};
        bool selected = SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
        if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
            UINT state = (selected ? UINT{ODS_SELECTED} : 0u) | (enabled ? 0u : UINT{ODS_DISABLED});
            DrawItemAtParent(h, ODT_LISTBOX, static_cast<UINT>(i), state, row,
                             static_cast<ULONG_PTR>(SendMessageW(h, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)), cv.dc());
            continue;
        }
        if (selected) cv.Fill(row, GetSysColor(COLOR_HIGHLIGHT));
        cv.Text(ListText(h, LB_GETTEXTLEN, LB_GETTEXT, i), RECT{row.left + 2, row.top, row.right, row.bottom},
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cv.Ink(enabled));
    }
}

// ---------------------------------------------------------------------------------------
// Images: of image lists (list views, tree views, headers), and the icons and bitmaps of
// statics and buttons.

// Image `image` of a control's image list at (x, y) with the overlay and blending of `style`;
// a handle that is no image list draws a coloured square for the image instead.
void PaintImage(Canvas& cv, HIMAGELIST list, int image, UINT style, int x, int y) {
    if (image < 0 || !list) return;
    int cx = 0, cy = 0;
    if (ImageList_GetIconSize(list, &cx, &cy)) {
        ImageList_Draw(list, image, cv.dc(), x, y, style | ILD_TRANSPARENT);
        return;
    }
    static const COLORREF colours[] = {RGB(70, 130, 180), RGB(218, 165, 32), RGB(60, 179, 113), RGB(205, 92, 92),
                                       RGB(147, 112, 219), RGB(105, 105, 105)};
    cv.Fill(RECT{x + 2, y + 2, x + 14, y + 14}, colours[static_cast<size_t>(image) % std::size(colours)]);
}

HIMAGELIST ImageListOf(HWND h, UINT msg, WPARAM which) { return reinterpret_cast<HIMAGELIST>(SendMessageW(h, msg, which, 0)); }

// The state image and the small image of a list view row, in the room left of the first
// column's label: the overlay of the item's state, a selected row's image blended.
void PaintListViewImages(HWND h, Canvas& cv, const orv::ListViewCell& cell) {
    if (cell.column != 0) return;
    HIMAGELIST small = ImageListOf(h, LVM_GETIMAGELIST, LVSIL_SMALL);
    HIMAGELIST states = ImageListOf(h, LVM_GETIMAGELIST, LVSIL_STATE);
    int left = cell.rect.left - (small ? orv::kListViewIconWidth : 0);
    const int stateImage = static_cast<int>((cell.state & LVIS_STATEIMAGEMASK) >> 12);
    if (states && stateImage > 0) PaintImage(cv, states, stateImage - 1, ILD_NORMAL, left - orv::kListViewIconWidth, cell.rect.top);
    UINT style = cell.state & LVIS_OVERLAYMASK;
    if (cell.state & LVIS_SELECTED) style |= ILD_BLEND50;
    if (small && cell.image >= 0) PaintImage(cv, small, cell.image, style, left, cell.rect.top);
}

// The state image and the image of a tree item left of its label (`text`): the selected image
// while it is selected, the overlay of its state.
void PaintTreeItemImages(HWND h, Canvas& cv, HTREEITEM item, RECT text) {
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    tv.stateMask = 0xFFFF;
    if (!SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return;
    HIMAGELIST normal = ImageListOf(h, TVM_GETIMAGELIST, TVSIL_NORMAL);
    HIMAGELIST states = ImageListOf(h, TVM_GETIMAGELIST, TVSIL_STATE);
    const int left = text.left - (normal ? 16 : 0);
    const int stateImage = static_cast<int>((tv.state & TVIS_STATEIMAGEMASK) >> 12);
    if (states && stateImage > 0) PaintImage(cv, states, stateImage, ILD_NORMAL, left - 16, text.top);
    const int image = (tv.state & TVIS_SELECTED) ? tv.iSelectedImage : tv.iImage;
    if (normal) PaintImage(cv, normal, image, tv.state & TVIS_OVERLAYMASK, left, text.top);
}

// A header item's image (HDF_IMAGE: of the header's image list; HDF_BITMAP: its bitmap) left
// of its text, or right of it with HDF_BITMAP_ON_RIGHT; answers the rectangle left for the text.
RECT PaintHeaderItemImage(HWND h, Canvas& cv, int i, RECT item, const std::wstring& text) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT | HDI_IMAGE | HDI_BITMAP;
    SendMessageW(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
    HIMAGELIST list = ImageListOf(h, HDM_GETIMAGELIST, 0);
    int cx = 0, cy = 0;
    const bool listImage = (hd.fmt & HDF_IMAGE) && list && hd.iImage >= 0 && ImageList_GetIconSize(list, &cx, &cy);
    orv::LoadedImage bitmap;
    const bool bitmapImage = !listImage && (hd.fmt & HDF_BITMAP) && hd.hbm && orv::GetLoadedImage(hd.hbm, bitmap);
    if (!listImage && !bitmapImage) return RECT{item.left + 4, item.top, item.right - 2, item.bottom};
    if (bitmapImage) cx = bitmap.width, cy = bitmap.height;
    // The text is measured by the fixed model but drawn in the picture's font, which runs
    // wider: room for half as much again, as the menus give theirs.
    const int textWidth = static_cast<int>(orv::TextExtent(text).cx) * 3 / 2;
    const int x = (hd.fmt & HDF_BITMAP_ON_RIGHT) ? std::min<int>(item.left + 4 + textWidth + 6, item.right - cx - 2)
                                                 : item.left + 4;
    const int y = item.top + (item.bottom - item.top - cy) / 2;
    if (listImage) ImageList_Draw(list, hd.iImage, cv.dc(), x, y, ILD_TRANSPARENT);
    else orv::win::DrawPixels(cv.dc(), x, y, bitmap.width, bitmap.height, bitmap.pixels.data());
    return (hd.fmt & HDF_BITMAP_ON_RIGHT) ? RECT{item.left + 4, item.top, x - 2, item.bottom}
                                          : RECT{x + cx + 4, item.top, item.right - 2, item.bottom};
}

// The icon or bitmap a static (SS_ICON, SS_BITMAP) or a button (BS_ICON, BS_BITMAP) shows:
// a static's at its top-left corner, a button's in its middle. False when it has none.
bool PaintControlImage(HWND h, Canvas& cv, RECT rc, bool button) {
    const UINT get = button ? BM_GETIMAGE : STM_GETIMAGE;
    HANDLE icon = reinterpret_cast<HANDLE>(SendMessageW(h, get, IMAGE_ICON, 0));
    HANDLE bitmap = reinterpret_cast<HANDLE>(SendMessageW(h, get, IMAGE_BITMAP, 0));
    const DWORD style = StyleOf(h);
    const bool wantsIcon = button ? (style & BS_ICON) != 0 : (style & 0x1F) == SS_ICON;
    HANDLE image = wantsIcon ? icon : bitmap;
    orv::LoadedImage pixels;
    if (!image || !orv::GetLoadedImage(image, pixels)) return false;
    int x = rc.left, y = rc.top;
    if (button) {
        x = rc.left + (rc.right - rc.left - pixels.width) / 2;
        y = rc.top + (rc.bottom - rc.top - pixels.height) / 2;
    }
    if (wantsIcon) DrawIconEx(cv.dc(), x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    else orv::win::DrawPixels(cv.dc(), x, y, pixels.width, pixels.height, pixels.pixels.data());
    return true;
}

void PaintListView(HWND h, Canvas& cv, RECT rc) {
    COLORREF back = static_cast<COLORREF>(SendMessageW(h, LVM_GETBKCOLOR, 0, 0));
    cv.Fill(rc, back == CLR_NONE ? GetSysColor(COLOR_WINDOW) : back);
    cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
    orv::DrawListViewRows(h, cv.dc(), [&](const orv::ListViewCell& cell) {
        bool selected = (cell.state & LVIS_SELECTED) != 0;
        RECT r = cell.rect;
        if (selected) cv.Fill(r, GetSysColor(COLOR_HIGHLIGHT));
        else if (cell.backColor != CLR_NONE && cell.backColor != CLR_DEFAULT) cv.Fill(r, cell.backColor);
        PaintListViewImages(h, cv, cell);
        COLORREF fg = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                               : (cell.textColor == CLR_DEFAULT || cell.textColor == CLR_NONE) ? GetSysColor(COLOR_WINDOWTEXT)
                                                                                             : cell.textColor;
        cv.Text(cell.text, RECT{r.left + 4, r.top, r.right - 2, r.bottom}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                fg);
    });
}

// The text of item `i` of a header or tab control (`Item` has mask, pszText and cchTextMax).
template <class Item>
std::wstring ItemText(HWND h, UINT msg, UINT mask, int i) {
    WCHAR buf[260] = {};
    Item item{};
    item.mask = mask;
    item.pszText = buf;
    item.cchTextMax = 260;
    SendMessageW(h, msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    return buf;
}

void PaintHeader(HWND h, Canvas& cv, RECT rc) {
    cv.Fill(rc, GetSysColor(COLOR_BTNFACE));
    int count = static_cast<int>(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item{};
        if (!SendMessageW(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
        if (item.right <= item.left) continue;  // a hidden column (width 0) shows nothing
        cv.Frame(item, GetSysColor(COLOR_BTNSHADOW));
        const std::wstring text = ItemText<HDITEMW>(h, HDM_GETITEMW, HDI_TEXT, i);
        cv.Text(text, PaintHeaderItemImage(h, cv, i, item, text), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

// A dotted line of one pixel from (x1, y1) to (x2, y2), both ends included, along a row or a
// column: every other pixel of one pattern for the whole control, so that lines that meet join.
void PaintDottedLine(Canvas& cv, int x1, int y1, int x2, int y2, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            if ((x + y) & 1) continue;
            RECT dot{x, y, x + 1, y + 1};
            FillRect(cv.dc(), &dot, brush);
        }
    DeleteObject(brush);
}

HTREEITEM TreeNeighbour(HWND h, HTREEITEM item, WPARAM which) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

// The branch part of a tree row whose label is `label`, in the tree's geometry (win/treeview.h):
// an item of level L has its column in the middle of its button's place, from
// (L + r - 1) * indent, r being 1 with TVS_LINESATROOT. With TVS_HASLINES dotted lines join
// the item to its column, the column up to its parent or previous sibling and down to its
// next sibling, and the columns of its ancestors that have a next sibling go on through the
// row; with TVS_HASBUTTONS an item with children gets a box there with a minus when its
// branch is open, a plus when closed. Top-level items have neither without TVS_LINESATROOT.
void PaintTreeBranch(HWND h, Canvas& cv, HTREEITEM item, bool hasChildren, bool expanded, RECT label) {
    const DWORD style = StyleOf(h);
    const int root = (style & TVS_LINESATROOT) ? 1 : 0;
    const int indent = static_cast<int>(SendMessageW(h, TVM_GETINDENT, 0, 0));
    std::vector<HTREEITEM> ancestors;  // the parent first
    for (HTREEITEM p = TreeNeighbour(h, item, TVGN_PARENT); p && ancestors.size() < 1000; p = TreeNeighbour(h, p, TVGN_PARENT))
        ancestors.push_back(p);
    const int level = static_cast<int>(ancestors.size());
    if (level + root < 1) return;
    auto column = [&](int lvl) { return (lvl + root - 1) * indent + indent / 2; };
    const int x = column(level), midY = (label.top + label.bottom) / 2;
    if (style & TVS_HASLINES) {
        const COLORREF color = GetSysColor(COLOR_GRAYTEXT);
        PaintDottedLine(cv, x, midY, (level + root) * indent - 2, midY, color);
        const bool above = level > 0 || TreeNeighbour(h, item, TVGN_PREVIOUS);
        const bool below = TreeNeighbour(h, item, TVGN_NEXT) != nullptr;
        PaintDottedLine(cv, x, above ? label.top : midY, x, below ? label.bottom - 1 : midY, color);
        for (int k = 0; k < level; ++k) {
            const int lvl = level - 1 - k;  // ancestors[k]'s level
            if (lvl + root >= 1 && TreeNeighbour(h, ancestors[static_cast<size_t>(k)], TVGN_NEXT))
                PaintDottedLine(cv, column(lvl), label.top, column(lvl), label.bottom - 1, color);
        }
    }
    if ((style & TVS_HASBUTTONS) && hasChildren) {
        RECT box{x - 4, midY - 4, x + 5, midY + 5};
        cv.Fill(box, GetSysColor(COLOR_WINDOW));
        cv.Frame(box, GetSysColor(COLOR_BTNSHADOW));
        cv.Line(box.left + 2, midY, box.right - 3, midY);
        if (!expanded) cv.Line(x, box.top + 2, x, box.bottom - 3);
    }
}

void PaintTree(HWND h, Canvas& cv, RECT rc) {
    cv.Field(rc);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    for (int guard = 0; item && guard < 1000; ++guard) {
        RECT text{};
        std::memcpy(&text, &item, sizeof item);  // the item goes in where the rectangle comes back
        if (!SendMessageW(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) break;
        if (text.top >= rc.bottom) break;
        WCHAR buf[260] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE;
        tv.hItem = item;
        tv.stateMask = 0xFFFF;
        tv.pszText = buf;
        tv.cchTextMax = 260;
        SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        bool selected = (tv.state & TVIS_SELECTED) != 0;
        PaintTreeBranch(h, cv, item, tv.cChildren != 0, (tv.state & TVIS_EXPANDED) != 0, text);
        PaintTreeItemImages(h, cv, item, text);
        if (selected) cv.Fill(text, GetSysColor(COLOR_HIGHLIGHT));
        cv.Text(buf, RECT{text.left + 2, text.top, text.right + 40, text.bottom}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cv.Ink(enabled));
        item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
    }
}

void PaintTabs(HWND h, Canvas& cv, RECT rc) {
    int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
    int current = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
    LONG bottom = rc.top;
    for (int i = 0; i < count; ++i) {
        RECT item{};
        if (SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
            bottom = std::max(bottom, item.bottom);
    }
    cv.Frame(RECT{rc.left, bottom, rc.right, rc.bottom}, GetSysColor(COLOR_BTNSHADOW));
    for (int i = 0; i < count; ++i) {
        RECT item{};
        if (!SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
        std::wstring text = ItemText<TCITEMW>(h, TCM_GETITEMW, TCIF_TEXT, i);
        if (i == current) item = RECT{item.left - 2, item.top - 2, item.right + 2, item.bottom + 1};
        cv.Fill(item, GetSysColor(i == current ? COLOR_WINDOW : COLOR_BTNFACE));
        cv.Frame(item, GetSysColor(COLOR_BTNSHADOW));
        cv.Text(text, item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void PaintBar(Canvas& cv, RECT rc, int low, int high, int pos, bool thumb) {
    int span = std::max(1, high - low);
    int x = rc.left + static_cast<int>((rc.right - rc.left) * static_cast<long long>(std::clamp(pos, low, high) - low) / span);
    if (thumb) {
        int mid = (rc.top + rc.bottom) / 2;
        cv.Fill(RECT{rc.left, mid - 2, rc.right, mid + 2}, GetSysColor(COLOR_BTNSHADOW));
        cv.Fill(RECT{std::max<LONG>(rc.left, x - 4), rc.top + 2, std::min<LONG>(rc.right, x + 4), rc.bottom - 2},
                GetSysColor(COLOR_HIGHLIGHT));
        return;
    }
    cv.Field(rc);
    cv.Fill(RECT{rc.left + 1, rc.top + 1, x, rc.bottom - 1}, RGB(6, 176, 37));
}

// Asks the colours of a control as Windows does before drawing it: WM_CTLCOLOR... to the parent
// (to a dialog itself for its background) with the context and the control; a brush answered
// gives the background, and the context's text colour then is the control's.
void AskControlColors(HWND h, const std::wstring& cls, Canvas& cv) {
    UINT msg = 0;
    HWND target = GetParent(h);
    DWORD type = StyleOf(h) & BS_TYPEMASK;
    if (cls == L"static") msg = WM_CTLCOLORSTATIC;
    else if (cls == L"button")
        msg = (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
    else if (cls == L"edit") msg = (StyleOf(h) & ES_READONLY) || !IsWindowEnabled(h) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    else if (cls == L"listbox") msg = WM_CTLCOLORLISTBOX;
    else if (cls == L"combobox") msg = IsWindowEnabled(h) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    else if (cls == L"scrollbar") msg = WM_CTLCOLORSCROLLBAR;
    else if (cls == L"#32770") msg = WM_CTLCOLORDLG, target = h;
    if (!msg || !target) return;
    SetTextColor(cv.dc(), GetSysColor(COLOR_WINDOWTEXT));
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(target, msg, reinterpret_cast<WPARAM>(cv.dc()), reinterpret_cast<LPARAM>(h)));
    if (!brush) return;
    cv.paper = orv::win::BrushColor(brush);
    cv.ink = GetTextColor(cv.dc());
}

// The plain look of a window of a standard class, in its own client coordinates.
// Days as FILETIME counts: the day of a date and the date of a day.
constexpr unsigned long long kFileTimeDay = 864000000000ULL;
long long CalendarDayOf(SYSTEMTIME st) {
    st.wDayOfWeek = st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return -1;
    return static_cast<long long>(((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) /
                                  kFileTimeDay);
}
SYSTEMTIME CalendarDateOf(long long day) {
    const unsigned long long ticks = static_cast<unsigned long long>(day) * kFileTimeDay;
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

// The month of the selected day as the calendar lays it out (win/monthcal.h): a title row,
// the weekday names, six weeks from the Monday on or before the first (week numbers in front
// with MCS_WEEKNUMBERS), and today's date; days of the months around in grey, the selected
// day highlighted.
void PaintMonthCalendar(HWND h, Canvas& cv, RECT rc) {
    cv.Field(rc);
    SYSTEMTIME selected{}, today{};
    if (!SendMessageW(h, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&selected))) return;
    SendMessageW(h, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    static const wchar_t* const kMonths[12] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                               L"July",    L"August",   L"September", L"October", L"November", L"December"};
    static const wchar_t* const kWeekdays[7] = {L"Mo", L"Tu", L"We", L"Th", L"Fr", L"Sa", L"Su"};
    const int row = orv::kMonthCalRowHeight, column = orv::kMonthCalColumnWidth;
    const bool numbers = (StyleOf(h) & MCS_WEEKNUMBERS) != 0;
    const int left = rc.left + (numbers ? column : 0);
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    wchar_t text[48];
    cv.Fill(RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.top + row}, GetSysColor(COLOR_HIGHLIGHT));
    std::swprintf(text, 48, L"%ls %u", selected.wMonth >= 1 && selected.wMonth <= 12 ? kMonths[selected.wMonth - 1] : L"",
                  selected.wYear);
    cv.Text(text, RECT{rc.left, rc.top, rc.right, rc.top + row}, centred, GetSysColor(COLOR_HIGHLIGHTTEXT));
    for (int d = 0; d < 7; ++d)
        cv.Text(kWeekdays[d], RECT{left + d * column, rc.top + row, left + (d + 1) * column, rc.top + 2 * row}, centred,
                grey);
    const long long chosen = CalendarDayOf(selected);
    SYSTEMTIME first = selected;
    first.wDay = 1;
    const long long firstOfMonth = CalendarDayOf(first);
    if (chosen < 0 || firstOfMonth < 0) return;
    const long long start = firstOfMonth - (CalendarDateOf(firstOfMonth).wDayOfWeek + 6) % 7;  // a Monday
    for (int week = 0; week < 6; ++week) {
        const int top = rc.top + (2 + week) * row;
        if (numbers) {
            // The week of the year the week's Thursday lies in (weeks start on Monday).
            const SYSTEMTIME thursday = CalendarDateOf(start + week * 7 + 3);
            const long long newYear = CalendarDayOf(SYSTEMTIME{thursday.wYear, 1, 0, 1, 0, 0, 0, 0});
            std::swprintf(text, 48, L"%lld", (start + week * 7 + 3 - newYear) / 7 + 1);
            cv.Text(text, RECT{rc.left, top, rc.left + column, top + row}, centred, grey);
        }
        for (int d = 0; d < 7; ++d) {
            const long long day = start + week * 7 + d;
            const SYSTEMTIME date = CalendarDateOf(day);
            const RECT cell{left + d * column, top, left + (d + 1) * column, top + row};
            COLORREF ink = date.wMonth == selected.wMonth ? cv.ink : grey;
            if (day == chosen) {
                cv.Fill(cell, GetSysColor(COLOR_HIGHLIGHT));
                ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            std::swprintf(text, 48, L"%u", date.wDay);
            cv.Text(text, cell, centred, ink);
        }
    }
    std::swprintf(text, 48, L"Today: %04u-%02u-%02u", today.wYear, today.wMonth, today.wDay);
    cv.Text(text, RECT{rc.left, rc.top + 8 * row, rc.right, rc.top + 9 * row}, centred);
}

// An up-down control: two buttons (upper and lower, or left and right with UDS_HORZ), each
// with a chevron pointing its way.
void PaintUpDown(HWND h, Canvas& cv, RECT rc, bool enabled) {
    const bool across = (StyleOf(h) & UDS_HORZ) != 0;
    RECT first = rc, second = rc;  // up / left, down / right
    if (across) first.right = second.left = (rc.left + rc.right) / 2;
    else first.bottom = second.top = (rc.top + rc.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(cv.dc(), pen);
    for (int i = 0; i < 2; ++i) {
        const RECT b = i == 0 ? first : second;
        cv.Fill(b, GetSysColor(COLOR_BTNFACE));
        cv.Frame(b, GetSysColor(COLOR_BTNSHADOW));
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        const int d = std::max(1, std::min<int>(3, std::min(b.right - b.left, b.bottom - b.top) / 4));
        // The chevron's two strokes meet at its point.
        if (!across) {
            const int tip = i == 0 ? cy - d / 2 - 1 : cy + d / 2 + 1, back = i == 0 ? tip + d : tip - d;
            cv.Line(cx - d, back, cx, tip);
            cv.Line(cx, tip, cx + d + 1, back + (i == 0 ? 1 : -1));
        } else {
            const int tip = i == 0 ? cx - d / 2 - 1 : cx + d / 2 + 1, back = i == 0 ? tip + d : tip - d;
            cv.Line(back, cy - d, tip, cy);
            cv.Line(tip, cy, back + (i == 0 ? 1 : -1), cy + d + 1);
        }
    }
    SelectObject(cv.dc(), old);
    DeleteObject(pen);
}

void PaintStandard(HWND h, Canvas& cv) {
    RECT rc = ClientOf(h);
    std::wstring cls = ClassOf(h);
    AskControlColors(h, cls, cv);
    bool enabled = IsWindowEnabled(h) != FALSE;
    if (cls == L"button") PaintButton(h, cv, rc, TextOf(h), enabled);
    else if (cls == L"static") PaintStatic(h, cv, rc, TextOf(h), enabled);
    else if (cls == L"edit" || cls == L"richedit20w" || cls == L"richedit50w") PaintEdit(h, cv, rc, TextOf(h), enabled);
    else if (cls == L"combobox") PaintCombo(h, cv, rc, enabled);
    else if (cls == L"listbox" || cls == L"combolbox") PaintListBox(h, cv, rc, enabled);
    else if (cls == L"syslistview32") PaintListView(h, cv, rc);
    else if (cls == L"sysheader32") PaintHeader(h, cv, rc);
    else if (cls == L"systreeview32") PaintTree(h, cv, rc);
    else if (cls == L"systabcontrol32") PaintTabs(h, cv, rc);
    else if (cls == L"msctls_progress32") {
        PBRANGE range{};
        SendMessageW(h, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        PaintBar(cv, rc, range.iLow, range.iHigh, static_cast<int>(SendMessageW(h, PBM_GETPOS, 0, 0)), false);
    } else if (cls == L"msctls_trackbar32") {
        PaintBar(cv, rc, static_cast<int>(SendMessageW(h, TBM_GETRANGEMIN, 0, 0)),
                 static_cast<int>(SendMessageW(h, TBM_GETRANGEMAX, 0, 0)), static_cast<int>(SendMessageW(h, TBM_GETPOS, 0, 0)),
                 true);
    } else if (cls == L"msctls_updown32") {
        PaintUpDown(h, cv, rc, enabled);
    } else if (cls == L"scrollbar") {
        cv.Fill(rc, GetSysColor(COLOR_SCROLLBAR));
        cv.Frame(rc, GetSysColor(COLOR_BTNSHADOW));
    } else if (cls == L"sysmonthcal32") {
        PaintMonthCalendar(h, cv, rc);
    } else if (cls == L"#32770") {
        cv.Fill(rc, cv.paper != CLR_NONE ? cv.paper : GetSysColor(COLOR_BTNFACE));
    }
}

// ---------------------------------------------------------------------------------------
// The open popup menu.

constexpr int kMenuItemHeight = 20;
constexpr int kMenuSeparatorHeight = 8;
constexpr int kMenuGutter = 24;  // the column of the check marks
constexpr int kMenuTrail = 24;   // room for the arrow of a sub-menu
constexpr int kMenuMinWidth = 80;

struct MenuEntry {
    UINT state = 0;
    HMENU sub = nullptr;
    std::wstring text;     // before a tab
    std::wstring keyText;  // after it (a shortcut), right-aligned
};

std::vector<MenuEntry> MenuEntries(HMENU menu) {
    std::vector<MenuEntry> out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuEntry e;
        e.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        e.sub = GetSubMenu(menu, i);
        const int n = GetMenuStringW(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::wstring text(static_cast<std::size_t>(std::max(0, n)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(std::max(0, GetMenuStringW(menu, static_cast<UINT>(i), text.data(), n + 1,
                                                                     MF_BYPOSITION))));
        const std::size_t tab = text.find(L'\t');
        e.text = text.substr(0, tab);
        if (tab != std::wstring::npos) e.keyText = text.substr(tab + 1);
        out.push_back(std::move(e));
    }
    return out;
}

int MenuEntryHeight(const MenuEntry& e) { return (e.state & MF_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight; }

// The box of a menu whose top-left corner is at `at`.
RECT MenuBox(const std::vector<MenuEntry>& entries, POINT at) {
    int width = kMenuMinWidth, height = 4;
    for (const MenuEntry& e : entries) {
        std::wstring shown;
        for (std::size_t i = 0; i < e.text.size(); ++i) {
            if (e.text[i] == L'&' && i + 1 < e.text.size()) ++i;
            shown += e.text[i];
        }
        // The picture's font is wider than the text model: half as much again.
        int w = kMenuGutter + static_cast<int>(orv::TextExtent(shown).cx) * 3 / 2 + kMenuTrail;
        if (!e.keyText.empty()) w += kMenuGutter + static_cast<int>(orv::TextExtent(e.keyText).cx) * 3 / 2;
        width = std::max(width, w);
        height += MenuEntryHeight(e);
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

// The open menus of the thread's popup when `h` owns it (or holds its owner), each with its box
// on the screen: the first at the popup's point, a sub-menu beside the item that opened it.
std::vector<std::pair<HMENU, RECT>> OpenMenuBoxes(HWND h) {
    std::vector<std::pair<HMENU, RECT>> out;
    const orv::OpenPopupMenus open = orv::GetOpenPopupMenus();
    if (open.menus.empty() || !(open.owner == h || IsChild(h, open.owner))) return out;
    POINT at = open.at;
    for (std::size_t level = 0; level < open.menus.size(); ++level) {
        const std::vector<MenuEntry> entries = MenuEntries(open.menus[level]);
        const RECT box = MenuBox(entries, at);
        out.emplace_back(open.menus[level], box);
        if (level + 1 == open.menus.size()) break;
        int y = box.top + 2;
        for (const MenuEntry& e : entries) {
            if (e.sub == open.menus[level + 1]) break;
            y += MenuEntryHeight(e);
        }
        at = POINT{box.right - 2, y};
    }
    return out;
}

// A menu in its box (picture coordinates): its items, the highlighted one on the highlight
// colour, ticks left of checked items, grey items, separators and the arrows of sub-menus.
void PaintMenu(Canvas& cv, HMENU menu, RECT box) {
    cv.Fill(box, GetSysColor(COLOR_WINDOW));
    cv.Frame(box, GetSysColor(COLOR_BTNSHADOW));
    int y = box.top + 2;
    for (const MenuEntry& e : MenuEntries(menu)) {
        const RECT item{box.left + 2, y, box.right - 2, y + MenuEntryHeight(e)};
        y = item.bottom;
        if (e.state & MF_SEPARATOR) {
            PaintLine(cv, item.left + 2, item.top + kMenuSeparatorHeight / 2, item.right - 2,
                      item.top + kMenuSeparatorHeight / 2, GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        const bool hot = (e.state & MF_HILITE) != 0;
        if (hot) cv.Fill(item, GetSysColor(COLOR_HIGHLIGHT));
        const COLORREF ink = (e.state & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                             : hot                               ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                 : GetSysColor(COLOR_WINDOWTEXT);
        if (e.state & MF_CHECKED) {
            const int x = item.left + 6, mid = item.top + kMenuItemHeight / 2;
            PaintLine(cv, x, mid, x + 3, mid + 3, ink);
            PaintLine(cv, x + 3, mid + 3, x + 9, mid - 4, ink);
        }
        cv.Text(e.text, RECT{item.left + kMenuGutter, item.top, item.right - kMenuTrail, item.bottom},
                DT_SINGLELINE | DT_VCENTER, ink);
        if (!e.keyText.empty())
            cv.Text(e.keyText, RECT{item.left + kMenuGutter, item.top, item.right - kMenuTrail, item.bottom},
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX, ink);
        if (e.sub) {
            const int x = item.right - 12, mid = item.top + kMenuItemHeight / 2;
            for (int i = 0; i < 4; ++i) PaintLine(cv, x + i, mid - 3 + i, x + i, mid + 4 - i, ink);
        }
    }
}

void PaintWindowTree(HWND h, cairo_t* cr, POINT origin) {
    RECT rc = ClientOf(h);
    cairo_save(cr);
    cairo_rectangle(cr, origin.x, origin.y, rc.right, rc.bottom);
    cairo_clip(cr);
    HDC dc = orv::win::CreatePictureDC(cr, origin);
    {
        Canvas cv(dc);
        int saved = SaveDC(dc);
        PaintStandard(h, cv);
        RestoreDC(dc, saved);
        orv::win::SetPaintTarget(h, dc);
        SendMessageW(h, WM_PAINT, 0, 0);
        orv::win::SetPaintTarget(nullptr, nullptr);
    }
    orv::win::DeletePictureDC(dc);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!(StyleOf(c) & WS_VISIBLE)) continue;
        RECT r = PlaceOf(c);
        POINT in = ClientOffset(c);
        PaintFrame(c, cr, POINT{origin.x + r.left, origin.y + r.top});
        PaintWindowTree(c, cr, POINT{origin.x + r.left + in.x, origin.y + r.top + in.y});
    }
    cairo_restore(cr);
}

}  // namespace

namespace orv {

bool PaintWindowToPng(HWND hWnd, const std::filesystem::path& file) {
    if (!IsWindow(hWnd)) return false;
    LayOut(hWnd);
    // The whole window (its frame and caption as the window layer places them) inside a line.
    RECT window{};
    GetWindowRect(hWnd, &window);
    const POINT in = ClientOffset(hWnd);
    int width = std::clamp<int>(window.right - window.left, 16, 4000);
    int height = std::clamp<int>(window.bottom - window.top, 16, 4000);
    // An open popup menu of the window's shows over it; the picture grows to hold it.
    std::vector<std::pair<HMENU, RECT>> menus = OpenMenuBoxes(hWnd);
    int surfaceWidth = width + 2, surfaceHeight = height + 2;
    for (auto& [menu, box] : menus) {
        box = RECT{box.left + 1 - window.left, box.top + 1 - window.top, box.right + 1 - window.left,
                   box.bottom + 1 - window.top};
        surfaceWidth = std::clamp<int>(box.right + 1, surfaceWidth, 4002);
        surfaceHeight = std::clamp<int>(box.bottom + 1, surfaceHeight, 4002);
    }
    // So do the visible pop-ups the window or its children own (an open calendar, the open
    // list of a combo box), the lowest first, where they stand over it.
    std::vector<HWND> owned;
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        const HWND owner = GetWindow(top, GW_OWNER);
        if (top != hWnd && owner && (owner == hWnd || IsChild(hWnd, owner)) && (StyleOf(top) & WS_VISIBLE))
            owned.insert(owned.begin(), top);
    }
    for (HWND popup : owned) {
        RECT r{};
        GetWindowRect(popup, &r);
        surfaceWidth = std::clamp<int>(r.right - window.left + 2, surfaceWidth, 4002);
        surfaceHeight = std::clamp<int>(r.bottom - window.top + 2, surfaceHeight, 4002);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, surfaceWidth, surfaceHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    HDC outline = win::CreatePictureDC(cr, POINT{1, 1});
    {
        Canvas cv(outline);
        cv.Frame(RECT{-1, -1, width + 1, height + 1}, GetSysColor(COLOR_BTNSHADOW));
    }
    win::DeletePictureDC(outline);
    PaintFrame(hWnd, cr, POINT{1, 1});
    PaintWindowTree(hWnd, cr, POINT{1 + in.x, 1 + in.y});
    for (HWND popup : owned) {
        RECT place{};
        GetWindowRect(popup, &place);
        const POINT at{1 + place.left - window.left, 1 + place.top - window.top};
        const POINT inside = ClientOffset(popup);
        PaintFrame(popup, cr, at);
        PaintWindowTree(popup, cr, POINT{at.x + inside.x, at.y + inside.y});
    }
    if (!menus.empty()) {
        HDC dc = win::CreatePictureDC(cr, POINT{0, 0});
        {
            Canvas cv(dc);
            for (const auto& [menu, box] : menus) PaintMenu(cv, menu, box);
        }
        win::DeletePictureDC(dc);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string path = file.string();
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
              cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace orv
