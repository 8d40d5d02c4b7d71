// Load all and Store all of a watched folder through the run engine with its real sink, the
// real database interface object and item module, on every driver: the run's own writes come
// back as no change; an edit in Outlook after the run is reported.
#include <chrono>
#include <thread>

#include "hookwell/syncrun_fixture.h"
#include "mapi/mapitest.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

class SinkSyncRuns : public SyncRunFixture {
protected:
    void TearDown() override {
        if (m_link && m_link->GetEventManager()) m_link->GetEventManager()->SinkHandler().Close();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }
    hookwell::CAdviseSink* WatchFolder() {
        EXPECT_TRUE(Manager()->EnsureWindow());
        IMAPISession* session = nullptr;
        EXPECT_EQ(S_OK, orv::mapi::test::Logon(m_outlook.profile(), &session));
        Manager()->SinkHandler().SetSession(session);
        session->Release();
        const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
        return Manager()->SinkHandler().AdviseFolder(CString(m_outlook.entryId.c_str()), storeId, TRUE, TRUE, FALSE);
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
    std::vector<std::wstring> Reported() {
        std::vector<std::wstring> out;
        hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
        CSingleLock lock(&queue.m_lock, TRUE);
        for (INT_PTR i = 0; i < queue.GetSize(); ++i)
            out.push_back(std::wstring(queue[i].key.m_strSubject) + L":" + std::to_wstring(queue[i].eventType));
        return out;
    }
    void ClearReported() {
        CSingleLock lock(&Manager()->ChangeQueue().m_lock, TRUE);
        Manager()->ChangeQueue().RemoveAll();
    }
};

TEST_P(SinkSyncRuns, TheRunsOwnWritesComeBackAsNoChangeAndALaterEditIsReported) {
    hookwell::CAdviseSink* sink = WatchFolder();
    ASSERT_TRUE(sink);
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    Pump(400);
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));
    EXPECT_TRUE(Reported().empty()) << orv::WideToUtf8(Reported().empty() ? L"" : Reported()[0]);
    EXPECT_EQ(0, sink->Queue().GetSize());

    Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
    ASSERT_EQ(S_OK, item.put(L"Subject", L"From Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    Pump(400);
    EXPECT_EQ(1u, Reported().size());  // the new item
    ClearReported();

    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 2)) << orv::WideToUtf8(Boxes());  // Store all
    Pump(400);
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row", L"From Outlook", L"Second row"}));
    EXPECT_EQ(0u, Reported().size());  // the keys the store wrote onto the item are its own
    EXPECT_FALSE(sink->IsPaused());

    ASSERT_EQ(S_OK, item.put(L"Subject", L"Edited in Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    Pump(400);
    // Reported as a modification of that item (each save of it is one).
    const auto reported = Reported();
    ASSERT_FALSE(reported.empty());
    for (const auto& change : reported) EXPECT_EQ(L"From Outlook:5", change);
}

ORV_DB_SUITE(SinkSyncRuns);

}  // namespace
}  // namespace hookwelltest
