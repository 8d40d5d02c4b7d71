// The built-in rich edit control (win/richedit.h): the edit control with the rich edit's
// messages on top.
#include "win/richedit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/textconv.h"
#include "mapi/rtf.h"
#include "win/clipboard.h"
#include "win/winimpl.h"

namespace orv {

bool IsCompleteRtf(std::string_view bytes, std::size_t* length) {
    if (bytes.substr(0, 5) != "{\\rtf") return false;
    std::size_t depth = 0, i = 0;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) break;
        } else if (c == '\\' && i + 1 < bytes.size()) {
            if (!isLetter(bytes[i + 1])) {
                ++i;  // an escaped character or a control symbol
                continue;
            }
            std::size_t word = i + 1, end = word;
            while (end < bytes.size() && isLetter(bytes[end])) ++end;
            std::size_t number = end < bytes.size() && bytes[end] == '-' ? end + 1 : end;
            unsigned long long param = 0;
            std::size_t digits = number;
            while (digits < bytes.size() && isDigit(bytes[digits]) && digits - number < 10)
                param = param * 10 + static_cast<unsigned>(bytes[digits++] - '0');
            i = digits - 1;
            // Binary data may hold any byte, braces too.
            if (bytes.substr(word, end - word) == "bin" && digits > number && bytes[end] != '-') {
                std::size_t from = digits < bytes.size() && bytes[digits] == ' ' ? digits + 1 : digits;
                if (param > bytes.size() - from) return false;
                i = from + static_cast<std::size_t>(param) - 1;
            }
        }
    }
    if (i >= bytes.size()) return false;  // cut off before its last brace
    if (length) *length = i + 1;
    for (++i; i < bytes.size(); ++i)
        if (bytes[i] != ' ' && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\t' && bytes[i] != '\0') return false;
    return true;
}

}  // namespace orv

