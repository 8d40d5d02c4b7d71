// Scheduled synchronisation tasks added and edited in the home's task store through the
// parameters dialog, driven as a person would: a new task takes the chosen switches (a
// profile with a blank and a task name with a dash read back whole), an existing task opens
// with its stored switches and keeps its account and flags, a cancelled dialog or property
// pages closed without OK store nothing, and failures of the store come back as error texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../app_fixture.h"
#include "base/textconv.h"
#include "ledgerlane/config/schedulerparamsdlg.h"
#include "ledgerlane/config/taskparams.h"
#include "ledgerlane/config/taskscheduler.h"
#include "scheduled_tasks.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace scheduledtasktest {

using orvtest::WindowDriver;
using Dlg = CWinSchedulerParams;

std::wstring ControlText(HWND dialog, int id) {
    wchar_t text[256] = {};
    ::GetWindowTextW(WindowDriver::Find(dialog, id), text, 256);
    return text;
}

bool Ticked(HWND dialog, int id) {
    return ::SendMessageW(WindowDriver::Find(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(WindowDriver::Find(dialog, id)) != FALSE; }

void Retype(HWND dialog, int id, const std::wstring& text) { schedtest::RetypeEdit(WindowDriver::Find(dialog, id), text); }

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the parameters dialog showed when it opened.
struct Shown {
    int dialogs = 0;
    std::wstring taskName, profile, outlookSwitch;
    bool start = false, exit = false, taskNameEnabled = false, profileEnabled = false;
};

class ScheduledTaskTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("schedtask");
        m_store = std::make_unique<schedtest::TaskStoreScope>();
        CreateVisible(m_owner, L"Orvantis Configuration");
    }
    void TearDown() override {
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        m_store.reset();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    // AddTask through a wrapper with a fresh scheduler; `act` drives the parameters dialog.
    BOOL Add(const wchar_t* workItem, const wchar_t* program, const wchar_t* parameters, const wchar_t* taskName,
             CString& error, std::function<void(HWND)> act) {
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            ++m_shown.dialogs;
            m_shown.taskName = ControlText(dialog, Dlg::IDC_TASK_NAME);
            m_shown.profile = ControlText(dialog, Dlg::IDC_PROFILE);
            m_shown.outlookSwitch = ControlText(dialog, Dlg::IDC_OUTLOOK_SWITCH);
            m_shown.start = Ticked(dialog, Dlg::IDC_START_OUTLOOK);
            m_shown.exit = Ticked(dialog, Dlg::IDC_EXIT_AFTER_SYNC);
            m_shown.taskNameEnabled = Enabled(dialog, Dlg::IDC_TASK_NAME);
            m_shown.profileEnabled = Enabled(dialog, Dlg::IDC_PROFILE);
            if (act) act(dialog);
            else WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
        });
        CTaskSchedulerWrapper wrapper(m_owner.GetSafeHwnd());
        wrapper.Attach(schedtest::NewScheduler());
        return wrapper.AddTask(workItem, program, parameters, taskName, error);
    }
    std::filesystem::path TaskFile(const std::string& name) const { return m_home->path() / "tasks" / (name + ".job"); }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    std::unique_ptr<schedtest::TaskStoreScope> m_store;
    CWnd m_owner;
    Shown m_shown;
};

