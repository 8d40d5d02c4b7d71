// A linked task folder of a memory profile and its table on the driver under test, with the
// connection object, the real database interface object and item module registered and
// created by their class ids.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/data/odbcobject.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/tetherlink.h"
#include "ledgerlane/dbi_helpers.h"
#include "mapi/mapix.h"
#include "support/com_server.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace hookwelltest {

using oltest::Obj;

class SyncRunFixture : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("hookwellruns");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_com = true;
        m_app = std::make_unique<hookwell::CHookwellApp>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_NO_FATAL_FAILURE(m_outlook.Open("hookwellruns", m_fileProfile));

        Connect(m_db);
        ASSERT_NO_FATAL_FAILURE(dbitest::LinkTasksTable(m_db, m_outlook.entryId, Dsn(), User(), Password()));
        const auto logs = m_home->path() / "logs";
        std::filesystem::create_directories(logs);
        m_app->WriteProfileString(L"Settings", L"LogDirectory", logs.wstring().c_str());
        ASSERT_EQ(S_OK, orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer"));
        ASSERT_EQ(S_OK, orvtest::CallModuleEntry(LEDGERLANE_MODULE_PATH, "DllRegisterServer"));

        ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
        m_link->AddRef();
    }
    void TearDown() override {
        if (m_link) {
            m_link->Shutdown();
            m_link->Release();
        }
        // The folder's watch record lies beside the offline change file, outside the home.
        if (m_app && !m_outlook.entryId.empty() && m_outlook.folder) {
            const CString record = hookwell::WatchRecordPath(CString(m_outlook.entryId.c_str()),
                                                             CString(m_outlook.folder.text(L"StoreID").c_str()), FALSE);
            if (!record.IsEmpty()) ::DeleteFileW(record);
        }
        m_outlook.Close();
        m_db.Disconnect();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        if (m_com) {
            RevokeCryptoClass();
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
        orv::MessageBoxSink::Reset();
        m_home.reset();
        DbBackendTest::TearDown();
    }
    // The store's thread sends its changes to the window of this thread: answered here (a wait
    // for the store's delivery on this thread would wait for itself).
    static void Pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Every store notification of the changes saved so far handed to the sinks: the wait on a
    // thread of its own while this one answers what the store's thread sends to its windows.
    static void DeliverPendingNotifications() {
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            ::HrDispatchNotifications(0);
            done = true;
        });
        while (!done) Pump(5);
        waiter.join();
    }
    std::vector<std::wstring> Subjects() { return dbitest::FolderSubjects(m_outlook.folder); }
    // The folder's first item with the subject (none: an empty object).
    Obj ItemBySubject(const wchar_t* subject) {
        Obj items = m_outlook.folder.obj(L"Items");
        const LONG count = items.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj item = items.obj(L"Item", {i});
            if (item.text(L"Subject") == subject) return item;
        }
        return Obj();
    }
    std::vector<std::wstring> Titles() { return dbitest::TaskTitles(m_db); }
    std::wstring Boxes() {
        std::wstring text;
        for (const auto& box : orv::MessageBoxSink::Shown()) text += box.text + L"\n";
        return text;
    }
    static bool Signalled() { return WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0) == WAIT_OBJECT_0; }

    // Set by a suite whose folder other processes change (before SetUp).
    bool m_fileProfile = false;
    std::unique_ptr<orvtest::ScopedHome> m_home;
    bool m_com = false;
    std::unique_ptr<hookwell::CHookwellApp> m_app;
    dbitest::TaskFolder m_outlook;
    CODBCObject m_db;
    CComObject<hookwell::CTetherlink>* m_link = nullptr;
};

}  // namespace hookwelltest
