// The rich edit's stream reader: any bytes streamed in as RTF, UTF-8 or UTF-16 text (the
// first byte picks the format); what was read is streamed out and in again unchanged.
#include <cstdlib>
#include <string>

#include "win/winuser.h"

namespace {

struct FuzzStream {
    std::string bytes;
    std::size_t at = 0;
    bool reading = true;
};

DWORD FuzzCallback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
    auto* s = reinterpret_cast<FuzzStream*>(cookie);
    if (!s->reading) {
        s->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(cb));
        *pcb = cb;
        return 0;
    }
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(cb), s->bytes.size() - s->at);
    std::copy(s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at),
              s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at + n), buffer);
    s->at += n;
    *pcb = static_cast<LONG>(n);
    return 0;
}

LRESULT Stream(HWND rich, UINT msg, WPARAM format, FuzzStream& s) {
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, &FuzzCallback};
    LRESULT r = SendMessageW(rich, msg, format, reinterpret_cast<LPARAM>(&es));
    return es.dwError ? -1 : r;
}

std::wstring Text(HWND h) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 18) return 0;
    HWND rich = CreateWindowExW(0, MSFTEDIT_CLASS, L"", ES_MULTILINE, 0, 0, 100, 100, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
    struct Closer {
        HWND h;
        ~Closer() { DestroyWindow(h); }
    } closer{rich};
    static const WPARAM kFormats[] = {SF_RTF, SF_TEXT, SF_TEXT | SF_UNICODE};
    const WPARAM format = kFormats[(data[0] & 3) % 3] | ((data[0] & 4) ? SFF_SELECTION : 0);
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 1 << 20);
    SetWindowTextW(rich, L"before");
    SendMessageW(rich, EM_SETSEL, 2, 4);
    FuzzStream in{std::string(reinterpret_cast<const char*>(data) + 1, size - 1)};
    std::size_t length = 0;
    if (orv::IsCompleteRtf(in.bytes, &length) && (length == 0 || length > in.bytes.size())) std::abort();
    if (Stream(rich, EM_STREAMIN, format, in) < 0) {
        if (Text(rich) != L"before") std::abort();  // an error leaves the content
        return 0;
    }
    const std::wstring text = Text(rich);
    for (WPARAM again : kFormats) {
        FuzzStream out;
        out.reading = false;
        if (Stream(rich, EM_STREAMOUT, again, out) < 0) std::abort();
        SetWindowTextW(rich, L"");
        out.reading = true;
        if (Stream(rich, EM_STREAMIN, again, out) < 0 || Text(rich) != text) std::abort();
    }
    return 0;
}
