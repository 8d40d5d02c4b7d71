// CTaskSchedulerWrapper: adds or edits the scheduled task that starts the outside scheduler
// program, through the platform's task scheduler (tasks/taskscheduler.h). The synchronise
// page makes one on the stack for one command, hands it a fresh ITaskScheduler and calls
// AddTask once.
//
// - Attach(scheduler): the wrapper takes over the caller's reference (the one held before is
//   released); the destructor releases it.
// - AddTask(work item name, program path, parameters, task name, error):
//   1. No scheduler: FALSE, no text.
//   2. The saved task of that name is opened (Activate): an existing task. A task that is
//      not there (COR_E_FILENOTFOUND) is made new (NewWorkItem); any other failure of
//      either is the error (CheckResult) and FALSE: a damaged task file is reported as
//      such and never replaced. No task object: "Error: Can't create iTask object".
//   3. The application name is the program path; the working directory the path up to its
//      last separator ("\" or "/"), not set when it has none.
//   4. Empty parameters: the parameters dialog (CWinSchedulerParams, schedulerparamsdlg.h)
//      decides them. Its task name is preset with the task-name argument; an existing task's
//      stored parameters preset the profile, the Outlook switch, the two check boxes and,
//      when no task name was given, the task name (ReadTaskParameters, taskparams.h).
//      Anything but OK ends here with TRUE: nothing is written and a new task is dropped
//      unsaved. OK builds the string (BuildTaskParameters). Other parameters are used as
//      given, without the dialog.
//   5. SetParameters. A new task also gets the account, the longer of the user's
//      NameSamCompatible name and plain name (at most 260 characters), no password, and the
//      flag TASK_FLAG_RUN_ONLY_IF_LOGGED_ON; an existing task keeps its account and flags.
//   6. The owner window is disabled while the task's property pages are shown
//      (EditWorkItem); S_OK saves the task (IPersistFile::Save(null, FALSE)), any other
//      answer saves nothing. The owner window is enabled again and brought to the top
//      whatever happened. A failing save is an error (FALSE with its text).
//   Every failure of a task call gives FALSE and the text of CheckResult; the user's cancel
//   is no failure (TRUE).
// - CheckResult(hr, error): TRUE for a success code; otherwise FALSE with the error text
//   FormatHResultMessage(hr) (errortexts.h).
// - GetSwitchValue(parameters, switch): GetTaskSwitchValue (taskparams.h).
#pragma once

#include "afx/wnd.h"
#include "base/cstring.h"
#include "tasks/taskscheduler.h"

// The place of a path's last separator (a backslash or "/"), -1 when it has none.
int LastPathSeparator(const CString& path);

class CTaskSchedulerWrapper {
public:
    explicit CTaskSchedulerWrapper(HWND owner = nullptr) : m_owner(owner) {}
    virtual ~CTaskSchedulerWrapper();
    CTaskSchedulerWrapper(const CTaskSchedulerWrapper&) = delete;
    CTaskSchedulerWrapper& operator=(const CTaskSchedulerWrapper&) = delete;

    void Attach(ITaskScheduler* scheduler);
    ITaskScheduler* GetScheduler() const { return m_scheduler; }

    BOOL AddTask(LPCTSTR workItemName, LPCTSTR programPath, LPCTSTR parameters, LPCTSTR taskName, CString& error);
    static BOOL CheckResult(HRESULT hr, CString& error);
    static CString GetSwitchValue(LPCTSTR parameters, LPCTSTR switchText);

    HWND m_owner = nullptr;

private:
    // The dialog's choice of parameters: FALSE when the user did not choose OK.
    BOOL AskParameters(ITask* task, BOOL existing, LPCTSTR taskName, CString& parameters);
    // The account of a new task: the longer of the two user names.
    static CString CurrentAccountName();

    ITaskScheduler* m_scheduler = nullptr;
};
