// Whether anybody can answer a modal dialog of the calling thread: only its modal dialog
// handler (SetModalDialogHandler, afx/dialog.h) does, as no screen is shown. A caller that
// must not wait for ever asks nobody without one and takes the choice that changes nothing.
#pragma once

#include "base/wintypes.h"

namespace orv::afx {
ORV_PLATFORM_API bool HasModalDialogHandler();
}  // namespace orv::afx
