// A linked folder of the emulated store watched by a folder sink, with the window that takes
// the sink's changes running on a thread of its own (as the module's main thread does while
// the store's thread notifies).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/outlook/mapiinit.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/advisesink.h"
#include "hookwell/app_fixture.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/modulestate.h"
#include "hookwell/sinkkeycache.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {

// The window of the sink's changes: every change it was sent ("<EntryID>:<kind>"), and the
// answer it gives (4 by default).
class SinkWindowThread {
public:
    SinkWindowThread() {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> g(m_lock);
        m_cv.wait(g, [this] { return m_window != nullptr; });
    }
    ~SinkWindowThread() {
        ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    SinkWindowThread(const SinkWindowThread&) = delete;
    SinkWindowThread& operator=(const SinkWindowThread&) = delete;

    HWND Window() const { return m_window; }
    void SetAnswer(LRESULT answer) { m_answer = answer; }
    // Called once, on the window's thread, when the next change message has come and before
    // it is answered.
    void SetBeforeNextAnswer(std::function<void()> hook) {
        std::lock_guard<std::mutex> g(m_lock);
        m_beforeAnswer = std::move(hook);
    }
    std::vector<std::wstring> Received() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }
    std::vector<hookwell::CSinkEventData> ReceivedEvents() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_events;
    }
    // Waits (at most ms) until `count` changes were received.
    bool WaitForCount(size_t count, int ms = 5000) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return m_received.size() >= count; });
    }
    int Messages() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_messages;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(m_lock);
        m_received.clear();
        m_events.clear();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<SinkWindowThread*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_CLOSE) {
            ::DestroyWindow(hwnd);
            ::PostQuitMessage(0);
            return 0;
        }
        if (self && msg == WM_SINKEVENTDATA) {
            auto* events = reinterpret_cast<hookwell::CSinkEventDataArray*>(lParam);
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> g(self->m_lock);
                hook.swap(self->m_beforeAnswer);
            }
            if (hook) hook();
            std::lock_guard<std::mutex> g(self->m_lock);
            ++self->m_messages;
            if (self->m_answer == 4 || self->m_answer == 3 || self->m_answer == 2) {
                CSingleLock lock(&events->m_lock, TRUE);
                for (INT_PTR i = 0; i < events->GetSize(); ++i) {
                    self->m_received.push_back(std::wstring((*events)[i].entryId) + L":" +
                                               std::to_wstring((*events)[i].eventType));
                    self->m_events.push_back((*events)[i]);
                }
            }
            self->m_cv.notify_all();
            return self->m_answer;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &SinkWindowThread::Proc;
        wc.lpszClassName = L"OrvSinkTestWindow";
        ::RegisterClassW(&wc);
        HWND window = ::CreateWindowExW(0, L"OrvSinkTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                        nullptr);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_window = window;
        }
        m_cv.notify_all();
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    HWND m_window = nullptr;
    std::atomic<LRESULT> m_answer{4};
    std::function<void()> m_beforeAnswer;
    std::vector<std::wstring> m_received;
    std::vector<hookwell::CSinkEventData> m_events;
    int m_messages = 0;
};