TEST_F(ScheduledTaskTest, ANewTaskTakesTheChosenSwitchesAndReadsThemBackWhole) {
    CString error;
    bool switchEditsFollowTheTick = false;
    const BOOL added = Add(L"Pre-sales", L"/opt/orvantis/bin/OVScheduler.exe", L"", L"Pre-sales", error, [&](HWND d) {
        WindowDriver::Click(WindowDriver::Find(d, Dlg::IDC_START_OUTLOOK));
        switchEditsFollowTheTick = Enabled(d, Dlg::IDC_PROFILE) && Enabled(d, Dlg::IDC_OUTLOOK_SWITCH);
        Retype(d, Dlg::IDC_PROFILE, L"My Profile");
        Retype(d, Dlg::IDC_OUTLOOK_SWITCH, L"/nocustomize /nopollmail");
        WindowDriver::Click(WindowDriver::Find(d, Dlg::IDC_EXIT_AFTER_SYNC));
        WindowDriver::SavePicture(d, "scheduler-parameters");
        WindowDriver::Click(WindowDriver::Find(d, IDOK));
    });
    EXPECT_TRUE(added) << orv::WideToUtf8(error.GetString());
    EXPECT_EQ(1, m_shown.dialogs);
    EXPECT_EQ(L"Pre-sales", m_shown.taskName);
    EXPECT_TRUE(m_shown.taskNameEnabled);
    EXPECT_FALSE(m_shown.start);
    EXPECT_FALSE(m_shown.profileEnabled);
    EXPECT_TRUE(switchEditsFollowTheTick);
    EXPECT_TRUE(::IsWindowEnabled(m_owner.GetSafeHwnd()));

    const schedtest::StoredTask stored = schedtest::ReadStoredTask(L"Pre-sales");
    ASSERT_TRUE(stored.exists);
    EXPECT_EQ(L"/opt/orvantis/bin/OVScheduler.exe", stored.application);
    EXPECT_EQ(L"/opt/orvantis/bin", stored.workingDirectory);
    EXPECT_EQ(L" -p \"My Profile\" -s -e -o \"/nocustomize /nopollmail\" -n Pre-sales", stored.parameters);
    const CTaskParameters read = ReadTaskParameters(stored.parameters.c_str());
    EXPECT_EQ(L"My Profile", std::wstring(read.profile.GetString()));
    EXPECT_EQ(L"/nocustomize /nopollmail", std::wstring(read.outlookSwitch.GetString()));
    EXPECT_EQ(L"Pre-sales", std::wstring(read.taskName.GetString()));
    EXPECT_TRUE(read.startOutlook && read.exitAfterSync);
    EXPECT_EQ(schedtest::ExpectedAccount(), stored.account);
    EXPECT_EQ(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON, stored.flags);
}

// An existing task opens with what it stored (the caller's task name before the stored one),
// gets the new program and parameters, and keeps its account, flags and, for a program path
// without a directory, its working directory.
TEST_F(ScheduledTaskTest, AnExistingTaskOpensWithItsStoredSwitchesAndKeepsItsAccount) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* callerTaskName;
        Shown shown;
        const wchar_t* written;
    } cases[] = {
        {L" -p Sales -s -e -o /nopollmail -n Night", L"",
         {1, L"Night", L"Sales", L"/nopollmail", true, true, true, true},
         L" -p \"My Profile\" -s -e -o /nopollmail -n Night"},
        {L" -p Sales -s -e -o /nopollmail -n Night", L"Day",
         {1, L"Day", L"Sales", L"/nopollmail", true, true, true, true},
         L" -p \"My Profile\" -s -e -o /nopollmail -n Day"},
        // A dash inside a value is no switch.
        {L" -p Pre-sales -n Night", L"", {1, L"Night", L"Pre-sales", L"", false, false, true, false},
         L" -p \"My Profile\" -n Night"},
        {L" -p \"My Profile\" -e", L"", {1, L"", L"My Profile", L"", false, true, false, false},
         L" -p \"My Profile\" -e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.stored) + " / " + orv::WideToUtf8(c.callerTaskName));
        ASSERT_NO_FATAL_FAILURE(schedtest::SaveTask(L"Night", c.stored, L"OFFICE\\grace", TASK_FLAG_DISABLED, L"/opt/old"));
        m_shown = Shown();
        CString error;
        const BOOL added = Add(L"Night", L"OVScheduler.exe", L"", c.callerTaskName, error, [](HWND d) {
            // The profile edit is enabled only with the tick: tick, type, untick as it was.
            const bool ticked = Ticked(d, Dlg::IDC_START_OUTLOOK);
            if (!ticked) WindowDriver::Click(WindowDriver::Find(d, Dlg::IDC_START_OUTLOOK));
            Retype(d, Dlg::IDC_PROFILE, L"My Profile");
            if (!ticked) WindowDriver::Click(WindowDriver::Find(d, Dlg::IDC_START_OUTLOOK));
            WindowDriver::Press(VK_RETURN);
        });
        EXPECT_TRUE(added) << orv::WideToUtf8(error.GetString());
        EXPECT_EQ(c.shown.taskName, m_shown.taskName);
        EXPECT_EQ(c.shown.profile, m_shown.profile);
        EXPECT_EQ(c.shown.outlookSwitch, m_shown.outlookSwitch);
        EXPECT_EQ(c.shown.start, m_shown.start);
        EXPECT_EQ(c.shown.exit, m_shown.exit);
        EXPECT_EQ(c.shown.taskNameEnabled, m_shown.taskNameEnabled);
        EXPECT_EQ(c.shown.profileEnabled, m_shown.profileEnabled);
        const schedtest::StoredTask stored = schedtest::ReadStoredTask(L"Night");
        EXPECT_EQ(c.written, stored.parameters);
        EXPECT_EQ(L"OVScheduler.exe", stored.application);
        EXPECT_EQ(L"/opt/old", stored.workingDirectory);
        EXPECT_EQ(L"OFFICE\\grace", stored.account);
        EXPECT_EQ(TASK_FLAG_DISABLED, stored.flags);
        std::filesystem::remove(TaskFile("Night"));
    }
}

