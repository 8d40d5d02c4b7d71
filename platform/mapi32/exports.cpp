// The exported entry points of MAPI32 (see forward.cpp). Kept apart from the platform's
// declarations, whose MAPISendMail has C++ linkage.
#include "base/wintypes.h"

struct MapiMessage;

ULONG Mapi32ForwardSendMail(ULONG_PTR session, ULONG_PTR uiParam, MapiMessage* message, ULONG flags, ULONG reserved);
HRESULT Mapi32ForwardDispatchNotifications(ULONG flags);

extern "C" __attribute__((visibility("default"))) ULONG MAPISendMail(ULONG_PTR session, ULONG_PTR uiParam,
                                                                     MapiMessage* message, ULONG flags,
                                                                     ULONG reserved) {
    return Mapi32ForwardSendMail(session, uiParam, message, flags, reserved);
}

extern "C" __attribute__((visibility("default"))) HRESULT HrDispatchNotifications(ULONG flags) {
    return Mapi32ForwardDispatchNotifications(flags);
}