namespace orv::winimpl {

namespace {

constexpr DWORD kRichDefaultLimit = 32767;
constexpr DWORD kRichZeroLimit = 65536;
constexpr int kRichSlot = static_cast<int>(sizeof(LONG_PTR));  // the edit's state is in slot 0

struct RichState {
    DWORD eventMask = ENM_NONE;
};

RichState* RichOf(HWND hWnd) { return reinterpret_cast<RichState*>(GetWindowLongPtrW(hWnd, kRichSlot)); }

bool IsRichEdit(HWND hWnd) {
    wchar_t cls[16] = {};
    GetClassNameW(hWnd, cls, 16);
    return CompareNoCase(cls, MSFTEDIT_CLASS) == 0 || CompareNoCase(cls, RICHEDIT_CLASSW) == 0;
}

std::wstring Content(HWND hWnd, bool selection) {
    std::wstring text = OwnText(hWnd);
    if (!selection) return text;
    DWORD first = 0, last = 0;
    EditProc(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    first = std::min<DWORD>(first, static_cast<DWORD>(text.size()));
    last = std::clamp<DWORD>(last, first, static_cast<DWORD>(text.size()));
    return text.substr(first, last - first);
}

std::string Encode(const std::wstring& text, WPARAM format) {
    if (format & SF_RTF) return orv::mapi::rtf::TextToRtf(text);
    if (format & SF_UNICODE) {
        std::u16string units = orv::WideToUtf16(text);
        std::string bytes(units.size() * 2, '\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        return bytes;
    }
    return orv::WideToUtf8(text);
}

bool DecodeRaw(const std::string& bytes, WPARAM format, std::wstring& text) {
    if (format & SF_RTF) {
        std::size_t length = 0;
        if (!orv::IsCompleteRtf(bytes, &length)) return false;
        text = orv::mapi::rtf::RtfToText(bytes.substr(0, length));
        return true;
    }
    if (format & SF_UNICODE) {
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        text = orv::Utf16ToWide(units);
        return true;
    }
    text = orv::Utf8ToWide(bytes);
    return true;
}

// Line breaks (CR, LF or CR LF) as CR LF; NUL characters dropped; what is no character (a
// lone surrogate) as U+FFFD.
std::wstring Normalized(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint32_t>(text[i]);
        if (code == 0) continue;
        if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            continue;
        }
        if (text[i] == L'\r' || text[i] == L'\n') {
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            out += L"\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The text of streamed bytes; false for bytes the format cannot read.
bool Decode(const std::string& bytes, WPARAM format, std::wstring& text) {
    if (!DecodeRaw(bytes, format, text)) return false;
    text = Normalized(text);
    return true;
}

LRESULT StreamIn(HWND hWnd, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
    es->dwError = 0;
    std::string bytes;
    std::string buffer(static_cast<std::size_t>(kRichEditStreamChunk), '\0');
    for (;;) {
        LONG given = 0;
        DWORD error = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(buffer.data()), kRichEditStreamChunk, &given);
        if (error) {
            es->dwError = error;
            return 0;
        }
        if (given < 0 || given > kRichEditStreamChunk || bytes.size() + static_cast<std::size_t>(given) > kRichEditMaxStream) {
            es->dwError = ERROR_INVALID_DATA;
            return 0;
        }
        if (given == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(given));
    }
    std::wstring text;
    if (!IsWindow(hWnd) || !Decode(bytes, format, text)) {
        es->dwError = ERROR_INVALID_DATA;
        return 0;
    }
    const DWORD limit = static_cast<DWORD>(EditProc(hWnd, EM_GETLIMITTEXT, 0, 0));
    if (format & SFF_SELECTION) {
        const std::size_t before = OwnText(hWnd).size() - Content(hWnd, true).size();
        SendMessageW(hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        return static_cast<LRESULT>(std::min<std::size_t>(text.size(), OwnText(hWnd).size() - before));
    }
    if (text.size() > limit) text.resize(limit);
    SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return static_cast<LRESULT>(text.size());
}

LRESULT StreamOut(HWND hWnd, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
    es->dwError = 0;
    const std::wstring text = Content(hWnd, (format & SFF_SELECTION) != 0);
    std::string bytes = Encode(text, format);
    std::size_t at = 0;
    while (at < bytes.size()) {
        LONG part = static_cast<LONG>(std::min<std::size_t>(bytes.size() - at, kRichEditStreamChunk));
        LONG taken = 0;
        DWORD error = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + at), part, &taken);
        if (error || taken <= 0 || taken > part) {
            es->dwError = error ? error : ERROR_INVALID_DATA;
            return 0;
        }
        at += static_cast<std::size_t>(taken);
    }
    return static_cast<LRESULT>(text.size());
}

}  // namespace

bool RichEditWants(HWND hWnd, WORD code) {
    if (code != EN_CHANGE && code != EN_UPDATE) return true;
    if (!IsRichEdit(hWnd)) return true;
    RichState* st = RichOf(hWnd);
    return st && (st->eventMask & (code == EN_CHANGE ? ENM_CHANGE : ENM_UPDATE));
}

LRESULT RichEditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        SetWindowLongPtrW(hWnd, kRichSlot, reinterpret_cast<LONG_PTR>(new RichState));
        LRESULT r = EditProc(hWnd, msg, wParam, lParam);
        EditProc(hWnd, EM_LIMITTEXT, kRichDefaultLimit, 0);
        return r;
    }
    case WM_NCDESTROY:
        delete RichOf(hWnd);
        SetWindowLongPtrW(hWnd, kRichSlot, 0);
        return EditProc(hWnd, msg, wParam, lParam);
    case EM_EXLIMITTEXT:
        return EditProc(hWnd, EM_LIMITTEXT, lParam > 0 ? static_cast<WPARAM>(lParam) : kRichZeroLimit, 0);
    case EM_SETEVENTMASK: {
        RichState* st = RichOf(hWnd);
        if (!st) return 0;
        DWORD old = st->eventMask;
        st->eventMask = static_cast<DWORD>(lParam);
        return old;
    }
    case EM_GETEVENTMASK:
        return RichOf(hWnd) ? RichOf(hWnd)->eventMask : 0;
    case EM_STREAMIN:
        return StreamIn(hWnd, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return StreamOut(hWnd, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_EXSETSEL: {
        auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        if (range) EditProc(hWnd, EM_SETSEL, static_cast<WPARAM>(range->cpMin), range->cpMax);
        return 0;
    }
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(lParam);
        DWORD first = 0, last = 0;
        EditProc(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        if (range) *range = {static_cast<LONG>(first), static_cast<LONG>(last)};
        return 0;
    }
    case EM_CANPASTE:
        return (wParam == 0 || wParam == CF_TEXT || wParam == CF_UNICODETEXT) &&
                       IsClipboardFormatAvailable(CF_UNICODETEXT)
                   ? TRUE
                   : FALSE;
    default:
        return EditProc(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
