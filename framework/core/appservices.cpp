// Plain implementation of the application services (see appservices.h).
#include "framework/core/appservices.h"

#include "afx/winapp.h"
#include "ui/msgbox.h"

namespace orv::core {

void ShowAppError(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

}  // namespace orv::core
