// The window messages the framework's windows exchange, identified by registered names.
//
// - Each id below is the value RegisterWindowMessageW gives for the name it bears; it is
//   registered once when the module is loaded (static initialisation, before the
//   application object starts) and read-only afterwards. The same name gives the same id
//   in every module of the process, so ids may be passed between modules.
// - A registration that fails leaves the id 0; nothing reports it.
// - RegisteredMessages() lists the 31 names with their ids, in a fixed order.
#pragma once

#include <span>

#include "base/wintypes.h"

extern const UINT TaskbarCreated;
extern const UINT WM_GRIDSELCHANGE;
extern const UINT WM_GRIDCHAR;
extern const UINT WM_GRIDEDITCREATE;
extern const UINT WM_GRIDEDITPOSCHANGE;
extern const UINT WM_GRIDEDITDESTROY;
extern const UINT WM_SPINUP;
extern const UINT WM_SPINDOWN;
extern const UINT WM_EXTENDINGMENU;
extern const UINT WM_SHOWDATEPICKER;
extern const UINT DPM_CHANGE;
extern const UINT WM_ISMSGENABLED;
extern const UINT WM_SETCOMBOHEXTENT;
extern const UINT WM_VALIDVALUE;
extern const UINT WM_PSH_FINISCH_CREATE;
extern const UINT WM_CHECKDEFBUTTON;
extern const UINT WM_ERROR_EXIT;
extern const UINT CLN_SELCHANGE;
extern const UINT WM_LOAD_FOLDERS;
extern const UINT WM_ADD_MESSAGE;
extern const UINT WM_SET_BUTTON_TEXT;
extern const UINT WM_SET_USE_PROGRESS;
extern const UINT WM_INCREASE_PROGRESS_RANGE;
extern const UINT WM_SET_PROGRESS_RANGE;
extern const UINT WM_SET_PROGRESS_POSITION;
extern const UINT WM_SHOW_REDRAW;
extern const UINT WM_KILL_THREAD;
extern const UINT WM_SHOW_EX;
extern const UINT WM_HIDE_EX;
extern const UINT WM_SHOW_CANCEL;
extern const UINT WM_HIDE_CANCEL;

namespace orv::core {

struct RegisteredMessage {
    const wchar_t* name;
    const UINT* id;
};

// The names this module registers at load, each with its id variable.
std::span<const RegisteredMessage> RegisteredMessages();

}  // namespace orv::core
