#include "framework/core/appservices.h"

#include "framework/core/superapp.h"
#include "ui/msgbox.h"

namespace orv::core {

void ShowAppError(const CString& text) {
    if (CSuperApp* app = GetSuperApp())
        app->ShowError(text);
    else
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

}  // namespace orv::core
