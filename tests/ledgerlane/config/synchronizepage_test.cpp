// The synchronize schedule page in the configuration sheet, driven as a person would: the
// grid shows the linked folders in their order with their directions, edits in the grid, Up
// and Down, the interval and the mode stored by Apply as the values they must be, refused
// input (an interval out of range, automatic synchronisation without a direction) storing
// nothing, and "Use Windows Scheduler" writing the selected task name's task into the home's
// task store.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../app_fixture.h"
#include "../dbi_helpers.h"
#include "base/textconv.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/foldersection.h"
#include "ledgerlane/config/schedulerparamsdlg.h"
#include "ledgerlane/config/synchronizepage.h"
#include "ledgerlane/config/taskparams.h"
#include "ledgerlane/configsheet.h"
#include "registry/winreg.h"
#include "scheduled_tasks.h"
#include "support/folderlink_writer.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace synchronizepagetest {

using orvtest::WindowDriver;
using Page = CPropPageSynchronize;

// Every value below the profile's key, as "key\name=text" lines in the registry's order.
void DumpKey(HKEY key, const std::string& path, std::vector<std::string>& lines) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[2048] = {};
        DWORD size = sizeof data - sizeof(wchar_t);
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string value = type == REG_DWORD ? std::to_string(*reinterpret_cast<const int*>(data))
                                              : orv::WideToUtf8(reinterpret_cast<const wchar_t*>(data));
        lines.push_back(path + "\\" + orv::WideToUtf8(name) + "=" + value);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        DumpKey(sub, path + "\\" + orv::WideToUtf8(name), lines);
        ::RegCloseKey(sub);
    }
}

std::vector<std::string> ProfileValues() {
    std::vector<std::string> lines;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, GetProfileRegistryPath(), 0, KEY_READ, &key) != ERROR_SUCCESS) return lines;
    DumpKey(key, "", lines);
    ::RegCloseKey(key);
    return lines;
}

std::wstring Text(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

std::string Narrow(const CString& text) { return orv::WideToUtf8(text.GetString()); }

// A link's stored value.
std::wstring Stored(const wchar_t* entryId, const wchar_t* name) {
    return AfxGetApp()->GetProfileString(GetFolderSection(entryId), name, L"(none)").GetString();
}

class SynchronizePageTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("syncpage");
        m_store = std::make_unique<schedtest::TaskStoreScope>();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        m_store.reset();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }

    // A linked folder; a null text leaves the value out.
    static void Link(const wchar_t* entryId, const wchar_t* path, const wchar_t* direction, int order,
                     const wchar_t* taskName = nullptr, int disabled = 0) {
        orvtest::FolderLinkWriter link(entryId);
        link.Link(L"OrvantisDemo", L"tasks");
        link.Text(L"FolderPath", path);
        if (direction) link.Text(L"SyncDirection", direction);
        if (order >= 0) link.Number(L"SyncOrder", order);
        if (taskName) link.Text(L"TaskName", taskName);
        if (disabled) link.Number(L"Disabled", disabled);
    }

    // Opens the sheet on the synchronize page and runs `act` there; the sheet is then
    // cancelled unless `act` answers that it ended it. `dialogs` answers the dialogs opened
    // meanwhile.
    INT_PTR RunPage(std::function<bool(CPropPageSheet&, Page&)> act, std::function<void(HWND)> dialogs = nullptr,
                    IDispatch* folders = nullptr) {
        CPropPageSheet sheet(nullptr);
        if (folders) sheet.m_synchronizePage.SetFolder(folders);
        WindowDriver::ModalAnswer answer([&](HWND window) {
            if (window != sheet.GetSafeHwnd()) {
                if (dialogs) dialogs(window);
                else WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
                return;
            }
            EXPECT_TRUE(WindowDriver::PickTab(sheet.GetTabControl()->GetSafeHwnd(), 2));
            if (!act(sheet, sheet.m_synchronizePage)) WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
        });
        const INT_PTR result = sheet.DoModal();
        m_scheduleChanged = sheet.m_synchronizePage.HasScheduleChanged();
        return result;
    }

    static std::vector<std::string> Rows(Page& page) {
        std::vector<std::string> rows;
        CDBEditGrid& grid = page.GetGrid();
        for (int row = 0; row < grid.GetCount(); ++row) {
            std::string line;
            for (int column = 0; column < 4; ++column) {
                CString cell;
                grid.GetCellText(row, column, cell);
                line += (column ? " | " : "") + Narrow(cell);
            }
            rows.push_back(line);
        }
        return rows;
    }
    static std::vector<std::string> TaskNames(Page& page) {
        std::vector<std::string> names;
        HWND combo = WindowDriver::Find(page.GetSafeHwnd(), Page::IDC_TASK_NAMES);
        const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[256] = {};
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            names.push_back(orv::WideToUtf8(text));
        }
        return names;
    }
    static void ClickCell(Page& page, int row, int column) {
        RECT cell{};
        page.GetGrid().GetCellRect(row, column, cell);
        WindowDriver::ClickPoint(page.GetGrid().GetSafeHwnd(), POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        WindowDriver::Pump();
    }
    static HWND Control(Page& page, int id) { return WindowDriver::Find(page.GetSafeHwnd(), id); }
    static bool Enabled(Page& page, int id) { return ::IsWindowEnabled(Control(page, id)) != FALSE; }
    static void Retype(HWND edit, const std::wstring& text) { schedtest::RetypeEdit(edit, text); }
    // Waits (with a generous bound) until the information edit shows a text.
    static std::wstring InformationAfterTimer(Page& page, const std::wstring& expected) {
        HWND info = Control(page, Page::IDC_INFO);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Text(info) != expected && std::chrono::steady_clock::now() < end) {
            WindowDriver::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Text(info);
    }
    static std::vector<std::wstring> BoxTexts() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    std::unique_ptr<schedtest::TaskStoreScope> m_store;
    bool m_scheduleChanged = false;
};

