// Device contexts and drawing objects of the window framework, over win/gdi.h.
//
// Contract:
// - CDC wraps an HDC (m_hDC); CDC::FromHandle answers a wrapper that does not own the handle,
//   kept per thread until the handle is released (null for a null handle). CPaintDC runs
//   BeginPaint/EndPaint for a window (the painter's context while the painter paints it),
//   CClientDC GetDC/ReleaseDC.
// - CGdiObject owns its handle: DeleteObject (and the destructor) deletes it; FromHandle of
//   CFont/CBrush (and the objects SelectObject answers) are wrappers that do not own theirs.
// - Members answer what the GDI call answers; a CDC without a context fails as GDI does for an
//   unknown one. GetTextExtent and GetTabbedTextExtent measure with the text model
//   (win/textmetrics.h).
// - CDC::CreateCompatibleDC makes a memory context the object owns: DeleteDC (and the
//   destructor) deletes it. CBitmap holds a bitmap (LoadBitmap of the calling module's
//   resources, CreateBitmap, CreateCompatibleBitmap); GetBitmap reads its size (GetObject).
#pragma once

#include "afx/wnd.h"
#include "base/cstring.h"
#include "module/module.h"
#include "win/gdi.h"
#include "win/image.h"

class ORV_PLATFORM_API CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();

    HGDIOBJ m_hObject = nullptr;

protected:
    bool m_owned = true;
    template <class T>
    friend T* TemporaryObject(HGDIOBJ handle);
};

class ORV_PLATFORM_API CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR faceName);
    // `pointSize` in tenths of a point, at 96 pixels per inch.
    BOOL CreatePointFont(int pointSize, LPCWSTR faceName);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT font);
};

class ORV_PLATFORM_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CDC;

class ORV_PLATFORM_API CBitmap : public CGdiObject {
public:
    ORV_MODULE_LOCAL BOOL LoadBitmap(UINT nIDResource);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* out) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), out); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class ORV_PLATFORM_API CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hdc);
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hdc);
    HDC Detach();

    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int savedDC) { return ::RestoreDC(m_hDC, savedDC); }
    CFont* SelectObject(CFont* font);
    CBrush* SelectObject(CBrush* brush);
    CBitmap* SelectObject(CBitmap* bitmap);
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX, sourceY, rop);
    }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    POINT SetViewportOrg(int x, int y);
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
    }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text.GetString(), text.GetLength()); }
    SIZE GetTextExtent(LPCWSTR text, int count) const;
    SIZE GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
    // Tabbed text: the width and height of GetTabbedTextExtentW / TabbedTextOutW.
    SIZE GetTabbedTextExtent(LPCWSTR text, int count, int tabCount, const int* tabStops) const {
        DWORD extent = ::GetTabbedTextExtentW(m_hDC, text, count, tabCount, tabStops);
        return SIZE{LOWORD(extent), HIWORD(extent)};
    }
    SIZE GetTabbedTextExtent(const CString& text, int tabCount, const int* tabStops) const {
        return GetTabbedTextExtent(text.GetString(), text.GetLength(), tabCount, tabStops);
    }
    SIZE TabbedTextOut(int x, int y, const CString& text, int tabCount, const int* tabStops, int tabOrigin) {
        LONG extent = ::TabbedTextOutW(m_hDC, x, y, text.GetString(), text.GetLength(), tabCount, tabStops, tabOrigin);
        return SIZE{LOWORD(extent), HIWORD(extent)};
    }
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }
    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    void DrawFocusRect(const RECT* rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom) { return ::Ellipse(m_hDC, left, top, right, bottom); }
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

    HDC m_hDC = nullptr;

private:
    bool m_memory = false;  // a memory context of CreateCompatibleDC's, deleted with the object
};

class ORV_PLATFORM_API CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd = nullptr;
};

class ORV_PLATFORM_API CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd = nullptr;
};
