// Registration of the framework's window messages at module load.
#include "framework/core/regmessages.h"

#include "win/message.h"

const UINT TaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
const UINT WM_GRIDSELCHANGE = RegisterWindowMessageW(L"WM_GRIDSELCHANGE");
const UINT WM_GRIDCHAR = RegisterWindowMessageW(L"WM_GRIDCHAR");
const UINT WM_GRIDEDITCREATE = RegisterWindowMessageW(L"WM_GRIDEDITCREATE");
const UINT WM_GRIDEDITPOSCHANGE = RegisterWindowMessageW(L"WM_GRIDEDITPOSCHANGE");
const UINT WM_GRIDEDITDESTROY = RegisterWindowMessageW(L"WM_GRIDEDITDESTROY");
const UINT WM_SPINUP = RegisterWindowMessageW(L"WM_SPINUP");
const UINT WM_SPINDOWN = RegisterWindowMessageW(L"WM_SPINDOWN");
const UINT WM_EXTENDINGMENU = RegisterWindowMessageW(L"WM_EXTENDINGMENU");
const UINT WM_SHOWDATEPICKER = RegisterWindowMessageW(L"WM_SHOWDATEPICKER");
const UINT DPM_CHANGE = RegisterWindowMessageW(L"DPM_CHANGE");
const UINT WM_ISMSGENABLED = RegisterWindowMessageW(L"WM_ISMSGENABLED");
const UINT WM_SETCOMBOHEXTENT = RegisterWindowMessageW(L"WM_SETCOMBOHEXTENT");
const UINT WM_VALIDVALUE = RegisterWindowMessageW(L"WM_VALIDVALUE");
const UINT WM_PSH_FINISCH_CREATE = RegisterWindowMessageW(L"WM_PSH_FINISCH_CREATE");
const UINT WM_CHECKDEFBUTTON = RegisterWindowMessageW(L"WM_CHECKDEFBUTTON");
const UINT WM_ERROR_EXIT = RegisterWindowMessageW(L"WM_ERROR_EXIT");
const UINT CLN_SELCHANGE = RegisterWindowMessageW(L"CLN_SELCHANGE");
const UINT WM_LOAD_FOLDERS = RegisterWindowMessageW(L"WM_LOAD_FOLDERS");
const UINT WM_ADD_MESSAGE = RegisterWindowMessageW(L"WM_ADD_MESSAGE");
const UINT WM_SET_BUTTON_TEXT = RegisterWindowMessageW(L"WM_SET_BUTTON_TEXT");
const UINT WM_SET_USE_PROGRESS = RegisterWindowMessageW(L"WM_SET_USE_PROGRESS");
const UINT WM_INCREASE_PROGRESS_RANGE = RegisterWindowMessageW(L"WM_INCREASE_PROGRESS_RANGE");
const UINT WM_SET_PROGRESS_RANGE = RegisterWindowMessageW(L"WM_SET_PROGRESS_RANGE");
const UINT WM_SET_PROGRESS_POSITION = RegisterWindowMessageW(L"WM_SET_PROGRESS_POSITION");
const UINT WM_SHOW_REDRAW = RegisterWindowMessageW(L"WM_SHOW_REDRAW");
const UINT WM_KILL_THREAD = RegisterWindowMessageW(L"WM_KILL_THREAD");
const UINT WM_SHOW_EX = RegisterWindowMessageW(L"WM_SHOW_EX");
const UINT WM_HIDE_EX = RegisterWindowMessageW(L"WM_HIDE_EX");
const UINT WM_SHOW_CANCEL = RegisterWindowMessageW(L"WM_SHOW_CANCEL");
const UINT WM_HIDE_CANCEL = RegisterWindowMessageW(L"WM_HIDE_CANCEL");

namespace orv::core {

namespace {
const RegisteredMessage kMessages[] = {
    {L"TaskbarCreated", &TaskbarCreated},
    {L"WM_GRIDSELCHANGE", &WM_GRIDSELCHANGE},
    {L"WM_GRIDCHAR", &WM_GRIDCHAR},
    {L"WM_GRIDEDITCREATE", &WM_GRIDEDITCREATE},
    {L"WM_GRIDEDITPOSCHANGE", &WM_GRIDEDITPOSCHANGE},
    {L"WM_GRIDEDITDESTROY", &WM_GRIDEDITDESTROY},
    {L"WM_SPINUP", &WM_SPINUP},
    {L"WM_SPINDOWN", &WM_SPINDOWN},
    {L"WM_EXTENDINGMENU", &WM_EXTENDINGMENU},
    {L"WM_SHOWDATEPICKER", &WM_SHOWDATEPICKER},
    {L"DPM_CHANGE", &DPM_CHANGE},
    {L"WM_ISMSGENABLED", &WM_ISMSGENABLED},
    {L"WM_SETCOMBOHEXTENT", &WM_SETCOMBOHEXTENT},
    {L"WM_VALIDVALUE", &WM_VALIDVALUE},
    {L"WM_PSH_FINISCH_CREATE", &WM_PSH_FINISCH_CREATE},
    {L"WM_CHECKDEFBUTTON", &WM_CHECKDEFBUTTON},
    {L"WM_ERROR_EXIT", &WM_ERROR_EXIT},
    {L"CLN_SELCHANGE", &CLN_SELCHANGE},
    {L"WM_LOAD_FOLDERS", &WM_LOAD_FOLDERS},
    {L"WM_ADD_MESSAGE", &WM_ADD_MESSAGE},
    {L"WM_SET_BUTTON_TEXT", &WM_SET_BUTTON_TEXT},
    {L"WM_SET_USE_PROGRESS", &WM_SET_USE_PROGRESS},
    {L"WM_INCREASE_PROGRESS_RANGE", &WM_INCREASE_PROGRESS_RANGE},
    {L"WM_SET_PROGRESS_RANGE", &WM_SET_PROGRESS_RANGE},
    {L"WM_SET_PROGRESS_POSITION", &WM_SET_PROGRESS_POSITION},
    {L"WM_SHOW_REDRAW", &WM_SHOW_REDRAW},
    {L"WM_KILL_THREAD", &WM_KILL_THREAD},
    {L"WM_SHOW_EX", &WM_SHOW_EX},
    {L"WM_HIDE_EX", &WM_HIDE_EX},
    {L"WM_SHOW_CANCEL", &WM_SHOW_CANCEL},
    {L"WM_HIDE_CANCEL", &WM_HIDE_CANCEL},
};
}  // namespace

std::span<const RegisteredMessage> RegisteredMessages() { return kMessages; }

}  // namespace orv::core