// Five links of seven in "SyncOrder" order (equal numbers in the registry's order; none: the
// number of links - 1), numbered 1..n; a disabled link and one without a path left out; a
// direction number past the names or below them shows "Load all"; a task name of several
// rows listed once. With automatic synchronisation off the schedule controls, the grid and
// Up / Down are disabled and the information is empty; Cancel stores nothing.
TEST_F(SynchronizePageTest, TheGridShowsTheLinksInTheirOrderAndCancelStoresNothing) {
    Link(L"0A", L"Inbox\\Alpha", L"1", 2, L"Night");
    Link(L"0B", L"Inbox\\Beta", nullptr, 0);
    Link(L"0C", L"Inbox\\Gamma", L"7", -1);
    Link(L"0D", L"Inbox\\Disabled", L"1", 0, nullptr, 1);
    Link(L"0E", L"", L"1", 0);
    Link(L"0F", L"Inbox\\Delta", L"2", 2, L"Night");
    Link(L"0G", L"Inbox\\Epsilon", L"-3", 9);
    ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", L"0,1,,45"));
    const std::vector<std::string> before = ProfileValues();
    RunPage([&](CPropPageSheet&, Page& page) {
        EXPECT_EQ((std::vector<std::string>{
                      "Inbox\\Beta | None |  | 1",
                      "Inbox\\Alpha | Store all | Night | 2",
                      "Inbox\\Delta | Load all/Store all | Night | 3",
                      "Inbox\\Gamma | Load all |  | 4",
                      "Inbox\\Epsilon | Load all |  | 5",
                  }),
                  Rows(page));
        EXPECT_EQ(L"45", Text(Control(page, Page::IDC_INTERVAL)));
        EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(page, Page::IDC_MODE_EVERY), BM_GETCHECK, 0, 0));
        for (int id : {Page::IDC_MODE_STARTUP, Page::IDC_INTERVAL, Page::IDC_USE_WINDOWS_SCHEDULER, Page::IDC_GRID,
                       Page::IDC_UP, Page::IDC_DOWN, Page::IDC_TASK_NAMES}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(Enabled(page, id));
        }
        EXPECT_EQ((std::vector<std::string>{"", "Night"}), TaskNames(page));
        EXPECT_EQ(L"", InformationAfterTimer(page, L""));
        // A change of the controls without Apply.
        WindowDriver::Click(Control(page, Page::IDC_AUTOMATIC));
        EXPECT_TRUE(Enabled(page, Page::IDC_GRID));
        return false;
    });
    EXPECT_EQ(before, ProfileValues());
}

