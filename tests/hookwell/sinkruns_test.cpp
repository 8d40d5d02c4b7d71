// A folder sink around the runs of its folder: the run's own changes, the own-change window
// after a run and the aging of the run's sets.
#include "hookwell/sink_fixture.h"
#include "support/scoped_clock.h"

namespace hookwelltest {
namespace {

using hookwell::CAdviseSink;

FILETIME SinkRunsStamp(DWORD low) {
    FILETIME t{};
    t.dwLowDateTime = low;
    t.dwHighDateTime = 30000000;
    return t;
}

class SinkRunsTest : public HookwellAppTest {
protected:
    void SetUp() override {
        HookwellAppTest::SetUp();
        hookwell::FreeKeyCache();
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"CacheFile", L""));
    }
    void TearDown() override {
        hookwell::FreeKeyCache();
        HookwellAppTest::TearDown();
    }
};

TEST_F(SinkRunsTest, TheRunsOwnModificationIsDroppedOnlyInsideTheWindowAndAtItsStamp) {
    struct Case {
        const char* name;
        int secondsAfterResume;
        DWORD firstStamp, secondStamp;
        BOOL first, second;
    };
    const Case cases[] = {
        {"19 seconds, the same stamp", 19, 5, 5, TRUE, TRUE},
        {"21 seconds", 21, 5, 5, FALSE, FALSE},
        {"another stamp", 5, 5, 6, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        orvtest::ScopedClock clock(2026, 5, 1, 8, 0, 0);
        CAdviseSink sink(nullptr, TRUE, TRUE, FALSE, L"00F1", L"00S1");
        sink.Pause(hookwell::kSyncStore);
        sink.TrimOwnChanges();
        CStringArray modified;
        modified.Add(L"E1");
        sink.AddRunChanges(&modified, nullptr, nullptr);
        sink.Resume();
        orvtest::ScopedClock::Set(2026, 5, 1, 8, 0, c.secondsAfterResume);
        EXPECT_EQ(c.first, sink.IsOwnModification(L"E1", SinkRunsStamp(c.firstStamp))) << c.name;
        EXPECT_EQ(c.second, sink.IsOwnModification(L"E1", SinkRunsStamp(c.secondStamp))) << c.name;
        // Once reported, the item is no longer the run's.
        if (!c.second) {
            EXPECT_FALSE(sink.IsOwnModification(L"E1", SinkRunsStamp(c.firstStamp))) << c.name;
        }
        EXPECT_EQ(c.secondsAfterResume < 20 && c.second, sink.IsWithinOwnChangeWindow()) << c.name;
    }
}

TEST_F(SinkRunsTest, TheAddedSetAgesOnlyWhenLargeAndAfterTenMinutesAndAnEntrySurvivesOneAging) {
    orvtest::ScopedClock clock(2026, 5, 1, 8, 0, 0);
    CAdviseSink sink(nullptr, TRUE, TRUE, FALSE, L"00F1", L"00S1");
    CStringArray added;
    for (int i = 0; i < 101; ++i) {
        CString id;
        id.Format(L"A%d", i);
        added.Add(id);
    }
    sink.AddRunChanges(nullptr, nullptr, &added);
    orvtest::ScopedClock::Set(2026, 5, 1, 8, 9, 59);
    sink.TrimOwnChanges();  // not yet: 599 seconds
    orvtest::ScopedClock::Set(2026, 5, 1, 8, 10, 1);
    sink.TrimOwnChanges();  // aged once: every entry marked, none gone
    EXPECT_TRUE(sink.IsAddedByRun(L"A0"));
    EXPECT_TRUE(sink.IsAddedByRun(L"A100"));
    CStringArray later;
    later.Add(L"LATER");
    sink.AddRunChanges(nullptr, nullptr, &later);
    orvtest::ScopedClock::Set(2026, 5, 1, 8, 19, 0);
    sink.TrimOwnChanges();  // 539 seconds after the aging: nothing
    EXPECT_TRUE(sink.IsAddedByRun(L"A0"));
    orvtest::ScopedClock::Set(2026, 5, 1, 8, 20, 2);
    sink.TrimOwnChanges();  // the second aging removes what the first marked
    EXPECT_FALSE(sink.IsAddedByRun(L"A0"));
    EXPECT_FALSE(sink.IsAddedByRun(L"A100"));
    EXPECT_TRUE(sink.IsAddedByRun(L"LATER"));
}

TEST_F(SinkRunsTest, ResumeDropsTheRunsOwnQueuedChangesAndGivesADeleteTheKeysLearnt) {
    CAdviseSink sink(nullptr, TRUE, TRUE, FALSE, L"00F1", L"00S1");
    sink.Pause(hookwell::kSyncStore);
    const CPrimKeyCache none;
    sink.Queue().AddEvent(L"ADDED", L"00F1", L"00S1", hookwell::kSinkEventAdded, none);
    sink.Queue().AddEvent(L"MODIFIED", L"00F1", L"00S1", hookwell::kSinkEventModified, none);
    sink.Queue().AddEvent(L"DELETED", L"00F1", L"00S1", hookwell::kSinkEventDeleted, none);
    sink.Queue().AddEvent(L"OTHER", L"00F1", L"00S1", hookwell::kSinkEventDeleted, none);
    sink.Queue().AddEvent(L"KEPT", L"00F1", L"00S1", hookwell::kSinkEventModified, none);
    sink.TrimOwnChanges();
    CStringArray added, modified, deleted;
    added.Add(L"ADDED");
    modified.Add(L"MODIFIED");
    deleted.Add(L"DELETED");
    sink.AddRunChanges(&modified, &deleted, &added);
    hookwell::GetKeyCache().StoreKey(L"OTHER", CPrimKeyCache(L"ID", L"8", L"other"));
    sink.Resume();
    EXPECT_FALSE(sink.IsPaused());
    ASSERT_EQ(2, sink.Queue().GetSize());
    EXPECT_EQ(L"OTHER", std::wstring(sink.Queue()[0].entryId));
    EXPECT_EQ(L"8", std::wstring(sink.Queue()[0].key.m_strKeyValues));
    EXPECT_EQ(L"KEPT", std::wstring(sink.Queue()[1].entryId));
}

}  // namespace
}  // namespace hookwelltest
