// The edit control (class "Edit", built in). Headless: the text is the window text; the
// control keeps the selection, the limit, the margins, the modified flag and one undo step.
//
// Contract:
// - Typing: WM_CHAR inserts the character over the selection (Backspace, 8, deletes the
//   selection or the character before the caret; Ctrl+A (1) selects all, Ctrl+C (3),
//   Ctrl+V (0x16), Ctrl+X (0x18) and Ctrl+Z (0x1A) copy, paste, cut and undo). Enter (13)
//   inserts "\r\n" in a multi-line edit and is ignored otherwise; Tab and other control
//   characters are ignored. WM_KEYDOWN: VK_DELETE deletes the selection or the character
//   after the caret; VK_LEFT/VK_RIGHT/VK_HOME/VK_END move the caret (Shift held: extend
//   the selection). Read-only edits take no change from the keyboard; ES_NUMBER edits take
//   digits only; text beyond the limit is refused and the parent gets EN_MAXTEXT. A refused
//   character beeps (MessageBeep MB_OK, recorded by ui/beep.h); no box is shown.
// - Each change the user makes (and EM_REPLACESEL, EM_UNDO, WM_CUT, WM_PASTE, WM_CLEAR)
//   sends the parent EN_UPDATE and then EN_CHANGE, and sets the modified flag.
//   WM_SETTEXT clears the flag and the undo step, puts the caret at 0 and (single-line
//   only) sends EN_CHANGE. WM_SETFOCUS/WM_KILLFOCUS send EN_SETFOCUS /
//   EN_KILLFOCUS.
// - Undo: one step; characters typed one after the other form one step. EM_UNDO (and
//   WM_UNDO) puts the text and selection of before the step back (undoing an undo redoes)
//   and answers TRUE (FALSE with nothing to undo); EM_CANUNDO tells whether there is a
//   step; EM_EMPTYUNDOBUFFER forgets it. EM_REPLACESEL with wParam FALSE leaves no step.
// - EM_SETSEL(start, end): -1 as start removes the selection (the caret stays), -1 as end
//   (or any value past the text) means the end; start > end is allowed (the caret is at
//   `end`). EM_GETSEL answers MAKELONG(first, last) and fills the DWORDs wParam/lParam
//   point at. EM_REPLACESEL (lParam text, null as empty) replaces the selection (cut to
//   the limit) and leaves the caret after it. EM_SCROLLCARET answers TRUE.
// - EM_LIMITTEXT (0: the maximum, 0x7FFFFFFE) limits what the user adds, not WM_SETTEXT;
//   EM_GETLIMITTEXT answers it (30000 at creation). EM_SETMARGINS (EC_LEFTMARGIN,
//   EC_RIGHTMARGIN, EC_USEFONTINFO: 3 pixels each) / EM_GETMARGINS (MAKELONG(left,
//   right)). EM_SETPASSWORDCHAR / EM_GETPASSWORDCHAR ('*' for ES_PASSWORD, else 0); a
//   password edit never copies or cuts its text. EM_SETREADONLY sets ES_READONLY.
// - WM_COPY/WM_CUT/WM_PASTE/WM_CLEAR go through the clipboard (win/clipboard.h) as text.
// - WM_GETDLGCODE answers DLGC_WANTCHARS|DLGC_HASSETSEL|DLGC_WANTARROWS, plus
//   DLGC_WANTALLKEYS for a multi-line edit.
// - A click (WM_LBUTTONDOWN) gives an enabled edit the focus; the selection stays.
// - The caret (win/geometry.h): a focused edit owns its thread's caret (made on WM_SETFOCUS,
//   destroyed on WM_KILLFOCUS), placed before the character at the moving end of the
//   selection: x the left margin plus the width of that line's text before it, y the line
//   times the character height.
#pragma once

#include "win/window.h"

#define ES_RIGHT 0x0002L
#define ES_AUTOVSCROLL 0x0040L
#define ES_NOHIDESEL 0x0100L
#define ES_WANTRETURN 0x1000L

#define EM_SCROLLCARET 0x00B7
#define EM_REPLACESEL 0x00C2
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4

#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EC_USEFONTINFO 0xFFFF

#define EN_MAXTEXT 0x0501

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
