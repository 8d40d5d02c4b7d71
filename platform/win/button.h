// Buttons and static controls (classes "Button" and "Static", built in). Headless: nothing
// is drawn; a button keeps its check state, its pushed state and its images, a static its
// images.
//
// Button contract:
// - A click is WM_LBUTTONDOWN then WM_LBUTTONUP on the button (the button-down takes the
//   focus), Space pressed and released while it has the focus (WM_KEYDOWN/WM_KEYUP
//   VK_SPACE), or BM_CLICK (the click without moving the focus). A disabled button or a
//   group box takes no click. On a click an auto check box toggles, an auto three-state
//   box goes unchecked -> checked -> indeterminate -> unchecked, an auto radio button is
//   checked and the other auto radio buttons of its group (the siblings from the one
//   with WS_GROUP at or before it up to the next WS_GROUP) are unchecked; then the parent
//   gets WM_COMMAND BN_CLICKED.
//   Other key releases go to DefWindowProcW (the menu key asks for a context menu).
// - WM_LBUTTONDBLCLK: radio buttons, owner-drawn buttons and BS_NOTIFY buttons send
//   BN_DOUBLECLICKED; others take it as a button-down (the button-up then clicks).
// - BM_SETCHECK (check boxes and radio buttons only; BST_INDETERMINATE for three-state
//   boxes only) / BM_GETCHECK; BM_GETSTATE answers the check state with BST_PUSHED and
//   BST_FOCUS; BM_SETSTATE sets the pushed state. BM_SETSTYLE replaces the type bits
//   (BS_PUSHBUTTON <-> BS_DEFPUSHBUTTON). BM_SETIMAGE (wParam IMAGE_ICON or IMAGE_BITMAP)
//   answers the previous image of that kind; BM_GETIMAGE answers it.
// - BS_NOTIFY buttons send BN_SETFOCUS/BN_KILLFOCUS.
// - WM_GETDLGCODE: DLGC_BUTTON with DLGC_DEFPUSHBUTTON or DLGC_UNDEFPUSHBUTTON for push
//   buttons, DLGC_RADIOBUTTON for radio buttons; DLGC_STATIC for group boxes.
//
// Static contract: STM_SETICON/STM_GETICON and STM_SETIMAGE/STM_GETIMAGE keep the image
// (the setters answer the previous one); an SS_ICON or SS_BITMAP static created with a text
// shows the icon (LoadImage shared, default size) or bitmap of that name ("#<id>" or a name)
// of the module given at creation, the bitmap freed with the static unless replaced; SS_NOTIFY statics send STN_CLICKED on a click;
// WM_GETDLGCODE answers DLGC_STATIC.
#pragma once

#include "win/edit.h"  // DLGC_* codes
#include "win/window.h"

#define BS_OWNERDRAW 0x0000000BL
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_PUSHLIKE 0x00001000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_BITMAP 0x0000000EL
#define SS_NOTIFY 0x00000100L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
