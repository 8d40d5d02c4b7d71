// What a folder sink finds at its advise of the changes made while no sink watched the folder
// (the program stopped, or killed before the window took them), against the record the earlier
// sinks kept: each such change once, and none the window had taken.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <map>

#include "hookwell/sink_fixture.h"

namespace hookwelltest {
namespace {

using hookwell::kSinkEventAdded;
using hookwell::kSinkEventDeleted;
using hookwell::kSinkEventModified;

// The queue of a sink as "<change>" -> the key values it carries.
std::map<std::wstring, std::wstring> CatchUpQueue(hookwell::CAdviseSink* sink) {
    std::map<std::wstring, std::wstring> queued;
    CSingleLock lock(&sink->Queue().m_lock, TRUE);
    for (INT_PTR i = 0; i < sink->Queue().GetSize(); ++i) {
        const hookwell::CSinkEventData& e = sink->Queue()[i];
        queued[std::wstring(e.entryId) + L":" + std::to_wstring(e.eventType)] = e.key.m_strKeyValues.GetString();
    }
    return queued;
}

// What a sink found at its advise: its queue, and what it has handed to the window since (a
// report of the store that reaches the sink sends its queue on).
std::map<std::wstring, std::wstring> CatchUp(hookwell::CAdviseSink* sink, SinkWindowThread& window) {
    std::map<std::wstring, std::wstring> found = CatchUpQueue(sink);
    for (const hookwell::CSinkEventData& e : window.ReceivedEvents()) {
        std::wstring& keys = found[std::wstring(e.entryId) + L":" + std::to_wstring(e.eventType)];
        if (keys.empty()) keys = e.key.m_strKeyValues.GetString();
    }
    return found;
}

// Items changed, deleted and added while no sink watched: a change and a delete (with the key
// the record kept) as such; a new item without a key as added, one with a key of its own as
// modified (it has its row), a copy that carries another item's key as added with that key
// taken off it.
TEST_F(SinkFolderTest, ChangesMadeWhileNoSinkWatchedAreFoundByTheNextSink) {
    const auto kept = AddItem(L"kept", L"ID", L"1");
    const auto gone = AddItem(L"gone", L"ID", L"2");
    const auto changed = AddItem(L"changed");
    hookwell::CAdviseSink* first = Watch(TRUE, TRUE);
    Settle();  // the store's reports of the items added reach the sink before it goes
    ASSERT_TRUE(WatchRecordWritten());
    Unwatch(first);
    m_sinks.clear();

    ChangeSubject(changed, L"changed while nothing watched");
    DeleteItem(gone);
    const auto added = AddItem(L"added");
    const auto ownKey = AddItem(L"a row's item", L"ID", L"9");
    const auto copy = AddItem(L"a copy of kept", L"ID", L"1");
    Settle();  // the store's reports of these changes find no sink
    m_windowThread.Clear();
    hookwell::CAdviseSink* sink = WatchAfterEarlierSinks(TRUE, TRUE);
    const std::map<std::wstring, std::wstring> expected{
        {Change(changed, kSinkEventModified), L""}, {Change(gone, kSinkEventDeleted), L"2"},
        {Change(added, kSinkEventAdded), L""},      {Change(ownKey, kSinkEventModified), L"9"},
        {Change(copy, kSinkEventAdded), L""}};
    // The sink may be handing its queue to the window meanwhile: waited for until every change
    // is found. Beside them may come the store's report of the copy's keys taken off, a change
    // of an item found here without keys.
    std::map<std::wstring, std::wstring> found;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        found = CatchUp(sink, m_windowThread);
        if (std::includes(found.begin(), found.end(), expected.begin(), expected.end())) break;
        ::HrDispatchNotifications(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    std::map<std::wstring, std::wstring> beside;
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                        std::inserter(beside, beside.end()));
    EXPECT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
        << ::testing::PrintToString(found);
    const std::map<std::wstring, std::wstring> echo{{Change(copy, kSinkEventModified), L""}};
    EXPECT_TRUE(beside.empty() || beside == echo) << ::testing::PrintToString(beside);
    IMessage* copied = OpenItem(copy);
    ASSERT_TRUE(copied);
    CString names, values;
    ULONG namesTag = 0, valuesTag = 0;
    EXPECT_FALSE(ReadPrimKeyProps(copied, names, values, namesTag, valuesTag) && !values.IsEmpty());
    copied->Release();
    (void)kept;
}

// The record never runs ahead of the window: a change the window took is not found again by the
// next sink; one still in the sink's queue when the sink went (a run paused it; a kill ends it
// so) is.
TEST_F(SinkFolderTest, TheNextSinkFindsAChangeTheWindowHadNotTakenAndNoneItTook) {
    struct Case {
        const char* name;
        bool pausedByARun;
    };
    for (const Case& c : {Case{"taken by the window", false}, Case{"waiting in the sink", true}}) {
        SCOPED_TRACE(c.name);
        m_windowThread.Clear();
        const auto item = AddItem(L"item");
        hookwell::CAdviseSink* first = Watch(TRUE, TRUE);
        Settle();
        if (c.pausedByARun) first->Pause(hookwell::kSyncStore);
        ChangeSubject(item, L"changed");
        Settle();
        if (c.pausedByARun) {
            ASSERT_EQ(std::vector<std::wstring>{Change(item, kSinkEventModified)}, QueueOf(first));
        } else {
            ASSERT_TRUE(m_windowThread.WaitForCount(1));
        }
        Unwatch(first);
        m_sinks.erase(std::find(m_sinks.begin(), m_sinks.end(), first));

        hookwell::CAdviseSink* next = WatchAfterEarlierSinks(TRUE, TRUE);
        EXPECT_EQ(c.pausedByARun ? std::vector<std::wstring>{Change(item, kSinkEventModified)}
                                 : std::vector<std::wstring>{},
                  QueueOf(next));
        Unwatch(next);
        m_sinks.erase(std::find(m_sinks.begin(), m_sinks.end(), next));
        DeleteItem(item);
        Settle();
    }
}

}  // namespace
}  // namespace hookwelltest
