// Windows: classes, handles, window procedures, the window tree and its state. Headless:
// nothing is drawn; a window has a class, a procedure, text, style, id, parent/owner,
// children, enabled and visible state, and belongs to the thread that created it.
//
// Contract:
// - Classes: RegisterClass(Ex)W registers a class per module instance (names compare
//   case-insensitively); a second registration with the same name and instance fails with
//   ERROR_CLASS_ALREADY_EXISTS. CreateWindowExW finds the class of the given instance
//   first, then any class of that name, then the built-in classes "Edit" (win/edit.h),
//   "Button" and "Static" (win/button.h), "ListBox" and "ComboLBox" (win/listbox.h),
//   "ComboBox" (win/combobox.h), "ScrollBar" (win/scrollbar.h), "#32770" (dialog), and the
//   progress bar, up-down control and trackbar (win/commctrl.h), the month calendar
//   (win/monthcal.h), the rich edit (win/richedit.h), tool tips (win/tooltip.h).
// - CreateWindowExW sends WM_NCCREATE and WM_CREATE (CREATESTRUCTW in lParam); FALSE/-1
//   destroys the window and returns NULL. hWndParent HWND_MESSAGE makes a message-only
//   window (FindWindowExW(HWND_MESSAGE, ...) finds it, FindWindowW does not). With WS_CHILD
//   the parent is the parent and hMenu the control id; otherwise hWndParent is the owner.
//   Children keep creation order (GetWindow(GW_CHILD) is the first created; GW_HWNDNEXT
//   the next). New top-level windows go to the top.
// - DestroyWindow (only on the window's thread, else ERROR_ACCESS_DENIED) destroys owned
//   windows first, then sends WM_DESTROY to the window and then to its children (parent
//   first), then WM_NCDESTROY to the children and then to the window (children first). The
//   handle is invalid afterwards; handles are never reused. Timers of the window are killed.
// - Window text goes through WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH (DefWindowProcW keeps it).
// - A window's font: DefWindowProcW keeps the HFONT of WM_SETFONT (wParam; the redraw flag
//   asks nothing of a headless window) and answers it to WM_GETFONT (null until one is set).
//   The font is the caller's: the window neither copies nor deletes it.
// - GetWindowLongPtrW/SetWindowLongPtrW: GWLP_WNDPROC, GWLP_USERDATA, GWL_STYLE, GWL_EXSTYLE,
//   GWLP_ID, GWLP_HINSTANCE, GWLP_HWNDPARENT, and offsets into the class's extra bytes
//   (dialogs: DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER).
// - Geometry (rectangles, the frame, coordinates, updating): win/geometry.h.
// - Visible/enabled state is WS_VISIBLE/WS_DISABLED in the style. IsWindowVisible is TRUE
//   when the window and all its ancestors are visible. ShowWindow and EnableWindow send
//   WM_SHOWWINDOW and WM_ENABLE when the state changes.
// - Focus and the active window are per thread; SetFocus sends WM_KILLFOCUS and WM_SETFOCUS.
// - A thread's windows disappear when the thread ends (without further messages).
// - Context menus: DefWindowProcW turns a right click (WM_RBUTTONUP) into WM_CONTEXTMENU
//   (wParam the window, lParam the point on the screen), and the menu key (VK_APPS, when it
//   is released) or Shift+F10 (WM_SYSKEYDOWN) into WM_CONTEXTMENU at the point (-1, -1); a
//   child that leaves WM_CONTEXTMENU to DefWindowProcW passes it to its parent.
// - FindWindowW/FindWindowExW compare class names and titles case-insensitively.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBRUSH;
typedef void* HMENU;
typedef void* HFONT;

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;
typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCT;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

#define MAKEINTATOM(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#include "base/resources.h"  // MAKEINTRESOURCEW, IS_INTRESOURCE

#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L

// Dialog styles.
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L
#define DS_CONTROL 0x0400L

// Button styles, messages, states and notifications.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Edit styles, messages and notifications.
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_LIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

// Static styles.
#define SS_LEFT 0x00000000L
#define SS_ICON 0x00000003L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_CENTERIMAGE 0x00000200L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L

// Dialog command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// GetWindowLongPtr / SetWindowLongPtr indexes.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// GetAncestor.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

