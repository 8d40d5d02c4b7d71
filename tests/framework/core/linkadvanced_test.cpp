// A folder link's advanced settings: defaults, the key storage rule on load, and the values
// written by a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/foldersection.h"
#include "framework/core/linkadvanced.h"
#include "framework/core/ovapp.h"

namespace {

class LinkAdvancedTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"LinkAdvancedTest");
        // A section of each test's own: the profile outlives a test, and tests may run in any order.
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_section = GetFolderSection(CString(std::wstring(name.begin(), name.end()).c_str()));
    }
    std::unique_ptr<COVApp> m_app;
    CString m_section;
};

TEST_F(LinkAdvancedTest, MissingValuesLoadAsDefaults) {
    CLinkAdvancedParams params;
    params.m_primKeyStoreType = 7;
    params.m_outlookFilter = L"old";
    ASSERT_TRUE(params.Load(m_section));
    EXPECT_FALSE(params.m_detection.m_enabled);
    EXPECT_EQ(CString(L"30"), params.m_detection.m_seconds);
    EXPECT_TRUE(params.m_detection.m_detectionSql.IsEmpty());
    EXPECT_TRUE(params.m_detection.m_updateSql.IsEmpty());
    EXPECT_EQ(0, params.m_primKeyStoreType);
    EXPECT_TRUE(params.m_primKeyFile.IsEmpty());
    EXPECT_TRUE(params.m_outlookFilter.IsEmpty());
}

TEST_F(LinkAdvancedTest, KeyFileStorageNeedsAKeyFileName) {
    struct Case {
        int type;
        const wchar_t* file;
        int loaded;
    } cases[] = {{1, L"", 0}, {1, L"k", 0}, {1, L"k.ov", 1}, {0, L"k.ov", 0}, {2, L"ab", 2}};
    for (const auto& c : cases) {
        m_app->WriteProfileInt(m_section, L"PrimKeyStoreType", c.type);
        m_app->WriteProfileString(m_section, L"PrimKeyFile", c.file);
        CLinkAdvancedParams params;
        ASSERT_TRUE(params.Load(m_section));
        EXPECT_EQ(c.loaded, params.m_primKeyStoreType) << c.type << " " << c.file;
        EXPECT_EQ(CString(c.file), params.m_primKeyFile);
        // A save writes what was loaded, so the rule also holds in the profile afterwards.
        ASSERT_TRUE(params.Save(m_section));
        EXPECT_EQ(c.loaded, static_cast<int>(m_app->GetProfileInt(m_section, L"PrimKeyStoreType", -1)));
    }
}

TEST_F(LinkAdvancedTest, SaveWritesTheSevenValuesAndLoadReadsThemBack) {
    CLinkAdvancedParams params;
    params.m_detection.m_enabled = TRUE;
    params.m_detection.m_seconds = L"45";
    params.m_detection.m_detectionSql = L"select nr, op, id from changes";
    params.m_detection.m_updateSql = L"delete from changes where nr={_DETECT_TRAN_NR}";
    params.m_primKeyStoreType = 1;
    params.m_primKeyFile = L"/keys/Contacts.ov";
    params.m_outlookFilter = L"[Categories] = 'Customer'";
    ASSERT_TRUE(params.Save(m_section));
    EXPECT_EQ(1u, m_app->GetProfileInt(m_section, L"EnableDBChangeDetection", -1));
    EXPECT_EQ(45u, m_app->GetProfileInt(m_section, L"DBDetectionSeconds", -1));

    CLinkAdvancedParams loaded;
    ASSERT_TRUE(loaded.Load(m_section));
    EXPECT_TRUE(loaded.m_detection.m_enabled);
    EXPECT_EQ(params.m_detection.m_seconds, loaded.m_detection.m_seconds);
    EXPECT_EQ(params.m_detection.m_detectionSql, loaded.m_detection.m_detectionSql);
    EXPECT_EQ(params.m_detection.m_updateSql, loaded.m_detection.m_updateSql);
    EXPECT_EQ(1, loaded.m_primKeyStoreType);
    EXPECT_EQ(params.m_primKeyFile, loaded.m_primKeyFile);
    EXPECT_EQ(params.m_outlookFilter, loaded.m_outlookFilter);
}

TEST_F(LinkAdvancedTest, EmptySecondsAreSavedAsZeroAndOnlyOneEnablesDetection) {
    m_app->WriteProfileInt(m_section, L"EnableDBChangeDetection", 2);
    CLinkAdvancedParams params;
    ASSERT_TRUE(params.Load(m_section));
    EXPECT_FALSE(params.m_detection.m_enabled);
    params.m_detection.m_seconds.Empty();
    ASSERT_TRUE(params.Save(m_section));
    EXPECT_EQ(0u, m_app->GetProfileInt(m_section, L"DBDetectionSeconds", -1));
    EXPECT_EQ(0u, m_app->GetProfileInt(m_section, L"EnableDBChangeDetection", -1));
}

}  // namespace
