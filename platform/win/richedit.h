// The rich edit control (classes "RICHEDIT50W" and "RichEdit20W", built in). Headless: it is
// the edit control (win/edit.h: text, selection, undo, typing, clipboard, context menu) with
// the rich edit's messages on top. It keeps no character formats: RTF streamed in gives the
// text the document shows (the project's RTF reader, mapi/rtf.h), and RTF streamed out is
// the project's RTF document of the text.
//
// Contract:
// - The text limit is 32767 at creation. EM_EXLIMITTEXT (lParam the limit, 0: 65536) sets
//   the limit of what the user adds and of what is streamed in; EM_GETLIMITTEXT answers it.
// - Notifications: EN_CHANGE and EN_UPDATE reach the parent only with ENM_CHANGE /
//   ENM_UPDATE in the event mask (none at creation); EM_SETEVENTMASK (lParam the mask)
//   answers the old mask, EM_GETEVENTMASK the mask. EN_SETFOCUS, EN_KILLFOCUS and EN_MAXTEXT
//   as the edit sends them.
// - EM_STREAMIN (wParam SF_TEXT or SF_RTF, optionally | SF_UNICODE (text only) |
//   SFF_SELECTION; lParam EDITSTREAM*): the control calls pfnCallback(dwCookie, buffer,
//   offered, &given) until it gives 0 bytes, offering kRichEditStreamChunk bytes each time.
//   SF_TEXT bytes are UTF-8 (the ANSI code page of this platform), with SF_UNICODE UTF-16LE;
//   SF_RTF bytes are an RTF document, which must begin with "{\rtf" and end with the group
//   it opens (only white space and NUL bytes after it): anything else is an error. The
//   stream ends with an error (dwError non-zero, the content unchanged, answer 0) when the
//   callback answers non-zero (dwError is that answer), gives more bytes than offered or a
//   negative count, or the stream exceeds kRichEditMaxStream bytes (dwError
//   ERROR_INVALID_DATA for the last cases and for bad RTF). Otherwise the text (line breaks
//   CR, LF or CR LF as CR LF, NUL characters dropped, lone surrogates as U+FFFD, cut to the
//   limit) replaces the content as WM_SETTEXT does (modified flag and undo cleared), or with
//   SFF_SELECTION the selection as EM_REPLACESEL does; the answer is the number of characters
//   read, dwError 0.
// - EM_STREAMOUT (same flags): the content (SFF_SELECTION: the selection) as UTF-8 text,
//   UTF-16LE text (SF_UNICODE) or an RTF document, handed to the callback in parts of at most
//   kRichEditStreamChunk bytes; a part the callback takes only partly is offered again from
//   where it stopped. A non-zero answer, taking nothing or more than handed ends it with
//   dwError set (the callback's answer, or ERROR_INVALID_DATA). Answers the characters
//   written (0 after an error).
// - EM_EXSETSEL / EM_EXGETSEL (lParam CHARRANGE*) as EM_SETSEL / EM_GETSEL. EM_CANPASTE
//   answers TRUE when the clipboard holds text (format 0, CF_TEXT or CF_UNICODETEXT).
// - A bad EDITSTREAM (null, or no callback) or format (neither SF_TEXT nor SF_RTF) answers 0.
#pragma once

#include <string_view>

#include "win/edit.h"

#define MSFTEDIT_CLASS L"RICHEDIT50W"
#define RICHEDIT_CLASSW L"RichEdit20W"
#define RICHEDIT_CLASS RICHEDIT_CLASSW

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)

#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002

#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_UNICODE 0x0010
#define SFF_SELECTION 0x8000

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

typedef DWORD (*EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

namespace orv {
inline constexpr LONG kRichEditStreamChunk = 4096;
inline constexpr std::size_t kRichEditMaxStream = 64u << 20;
// Whether bytes are an RTF document the rich edit reads (see EM_STREAMIN); `length` (when
// given) receives the document's length without what follows it.
ORV_PLATFORM_API bool IsCompleteRtf(std::string_view bytes, std::size_t* length = nullptr);
}  // namespace orv
