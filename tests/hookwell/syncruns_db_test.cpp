// Load all and Store all of a linked folder through the connection object's SyncFolder, with
// the real database interface object and item module registered and created by their class
// ids, on every driver; "ExecDBChanges" ends signalled after each run.
#include "hookwell/syncrun_fixture.h"

namespace hookwelltest {
namespace {

class SyncRuns : public SyncRunFixture {};

TEST_P(SyncRuns, LoadAllAndStoreAllEndWithBothSidesEqualAndNothingDuplicated) {
    ResetEvent(hookwell::ExecDBChangesEvent());
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
    ASSERT_EQ(S_OK, item.put(L"Subject", L"From Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    ResetEvent(hookwell::ExecDBChangesEvent());
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 2)) << orv::WideToUtf8(Boxes());
    EXPECT_TRUE(Signalled());

    // Both again: nothing new on either side.
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 4)) << orv::WideToUtf8(Boxes());
    const std::vector<std::wstring> expected{L"First row", L"From Outlook", L"Second row"};
    EXPECT_EQ(Subjects(), expected);
    EXPECT_EQ(Titles(), expected);
}

// Once a run made the database interface object, each start and each change of the options read
// the schedule through it: the real object takes the call as the connection object makes it.
TEST_P(SyncRuns, TheScheduleIsReadFromTheDatabaseInterfaceObjectAfterARun) {
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    hookwell::CEventManager* manager = m_link->GetEventManager();
    ASSERT_TRUE(manager->EnsureWindow());
    manager->ApplySchedule(FALSE);
    EXPECT_EQ(L"", Boxes());
    EXPECT_FALSE(manager->IsScheduleEnabled());
}

ORV_DB_SUITE(SyncRuns);

}  // namespace
}  // namespace hookwelltest
