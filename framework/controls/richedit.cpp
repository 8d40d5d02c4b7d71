#include "framework/controls/richedit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/textconv.h"
#include "framework/core/regmessages.h"
#include "framework/data/blob.h"
#include "process/globalmem.h"
#include "win/message.h"
#include "win/richedit.h"
#include "win/window.h"

namespace {

// What one stream reads from or writes to. In: `source` (null: nothing to read). Out: the
// string `text`, else the block (null: only counting) of which `room` bytes may be written.
struct RichStreamState {
    bool out = false;
    const unsigned char* source = nullptr;
    std::size_t sourceSize = 0;
    std::string* text = nullptr;
    unsigned char* block = nullptr;
    std::size_t room = 0;
    std::size_t position = 0;
    bool overflow = false;  // the control handed over more than the block could take
};

// The one callback of both directions. It never moves more than the control offers or hands
// over, never reads past the source or writes past the block's room, and reports no error.
DWORD CALLBACK RichStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done) {
    auto* state = reinterpret_cast<RichStreamState*>(cookie);
    const std::size_t count = cb > 0 ? static_cast<std::size_t>(cb) : 0;
    std::size_t moved = 0;
    if (!state->out) {
        const std::size_t left =
            state->source && state->position < state->sourceSize ? state->sourceSize - state->position : 0;
        moved = std::min(count, left);
        if (moved) std::memcpy(buffer, state->source + state->position, moved);
    } else {
        if (state->text) {
            state->text->append(reinterpret_cast<const char*>(buffer), count);
        } else if (state->block) {
            const std::size_t room = state->position < state->room ? state->room - state->position : 0;
            const std::size_t copied = std::min(count, room);
            if (copied) std::memcpy(state->block + state->position, buffer, copied);
            if (copied < count) state->overflow = true;
        }
        moved = count;  // all taken
    }
    state->position += moved;
    if (done) *done = static_cast<LONG>(moved);
    return 0;
}

// Runs one stream; true when the control reported no error.
bool RunStream(HWND window, UINT message, WPARAM format, RichStreamState& state) {
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&state), 0, &RichStreamCallback};
    ::SendMessageW(window, message, format, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError == 0;
}

// A 16-bit text as RTF source bytes: characters above U+007F as "\uN?" (a character beyond
// U+FFFF as its two surrogates), the rest as they are.
std::string RtfSourceBytes(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](long unit) {
        if (unit > 32767) unit -= 65536;
        out += "\\u";
        out += std::to_string(unit);
        out += '?';
    };
    for (const wchar_t ch : text) {
        const auto c = static_cast<char32_t>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c > 0x10FFFF) {
            escape(0xFFFD);
        } else if (c > 0xFFFF) {
            escape(static_cast<long>(0xD800 + ((c - 0x10000) >> 10)));
            escape(static_cast<long>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            escape(static_cast<long>(c));
        }
    }
    return out;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

BOOL CRichEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CRichEditCtrl::Create(style, rect, parent, id);
}

