// The handler of the folder sinks: one sink per folder, the key cache's rebuild, the flush of
// queued changes and the session it needs.
#include <algorithm>

#include "framework/outlook/olversion.h"
#include "hookwell/eventhandler.h"
#include "hookwell/sink_fixture.h"
#include "outlook/outlook.h"
#include "support/test_env.h"

namespace hookwelltest {
namespace {

class EventHandlerTest : public SinkFolderTest {
protected:
    void TearDown() override {
        m_handler.Close();
        orv::outlook::detail::ResetOutlookVersion();
        SinkFolderTest::TearDown();
    }
    hookwell::CMAPIEventHandler m_handler;
};

TEST_F(EventHandlerTest, ASecondWatchOfAFolderKeepsItsSinkAndTakesTheNewFlags) {
    m_handler.SetWindowAndNameSpace(m_windowThread.Window(), nullptr);
    m_handler.SetSession(m_session);
    hookwell::CAdviseSink* sink = m_handler.AdviseFolder(m_folderId, m_storeId, FALSE, TRUE, FALSE);
    ASSERT_TRUE(sink);
    m_handler.SetSession(nullptr);  // a folder opened again would fail now
    EXPECT_EQ(sink, m_handler.AdviseFolder(m_folderId, m_storeId, TRUE, TRUE, FALSE));
    EXPECT_EQ(sink, m_handler.FindSink(m_folderId, m_storeId));
    EXPECT_EQ(1, m_handler.GetSinkCount());
    EXPECT_EQ(nullptr, m_handler.FindSink(CString(m_folderId).MakeLower(), m_storeId));
    // The new delete flag counts: a deleted item with known keys is reported.
    const auto item = AddItem(L"item");
    ASSERT_TRUE(m_windowThread.WaitForCount(1));
    hookwell::GetKeyCache().StoreKey(Hex(item), CPrimKeyCache(L"ID", L"1", L""));
    DeleteItem(item);
    ASSERT_TRUE(m_windowThread.WaitForCount(2));
    EXPECT_EQ(Change(item, hookwell::kSinkEventDeleted), m_windowThread.Received().back());
    EXPECT_TRUE(m_handler.RemoveSink(m_folderId, m_storeId));
    EXPECT_FALSE(m_handler.RemoveSink(m_folderId, m_storeId));
}

TEST_F(EventHandlerTest, CacheFileRebuildEmptiesTheCacheFileOnceAndReadsZeroAfterwards) {
    orvtest::TempDir dir("rebuild");
    const CString file((dir.path() / "cache.ov").wstring().c_str());
    ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"CacheFile", file));
    hookwell::GetKeyCache().StoreKey(L"E1", CPrimKeyCache(L"ID", L"1", L""));
    hookwell::FreeKeyCache();
    ASSERT_TRUE(m_app->WriteProfileInt(L"Settings", L"CacheFileRebuild", 1));
    m_handler.SetSession(m_session);
    EXPECT_EQ(1, hookwell::GetKeyCache().GetKeyCount());
    ASSERT_TRUE(m_handler.AdviseFolder(m_folderId, m_storeId, TRUE, TRUE, FALSE));
    EXPECT_EQ(0, hookwell::GetKeyCache().GetKeyCount());
    EXPECT_EQ(0, m_app->GetProfileInt(L"Settings", L"CacheFileRebuild", 7));
    // Emptied on disk at once, not only at the end of the process.
    CMapEntry2KeyCache reader;
    BOOL opened = FALSE;
    CString error;
    ASSERT_TRUE(reader.OpenKeyFileByName(file, TRUE, opened, error, FALSE));
    EXPECT_EQ(0, reader.GetCount());
}

