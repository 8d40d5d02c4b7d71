// The application framework in one include: command targets and message maps, windows,
// threads, the application object and dialogs.
#pragma once

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "afx/winthread.h"
#include "afx/wnd.h"
#include "afx/dialog.h"
#include "afx/imagelist.h"
