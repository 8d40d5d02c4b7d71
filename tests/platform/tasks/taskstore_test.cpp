// The task scheduler over the task store of the home: tasks saved, read back, changed with and
// without saving, never saved, deleted and listed, as one table of cases; task files that do
// not parse refused with a clear error; names and arguments checked; a store folder that is a
// link not used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "support/error_text.h"
#include "support/scoped_home.h"
#include "tasks/taskfile.h"
#include "tasks/taskscheduler.h"

namespace {

namespace fs = std::filesystem;
using orv::tasks::TaskRecord;

std::wstring TakeText(LPWSTR text) {
    std::wstring out = text ? text : L"";
    CoTaskMemFree(text);
    return out;
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A home of the test's own, COM on the thread, the scheduler made through its class id.
class TaskStore : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(RegisterTaskSchedulerClass()));
        ASSERT_EQ(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                   reinterpret_cast<void**>(&m_scheduler)),
                  S_OK);
    }
    void TearDown() override {
        if (m_scheduler) m_scheduler->Release();
        RevokeTaskSchedulerClass();
        CoUninitialize();
    }

    fs::path TaskFile(const std::wstring& name) const {
        return m_home.path() / "tasks" / (orv::WideToUtf8(name) + ".job");
    }

    ITask* NewTask(const wchar_t* name) {
        IUnknown* unknown = nullptr;
        EXPECT_EQ(m_scheduler->NewWorkItem(name, CLSID_CTask, IID_ITask, &unknown), S_OK);
        return static_cast<ITask*>(unknown);
    }
    ITask* Open(const wchar_t* name) {
        IUnknown* unknown = nullptr;
        EXPECT_EQ(m_scheduler->Activate(name, IID_ITask, &unknown), S_OK);
        return static_cast<ITask*>(unknown);
    }
    static HRESULT Save(ITask* task) {
        IPersistFile* file = nullptr;
        HRESULT hr = task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (FAILED(hr)) return hr;
        hr = file->Save(nullptr, FALSE);
        file->Release();
        return hr;
    }
    static HRESULT Dirty(ITask* task) {
        IPersistFile* file = nullptr;
        HRESULT hr = task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (FAILED(hr)) return hr;
        hr = file->IsDirty();
        file->Release();
        return hr;
    }
    // Every field of the task as the object answers it.
    static TaskRecord Fields(ITask* task) {
        TaskRecord r;
        LPWSTR text = nullptr;
        EXPECT_EQ(task->GetApplicationName(&text), S_OK);
        r.application = TakeText(text);
        EXPECT_EQ(task->GetParameters(&text), S_OK);
        r.parameters = TakeText(text);
        EXPECT_EQ(task->GetWorkingDirectory(&text), S_OK);
        r.workingDirectory = TakeText(text);
        EXPECT_EQ(task->GetComment(&text), S_OK);
        r.comment = TakeText(text);
        HRESULT hr = task->GetAccountInformation(&text);
        r.hasAccount = hr == S_OK;
        if (!r.hasAccount) {
            EXPECT_EQ(hr, SCHED_E_ACCOUNT_INFORMATION_NOT_SET);
        }
        r.account = TakeText(text);
        EXPECT_EQ(task->GetFlags(&r.flags), S_OK);
        EXPECT_EQ(task->GetMaxRunTime(&r.maxRunTime), S_OK);
        return r;
    }
    std::vector<std::wstring> Listed() {
        std::vector<std::wstring> names;
        IEnumWorkItems* items = nullptr;
        EXPECT_EQ(m_scheduler->Enum(&items), S_OK);
        if (!items) return names;
        for (;;) {
            LPWSTR* batch = nullptr;
            ULONG got = 0;
            HRESULT hr = items->Next(2, &batch, &got);
            for (ULONG i = 0; i < got; ++i) names.push_back(TakeText(batch[i]));
            CoTaskMemFree(batch);
            if (hr != S_OK) break;
        }
        items->Release();
        return names;
    }

    orvtest::ScopedHome m_home{"tasks"};
    ITaskScheduler* m_scheduler = nullptr;
};

