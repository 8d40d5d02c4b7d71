#include "ui/msgbox.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "ui/answersink.h"
#include "ui/homeboxes.h"
#include "sync/thread.h"

namespace {

using SinkState = orv::ui::AnswerSink<int, orv::MessageBoxRecord, orv::MessageBoxSink::Handler>;

SinkState& State() {
    static SinkState* state = new SinkState;  // lives until exit, used from any thread
    return *state;
}

const char* ButtonName(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDTRYAGAIN: return "Try Again";
        case IDCONTINUE: return "Continue";
        default: return "?";
    }
}

}  // namespace

namespace orv {

std::vector<int> MessageBoxSink::Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return {IDOK};
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default: return {};
    }
}

int MessageBoxSink::DefaultButton(UINT type) {
    std::vector<int> buttons = Buttons(type);
    if (buttons.empty()) return 0;
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

int MessageBoxSink::UnattendedAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
        case MB_CANCELTRYCONTINUE: return IDCANCEL;
        default: return 0;
    }
}

void MessageBoxSink::ScriptAnswers(std::initializer_list<int> answers) { State().Script(answers); }
std::size_t MessageBoxSink::PendingAnswers() { return State().Pending(); }
void MessageBoxSink::SetHandler(Handler handler) { State().SetHandler(std::move(handler)); }
std::vector<MessageBoxRecord> MessageBoxSink::Shown() { return State().Shown(); }
std::size_t MessageBoxSink::ShownCount() { return State().ShownCount(); }
void MessageBoxSink::Reset() { State().Reset(); }
void MessageBoxSink::SetEcho(bool echo) { State().SetEcho(echo); }

}  // namespace orv

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    using orv::MessageBoxSink;
    std::vector<int> buttons = MessageBoxSink::Buttons(uType);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    orv::MessageBoxRecord box;
    box.owner = hWnd;
    box.text = lpText ? lpText : L"";
    box.caption = lpCaption ? lpCaption : L"Error";
    box.type = uType;
    box.process = GetCurrentProcessId();

    MessageBoxSink::Handler handler;
    if (!State().Take(box.answer, handler)) box.answer = orv::ui::TakeHomeAnswer();
    if (box.answer == 0 && handler) box.answer = handler(box);
    if (box.answer == 0) {
        box.answer = MessageBoxSink::UnattendedAnswer(uType);
        box.unattended = true;
    }
    orv::ui::RecordHomeBox(box);
    bool echo = State().Add(box) && box.unattended;
    if (echo) {
        std::string buttonList;
        for (int b : buttons) {
            if (!buttonList.empty()) buttonList += '/';
            buttonList += ButtonName(b);
        }
        std::fprintf(stderr, "[message box] %s: %s [%s] -> %s\n", orv::WideToUtf8(box.caption).c_str(),
                     orv::WideToUtf8(box.text).c_str(), buttonList.c_str(), ButtonName(box.answer));
        std::fflush(stderr);
    }
    return box.answer;
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    std::wstring text = lpText ? orv::Utf8ToWide(lpText) : std::wstring();
    std::wstring caption = lpCaption ? orv::Utf8ToWide(lpCaption) : std::wstring();
    return MessageBoxW(hWnd, lpText ? text.c_str() : nullptr, lpCaption ? caption.c_str() : nullptr, uType);
}
