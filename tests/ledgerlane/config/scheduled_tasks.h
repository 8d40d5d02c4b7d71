// Helpers of the scheduled-task tests: the home's task store with the scheduler class
// registered and the task's property pages answering OK, a task read back whole through the
// scheduler, a task saved as an earlier configuration would have saved it, and an edit's text
// typed anew as a person replaces it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/comruntime.h"
#include "support/window_driver.h"
#include "process/process.h"
#include "tasks/taskscheduler.h"

namespace schedtest {

// What the store holds of one task; `exists` false when there is none.
struct StoredTask {
    bool exists = false;
    std::wstring application, parameters, workingDirectory, account;
    DWORD flags = 0;
};

inline std::wstring TakeTaskText(LPWSTR text) {
    std::wstring value = text ? text : L"";
    CoTaskMemFree(text);
    return value;
}

inline ITaskScheduler* NewScheduler() {
    ITaskScheduler* scheduler = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                     reinterpret_cast<void**>(&scheduler)));
    return scheduler;
}

inline StoredTask ReadStoredTask(const wchar_t* name) {
    StoredTask stored;
    ITaskScheduler* scheduler = NewScheduler();
    if (!scheduler) return stored;
    IUnknown* unknown = nullptr;
    if (scheduler->Activate(name, IID_ITask, &unknown) == S_OK && unknown) {
        auto* task = static_cast<ITask*>(unknown);
        stored.exists = true;
        LPWSTR text = nullptr;
        if (task->GetApplicationName(&text) == S_OK) stored.application = TakeTaskText(text);
        if (task->GetParameters(&text) == S_OK) stored.parameters = TakeTaskText(text);
        if (task->GetWorkingDirectory(&text) == S_OK) stored.workingDirectory = TakeTaskText(text);
        text = nullptr;
        if (task->GetAccountInformation(&text) == S_OK) stored.account = TakeTaskText(text);
        task->GetFlags(&stored.flags);
        task->Release();
    }
    scheduler->Release();
    return stored;
}

// Saves a task with these settings, as an earlier configuration left it.
inline void SaveTask(const wchar_t* name, const wchar_t* parameters, const wchar_t* account, DWORD flags,
                     const wchar_t* workingDirectory) {
    ITaskScheduler* scheduler = NewScheduler();
    ASSERT_NE(scheduler, nullptr);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, scheduler->NewWorkItem(name, CLSID_CTask, IID_ITask, &unknown));
    auto* task = static_cast<ITask*>(unknown);
    task->SetApplicationName(L"/opt/old/OVScheduler.exe");
    task->SetWorkingDirectory(workingDirectory);
    task->SetParameters(parameters);
    task->SetAccountInformation(account, nullptr);
    task->SetFlags(flags);
    IPersistFile* file = nullptr;
    ASSERT_EQ(S_OK, task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    EXPECT_EQ(S_OK, file->Save(nullptr, FALSE));
    file->Release();
    task->Release();
    scheduler->Release();
}

// The account a new task gets: the longer of the two user names.
inline std::wstring ExpectedAccount() {
    wchar_t plain[261] = {}, sam[261] = {};
    DWORD plainSize = 261;
    ULONG samSize = 261;
    if (!::GetUserNameW(plain, &plainSize)) plain[0] = 0;
    if (!::GetUserNameExW(NameSamCompatible, sam, &samSize)) sam[0] = 0;
    return std::wstring(sam).size() > std::wstring(plain).size() ? sam : plain;
}

// Replaces an edit's text as a person would: select all, delete, type.
inline void RetypeEdit(HWND edit, const std::wstring& text) {
    ::SetFocus(edit);
    orvtest::WindowDriver::PressWith({VK_CONTROL}, 'A');
    orvtest::WindowDriver::Press(VK_DELETE);
    if (!text.empty()) orvtest::WindowDriver::Type(text, edit);
}

// COM on the thread, the scheduler class registered, the property pages answering `answer`.
class TaskStoreScope {
public:
    explicit TaskStoreScope(HRESULT answer = S_OK) {
        EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        EXPECT_TRUE(SUCCEEDED(RegisterTaskSchedulerClass()));
        orv::tasks::SetEditWorkItemAnswer(answer);
    }
    ~TaskStoreScope() {
        orv::tasks::SetEditWorkItemAnswer(S_FALSE);
        RevokeTaskSchedulerClass();
        CoUninitialize();
    }
    TaskStoreScope(const TaskStoreScope&) = delete;
    TaskStoreScope& operator=(const TaskStoreScope&) = delete;
};

}  // namespace schedtest