// The fields the full task is given: texts with a line break, a backslash and non-ASCII.
TaskRecord FullRecord() {
    TaskRecord r;
    r.application = L"C:\\Program Files\\Orvantis\\OVScheduler.exe";
    r.parameters = L" -p Sales -s -e -n Night";
    r.workingDirectory = L"C:\\Program Files\\Orvantis";
    r.comment = L"Nächtlich\nzweite Zeile \\ Ende";
    r.hasAccount = true;
    r.account = L"OFFICE\\grace";
    r.flags = TASK_FLAG_RUN_ONLY_IF_LOGGED_ON | TASK_FLAG_DISABLED;
    r.maxRunTime = 3600000;
    return r;
}

constexpr wchar_t kPassword[] = L"s3cret-Pa55";

void Fill(ITask* task, const TaskRecord& r) {
    EXPECT_EQ(task->SetApplicationName(r.application.c_str()), S_OK);
    EXPECT_EQ(task->SetParameters(r.parameters.c_str()), S_OK);
    EXPECT_EQ(task->SetWorkingDirectory(r.workingDirectory.c_str()), S_OK);
    EXPECT_EQ(task->SetComment(r.comment.c_str()), S_OK);
    EXPECT_EQ(task->SetAccountInformation(r.account.c_str(), kPassword), S_OK);
    EXPECT_EQ(task->SetFlags(r.flags), S_OK);
    EXPECT_EQ(task->SetMaxRunTime(r.maxRunTime), S_OK);
}

struct LifecycleCase {
    const char* name;
    std::function<void(TaskStore&)> act;  // what is done to the store
    bool saved;                           // whether "Night" has a file afterwards
    std::function<TaskRecord()> expected;  // what "Night" reads back as, when saved
    std::vector<std::wstring> listed;
};

class TaskLifecycle : public TaskStore, public ::testing::WithParamInterface<LifecycleCase> {
public:
    // Saves the full task "Night" and answers its file's bytes.
    std::string SaveFullNight() {
        ITask* task = NewTask(L"Night");
        Fill(task, FullRecord());
        EXPECT_EQ(Save(task), S_OK);
        task->Release();
        return FileBytes(TaskFile(L"Night"));
    }
};

struct LifecycleCases {
    static std::vector<LifecycleCase> All() {
        return {
            {"NewTaskSavedReadsBackEveryField",
             [](TaskStore& s) { static_cast<TaskLifecycle&>(s).SaveFullNight(); }, true, FullRecord, {L"Night"}},
            {"NewTaskNeverSavedLeavesNothing",
             [](TaskStore& s) {
                 ITask* task = static_cast<TaskLifecycle&>(s).NewTask(L"Night");
                 Fill(task, FullRecord());
                 task->Release();
             },
             false, nullptr, {}},
            {"ChangedAndSavedReadsBackTheChange",
             [](TaskStore& s) {
                 auto& t = static_cast<TaskLifecycle&>(s);
                 t.SaveFullNight();
                 ITask* task = t.Open(L"Night");
                 EXPECT_EQ(task->SetParameters(L" -n Morning"), S_OK);
                 EXPECT_EQ(task->SetFlags(0), S_OK);
                 EXPECT_EQ(TaskStore::Save(task), S_OK);
                 task->Release();
             },
             true,
             [] {
                 TaskRecord r = FullRecord();
                 r.parameters = L" -n Morning";
                 r.flags = 0;
                 return r;
             },
             {L"Night"}},
            {"ChangedAndNotSavedLeavesTheFileAsItWas",
             [](TaskStore& s) {
                 auto& t = static_cast<TaskLifecycle&>(s);
                 const std::string before = t.SaveFullNight();
                 ITask* task = t.Open(L"Night");
                 EXPECT_EQ(task->SetParameters(L" -n Morning"), S_OK);
                 EXPECT_EQ(task->SetApplicationName(L"other.exe"), S_OK);
                 task->Release();
                 EXPECT_EQ(FileBytes(t.TaskFile(L"Night")), before);
             },
             true, FullRecord, {L"Night"}},
            {"DeletedTaskIsGone",
             [](TaskStore& s) {
                 auto& t = static_cast<TaskLifecycle&>(s);
                 t.SaveFullNight();
                 EXPECT_EQ(t.m_scheduler->Delete(L"Night"), S_OK);
                 EXPECT_EQ(t.m_scheduler->Delete(L"Night"), COR_E_FILENOTFOUND);
             },
             false, nullptr, {}},
            {"EnumListsSavedTasksOnly",
             [](TaskStore& s) {
                 auto& t = static_cast<TaskLifecycle&>(s);
                 t.SaveFullNight();
                 ITask* early = t.NewTask(L"Early");
                 EXPECT_EQ(TaskStore::Save(early), S_OK);
                 early->Release();
                 ITask* unsaved = t.NewTask(L"Unsaved");
                 EXPECT_EQ(unsaved->SetApplicationName(L"x.exe"), S_OK);
                 EXPECT_EQ(t.Listed(), (std::vector<std::wstring>{L"Early", L"Night"}));
                 unsaved->Release();
                 // Files of the store that are not tasks are not listed.
                 std::ofstream(t.m_home.path() / "tasks" / "notes.txt") << "x";
                 std::ofstream(t.m_home.path() / "tasks" / ".hidden.job") << "x";
             },
             true, FullRecord, {L"Early", L"Night"}},
        };
    }
};

