#include "ledgerlane/config/taskscheduler.h"

#include "com/comruntime.h"
#include "framework/core/errortexts.h"
#include "ledgerlane/config/schedulerparamsdlg.h"
#include "ledgerlane/config/taskparams.h"
#include "process/process.h"

namespace {

// A text handed out by a task (CoTaskMemAlloc), taken over.
CString TakeTaskText(LPWSTR text) {
    CString value(text ? text : L"");
    CoTaskMemFree(text);
    return value;
}

}  // namespace

int LastPathSeparator(const CString& path) {
    const int backslash = path.ReverseFind(L'\\');
    const int slash = path.ReverseFind(L'/');
    return backslash > slash ? backslash : slash;
}

CTaskSchedulerWrapper::~CTaskSchedulerWrapper() {
    if (m_scheduler) m_scheduler->Release();
}

void CTaskSchedulerWrapper::Attach(ITaskScheduler* scheduler) {
    if (m_scheduler && m_scheduler != scheduler) m_scheduler->Release();
    m_scheduler = scheduler;
}

BOOL CTaskSchedulerWrapper::CheckResult(HRESULT hr, CString& error) {
    if (SUCCEEDED(hr)) return TRUE;
    FormatHResultMessage(error, hr, orv::TextOrId());
    return FALSE;
}

CString CTaskSchedulerWrapper::GetSwitchValue(LPCTSTR parameters, LPCTSTR switchText) {
    return GetTaskSwitchValue(parameters ? parameters : L"", switchText ? switchText : L"");
}

CString CTaskSchedulerWrapper::CurrentAccountName() {
    wchar_t plain[261] = {};
    DWORD plainSize = 261;
    if (!::GetUserNameW(plain, &plainSize)) plain[0] = L'\0';
    wchar_t sam[261] = {};
    ULONG samSize = 261;
    if (!::GetUserNameExW(NameSamCompatible, sam, &samSize)) sam[0] = L'\0';
    const CString plainName(plain), samName(sam);
    return samName.GetLength() > plainName.GetLength() ? samName : plainName;
}

BOOL CTaskSchedulerWrapper::AskParameters(ITask* task, BOOL existing, LPCTSTR taskName, CString& parameters) {
    CWinSchedulerParams dialog(CWnd::FromHandle(m_owner));
    CTaskParameters values;
    values.taskName = taskName ? taskName : L"";
    if (existing) {
        LPWSTR stored = nullptr;
        if (SUCCEEDED(task->GetParameters(&stored))) {
            const CTaskParameters read = ReadTaskParameters(TakeTaskText(stored));
            values.profile = read.profile;
            values.outlookSwitch = read.outlookSwitch;
            values.startOutlook = read.startOutlook;
            values.exitAfterSync = read.exitAfterSync;
            if (values.taskName.IsEmpty()) values.taskName = read.taskName;
        }
    }
    dialog.SetValues(values);
    if (dialog.DoModal() != IDOK) return FALSE;
    parameters = BuildTaskParameters(dialog.GetValues());
    return TRUE;
}

BOOL CTaskSchedulerWrapper::AddTask(LPCTSTR workItemName, LPCTSTR programPath, LPCTSTR parameters,
                                    LPCTSTR taskName, CString& error) {
    if (!m_scheduler) return FALSE;
    IUnknown* unknown = nullptr;
    BOOL existing = FALSE;
    HRESULT hr = m_scheduler->Activate(workItemName, IID_ITask, &unknown);
    if (SUCCEEDED(hr)) {
        existing = TRUE;
    } else if (hr == COR_E_FILENOTFOUND) {
        unknown = nullptr;
        hr = m_scheduler->NewWorkItem(workItemName, CLSID_CTask, IID_ITask, &unknown);
    }
    if (!CheckResult(hr, error)) return FALSE;
    ITask* task = static_cast<ITask*>(unknown);
    if (!task) {
        error = L"Error: Can't create iTask object";
        return FALSE;
    }
    struct Release {
        ITask* task;
        ~Release() { task->Release(); }
    } release{task};

    const CString program(programPath ? programPath : L"");
    if (!CheckResult(task->SetApplicationName(program), error)) return FALSE;
    const int separator = LastPathSeparator(program);
    if (separator >= 0 && !CheckResult(task->SetWorkingDirectory(program.Left(separator)), error)) return FALSE;

    CString chosen(parameters ? parameters : L"");
    if (chosen.IsEmpty() && !AskParameters(task, existing, taskName, chosen)) return TRUE;
    if (!CheckResult(task->SetParameters(chosen), error)) return FALSE;
    if (!existing) {
        if (!CheckResult(task->SetAccountInformation(CurrentAccountName(), nullptr), error)) return FALSE;
        if (!CheckResult(task->SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON), error)) return FALSE;
    }

    if (m_owner) ::EnableWindow(m_owner, FALSE);
    BOOL saved = TRUE;
    if (task->EditWorkItem(nullptr, 0) == S_OK) {
        IPersistFile* file = nullptr;
        hr = task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            hr = file->Save(nullptr, FALSE);
            file->Release();
        }
        saved = CheckResult(hr, error);
    }
    if (m_owner) {
        ::EnableWindow(m_owner, TRUE);
        ::SetWindowPos(m_owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    return saved;
}