// Edits as a person makes them, then Apply: the order, the directions (a stored 7 back as 0),
// the task names without blanks and the schedule are stored.
TEST_F(SynchronizePageTest, GridEditsMovesAndTheScheduleAreStoredByApply) {
    Link(L"0A", L"Inbox\\Alpha", L"1", 2, L"Night");
    Link(L"0B", L"Inbox\\Beta", nullptr, 0);
    Link(L"0C", L"Inbox\\Gamma", L"7", -1);
    Link(L"0F", L"Inbox\\Delta", L"2", 2);
    ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", L"1,5,,0"));
    RunPage([&](CPropPageSheet& sheet, Page& page) {
        // "1,5,,0" reads as automatic on, mode 0, 60 minutes.
        EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(page, Page::IDC_MODE_STARTUP), BM_GETCHECK, 0, 0));
        EXPECT_EQ(L"60", Text(Control(page, Page::IDC_INTERVAL)));
        EXPECT_EQ(L"Sync. will start on Outlook start up", InformationAfterTimer(page, L"Sync. will start on Outlook start up"));
        // Up and Down follow the selected row.
        ClickCell(page, 0, Page::kColFolder);
        EXPECT_FALSE(Enabled(page, Page::IDC_UP));
        EXPECT_TRUE(Enabled(page, Page::IDC_DOWN));
        ClickCell(page, 3, Page::kColFolder);
        EXPECT_TRUE(Enabled(page, Page::IDC_UP));
        EXPECT_FALSE(Enabled(page, Page::IDC_DOWN));
        // Gamma up before Delta: the numbers stay with the places.
        WindowDriver::Click(Control(page, Page::IDC_UP));
        // Beta's direction and task name.
        ClickCell(page, 0, Page::kColDirection);
        auto* combo = dynamic_cast<CComboBoxCtrl*>(page.GetGrid().GetCellEditor());
        EXPECT_NE(combo, nullptr);
        if (!combo) return false;
        EXPECT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"Store all/Load all"));
        // The first key takes the focus into the cell's editor.
        ClickCell(page, 0, Page::kColTaskName);
        WindowDriver::Type(L"N");
        WindowDriver::Type(L"ight run");
        WindowDriver::Press(VK_TAB);
        EXPECT_EQ((std::vector<std::string>{
                      "Inbox\\Beta | Store all/Load all | Night run | 1",
                      "Inbox\\Alpha | Store all | Night | 2",
                      "Inbox\\Gamma | Load all |  | 3",
                      "Inbox\\Delta | Load all/Store all |  | 4",
                  }),
                  Rows(page));
        EXPECT_EQ((std::vector<std::string>{"Nightrun", "Night", ""}), TaskNames(page));
        EXPECT_TRUE(Enabled(page, Page::IDC_TASK_NAMES));
        // Every 30 minutes, then the outside scheduler.
        WindowDriver::Click(Control(page, Page::IDC_MODE_EVERY));
        Retype(Control(page, Page::IDC_INTERVAL), L"30");
        EXPECT_EQ(L"Sync. will start every 30 minutes.(max.1440 minutes)",
                  InformationAfterTimer(page, L"Sync. will start every 30 minutes.(max.1440 minutes)"));
        WindowDriver::Click(Control(page, Page::IDC_MODE_EXTERN));
        const std::wstring extern_ =
            L"Start the System scheduler and enter OVScheduler.exe as task to run.(OVScheduler.exe)";
        EXPECT_EQ(extern_, InformationAfterTimer(page, extern_));
        WindowDriver::SavePicture(sheet.GetSafeHwnd(), "synchronize-schedule-page");
        WindowDriver::Click(WindowDriver::Find(sheet.GetSafeHwnd(), ID_APPLY_NOW));
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_TRUE(::IsWindow(sheet.GetSafeHwnd()));
        return false;
    });
    EXPECT_TRUE(m_scheduleChanged);
    EXPECT_EQ(L"1,2,,30", std::wstring(ReadSettingsText(SettingsSection::Settings, L"Synchronize").GetString()));
    EXPECT_EQ(3, PeekSettingsInt(SettingsSection::Settings, L"SynchronizeGridSortCol"));
    EXPECT_EQ(0, PeekSettingsInt(SettingsSection::Settings, L"SynchronizeGridSortType"));
    struct Want {
        const wchar_t* entryId;
        const wchar_t* direction;
        int order;
        const wchar_t* taskName;
    } wants[] = {{L"0B", L"3", 1, L"Nightrun"}, {L"0A", L"1", 2, L"Night"}, {L"0C", L"0", 3, L""}, {L"0F", L"2", 4, L""}};
    for (const Want& w : wants) {
        SCOPED_TRACE(orv::WideToUtf8(w.entryId));
        EXPECT_EQ(w.direction, Stored(w.entryId, L"SyncDirection"));
        EXPECT_EQ(w.order, static_cast<int>(AfxGetApp()->GetProfileInt(GetFolderSection(w.entryId), L"SyncOrder", -1)));
        EXPECT_EQ(w.taskName, Stored(w.entryId, L"TaskName"));
    }
}