TEST_P(TaskLifecycle, LeavesTheStoreAsExpected) {
    const LifecycleCase& c = GetParam();
    c.act(*this);
    const fs::path file = TaskFile(L"Night");
    ASSERT_EQ(fs::exists(file), c.saved);
    EXPECT_EQ(Listed(), c.listed);
    if (!c.saved) {
        IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(m_scheduler->Activate(L"Night", IID_ITask, &unknown), COR_E_FILENOTFOUND);
        EXPECT_EQ(unknown, nullptr);
        return;
    }
    ITask* task = Open(L"Night");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(Fields(task), c.expected());
    EXPECT_EQ(Dirty(task), S_FALSE);
    task->Release();
    // Private to the user, and the account's password never written.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FileBytes(file).find(orv::WideToUtf8(kPassword)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskLifecycle, ::testing::ValuesIn(LifecycleCases::All()),
                         [](const auto& info) { return std::string(info.param.name); });

// A task file that does not parse is refused with the documented code and a description that
// names the file and the fault; nothing crashes and the file stays as it is.
TEST_F(TaskStore, DamagedTaskFileIsRefusedWithAClearError) {
    const std::string good = orv::tasks::SerializeTaskFile(FullRecord());
    const std::string cutShort = good.substr(0, good.size() - 4);
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"empty", "", L"cut short"},
        {"other first line", "OTASK9\nend\n", L"line 1: not a task file"},
        {"no end line", cutShort, L"cut short"},
        {"cut inside a line", good.substr(0, 30), L"the line has no end"},
        {"unknown setting", "OTASK1\nrunas root\nend\n", L"line 2: unknown setting \"runas\""},
        {"setting twice", "OTASK1\nflags 1\nflags 2\nend\n", L"line 3: the setting \"flags\" is given twice"},
        {"setting without value", "OTASK1\ncomment\nend\n", L"line 2: a setting without a value"},
        {"bad escape", "OTASK1\ncomment a\\tb\nend\n", L"unknown escape"},
        {"backslash at the end", "OTASK1\ncomment a\\\nend\n", L"a backslash ends the value"},
        {"invalid UTF-8", "OTASK1\ncomment \xff\xfe\nend\n", L"not valid UTF-8"},
        {"number too large", "OTASK1\nmaxruntime 4294967296\nend\n", L"maxruntime: not a number"},
        {"number with a sign", "OTASK1\nflags -1\nend\n", L"flags: not a number"},
        {"bytes after the end", good + "flags 2\n", L"bytes follow the \"end\" line"},
        {"too large", "OTASK1\ncomment " + std::string(70 * 1024, 'x') + "\nend\n", L"larger than a task file"},
    };
    fs::create_directories(m_home.path() / "tasks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(TaskFile(L"Broken"), std::ios::binary | std::ios::trunc) << c.bytes;
        IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(m_scheduler->Activate(L"Broken", IID_ITask, &unknown), SCHED_E_UNKNOWN_OBJECT_VERSION);
        EXPECT_EQ(unknown, nullptr);
        const std::wstring said = orvtest::ErrorDescription();
        EXPECT_NE(said.find(L"Broken.job"), std::wstring::npos) << orv::WideToUtf8(said);
        EXPECT_NE(said.find(c.says), std::wstring::npos) << orv::WideToUtf8(said);
        EXPECT_EQ(FileBytes(TaskFile(L"Broken")), c.bytes);
    }
    // A directory in the place of a task file.
    fs::remove(TaskFile(L"Broken"));
    fs::create_directory(TaskFile(L"Broken"));
    IUnknown* unknown = nullptr;
    EXPECT_EQ(m_scheduler->Activate(L"Broken", IID_ITask, &unknown), SCHED_E_UNKNOWN_OBJECT_VERSION);
    EXPECT_EQ(unknown, nullptr);
}

