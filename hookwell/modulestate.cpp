#include "hookwell/modulestate.h"

#include "framework/core/namedhandle.h"
#include "sync/syncapi.h"
#include "win/message.h"

const UINT WM_SINKEVENTDATA = RegisterWindowMessageW(L"WM_SINKEVENTDATA");
const UINT WM_DBCHANGESDATA = RegisterWindowMessageW(L"WM_DBCHANGESDATA");
const UINT WM_DBCHANGESERROR = RegisterWindowMessageW(L"WM_DBCHANGESERROR");
const UINT WM_COMBAR_BUTTON = RegisterWindowMessageW(L"WM_COMBAR_BUTTON");

namespace hookwell {

std::span<const orv::core::RegisteredMessage> ModuleMessages() {
    static const orv::core::RegisteredMessage messages[] = {
        {L"WM_SINKEVENTDATA", &WM_SINKEVENTDATA},
        {L"WM_DBCHANGESDATA", &WM_DBCHANGESDATA},
        {L"WM_DBCHANGESERROR", &WM_DBCHANGESERROR},
        {L"WM_COMBAR_BUTTON", &WM_COMBAR_BUTTON},
    };
    return messages;
}

HANDLE ExecDBChangesEvent() {
    // Made on first use (the module's load asks for it), kept for the module's lifetime.
    static const CNamedHandle event(CreateEventW(nullptr, TRUE, FALSE, kExecDBChangesEvent));
    return event.Get();
}

}  // namespace hookwell
