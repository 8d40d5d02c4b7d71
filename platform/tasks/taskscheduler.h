// The task scheduler: named tasks that start a program, kept in the task store of the
// Orvantis home. Nothing here runs a task or keeps its schedule: the store only holds what
// callers set, for whoever reads it later.
//
// The store: the folder "tasks" of the home (OrvantisHome, process/process.h; made with mode
// 0700), one file "<name>.job" per task (mode 0600), written only by the task's
// IPersistFile::Save and read by Activate. A task made by NewWorkItem and never saved leaves
// no file; changes not saved leave the file as it was. Save writes a new file beside the old
// one and renames it into place, so a reader sees the old or the new task, never a part.
//
// A task's name: 1 to 200 characters, none of them "/", "\", a control character, and not
// starting with "."; another name is refused with E_INVALIDARG.
//
// ITaskScheduler (class CLSID_CTaskScheduler, in-process):
// - NewWorkItem(name, CLSID_CTask, IID_ITask, out): a new task in memory with no settings.
//   A name whose file exists: HRESULT_FROM_WIN32(ERROR_FILE_EXISTS). Another class:
//   CLASS_E_CLASSNOTAVAILABLE; another interface: E_NOINTERFACE.
// - Activate(name, IID_ITask, out): the saved task read from its file. No file:
//   COR_E_FILENOTFOUND. A file that is not a task file of this store (damaged, cut short,
//   larger than 64 KiB, not a plain file): SCHED_E_UNKNOWN_OBJECT_VERSION, with the thread's
//   error information naming the file and what is wrong with it.
// - Delete(name): removes the task's file; COR_E_FILENOTFOUND when there is none.
// - Enum(out): the names of the saved tasks (files "*.job" of the store, valid names only), in
//   name order, as of the call.
//
// ITask (also IPersistFile):
// - Set/Get of the application name, parameters, working directory and comment (texts; a null
//   text sets the empty one), the flags (TASK_FLAG_*) and the longest run in milliseconds
//   (default 72 hours). Every Get* of a text hands a new text from CoTaskMemAlloc.
// - SetAccountInformation(account, password): the account is stored; the password is never
//   stored, kept only by this object in memory (a task that needs one must be given it again
//   after Activate). GetAccountInformation: SCHED_E_ACCOUNT_INFORMATION_NOT_SET when no
//   account was set.
// - EditWorkItem(parent, reserved): there are no property pages to show; it answers what
//   SetEditWorkItemAnswer last set for the process, by default S_FALSE (closed without OK:
//   the caller saves nothing).
// - IPersistFile: IsDirty (S_OK after a change not yet saved); Save(null, ...) writes the task
//   file; Save with a file name, and Load, answer E_NOTIMPL (a task lives only in the store);
//   GetCurFile the file's path.
#pragma once

#include "com/guid.h"
#include "com/persist.h"

#ifndef COR_E_FILENOTFOUND
#define COR_E_FILENOTFOUND ((HRESULT)0x80070002L)
#endif
#ifndef SCHED_E_ACCOUNT_INFORMATION_NOT_SET
#define SCHED_E_ACCOUNT_INFORMATION_NOT_SET ((HRESULT)0x8004130FL)
#endif
#ifndef SCHED_E_UNKNOWN_OBJECT_VERSION
#define SCHED_E_UNKNOWN_OBJECT_VERSION ((HRESULT)0x80041313L)
#endif

inline constexpr DWORD TASK_FLAG_INTERACTIVE = 0x1;
inline constexpr DWORD TASK_FLAG_DELETE_WHEN_DONE = 0x2;
inline constexpr DWORD TASK_FLAG_DISABLED = 0x4;
inline constexpr DWORD TASK_FLAG_RUN_ONLY_IF_LOGGED_ON = 0x2000;

ORV_DEFINE_GUID(CLSID_CTaskScheduler, "148BD52A-A2AB-11CE-B11F-00AA00530503");
ORV_DEFINE_GUID(CLSID_CTask, "148BD520-A2AB-11CE-B11F-00AA00530503");

struct IEnumWorkItems : IUnknown {
    // Up to celt names into *names (an array from CoTaskMemAlloc of texts from CoTaskMemAlloc;
    // null when none); S_FALSE when fewer than celt were left.
    STDMETHOD(Next)(ULONG celt, LPWSTR** names, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumWorkItems** out) PURE;
};
ORV_DECLARE_IID(IEnumWorkItems, "148BD528-A2AB-11CE-B11F-00AA00530503");

struct ITask : IUnknown {
    STDMETHOD(SetApplicationName)(LPCWSTR name) PURE;
    STDMETHOD(GetApplicationName)(LPWSTR* name) PURE;
    STDMETHOD(SetParameters)(LPCWSTR parameters) PURE;
    STDMETHOD(GetParameters)(LPWSTR* parameters) PURE;
    STDMETHOD(SetWorkingDirectory)(LPCWSTR directory) PURE;
    STDMETHOD(GetWorkingDirectory)(LPWSTR* directory) PURE;
    STDMETHOD(SetComment)(LPCWSTR comment) PURE;
    STDMETHOD(GetComment)(LPWSTR* comment) PURE;
    STDMETHOD(SetAccountInformation)(LPCWSTR account, LPCWSTR password) PURE;
    STDMETHOD(GetAccountInformation)(LPWSTR* account) PURE;
    STDMETHOD(SetFlags)(DWORD flags) PURE;
    STDMETHOD(GetFlags)(DWORD* flags) PURE;
    STDMETHOD(SetMaxRunTime)(DWORD milliseconds) PURE;
    STDMETHOD(GetMaxRunTime)(DWORD* milliseconds) PURE;
    STDMETHOD(EditWorkItem)(HWND parent, DWORD reserved) PURE;
};
ORV_DECLARE_IID(ITask, "148BD524-A2AB-11CE-B11F-00AA00530503");

struct ITaskScheduler : IUnknown {
    STDMETHOD(Enum)(IEnumWorkItems** items) PURE;
    STDMETHOD(Activate)(LPCWSTR name, REFIID riid, IUnknown** out) PURE;
    STDMETHOD(Delete)(LPCWSTR name) PURE;
    STDMETHOD(NewWorkItem)(LPCWSTR name, REFCLSID rclsid, REFIID riid, IUnknown** out) PURE;
};
ORV_DECLARE_IID(ITaskScheduler, "148BD527-A2AB-11CE-B11F-00AA00530503");

// Registers the class object of CLSID_CTaskScheduler in this process (in-process context),
// so that CoCreateInstance finds it; the calling thread must have initialised COM. A second
// call answers S_FALSE. RevokeTaskSchedulerClass takes it back.
ORV_PLATFORM_API HRESULT RegisterTaskSchedulerClass();
ORV_PLATFORM_API void RevokeTaskSchedulerClass();

namespace orv::tasks {

// What ITask::EditWorkItem answers in this process (S_OK: the pages closed with OK).
ORV_PLATFORM_API void SetEditWorkItemAnswer(HRESULT answer);

}  // namespace orv::tasks