class SinkFolderTest : public HookwellAppTest {
protected:
    void SetUp() override {
        HookwellAppTest::SetUp();
        if (HasFatalFailure()) return;
        hookwell::FreeKeyCache();
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"CacheFile", L""));
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        static std::atomic<int> n{0};
        m_profile = "sinkfolder_" + std::to_string(++n);
        ASSERT_EQ(S_OK, m_fileProfile ? orv::mapi::test::CreateFileProfile(m_profile)
                                      : orv::mapi::test::CreateMemoryProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, &m_session));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(m_session, &m_store));
        IMAPIFolder* top = nullptr;
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(m_store, orv::mapi::test::Folder::IpmSubtree, &top));
        wchar_t name[] = L"Linked";
        const HRESULT hr = top->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, MAPI_UNICODE, &m_folder);
        top->Release();
        ASSERT_EQ(S_OK, hr);
        m_folderEid = orv::mapi::test::EntryIdOf(m_folder);
        m_folderId = Hex(m_folderEid);
        m_storeId = Hex(orv::mapi::test::EntryIdOf(m_store));
        ASSERT_EQ(S_OK, m_folder->GetContentsTable(MAPI_UNICODE, &m_table));
        // Plain EntryIDs, so the changes name the items by the ids the tests hold.
        ASSERT_TRUE(m_app->WriteProfileInt(Section(), L"UseLongTermEntryId", hookwell::kEntryIdPlain));
        ASSERT_TRUE(m_app->WriteProfileString(Section(), L"Folder", m_folderId));
    }
    void TearDown() override {
        for (auto* sink : m_sinks) Unwatch(sink);
        m_sinks.clear();
        // The folder's watch record lies beside the offline change file, outside the home.
        const CString record = hookwell::WatchRecordPath(m_folderId, m_storeId, FALSE);
        if (!record.IsEmpty()) ::DeleteFileW(record);
        orv::mapi::test::SetTableBurstReport(orv::mapi::test::TableBurst::Rows);
        if (m_table) m_table->Release();
        if (m_folder) m_folder->Release();
        if (m_store) m_store->Release();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        if (!m_fileProfile) orv::mapi::test::DropMemoryProfile(m_profile);
        MAPIUninitialize();
        hookwell::FreeKeyCache();
        HookwellAppTest::TearDown();
    }

    CString Section() const { return CString(L"Folders\\") + m_folderId; }
    static CString Hex(const std::vector<BYTE>& bytes) {
        CString text;
        EntryIDToHex(static_cast<ULONG>(bytes.size()), bytes.data(), text);
        return text;
    }

    // Every sink watches the folder as for the first time: no record of an earlier one is there.
    hookwell::CAdviseSink* Watch(BOOL autoSave, BOOL deleteDBRecord, BOOL offlineRecording = FALSE) {
        const CString record = hookwell::WatchRecordPath(m_folderId, m_storeId, TRUE);
        if (!record.IsEmpty()) ::DeleteFileW(record);
        return WatchAfterEarlierSinks(autoSave, deleteDBRecord, offlineRecording);
    }
    // A sink that finds the record the earlier sinks of the folder kept.
    hookwell::CAdviseSink* WatchAfterEarlierSinks(BOOL autoSave, BOOL deleteDBRecord, BOOL offlineRecording = FALSE) {
        auto* sink = new hookwell::CAdviseSink(m_windowThread.Window(), autoSave, deleteDBRecord, offlineRecording,
                                               m_folderId, m_storeId);
        EXPECT_TRUE(sink->Advise(m_store, m_table, m_folder, static_cast<ULONG>(m_folderEid.size()), m_folderEid.data()));
        m_sinks.push_back(sink);
        return sink;
    }
    static void Unwatch(hookwell::CAdviseSink* sink) {
        sink->Stop();
        sink->SetDeleteOnLastRelease();
        sink->Release();
    }

    // A saved item of the folder, with keys when names are given.
    std::vector<BYTE> AddItem(const std::wstring& subject, LPCWSTR names = nullptr, LPCWSTR values = nullptr) {
        IMessage* m = nullptr;
        EXPECT_EQ(S_OK, m_folder->CreateMessage(nullptr, 0, &m));
        SPropValue s{};
        s.ulPropTag = PR_SUBJECT_W;
        s.Value.lpszW = const_cast<LPWSTR>(subject.c_str());
        EXPECT_EQ(S_OK, m->SetProps(1, &s, nullptr));
        if (names) {
            BOOL written = FALSE;
            ULONG namesTag = 0, valuesTag = 0;
            CString error;
            EXPECT_TRUE(WritePrimKeyProps(m, names, values, written, namesTag, valuesTag, error));
        }
        EXPECT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
        std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m);
        m->Release();
        return eid;
    }
    IMessage* OpenItem(const std::vector<BYTE>& eid, ULONG flags = MAPI_BEST_ACCESS) {
        ULONG type = 0;
        IMessage* m = nullptr;
        EXPECT_EQ(S_OK, m_folder->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(eid.data())),
                                            nullptr, flags, &type, reinterpret_cast<LPUNKNOWN*>(&m)));
        return m;
    }
    // The item's PR_LAST_MODIFICATION_TIME as the stamp text of the sinks.
    std::wstring SinkItemModificationTime(const std::vector<BYTE>& eid) {
        IMessage* m = OpenItem(eid);
        if (!m) return L"no item";
        LPSPropValue time = nullptr;
        std::wstring text = L"no time";
        if (SUCCEEDED(HrGetOneProp(m, PR_LAST_MODIFICATION_TIME, &time)) && time)
            text = hookwell::ModificationStampText(time->Value.ft).GetString();
        MAPIFreeBuffer(time);
        m->Release();
        return text;
    }
    void ChangeSubject(const std::vector<BYTE>& eid, const std::wstring& subject) {
        IMessage* m = OpenItem(eid, MAPI_MODIFY);
        ASSERT_TRUE(m);
        SPropValue s{};
        s.ulPropTag = PR_SUBJECT_W;
        s.Value.lpszW = const_cast<LPWSTR>(subject.c_str());
        EXPECT_EQ(S_OK, m->SetProps(1, &s, nullptr));
        EXPECT_EQ(S_OK, m->SaveChanges(0));
        m->Release();
    }
    // Marks the item read: its row changes, its modification time does not.
    void MarkRead(const std::vector<BYTE>& eid) {
        IMessage* m = OpenItem(eid, MAPI_MODIFY);
        ASSERT_TRUE(m);
        EXPECT_EQ(S_OK, m->SetReadFlag(0));
        m->Release();
    }
    void DeleteItem(const std::vector<BYTE>& eid) {
        SBinary bin{static_cast<ULONG>(eid.size()), const_cast<BYTE*>(eid.data())};
        ENTRYLIST list{1, &bin};
        EXPECT_EQ(S_OK, m_folder->DeleteMessages(&list, 0, nullptr, 0));
    }
    // Every notification of the store so far handed to the sinks.
    // Waits (serving the store's notifications) until the folder's watch record is on disk: a
    // sink writes it once nothing of its own is on the way to the window.
    bool WatchRecordWritten() const {
        const CString record = hookwell::WatchRecordPath(m_folderId, m_storeId, FALSE);
        if (record.IsEmpty()) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::GetFileAttributesW(record) == INVALID_FILE_ATTRIBUTES) {
            if (std::chrono::steady_clock::now() >= until) return false;
            ::HrDispatchNotifications(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    static void Settle() {
        // Store notifications come on the store's thread; give it time to hand them over.
        for (int i = 0; i < 3; ++i) {
            ::HrDispatchNotifications(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }
    static std::wstring Change(const std::vector<BYTE>& eid, int kind) {
        return std::wstring(Hex(eid)) + L":" + std::to_wstring(kind);
    }
    static std::vector<std::wstring> QueueOf(hookwell::CAdviseSink* sink) {
        std::vector<std::wstring> out;
        CSingleLock lock(&sink->Queue().m_lock, TRUE);
        for (INT_PTR i = 0; i < sink->Queue().GetSize(); ++i)
            out.push_back(std::wstring(sink->Queue()[i].entryId) + L":" + std::to_wstring(sink->Queue()[i].eventType));
        return out;
    }

    // Set by a fixture whose folder other processes change (before SetUp): a profile file of
    // the test's home instead of a memory profile.
    bool m_fileProfile = false;
    SinkWindowThread m_windowThread;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    IMAPIFolder* m_folder = nullptr;
    IMAPITable* m_table = nullptr;
    std::vector<BYTE> m_folderEid;
    CString m_folderId;
    CString m_storeId;
    std::vector<hookwell::CAdviseSink*> m_sinks;
};

}  // namespace hookwelltest