// The stored schedule as the controls show it: missing or empty is automatic off, mode 0,
// 60 minutes; a mode past 2 is 0, an interval outside 1..1440 is 60. A sort chosen by a click
// on a header is kept by Apply and shown again.
TEST_F(SynchronizePageTest, TheStoredScheduleAndSortAreShownAsStored) {
    Link(L"0A", L"Inbox\\Beta", L"1", 0);
    Link(L"0B", L"Inbox\\Alpha", L"0", 1);
    struct Case {
        const wchar_t* stored;  // null: none
        bool automatic;
        int modeButton;
        const wchar_t* interval;
    } cases[] = {
        {nullptr, false, Page::IDC_MODE_STARTUP, L"60"},
        {L"", false, Page::IDC_MODE_STARTUP, L"60"},
        {L"1,5,,0", true, Page::IDC_MODE_STARTUP, L"60"},
        {L"1,2,,30", true, Page::IDC_MODE_EXTERN, L"30"},
        {L"0,1,,1441", false, Page::IDC_MODE_EVERY, L"60"},
        {L"1,1", true, Page::IDC_MODE_EVERY, L"60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? orv::WideToUtf8(c.stored) : "none");
        if (c.stored) ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", c.stored));
        else AfxGetApp()->WriteProfileString(L"Settings", L"Synchronize", nullptr);
        RunPage([&](CPropPageSheet&, Page& page) {
            EXPECT_EQ(c.automatic ? BST_CHECKED : BST_UNCHECKED,
                      ::SendMessageW(Control(page, Page::IDC_AUTOMATIC), BM_GETCHECK, 0, 0));
            EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(page, c.modeButton), BM_GETCHECK, 0, 0));
            EXPECT_EQ(c.interval, Text(Control(page, Page::IDC_INTERVAL)));
            return false;
        });
    }
    // A click on the "Folder" header sorts by it; Apply keeps the sort.
    RunPage([&](CPropPageSheet& sheet, Page& page) {
        HWND header = reinterpret_cast<HWND>(page.GetGrid().SendMessage(LVM_GETHEADER));
        RECT item{};
        ::SendMessageW(header, HDM_GETITEMRECT, Page::kColFolder, reinterpret_cast<LPARAM>(&item));
        WindowDriver::ClickPoint(header, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        WindowDriver::Pump();
        EXPECT_EQ((std::vector<std::string>{"Inbox\\Alpha | Load all |  | 2", "Inbox\\Beta | Store all |  | 1"}),
                  Rows(page));
        WindowDriver::Click(WindowDriver::Find(sheet.GetSafeHwnd(), IDOK));
        return true;
    });
    EXPECT_EQ(0, PeekSettingsInt(SettingsSection::Settings, L"SynchronizeGridSortCol"));
    EXPECT_EQ(0, PeekSettingsInt(SettingsSection::Settings, L"SynchronizeGridSortType"));
    RunPage([&](CPropPageSheet&, Page& page) {
        EXPECT_EQ((std::vector<std::string>{"Inbox\\Alpha | Load all |  | 2", "Inbox\\Beta | Store all |  | 1"}),
                  Rows(page));
        return false;
    });
}

