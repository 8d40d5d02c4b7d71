#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core_test_util.h"
#include "framework/core/date.h"
#include "framework/core/loadconsts.h"

TEST(LoadTimeConstants, TextsReadExactly) {
    struct Case { const CString& text; const wchar_t* expected; };
    const Case cases[] = {
        {g_emptyText, L""},        {g_backslashText, L"\\"}, {g_commaText, L","},  {g_productName, L"Orvantis"},
        {g_settingsSection, L"Settings"}, {g_smtpAddressType, L"SMTP"}, {g_semicolonText, L";"},
        {g_spaceText, L" "},       {g_dashText, L"-"},       {g_quoteText, L"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    EXPECT_EQ(g_backslashText.GetLength(), 1);
    EXPECT_EQ(g_quoteText.GetLength(), 1);
}

TEST(LoadTimeConstants, FolderLinkPartNamesInOrder) {
    const std::vector<std::wstring> expected = {
        L"Fields", L"PrimaryKeys", L"MandatoryKeys", L"WhereFilter", L"FolderOptions", L"OptionsWhereFilter",
        L"InsertSQLCmd", L"UpdateSQLCmd", L"DeleteSQLCmd", L"StartSQLCmd", L"EndSQLCmd", L"DBDetectSQL",
        L"DBDetectUpdateSQL", L"DBDetectEnable", L"DBDetectExecSeconds", L"DisableToolbarButtons",
        L"AttachmentExtractionPath", L"AttachmentExtractionEnabled", L"DeleteAttachmentExtraction",
        L"[ParentColumn]", L"WHEREOPTIONS", L"WHERE", L"OPTIONS", L"="};
    std::vector<std::wstring> names;
    for (const CString* name : GetFolderLinkPartNames()) names.push_back(name->str());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(&g_linkPartParentColumn, GetFolderLinkPartNames()[19]);
}

TEST(LoadTimeConstants, OutlookCallValues) {
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(g_smtpAddressProperty)),
              L"http://schemas.microsoft.com/mapi/proptag/0x39FE001E");
    // Copies share the one string.
    const _bstr_t copy = g_smtpAddressProperty;
    EXPECT_EQ(static_cast<const wchar_t*>(copy), static_cast<const wchar_t*>(g_smtpAddressProperty));
    EXPECT_EQ(g_variantTrue.vt, VT_BOOL);
    EXPECT_EQ(g_variantTrue.boolVal, VARIANT_TRUE);
}

TEST(LoadTimeConstants, DateBounds) {
    EXPECT_EQ(g_minDate.GetDayNumber(), 2396759u);
    EXPECT_EQ(g_maxDate.GetDayNumber(), 2488069u);
    EXPECT_EQ(g_minDate.GetValueString(), L"18500101");
    EXPECT_EQ(g_maxDate.GetValueString(), L"20991231");
}

namespace {

// The objects that later code changes (tests of persistent objects give aliases back to the
// pool), seen before the first test runs, whatever the order of the tests in the program.
struct StateBeforeTests {
    bool outlookVersionEmpty = false;
    bool datePickerMenuEmpty = false;
    INT_PTR freeAliases = -1;
    bool progressImagesMade = true;
    bool seen = false;
};
StateBeforeTests g_stateBeforeTests;

class SeeLoadTimeState : public ::testing::Environment {
public:
    void SetUp() override {
        g_stateBeforeTests = {g_outlookVersionText.IsEmpty() != FALSE, g_datePickerMenuText.IsEmpty() != FALSE,
                              g_tableAliasPool.GetSize(), g_progressImageList.GetSafeHandle() != nullptr, true};
    }
};
[[maybe_unused]] ::testing::Environment* const g_seeLoadTimeState =
    ::testing::AddGlobalTestEnvironment(new SeeLoadTimeState);

}  // namespace

TEST(LoadTimeObjects, StateRightAfterLoad) {
    ASSERT_TRUE(g_stateBeforeTests.seen);
    EXPECT_TRUE(g_stateBeforeTests.outlookVersionEmpty);
    EXPECT_TRUE(g_stateBeforeTests.datePickerMenuEmpty);
    EXPECT_EQ(g_stateBeforeTests.freeAliases, 0);
    EXPECT_FALSE(g_stateBeforeTests.progressImagesMade);

    EXPECT_EQ(g_ownPropertyNames.GetCount(), 3);
    EXPECT_EQ(g_ownPropertyNames.GetHashTableSize(), 17u);
    for (const wchar_t* name : {L"HWPRIMNAMES", L"HWPRIMVALUES", L"HWLASTMODIFICATION"}) {
        void* value = nullptr;
        EXPECT_TRUE(g_ownPropertyNames.Lookup(name, value));
        EXPECT_EQ(value, reinterpret_cast<void*>(static_cast<INT_PTR>(1)));
        EXPECT_TRUE(g_ownPropertyNames.IsOwnProperty(name));
    }
    EXPECT_FALSE(g_ownPropertyNames.IsOwnProperty(L"hwprimnames"));
    EXPECT_FALSE(g_ownPropertyNames.IsOwnProperty(L"Subject"));
    EXPECT_FALSE(g_ownPropertyNames.IsOwnProperty(nullptr));
}

TEST(LoadTimeObjects, BuiltInTheirOrder) {
    const std::vector<std::string> expected = {
        "g_productName",       "g_backslashText",     "g_emptyText",        "g_commaText",
        "g_linkPartNames",     "g_settingsSection",   "g_smtpAddressType",  "g_semicolonText",
        "g_spaceText",         "g_dashText",          "g_quoteText",        "g_smtpAddressProperty",
        "g_variantTrue",       "g_ownPropertyNames",
        "g_outlookVersionText", "g_tableAliasPool",   "g_progressImageList", "g_datePickerMenuText", "g_progressUsersLock",
        "g_progressWindowLock", "g_progressCreateLock", "g_statusWindowLock", "g_statusCreateLock",
        "g_odbcEnvironmentLock", "g_sqlTraceLock"};
    std::vector<std::string> built(GetLoadTimeOrder().begin(), GetLoadTimeOrder().end());
    EXPECT_EQ(built, expected);  // each exactly once
}

TEST(LoadTimeObjects, LocksAreRecursiveAndExclusive) {
    CCriticalSection* locks[] = {&g_progressUsersLock, &g_progressWindowLock, &g_progressCreateLock,
                                 &g_statusWindowLock,  &g_statusCreateLock,   &g_odbcEnvironmentLock,
                                 &g_sqlTraceLock};
    for (CCriticalSection* lock : locks) {
        ASSERT_TRUE(lock->Lock());
        ASSERT_TRUE(lock->Lock());  // reentrant on the holding thread
        bool otherGotIt = true;
        std::thread([&] { otherGotIt = lock->Lock(0) != FALSE; if (otherGotIt) lock->Unlock(); }).join();
        EXPECT_FALSE(otherGotIt);
        lock->Unlock();
        lock->Unlock();
    }
}