// A cancelled dialog, or property pages closed without OK, store nothing: no new task, an
// existing one byte for byte as it was; the user's choice is no failure.
TEST_F(ScheduledTaskTest, NothingIsStoredWhenThePersonStops) {
    struct Case {
        const char* name;
        bool existing;
        bool cancelDialog;
    } cases[] = {
        {"new task, dialog cancelled", false, true},
        {"new task, pages closed without OK", false, false},
        {"existing task, dialog cancelled", true, true},
        {"existing task, pages closed without OK", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) {
            ASSERT_NO_FATAL_FAILURE(schedtest::SaveTask(L"Night", L" -n Night", L"grace", 0, L"/opt/old"));
        }
        const std::string before = c.existing ? FileBytes(TaskFile("Night")) : std::string();
        orv::tasks::SetEditWorkItemAnswer(c.cancelDialog ? S_OK : S_FALSE);
        CString error;
        const BOOL added = Add(L"Night", L"/opt/orvantis/OVScheduler.exe", L"", L"Night", error, [&](HWND d) {
            Retype(d, Dlg::IDC_TASK_NAME, L"Changed");
            WindowDriver::Click(WindowDriver::Find(d, c.cancelDialog ? IDCANCEL : IDOK));
        });
        EXPECT_TRUE(added);
        EXPECT_TRUE(error.IsEmpty());
        EXPECT_TRUE(::IsWindowEnabled(m_owner.GetSafeHwnd()));
        EXPECT_EQ(c.existing, std::filesystem::exists(TaskFile("Night")));
        if (c.existing) {
            EXPECT_EQ(before, FileBytes(TaskFile("Night")));
        }
        std::filesystem::remove(TaskFile("Night"));
    }
    orv::tasks::SetEditWorkItemAnswer(S_OK);
}

// Given parameters are used as they are, without the dialog.
TEST_F(ScheduledTaskTest, GivenParametersAreStoredWithoutTheDialog) {
    CString error;
    EXPECT_TRUE(Add(L"Orvantis", L"OVScheduler.exe", L" -s -n Night", L"", error, nullptr));
    EXPECT_EQ(0, m_shown.dialogs);
    const schedtest::StoredTask stored = schedtest::ReadStoredTask(L"Orvantis");
    EXPECT_EQ(L" -s -n Night", stored.parameters);
    EXPECT_EQ(L"", stored.workingDirectory);
}

TEST_F(ScheduledTaskTest, StoreFailuresComeBackAsErrorTexts) {
    // Without a scheduler: FALSE and no text.
    {
        CTaskSchedulerWrapper wrapper(m_owner.GetSafeHwnd());
        CString error;
        EXPECT_FALSE(wrapper.AddTask(L"Night", L"OVScheduler.exe", L"", L"", error));
        EXPECT_TRUE(error.IsEmpty());
    }
    // A damaged task file is reported and left as it is; a name the store cannot hold too.
    std::filesystem::create_directories(TaskFile("Night").parent_path());
    { std::ofstream(TaskFile("Night"), std::ios::binary) << "OTASK1\nparameters -n Night\n"; }
    for (const wchar_t* name : {L"Night", L"Night/Run"}) {
        SCOPED_TRACE(orv::WideToUtf8(name));
        CString error;
        EXPECT_FALSE(Add(name, L"OVScheduler.exe", L"", L"", error, nullptr));
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(0, m_shown.dialogs);
    }
    EXPECT_EQ("OTASK1\nparameters -n Night\n", FileBytes(TaskFile("Night")));
}

}  // namespace scheduledtasktest