// Refused input: a clear message, the page stays, nothing is stored. Accepted input for
// comparison: automatic off with every direction "None", blanks-only task names.
TEST_F(SynchronizePageTest, RefusedInputShowsWhyAndStoresNothing) {
    struct Case {
        const char* name;
        bool withLinks;
        bool automaticOn;
        const wchar_t* interval;
        const wchar_t* message;         // null: accepted
        const wchar_t* storedSchedule;  // when accepted
    } cases[] = {
        {"interval 0", true, true, L"0", L"Please enter an integer between 1 and 1440.", nullptr},
        {"interval 1441", true, true, L"1441", L"Please enter an integer between 1 and 1440.", nullptr},
        {"interval -5", true, false, L"-5", L"Please enter an integer between 1 and 1440.", nullptr},
        {"interval empty", true, true, L"", L"Please enter an integer.", nullptr},
        {"interval not a number", true, true, L"ten", L"Please enter an integer.", nullptr},
        {"automatic, every direction None", true, true, L"60", L"You must set folder(s) sync direction!", nullptr},
        {"automatic, no linked folder", false, true, L"60", L"You must set folder(s) sync direction!", nullptr},
        {"not automatic, every direction None", true, false, L"1440", nullptr, L"0,0,,1440"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, GetProfileRegistryPath());
        if (c.withLinks) {
            Link(L"0A", L"Inbox\\Alpha", L"4", 0, L"Night");
            Link(L"0B", L"Inbox\\Beta", nullptr, 1);
        }
        ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", L"0,0,,60"));
        const std::vector<std::string> before = ProfileValues();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        RunPage([&](CPropPageSheet& sheet, Page& page) {
            if (c.automaticOn) WindowDriver::Click(Control(page, Page::IDC_AUTOMATIC));
            // A task name of blanks only is no name.
            if (c.withLinks) {
                ClickCell(page, 1, Page::kColTaskName);
                WindowDriver::Type(L" ");
                WindowDriver::Type(L"  ");
                WindowDriver::Press(VK_TAB);
            }
            Retype(Control(page, Page::IDC_INTERVAL), c.interval);
            WindowDriver::Click(WindowDriver::Find(sheet.GetSafeHwnd(), IDOK));
            if (!c.message) return true;
            EXPECT_TRUE(::IsWindow(sheet.GetSafeHwnd()));
            EXPECT_EQ(2, sheet.GetActiveIndex());
            // Another tab is refused too.
            WindowDriver::PickTab(sheet.GetTabControl()->GetSafeHwnd(), 0);
            EXPECT_EQ(2, sheet.GetActiveIndex());
            return false;
        });
        if (c.message) {
            ASSERT_FALSE(BoxTexts().empty());
            EXPECT_EQ(c.message, BoxTexts().front());
            EXPECT_EQ(before, ProfileValues());
        } else {
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_EQ(c.storedSchedule,
                      std::wstring(ReadSettingsText(SettingsSection::Settings, L"Synchronize").GetString()));
            EXPECT_EQ(L"4", Stored(L"0A", L"SyncDirection"));
            EXPECT_EQ(L"", Stored(L"0B", L"TaskName"));
        }
    }
}

// "Use Windows Scheduler" with the task name "Pre-sales" selected: the parameters dialog
// preset with it; Cancel stores no task, OK the task with the chosen switches; opened again
// the dialog shows the stored profile whole. The mode becomes the outside scheduler's.
TEST_F(SynchronizePageTest, UseWindowsSchedulerStoresTheSelectedTaskNamesTask) {
    Link(L"0A", L"Inbox\\Alpha", L"1", 0, L"Pre-sales");
    Link(L"0B", L"Inbox\\Beta", L"0", 1);
    ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", L"1,0,,60"));
    std::vector<std::wstring> shown;
    int round = 0;
    const INT_PTR result = RunPage(
        [&](CPropPageSheet& sheet, Page& page) {
            EXPECT_EQ((std::vector<std::string>{"Pre-sales", ""}), TaskNames(page));
            HWND button = Control(page, Page::IDC_USE_WINDOWS_SCHEDULER);
            WindowDriver::Click(button);  // cancelled
            EXPECT_FALSE(schedtest::ReadStoredTask(L"Pre-sales").exists);
            EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(page, Page::IDC_MODE_EXTERN), BM_GETCHECK, 0, 0));
            WindowDriver::Click(button);  // OK
            WindowDriver::Click(button);  // shows what was stored, cancelled
            EXPECT_TRUE(::IsWindowEnabled(sheet.GetSafeHwnd()));
            EXPECT_TRUE(::IsWindowEnabled(WindowDriver::Find(sheet.GetSafeHwnd(), IDOK)));
            WindowDriver::Click(WindowDriver::Find(sheet.GetSafeHwnd(), IDOK));
            return true;
        },
        [&](HWND dialog) {
            using Dlg = CWinSchedulerParams;
            ++round;
            shown.push_back(Text(WindowDriver::Find(dialog, Dlg::IDC_TASK_NAME)) + L"|" +
                            Text(WindowDriver::Find(dialog, Dlg::IDC_PROFILE)));
            if (round != 2) {
                WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
                return;
            }
            WindowDriver::Click(WindowDriver::Find(dialog, Dlg::IDC_START_OUTLOOK));
            Retype(WindowDriver::Find(dialog, Dlg::IDC_PROFILE), L"My Profile");
            WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
        });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ((std::vector<std::wstring>{L"Pre-sales|", L"Pre-sales|", L"Pre-sales|My Profile"}), shown);
    const schedtest::StoredTask stored = schedtest::ReadStoredTask(L"Pre-sales");
    ASSERT_TRUE(stored.exists);
    EXPECT_EQ(L"OVScheduler.exe", stored.application);
    EXPECT_EQ(L" -p \"My Profile\" -s -n Pre-sales", stored.parameters);
    const CTaskParameters read = ReadTaskParameters(stored.parameters.c_str());
    EXPECT_EQ(L"My Profile", std::wstring(read.profile.GetString()));
    EXPECT_EQ(L"Pre-sales", std::wstring(read.taskName.GetString()));
    EXPECT_EQ(L"1,2,,60", std::wstring(ReadSettingsText(SettingsSection::Settings, L"Synchronize").GetString()));
}