ORV_PLATFORM_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
ORV_PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* wc);
ORV_PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
ORV_PLATFORM_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
ORV_PLATFORM_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
ORV_PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                      LPVOID param);
ORV_PLATFORM_API BOOL DestroyWindow(HWND hWnd);
ORV_PLATFORM_API BOOL IsWindow(HWND hWnd);
ORV_PLATFORM_API LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API LRESULT CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API LRESULT DefDlgProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND hWnd, int index);
ORV_PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value);
ORV_PLATFORM_API LONG GetWindowLongW(HWND hWnd, int index);
ORV_PLATFORM_API LONG SetWindowLongW(HWND hWnd, int index, LONG value);
ORV_PLATFORM_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
ORV_PLATFORM_API HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
ORV_PLATFORM_API HWND GetParent(HWND hWnd);
ORV_PLATFORM_API HWND SetParent(HWND hWnd, HWND newParent);
ORV_PLATFORM_API HWND GetAncestor(HWND hWnd, UINT flags);
ORV_PLATFORM_API HWND GetWindow(HWND hWnd, UINT cmd);
ORV_PLATFORM_API HWND GetTopWindow(HWND hWnd);
ORV_PLATFORM_API BOOL IsChild(HWND parent, HWND hWnd);
ORV_PLATFORM_API HWND GetDlgItem(HWND hDlg, int id);
ORV_PLATFORM_API int GetDlgCtrlID(HWND hWnd);
ORV_PLATFORM_API HWND GetDesktopWindow();
ORV_PLATFORM_API BOOL SetWindowTextW(HWND hWnd, LPCWSTR text);
ORV_PLATFORM_API int GetWindowTextW(HWND hWnd, LPWSTR buffer, int maxCount);
ORV_PLATFORM_API int GetWindowTextLengthW(HWND hWnd);
ORV_PLATFORM_API int GetClassNameW(HWND hWnd, LPWSTR buffer, int maxCount);
ORV_PLATFORM_API DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId);
ORV_PLATFORM_API BOOL EnableWindow(HWND hWnd, BOOL enable);
ORV_PLATFORM_API BOOL IsWindowEnabled(HWND hWnd);
ORV_PLATFORM_API BOOL ShowWindow(HWND hWnd, int cmd);
ORV_PLATFORM_API BOOL IsWindowVisible(HWND hWnd);
ORV_PLATFORM_API BOOL IsIconic(HWND hWnd);
ORV_PLATFORM_API BOOL IsZoomed(HWND hWnd);
ORV_PLATFORM_API BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
ORV_PLATFORM_API BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
ORV_PLATFORM_API BOOL GetWindowRect(HWND hWnd, LPRECT rect);
ORV_PLATFORM_API BOOL GetClientRect(HWND hWnd, LPRECT rect);
ORV_PLATFORM_API BOOL UpdateWindow(HWND hWnd);
ORV_PLATFORM_API BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
ORV_PLATFORM_API HWND SetFocus(HWND hWnd);
ORV_PLATFORM_API HWND GetFocus();
ORV_PLATFORM_API HWND GetActiveWindow();
ORV_PLATFORM_API HWND SetActiveWindow(HWND hWnd);
ORV_PLATFORM_API HWND GetForegroundWindow();
ORV_PLATFORM_API BOOL SetForegroundWindow(HWND hWnd);
ORV_PLATFORM_API HWND GetLastActivePopup(HWND hWnd);
ORV_PLATFORM_API BOOL FlashWindow(HWND hWnd, BOOL invert);

