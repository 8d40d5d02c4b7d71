// Services of the application object that the framework's free functions call. Until the
// application object exists they have a plain implementation here; the application object
// takes them over without changing any caller.
//
// - ShowAppError(text): the application's error box: the text in a box with an error icon
//   and an OK button, through the module's message-box path (AfxMessageBox).
#pragma once

#include "base/cstring.h"

namespace orv::core {

void ShowAppError(const CString& text);

}  // namespace orv::core
