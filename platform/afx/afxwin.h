// The application framework in one include: command targets and message maps, windows,
// threads, the application object, dialogs, frame windows, status bars, menus and the
// standard controls.
#pragma once

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "afx/winthread.h"
#include "afx/wnd.h"
#include "afx/dialog.h"
#include "afx/frame.h"
#include "afx/menu.h"
#include "afx/imagelist.h"
#include "afx/controls.h"
// The menu button.
#include "afx/menubutton.h"
// The standard command ids.
#include "afx/cmdids.h"
// The list view and header control.
#include "afx/listctrl.h"
// Tree view and tab control wrappers.
#include "afx/treectrl.h"
// Property sheets.
#include "afx/propsheet.h"
// The common controls' wrappers (spin, slider, scroll bar, month calendar, rich edit, tool tip).
#include "afx/commonctrls.h"
// Device contexts, fonts and brushes.
#include "afx/dc.h"
