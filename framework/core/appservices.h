// Services of the application object that the framework's free functions call.
//
// - ShowAppError(text): the application's error box (CSuperApp::ShowError of the module's
//   application object); in a module without one, the text in a box with an error icon and
//   an OK button through the module's message-box path (AfxMessageBox).
#pragma once

#include "base/cstring.h"

namespace orv::core {

void ShowAppError(const CString& text);

}  // namespace orv::core
