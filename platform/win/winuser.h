// The window layer in one include: messages and queues, windows, timers, key state, the
// built-in controls and the clipboard.
#pragma once

#include "win/button.h"
#include "win/clipboard.h"
#include "win/combobox.h"
#include "win/edit.h"
#include "win/geometry.h"
#include "win/hook.h"
#include "win/keystate.h"
#include "win/listbox.h"
#include "win/message.h"
#include "win/scrollbar.h"
#include "win/textmetrics.h"
#include "win/timer.h"
#include "win/window.h"
// Month calendar, rich edit, tool tips and popup menus.
#include "win/menu.h"
#include "win/monthcal.h"
#include "win/richedit.h"
#include "win/tooltip.h"
// Icons and bitmaps of module resources; the notification area.
#include "win/image.h"
#include "win/notifyicon.h"