// Names that would leave the store, hide a file or clash with the store's own temporary
// files are refused by every member that takes a name; so are other classes and interfaces.
TEST_F(TaskStore, NamesAndArgumentsAreChecked) {
    const std::wstring tooLong(201, L'n');
    for (const wchar_t* name : {L"", L".hidden", L"../escape", L"a/b", L"a\\b", L"line\nbreak", tooLong.c_str()}) {
        SCOPED_TRACE(orv::WideToUtf8(name));
        IUnknown* unknown = nullptr;
        EXPECT_EQ(m_scheduler->NewWorkItem(name, CLSID_CTask, IID_ITask, &unknown), E_INVALIDARG);
        EXPECT_EQ(m_scheduler->Activate(name, IID_ITask, &unknown), E_INVALIDARG);
        EXPECT_EQ(m_scheduler->Delete(name), E_INVALIDARG);
        EXPECT_EQ(unknown, nullptr);
    }
    EXPECT_FALSE(fs::exists(m_home.path().parent_path() / "escape.job"));

    IUnknown* unknown = nullptr;
    EXPECT_EQ(m_scheduler->NewWorkItem(L"Night", CLSID_CTaskScheduler, IID_ITask, &unknown), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(m_scheduler->NewWorkItem(L"Night", CLSID_CTask, IID_IEnumWorkItems, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);

    ITask* task = NewTask(L"Night");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(Fields(task), TaskRecord{});  // nothing set: empty texts, no account, 72 hours
    EXPECT_EQ(Dirty(task), S_OK);
    EXPECT_EQ(task->SetAccountInformation(nullptr, nullptr), E_INVALIDARG);
    IPersistFile* file = nullptr;
    ASSERT_EQ(task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->Save(L"/tmp/elsewhere.job", FALSE), E_NOTIMPL);
    EXPECT_EQ(file->Save(nullptr, FALSE), S_OK);
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    file->Release();
    // A saved name is taken.
    EXPECT_EQ(m_scheduler->NewWorkItem(L"Night", CLSID_CTask, IID_ITask, &unknown),
              HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    // Nobody answers the property pages here: the answer is the one that saves nothing.
    EXPECT_EQ(task->EditWorkItem(nullptr, 0), S_FALSE);
    orv::tasks::SetEditWorkItemAnswer(S_OK);
    EXPECT_EQ(task->EditWorkItem(nullptr, 0), S_OK);
    orv::tasks::SetEditWorkItemAnswer(S_FALSE);
    task->Release();
}

// A store folder that is a link to elsewhere is not used: nothing is made, read, deleted or
// listed through it.
TEST_F(TaskStore, StoreFolderThatIsALinkIsNotUsed) {
    const fs::path elsewhere = m_home.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, m_home.path() / "tasks");
    IUnknown* unknown = nullptr;
    EXPECT_EQ(m_scheduler->NewWorkItem(L"Night", CLSID_CTask, IID_ITask, &unknown), E_ACCESSDENIED);
    EXPECT_EQ(unknown, nullptr);
    std::ofstream(elsewhere / "Night.job") << orv::tasks::SerializeTaskFile(FullRecord());
    EXPECT_EQ(m_scheduler->Activate(L"Night", IID_ITask, &unknown), COR_E_FILENOTFOUND);
    EXPECT_EQ(m_scheduler->Delete(L"Night"), COR_E_FILENOTFOUND);
    EXPECT_EQ(Listed(), std::vector<std::wstring>{});
    EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "Night.job");
}

}  // namespace
