// The attachment values of a link's "Attachments" sub-section and its parent key mappings:
// defaults of a fresh section, only 1 counting as on, the values written in their order, and
// a mapping taken away that does not come back at the next read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/dbfieldlink.h"
#include "ledgerlane/config/attachmentlink.h"
#include "support/registry_export.h"
#include "support/scoped_home.h"
#include "support/text.h"

namespace attachmentlinktest {

using orvtest::Narrow;

class AttachmentLinkTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("attachmentlink");
        m_section = GetFolderSection(L"00AB12") + L"\\Attachments";
    }
    void TearDown() override {
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    std::unique_ptr<orvtest::ScopedHome> m_home;
    CString m_section;
};

TEST_F(AttachmentLinkTest, AFreshSectionReadsItsDefaultsAndOnlyOneCountsAsOn) {
    CAttachmentLinkValues values;
    values.m_support = TRUE;
    values.m_useParentConnection = FALSE;
    values.Load(m_section);
    EXPECT_FALSE(values.m_support);
    EXPECT_TRUE(values.m_useParentConnection);
    EXPECT_TRUE(values.m_extractionPath.IsEmpty());
    ASSERT_TRUE(m_app->WriteProfileInt(m_section, L"AttachmentSupport", 2));
    ASSERT_TRUE(m_app->WriteProfileInt(m_section, L"UseParentConnection", 0));
    values.Load(m_section);
    EXPECT_FALSE(values.m_support);
    EXPECT_FALSE(values.m_useParentConnection);
}

TEST_F(AttachmentLinkTest, ValuesAreWrittenInTheirOrderAndARemovedMappingStaysRemoved) {
    CAttachmentLinkValues values;
    values.m_support = TRUE;
    values.m_extractionPath = L"/tmp/extracted";
    values.m_extractionEnabled = TRUE;
    ASSERT_EQ(S_OK, values.Save(m_section));
    EXPECT_EQ(orvtest::ExportProfileSection(m_section),
              (std::vector<std::string>{"AttachmentSupport=REG_DWORD:1", "UseParentConnection=REG_DWORD:1",
                                        "ExtractionFullPath=REG_SZ:/tmp/extracted", "ExtractionEnabled=REG_DWORD:1",
                                        "DeleteExtractedFiles=REG_DWORD:0"}));

    CDBFieldLinkArray columns;
    columns.SetLink(L"ParentID", L"4", L"4", L"", L"")->m_parentColumn = L"ID";
    columns.SetLink(L"Store", L"12", L"40", L"", L"")->m_parentColumn = L"StoreID";
    columns.SetLink(L"Name", L"12", L"40", L"", L"");
    ASSERT_EQ(S_OK, WriteParentMappings(m_section, columns));
    EXPECT_EQ(orvtest::ExportProfileSection(ParentMappingsSection(m_section)),
              (std::vector<std::string>{"ParentID=REG_SZ:ID", "Store=REG_SZ:StoreID"}));

    columns.FindLink(L"Store")->m_parentColumn.Empty();
    ASSERT_EQ(S_OK, WriteParentMappings(m_section, columns));
    columns.FindLink(L"Name")->m_parentColumn = L"stale";
    ReadParentMappings(m_section, columns);
    std::vector<std::string> read;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) read.push_back(Narrow(columns.GetLink(i)->m_parentColumn));
    EXPECT_EQ(read, (std::vector<std::string>{"ID", "", ""}));
}

}  // namespace attachmentlinktest
