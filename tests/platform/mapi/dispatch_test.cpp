// HrDispatchNotifications as programs reach it (by name from MAPI32): when it returns, the sinks
// of this process have been handed every notification of the changes saved so far.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/mapi/mapi_fixture.h"
#include "process/process.h"

namespace dispatchtest {
using namespace mapitest;

using DispatchFn = HRESULT (*)(ULONG);

DispatchFn FindDispatch(HMODULE library) {
    return reinterpret_cast<DispatchFn>(reinterpret_cast<void*>(::GetProcAddress(library, "HrDispatchNotifications")));
}

class DispatchTest : public MapiTest {
protected:
    void SetUp() override {
        MapiTest::SetUp();
        m_library = ::LoadLibraryW(L"MAPI32.DLL");
        ASSERT_NE(nullptr, m_library);
        dispatch = FindDispatch(m_library);
        ASSERT_NE(nullptr, dispatch);
        OpenFolder(Folder::Inbox, folder);
        ASSERT_EQ(S_OK, folder->GetContentsTable(MAPI_UNICODE, table.put()));
    }
    void TearDown() override {
        if (sink) {
            table->Unadvise(conn);
            sink->Release();
        }
        table.reset();
        folder.reset();
        MapiTest::TearDown();
        if (m_library) ::FreeLibrary(m_library);
    }
    void Advise(std::function<void()> hook) {
        SizedSPropTagArray(2, cols) = {2, {PR_INSTANCE_KEY, PR_SUBJECT_W}};
        ASSERT_EQ(S_OK, table->SetColumns(LPSPropTagArrayOf(cols), 0));
        sink = new RecordingSink;
        sink->BeforeRecording(std::move(hook));
        ASSERT_EQ(S_OK, table->Advise(fnevTableModified, sink, &conn));
    }
    bool Heard(ULONG event, const std::wstring& subject) {
        for (const Note& n : sink->Notes())
            if (n.tableEvent == event && n.subject == subject) return true;
        return false;
    }

    DispatchFn dispatch = nullptr;
    Ptr<IMAPIFolder> folder;
    Ptr<IMAPITable> table;
    RecordingSink* sink = nullptr;
    ULONG_PTR conn = 0;

private:
    HMODULE m_library = nullptr;
};

// Each round saves messages and changes one, then asks for delivery: the sink has heard of
// all of it when the call returns, with a handler that answers at once and with a slow one.
TEST_F(DispatchTest, TheSinkHasHeardOfEverySavedChangeWhenTheCallReturns) {
    const struct {
        const char* name;
        std::chrono::milliseconds handlerTakes;
    } cases[] = {{"quick handler", std::chrono::milliseconds(0)}, {"slow handler", std::chrono::milliseconds(150)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Advise([takes = c.handlerTakes] {
            if (takes.count()) std::this_thread::sleep_for(takes);
        });
        for (int round = 0; round < 3; ++round) {
            const std::wstring tag = std::wstring(L"r") + std::to_wstring(round) + (c.handlerTakes.count() ? L"s" : L"q");
            AddMessage(folder.get(), tag + L" one");
            std::vector<BYTE> second = AddMessage(folder.get(), tag + L" two");
            Ptr<IMessage> m;
            ASSERT_EQ(S_OK, OpenById(second, m));
            SPropValue v{};
            const std::wstring changed = tag + L" two changed";
            v.ulPropTag = PR_SUBJECT_W;
            v.Value.lpszW = const_cast<LPWSTR>(changed.c_str());
            ASSERT_EQ(S_OK, HrSetOneProp(m.get(), &v));
            ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));

            ASSERT_EQ(S_OK, dispatch(0));
            EXPECT_TRUE(Heard(TABLE_ROW_ADDED, tag + L" one"));
            EXPECT_TRUE(Heard(TABLE_ROW_ADDED, tag + L" two") || Heard(TABLE_ROW_ADDED, changed));
            EXPECT_TRUE(Heard(TABLE_ROW_MODIFIED, changed) || Heard(TABLE_ROW_ADDED, changed));
        }
        table->Unadvise(conn);
        sink->Release();
        sink = nullptr;
    }
}

// A sink that asks for delivery from its own handler (on the notification thread) gets its
// answer at once instead of waiting for itself.
TEST_F(DispatchTest, CalledFromTheNotificationThreadItReturnsAtOnce) {
    std::mutex lock;
    std::vector<HRESULT> fromHandler;
    DispatchFn fn = dispatch;
    Advise([&, fn] {
        HRESULT hr = fn(0);
        std::lock_guard<std::mutex> g(lock);
        fromHandler.push_back(hr);
    });
    AddMessage(folder.get(), L"from the handler");
    ASSERT_EQ(S_OK, dispatch(0));
    EXPECT_TRUE(Heard(TABLE_ROW_ADDED, L"from the handler"));
    std::lock_guard<std::mutex> g(lock);
    ASSERT_FALSE(fromHandler.empty());
    for (HRESULT hr : fromHandler) EXPECT_EQ(S_OK, hr);
}

// Unknown flags are refused without waiting for a handler that has not returned yet; once it
// returns, the call with flags 0 ends.
TEST_F(DispatchTest, UnknownFlagsAreRefusedWithoutWaiting) {
    std::mutex lock;
    std::condition_variable cv;
    bool released = false;
    Advise([&] {
        std::unique_lock<std::mutex> g(lock);
        cv.wait(g, [&] { return released; });
    });
    AddMessage(folder.get(), L"held");
    // A call that waited here would never end while the handler is held: it runs apart, so
    // that a fault shows as a failure rather than a hang.
    DispatchFn fn = dispatch;
    auto refused = std::async(std::launch::async, [fn] { return fn(0x1); });
    const bool answered = refused.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> g(lock);
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(answered);
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, refused.get());
    ASSERT_EQ(S_OK, dispatch(0));
    EXPECT_TRUE(Heard(TABLE_ROW_ADDED, L"held"));
}

TEST(DispatchWithoutMapi, AnswersNotInitialized) {
    HMODULE library = ::LoadLibraryW(L"MAPI32.DLL");
    ASSERT_NE(nullptr, library);
    DispatchFn fn = FindDispatch(library);
    ASSERT_NE(nullptr, fn);
    EXPECT_EQ(MAPI_E_NOT_INITIALIZED, fn(0));
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, fn(0x2));
    ::FreeLibrary(library);
}

}  // namespace dispatchtest