// A resumed sink's queue goes also inside its own-change window: Resume has checked it against
// the run's own changes.
TEST_F(EventHandlerTest, FlushSendsQueuesButLeavesAPausedSinkAlone) {
    m_handler.SetWindowAndNameSpace(m_windowThread.Window(), nullptr);
    m_handler.SetSession(m_session);
    hookwell::CAdviseSink* sink = m_handler.AdviseFolder(m_folderId, m_storeId, TRUE, TRUE, FALSE);
    ASSERT_TRUE(sink);
    const CPrimKeyCache none;
    sink->Queue().AddEvent(L"E1", m_folderId, m_storeId, hookwell::kSinkEventModified, none);
    sink->Pause(hookwell::kSyncStore);
    m_handler.FlushPendingEvents();
    EXPECT_EQ(1, sink->Queue().GetSize());
    EXPECT_EQ(0, m_windowThread.Messages());

    sink->TrimOwnChanges();
    CStringArray modified;
    modified.Add(L"OTHER");
    sink->AddRunChanges(&modified, nullptr, nullptr);
    m_windowThread.SetAnswer(0);
    sink->Resume();
    ASSERT_TRUE(sink->IsWithinOwnChangeWindow());
    m_handler.FlushPendingEvents();  // not taken: kept
    EXPECT_EQ(1, sink->Queue().GetSize());
    m_windowThread.SetAnswer(4);
    m_handler.FlushPendingEvents();
    EXPECT_EQ(0, sink->Queue().GetSize());
    EXPECT_EQ(std::vector<std::wstring>{L"E1:5"}, m_windowThread.Received());
}

// The sink delivers from the store's thread while the flush's message waits for its answer:
// it finds the flushed events gone and sends only what came since.
TEST_F(EventHandlerTest, AQueuedChangeReachesTheWindowOnceWhenTheSinkDeliversDuringTheFlush) {
    m_handler.SetWindowAndNameSpace(m_windowThread.Window(), nullptr);
    m_handler.SetSession(m_session);
    hookwell::CAdviseSink* sink = m_handler.AdviseFolder(m_folderId, m_storeId, FALSE, TRUE, FALSE);
    ASSERT_TRUE(sink);
    sink->Queue().AddEvent(L"E1", m_folderId, m_storeId, hookwell::kSinkEventModified, CPrimKeyCache());
    std::vector<BYTE> added;
    bool sinkHasNoQueue = false;
    m_windowThread.SetBeforeNextAnswer([&] {
        added = AddItem(L"meanwhile");
        // The sink's delivery of the new item takes its queue (then waits for this window).
        for (int i = 0; i < 1000 && !sinkHasNoQueue; ++i) {
            {
                CSingleLock lock(&sink->Queue().m_lock, TRUE);
                sinkHasNoQueue = sink->Queue().GetSize() == 0;
            }
            if (!sinkHasNoQueue) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    m_handler.FlushPendingEvents();
    EXPECT_TRUE(sinkHasNoQueue);
    const std::wstring addedId(Hex(added));
    const auto hasAdded = [&] {
        for (const auto& r : m_windowThread.Received())
            if (r.rfind(addedId + L":", 0) == 0) return true;
        return false;
    };
    for (size_t n = 2; n < 10 && !hasAdded(); ++n) ASSERT_TRUE(m_windowThread.WaitForCount(n)) << "the new item arrives";
    Settle();
    const auto received = m_windowThread.Received();
    EXPECT_EQ(1, std::count(received.begin(), received.end(), L"E1:5")) << ::testing::PrintToString(received);
    EXPECT_EQ(1, std::count_if(received.begin(), received.end(),
                               [&](const std::wstring& r) { return r.rfind(addedId + L":", 0) == 0; }));
    EXPECT_EQ(0, sink->Queue().GetSize());
}

TEST_F(EventHandlerTest, BeforeOutlook2002NoFolderCanBeWatched) {
    CMAPIInitWithSession mapi;
    IDispatch* application = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::CreateApplication(m_profile, &application));
    IDispatch* nameSpace = nullptr;
    ASSERT_EQ(S_OK, hookwell::GetDispObject(application, L"Session", &nameSpace));
    struct Case {
        LPCWSTR version;
        bool watched;
    };
    for (const Case& c : {Case{L"9.0.0.2711", false}, Case{L"16.0.0.1", true}}) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(c.version);
        hookwell::CMAPIEventHandler handler;
        handler.SetWindowAndNameSpace(m_windowThread.Window(), nameSpace);
        IMAPISession* session = handler.GetSession();
        EXPECT_EQ(c.watched, session != nullptr) << c.version;
        if (session) session->Release();
        EXPECT_EQ(c.watched, handler.AdviseFolder(m_folderId, m_storeId, TRUE, TRUE, FALSE) != nullptr) << c.version;
    }
    nameSpace->Release();
    application->Release();
}

}  // namespace
}  // namespace hookwelltest