// Without the scheduler class the page says so and keeps its mode.
TEST_F(SynchronizePageTest, AMissingTaskSchedulerIsReportedAndChangesNothing) {
    Link(L"0A", L"Inbox\\Alpha", L"1", 0);
    ASSERT_TRUE(WriteSettingsText(SettingsSection::Settings, L"Synchronize", L"1,1,,60"));
    RevokeTaskSchedulerClass();
    RunPage([&](CPropPageSheet&, Page& page) {
        WindowDriver::Click(Control(page, Page::IDC_USE_WINDOWS_SCHEDULER));
        EXPECT_EQ(BST_CHECKED, ::SendMessageW(Control(page, Page::IDC_MODE_EVERY), BM_GETCHECK, 0, 0));
        return false;
    });
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::wstring::npos, BoxTexts()[0].find(L"Error: Can't create instance of ITaskScheduler"));
    ASSERT_TRUE(SUCCEEDED(RegisterTaskSchedulerClass()));
}

// The scheduler program: beside the module when it is there, else the bare name.
TEST_F(SynchronizePageTest, TheSchedulerProgramIsFoundBesideTheModule) {
    const std::filesystem::path dir = m_home->path() / "bin";
    std::filesystem::create_directories(dir);
    const CString module = CString((dir / "libLedgerlane.so").wstring().c_str());
    EXPECT_EQ(L"OVScheduler.exe", std::wstring(Page::FindSchedulerProgram(module).GetString()));
    { std::ofstream((dir / "OVScheduler.exe").string()) << "#!/bin/sh\n"; }
    EXPECT_EQ((dir / "OVScheduler.exe").wstring(), std::wstring(Page::FindSchedulerProgram(module).GetString()));
    EXPECT_EQ(L"OVScheduler.exe", std::wstring(Page::FindSchedulerProgram(L"libLedgerlane.so").GetString()));
}

// With the Outlook namespace held, a link whose folder cannot be found is left out unless it
// is a shared mailbox's.
TEST_F(SynchronizePageTest, LinksOfFoldersOutlookCannotFindAreLeftOutUnlessShared) {
    dbitest::TaskFolder outlook;
    ASSERT_NO_FATAL_FAILURE(outlook.Open("syncpage"));
    Link(outlook.entryId.c_str(), L"Inbox\\Linked", L"1", 0);
    Link(L"00FF01", L"(Shared) Ann\\Tasks", L"0", 1);
    Link(L"00FF02", L"Inbox\\Gone", L"0", 2);
    oltest::Obj folders = outlook.outlook.obj(L"GetNamespace", {L"MAPI"}).obj(L"Folders");
    RunPage(
        [&](CPropPageSheet&, Page& page) {
            EXPECT_EQ((std::vector<std::string>{"Inbox\\Linked | Store all |  | 1", "(Shared) Ann\\Tasks | Load all |  | 2"}),
                      Rows(page));
            return false;
        },
        nullptr, folders.get());
    folders = oltest::Obj();
    outlook.Close();
}

}  // namespace synchronizepagetest
