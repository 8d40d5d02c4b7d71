#include "framework/core/ownedbox.h"

#include "afx/winapp.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

bool ShowBoxOwnedBy(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type, UINT helpPromptId,
                    DWORD& appPromptContext, int& result) {
    if (!owner || !::IsWindow(owner) || !::IsWindowVisible(owner)) return false;
    DWORD* context = nullptr;
    DWORD ownerProcess = 0;
    ::GetWindowThreadProcessId(owner, &ownerProcess);
    if (ownerProcess == ::GetCurrentProcessId())
        context = reinterpret_cast<DWORD*>(::SendMessageW(owner, WM_HELPPROMPTADDR, 0, 0));
    if (!context) context = &appPromptContext;
    const DWORD savedContext = *context;
    if (helpPromptId != 0) *context = HID_BASE_PROMPT + helpPromptId;
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
        case MB_YESNOCANCEL:
        case MB_YESNO: type |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    result = ::MessageBoxW(owner, text, caption, type);
    *context = savedContext;
    return true;
}
