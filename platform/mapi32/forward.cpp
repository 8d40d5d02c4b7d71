// MAPI32: the mail library as programs load it by name ("MAPI32.DLL" -> libMAPI32.so) to
// find its entry points with GetProcAddress. It exports MAPISendMail and
// HrDispatchNotifications with C linkage and hands each call to the platform's function of
// that name (mapi/simplemapi.h, mapi/mapix.h).
#include "mapi/mapix.h"
#include "mapi/simplemapi.h"

ULONG Mapi32ForwardSendMail(ULONG_PTR session, ULONG_PTR uiParam, MapiMessage* message, ULONG flags, ULONG reserved) {
    return ::MAPISendMail(session, uiParam, message, flags, reserved);
}

HRESULT Mapi32ForwardDispatchNotifications(ULONG flags) { return ::HrDispatchNotifications(flags); }
