// A message box owned by a window of the caller's choice (the window of Outlook, or of the
// object that runs a module), as both connection-side modules show their boxes.
//
// ShowBoxOwnedBy(owner, text, caption, type, helpPromptId, appPromptContext, result): when
// `owner` is a visible window, shows the box owned by it and puts the pressed button into
// `result`: the help-prompt context is the one the owner reports for WM_HELPPROMPTADDR when it
// belongs to this process, else `appPromptContext`; it is set to HID_BASE_PROMPT + the id
// (when one is given) for the time of the box and restored afterwards. A type without an icon
// gets the warning icon for OK and OK/Cancel and the question icon for Yes/No and
// Yes/No/Cancel. Answers false, showing nothing, when the owner is null, not a window or not
// visible.
#pragma once

#include "base/wintypes.h"

bool ShowBoxOwnedBy(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type, UINT helpPromptId,
                    DWORD& appPromptContext, int& result);