BOOL CRichEdit::ReplaceDlgItem(UINT id, CWnd* parent) {
    const HWND parentWindow = orv::afx::SafeHwnd(parent);
    if (!parentWindow || m_hWnd) return FALSE;  // a bound control never takes a second item
    const HWND item = ::GetDlgItem(parentWindow, static_cast<int>(id));
    if (!item) return FALSE;
    const auto style = static_cast<DWORD>(::GetWindowLongW(item, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongW(item, GWL_EXSTYLE));
    const HWND before = ::GetWindow(item, GW_HWNDPREV);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(item, WM_GETFONT, 0, 0));
    RECT rect{};
    ::GetWindowRect(item, &rect);
    ::MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(item);
    if (!Create(style | WS_BORDER, rect, parent, id)) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(exStyle | WS_EX_CLIENTEDGE));
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ::SetWindowPos(m_hWnd, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CRichEdit::SubclassDlgItem(UINT id, CWnd* parent) { return ReplaceDlgItem(id, parent); }

void CRichEdit::LockRedraw() {
    if (m_hWnd) SendMessage(WM_SETREDRAW, FALSE);
}

void CRichEdit::UnlockRedraw() {
    if (m_hWnd) SendMessage(WM_SETREDRAW, TRUE);
}

BOOL CRichEdit::StreamInContent(const unsigned char* rtf, std::size_t rtfSize, const unsigned char* plain,
                                std::size_t plainSize) {
    if (!m_hWnd) return FALSE;
    if (!m_plainText) {
        RichStreamState state;
        state.source = rtf;
        state.sourceSize = rtfSize;
        if (RunStream(m_hWnd, EM_STREAMIN, SF_RTF, state)) return TRUE;
    }
    RichStreamState state;  // from the start again
    state.source = plain;
    state.sourceSize = plainSize;
    return RunStream(m_hWnd, EM_STREAMIN, SF_TEXT, state) ? TRUE : FALSE;
}

BOOL CRichEdit::SetText(LPCTSTR text) {
    const std::wstring_view source = text ? std::wstring_view(text) : std::wstring_view();
    const std::string plain = orv::WideToUtf8(source);
    const std::string rtf = m_plainText ? std::string() : RtfSourceBytes(source);
    return StreamInContent(Bytes(rtf), rtf.size(), Bytes(plain), plain.size());
}

BOOL CRichEdit::SetTextFromBlob(const CBlob* blob) {
    const auto* data = blob ? static_cast<const unsigned char*>(blob->GetData()) : nullptr;
    const std::size_t size = data ? blob->GetSize() : 0;
    return StreamInContent(data, size, data, size);
}

BOOL CRichEdit::GetText(CString& text) {
    text.Empty();
    if (!m_hWnd) return FALSE;
    std::string bytes;
    RichStreamState state;
    state.out = true;
    state.text = &bytes;
    if (!RunStream(m_hWnd, EM_STREAMOUT, m_plainText ? SF_TEXT : SF_RTF, state)) return FALSE;
    text = orv::Utf8ToWide(bytes).c_str();
    return TRUE;
}

long CRichEdit::GetStreamLength() {
    if (!m_hWnd) return -1;
    RichStreamState state;  // no block: only counting
    state.out = true;
    if (!RunStream(m_hWnd, EM_STREAMOUT, m_plainText ? SF_TEXT : SF_RTF, state)) return -1;
    return static_cast<long>(state.position) + 1;
}

BOOL CRichEdit::GetTextToBlob(CBlob* target) {
    if (!target) return FALSE;
    const long length = GetStreamLength();
    if (length < 1) return FALSE;
    const HGLOBAL handle = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(length));
    if (!handle) return FALSE;
    auto* block = static_cast<unsigned char*>(::GlobalLock(handle));
    if (!block) {
        ::GlobalFree(handle);
        return FALSE;
    }
    RichStreamState state;
    state.out = true;
    state.block = block;
    state.room = static_cast<std::size_t>(length) - 1;  // the last byte stays zero
    const bool streamed = RunStream(m_hWnd, EM_STREAMOUT, m_plainText ? SF_TEXT : SF_RTF, state);
    ::GlobalUnlock(handle);
    // Cut-off content is never handed on: the target keeps what it held.
    if (streamed && !state.overflow && target->Attach(handle, 0)) return TRUE;
    ::GlobalFree(handle);
    return FALSE;
}

BOOL CRichEdit::IsMessageEnabled(UINT message) {
    if (!m_hWnd) return FALSE;
    const BOOL writable = !IsReadOnly() && IsWindowEnabled();
    switch (message) {
    case WM_CUT:
    case WM_CLEAR: return writable;
    case WM_COPY: return TRUE;
    case WM_PASTE: return writable && CanPaste(0);
    case WM_UNDO: return CanUndo();
    default: return FALSE;
    }
}

LRESULT CRichEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        ShowPrompt();
        break;
    case WM_KILLFOCUS:
        HidePrompt();
        break;
    case WM_MOUSEACTIVATE:
        if (const HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, wParam, lParam);
        break;
    default:
        if (message == WM_ISMSGENABLED && message != 0) return IsMessageEnabled(static_cast<UINT>(wParam));
        break;
    }
    return CWndControl::WindowProc(message, wParam, lParam);
}