// Dialog helpers (work on any parent window and its child controls).
ORV_PLATFORM_API BOOL EndDialog(HWND hDlg, INT_PTR result);
ORV_PLATFORM_API LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text);
ORV_PLATFORM_API UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buffer, int maxCount);
ORV_PLATFORM_API BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
ORV_PLATFORM_API UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
ORV_PLATFORM_API BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
ORV_PLATFORM_API UINT IsDlgButtonChecked(HWND hDlg, int id);
ORV_PLATFORM_API BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId);
ORV_PLATFORM_API HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous);
// The next (previous) visible, enabled control of ctl's group (the siblings from the one
// with WS_GROUP at or before it up to the next WS_GROUP), wrapping round; ctl itself when it
// is alone.
ORV_PLATFORM_API HWND GetNextDlgGroupItem(HWND hDlg, HWND ctl, BOOL previous);
// Dialog navigation for a message of the dialog or one of its controls (FALSE for other
// windows' messages, which the caller dispatches). Key messages ask the focus control
// WM_GETDLGCODE first and leave to it what it asks for: Tab / Shift+Tab move the focus along
// the tab stops (WM_NEXTDLGCTL: an edit gets its text selected); the arrows move it within
// the group (an auto radio button reached so is clicked); Enter clicks the focused push
// button, else the default button (DM_GETDEFID); Escape clicks IDCANCEL; a disabled target
// button takes nothing. A character the focus control does not want (or with Alt) is a
// mnemonic: the control whose text has "&" before that character (ignoring case) is
// clicked when it is a button (a push button through WM_COMMAND, a check or radio button
// with BM_CLICK after taking the focus), or the next tab stop after it gets the focus when
// it is a label. Everything else is translated and dispatched. TRUE: the message was handled.
ORV_PLATFORM_API BOOL IsDialogMessageW(HWND hDlg, LPMSG msg);
inline BOOL IsDialogMessage(HWND hDlg, LPMSG msg) { return IsDialogMessageW(hDlg, msg); }

// The generic names as functions and types (not macros, so that classes may have members
// of these names, as CWnd does).
typedef WNDCLASSEXW WNDCLASSEX;
typedef WNDCLASSW WNDCLASS;
inline ATOM RegisterClassEx(const WNDCLASSEXW* wc) { return RegisterClassExW(wc); }
inline ATOM RegisterClass(const WNDCLASSW* wc) { return RegisterClassW(wc); }
inline BOOL UnregisterClass(LPCWSTR name, HINSTANCE instance) { return UnregisterClassW(name, instance); }
inline BOOL GetClassInfoEx(HINSTANCE i, LPCWSTR name, WNDCLASSEXW* wc) { return GetClassInfoExW(i, name, wc); }
inline BOOL GetClassInfo(HINSTANCE i, LPCWSTR name, WNDCLASSW* wc) { return GetClassInfoW(i, name, wc); }
inline HWND CreateWindowEx(DWORD ex, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                           HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(ex, cls, name, style, x, y, w, h, parent, menu, instance, param);
}
inline HWND CreateWindowW(LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int w, int h, HWND parent, HMENU menu,
                          HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, cls, name, style, x, y, w, h, parent, menu, instance, param);
}
inline HWND CreateWindow(LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int w, int h, HWND parent, HMENU menu,
                         HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, cls, name, style, x, y, w, h, parent, menu, instance, param);
}
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(p, h, m, w, l); }
inline LRESULT DefDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLongPtrW(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrW(h, i, v); }
inline LONG GetWindowLong(HWND h, int i) { return GetWindowLongW(h, i); }
inline LONG SetWindowLong(HWND h, int i, LONG v) { return SetWindowLongW(h, i, v); }
inline HWND FindWindow(LPCWSTR cls, LPCWSTR name) { return FindWindowW(cls, name); }
inline HWND FindWindowEx(HWND p, HWND after, LPCWSTR cls, LPCWSTR name) { return FindWindowExW(p, after, cls, name); }
inline BOOL SetWindowText(HWND h, LPCWSTR text) { return SetWindowTextW(h, text); }
inline int GetWindowText(HWND h, LPWSTR buffer, int max) { return GetWindowTextW(h, buffer, max); }
inline int GetWindowTextLength(HWND h) { return GetWindowTextLengthW(h); }
inline int GetClassName(HWND h, LPWSTR buffer, int max) { return GetClassNameW(h, buffer, max); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageW(d, id, m, w, l); }
inline BOOL SetDlgItemText(HWND d, int id, LPCWSTR text) { return SetDlgItemTextW(d, id, text); }
inline UINT GetDlgItemText(HWND d, int id, LPWSTR buffer, int max) { return GetDlgItemTextW(d, id, buffer, max); }

namespace orv {
// One-shot creation hook of the calling thread: the next window this thread creates is
// handed to the hook after its handle exists and before WM_NCCREATE (the application
// framework attaches its window object there). The hook is cleared before it is called.
typedef void (*WindowCreateHook)(HWND hWnd, const CREATESTRUCTW* cs, void* context);
ORV_PLATFORM_API void SetWindowCreateHook(WindowCreateHook hook, void* context);
// End state of a window ended by EndDialog: TRUE and the result once EndDialog was called.
ORV_PLATFORM_API BOOL GetDialogEndState(HWND hDlg, INT_PTR* result);
}  // namespace orv
