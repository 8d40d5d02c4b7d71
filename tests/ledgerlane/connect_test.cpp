// Connect and the run methods against a recording stand-in of the item module: the order of
// the item module's calls, the settings it gets, the failure rows, the forwarding of the run
// methods, and a cancel that reaches the item module through its next event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "framework/core/foldersection.h"
#include "support/itemhold_sink.h"
#include "ledgerlane/dbinterface.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/recording_itemhold.h"
#include "support/scoped_home.h"
#include "ledgerlane/progressdlg.h"
#include "ledgerlane/runwindows.h"
#include "ui/msgbox.h"
#include "win/button.h"
#include "win/listview.h"

namespace {

namespace ol = orv::outlook;
using oltest::Obj;
using orvtest::RecordingItemhold;

class ConnectToItemModule : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("connect");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_NO_FATAL_FAILURE(m_outlookFolder.Open("connect"));
        m_outlook = m_outlookFolder.outlook;
        m_folder = m_outlookFolder.folder;
        m_entryId = m_outlookFolder.entryId;
        m_section = GetFolderSection(m_entryId.c_str());
        m_app->WriteProfileString(m_section, L"DataSource", L"Orders");
        m_app->WriteProfileString(m_section, L"Table", L"tasks");
        m_app->WriteProfileString(m_section, L"Login", L"jane");
        m_log = m_home->path() / "logs";
        std::filesystem::create_directories(m_log);
        m_app->WriteProfileString(L"Settings", L"LogDirectory", m_log.wstring().c_str());
        RecordingItemhold::Register();
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        RecordingItemhold::Revoke();
        m_folder = Obj();
        m_outlook = Obj();
        m_outlookFolder.Close();
        CoUninitialize();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    HRESULT ConnectFolder() { return dbitest::ConnectAsJane(m_object, m_folder.get()); }
    std::string LogText() { return dbitest::LogDirectoryText(m_log); }
    static std::string Joined(const std::vector<std::wstring>& calls) {
        std::wstring all;
        for (const auto& c : calls) all += c + L"\n";
        return orv::WideToUtf8(all);
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    dbitest::TaskFolder m_outlookFolder;
    Obj m_outlook, m_folder;
    std::wstring m_entryId;
    CString m_section;
    std::filesystem::path m_log;
    CComObject<CDBInterface>* m_object = nullptr;
};

// SetSettings with the merged options, advise, SetOutlookUser, SetWhereFilter, SetOutlookFilter,
// Connect; a second Connect first ends the first connection.
TEST_F(ConnectToItemModule, CallsTheItemModuleInItsOrderAndEndsAnEarlierConnection) {
    m_app->WriteProfileString(L"Settings", L"Options", L"0,,,1,0,,,,45");
    m_app->WriteProfileString(m_section, L"Options", L"1,0,1,,,0,1,0,,0,0,0,1,1,0,1");
    m_app->WriteProfileString(m_section, L"WhereFilter", L"done = 0");
    m_app->WriteProfileInt(m_section, L"UpdateIgnoreWhereFilter", 1);
    m_app->WriteProfileInt(m_section, L"DeleteIgnoreWhereFilter", 2);
    m_app->WriteProfileString(m_section, L"OutlookFilter", L"[Subject] <> ''");
    ASSERT_EQ(ConnectFolder(), S_OK) << orv::WideToUtf8(orvtest::ErrorDescription());
    const std::vector<std::wstring> expected{
        L"SetSettings 1,0,1,1,,0,1,0,45,0,0,0,1,1,0,1",
        L"Advise",
        L"SetOutlookUser Jane Roe jane@example.com",
        L"SetWhereFilter done = 0 1 0",
        L"SetOutlookFilter [Subject] <> ''",
        L"Connect " + m_entryId + L" Orders tasks jane no-password level=0",
    };
    EXPECT_EQ(RecordingItemhold::Calls(), expected) << Joined(RecordingItemhold::Calls());
    EXPECT_EQ(m_object->GetItemType(), ol::olTaskItem);

    RecordingItemhold::Calls().clear();
    ASSERT_EQ(ConnectFolder(), S_OK);
    ASSERT_FALSE(RecordingItemhold::Calls().empty());
    EXPECT_EQ(RecordingItemhold::Calls()[0], L"Disconnect");
    EXPECT_EQ(RecordingItemhold::Shared().live, 1);  // the first object is gone
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    EXPECT_EQ(RecordingItemhold::Shared().live, 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("Connecting to database: Orders"), std::string::npos) << log;
}

// The failure rows of Connect: each with its HRESULT and text; a failing item module's Connect
// is logged as an error and leaves the object unconnected.
TEST_F(ConnectToItemModule, ReportsEachFailureWithItsTextAndHresult) {
    EXPECT_EQ(m_object->Connect(nullptr), E_INVALIDARG);
    EXPECT_EQ(orvtest::ErrorDescription(), L"Invalid argument(s) used to Interface call.");
    EXPECT_EQ(m_object->Connect(m_outlook.get()), E_POINTER);  // not a folder
    EXPECT_TRUE(RecordingItemhold::Calls().empty());

    RecordingItemhold::Shared().connectResult = E_FAIL;
    RecordingItemhold::Shared().connectText = L"Can't connect to database.";
    EXPECT_EQ(ConnectFolder(), E_FAIL);
    EXPECT_EQ(orvtest::ErrorDescription(), L"Can't connect to database.");
    EXPECT_EQ(m_object->GetItemType(), -1);
    EXPECT_TRUE(m_object->HasRunError());
    const std::string log = LogText();
    EXPECT_NE(log.find("Sync initialization error: Can't connect to database."), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR:"), log.find("Sync initialization error") - 24) << log;
}

// The run methods forward to the item module: a Load with the missing-parameter VARIANT loads
// the whole folder, with ids per item; SavePerItem passes the deletions only with option 6.
TEST_F(ConnectToItemModule, ForwardsTheRunMethodsWithTheirArguments) {
    CStringArray ids;
    ids.Add(L"00AA");
    VARIANT list;
    VariantInit(&list);
    StringArrayToVariant(ids, &list);
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;

    EXPECT_EQ(m_object->SavePerItem(m_folder.get(), &list, &list), E_FAIL);  // not connected
    EXPECT_EQ(orvtest::ErrorDescription(), L"No connection to the database object.");
    EXPECT_EQ(m_object->BlockChangesLog(), E_FAIL);

    ASSERT_EQ(ConnectFolder(), S_OK);
    RecordingItemhold::Calls().clear();
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, &missing), S_OK);
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, &list), S_OK);
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_object->SavePerItem(m_folder.get(), &list, &list), S_OK);
    BSTR format = SysAllocString(L"id");
    EXPECT_EQ(m_object->LoadDBChanges(m_folder.get(), &format, &list, &missing), S_OK);
    SysFreeString(format);
    EXPECT_EQ(m_object->BlockChangesLog(), S_OK);
    EXPECT_EQ(m_object->GetChanges(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(m_object->GetChangeStamps(nullptr, nullptr), S_OK);
    // An item module's object without the stamps' interface: none, and nothing is called.
    RecordingItemhold::Shared().stamps = false;
    EXPECT_EQ(m_object->GetChangeStamps(nullptr, nullptr), E_NOINTERFACE);
    RecordingItemhold::Shared().stamps = true;

    m_app->WriteProfileString(m_section, L"Options", L"0,0,0,,,0,1");
    ASSERT_EQ(ConnectFolder(), S_OK);
    EXPECT_EQ(m_object->SavePerItem(m_folder.get(), &list, &list), S_OK);
    const std::vector<std::wstring> runs{L"Load all", L"LoadPerItem array1", L"Save selected",
                                         L"SavePerItem array1 missing", L"LoadDBChanges id array1 missing",
                                         L"BlockChangesLog", L"GetChanges", L"GetChangeStamps",
                                         L"SavePerItem array1 array1"};
    std::vector<std::wstring> seen;
    for (const auto& call : RecordingItemhold::Calls())
        if (call.rfind(L"Set", 0) != 0 && call != L"Advise" && call.rfind(L"Connect", 0) != 0 && call != L"Disconnect")
            seen.push_back(call);
    EXPECT_EQ(seen, runs) << Joined(RecordingItemhold::Calls());
    VariantClear(&list);
}

// CancelAll while the item module runs: its next event is answered E_ABORT, the run ends with
// it, and "User Abort" is logged once as a warning.
TEST_F(ConnectToItemModule, ACancelDuringTheRunStopsItAtTheNextEvent) {
    ASSERT_EQ(ConnectFolder(), S_OK);
    HRESULT answers[2] = {S_OK, S_OK};
    RecordingItemhold::Shared().onRun = [&](RecordingItemhold& itemhold) {
        answers[0] = itemhold.Fire_SetProgressPosition(1);
        EXPECT_EQ(m_object->CancelAll(), S_OK);
        answers[1] = itemhold.Fire_SetProgressPosition(2);
        return answers[1] == E_ABORT ? E_ABORT : S_OK;
    };
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), E_ABORT);
    EXPECT_EQ(answers[0], S_OK);
    EXPECT_EQ(answers[1], E_ABORT);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    const std::string log = LogText();
    std::size_t count = 0;
    for (std::size_t at = log.find("User Abort"); at != std::string::npos; at = log.find("User Abort", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_NE(log.find("WARNING:"), std::string::npos);
}

// The text of a control of the progress window (read on the window's thread).
std::wstring ConnectProgressText(UINT id, int row = -1) {
    HWND control = ::GetDlgItem(runwindows::Handle(runwindows::Kind::Progress), static_cast<int>(id));
    wchar_t buffer[200] = {};
    if (row < 0) {
        ::GetWindowTextW(control, buffer, 200);
    } else {
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 200;
        ::SendMessageW(control, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    return buffer;
}

// Cancel in the progress window answered Yes during a run: the item module's next event is
// answered E_ABORT.
TEST_F(ConnectToItemModule, CancelAnsweredYesInTheProgressWindowStopsTheRunAtTheNextEvent) {
    orv::MessageBoxSink::Reset();
    ASSERT_EQ(ConnectFolder(), S_OK);
    HRESULT answers[2] = {S_OK, S_OK};
    RecordingItemhold::Shared().onRun = [&](RecordingItemhold& itemhold) {
        answers[0] = itemhold.Fire_SetProgressPosition(1);
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        HWND button = ::GetDlgItem(runwindows::Handle(runwindows::Kind::Progress), CProgressDialog::kIdCancel);
        ::SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(ConnectProgressText(CProgressDialog::kIdCancel), L"&Close");
        answers[1] = itemhold.Fire_SetProgressPosition(2);
        return answers[1] == E_ABORT ? E_ABORT : S_OK;
    };
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), E_ABORT);
    EXPECT_EQ(answers[0], S_OK);
    EXPECT_EQ(answers[1], E_ABORT);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    orv::MessageBoxSink::Reset();
}

// CancelAll during a run: the progress window's own thread changes its button to "&Close" and
// appends "Interrupted by user" as a warning.
TEST_F(ConnectToItemModule, CancelAllChangesTheProgressButtonAndNotesTheInterruptionOnItsThread) {
    ASSERT_EQ(ConnectFolder(), S_OK);
    RecordingItemhold::Shared().onRun = [&](RecordingItemhold& itemhold) {
        itemhold.Fire_SetProgressPosition(1);
        EXPECT_EQ(ConnectProgressText(CProgressDialog::kIdCancel), L"&Cancel");
        EXPECT_EQ(m_object->CancelAll(), S_OK);
        // Posted to the window: wait (bounded) until its thread took it.
        for (int i = 0; i < 400 && ConnectProgressText(CProgressDialog::kIdCancel) != L"&Close"; ++i) Sleep(5);
        EXPECT_EQ(ConnectProgressText(CProgressDialog::kIdCancel), L"&Close");
        HWND log = ::GetDlgItem(runwindows::Handle(runwindows::Kind::Progress), CProgressDialog::kIdLogAll);
        const int rows = static_cast<int>(::SendMessageW(log, LVM_GETITEMCOUNT, 0, 0));
        EXPECT_GT(rows, 0);
        EXPECT_EQ(ConnectProgressText(CProgressDialog::kIdLogAll, rows - 1), L"Interrupted by user");
        EXPECT_EQ(ConnectProgressText(CProgressDialog::kIdErrors, 0), L"Interrupted by user");
        return itemhold.Fire_SetProgressPosition(2);
    };
    EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr), E_ABORT);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
}

}  // namespace
