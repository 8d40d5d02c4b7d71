// The attachment values of a link's "Attachments" sub-section and its parent key mappings:
// defaults of a fresh section, only 1 counting as on, the values written in their order, and
// a mapping taken away that does not come back at the next read; the extraction dialog whose
// folder and removal are open only while extraction is on.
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
#include "support/window_driver.h"

namespace attachmentlinktest {

using orvtest::Narrow;

class AttachmentLinkTest : public orvtest::LedgerlaneDialogTest {
protected:
    const char* HomeName() const override { return "attachmentlink"; }
    void SetUp() override {
        LedgerlaneDialogTest::SetUp();
        m_section = GetFolderSection(L"00AB12") + L"\\Attachments";
    }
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
    // A mapping of a column the table no longer has goes as well.
    ASSERT_TRUE(m_app->WriteProfileString(ParentMappingsSection(m_section), L"Gone", L"OldKey"));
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

// The folder and the removal follow the extraction switch; OK gives the values back.
TEST_F(AttachmentLinkTest, TheExtractionFolderAndRemovalAreOpenOnlyWhileExtractionIsOn) {
    using orvtest::WindowDriver;
    using Dlg = CExtractAttachmentsDlg;
    Dlg dialog;
    dialog.m_folder = L"/tmp/before";
    std::vector<bool> states;
    WindowDriver::ModalAnswer answer([&](HWND window) {
        auto state = [&] {
            states.push_back(::IsWindowEnabled(::GetDlgItem(window, Dlg::IDC_FOLDER)) != FALSE);
            states.push_back(::IsWindowEnabled(::GetDlgItem(window, Dlg::IDC_REMOVE_EXTRACTED)) != FALSE);
        };
        state();
        WindowDriver::Click(::GetDlgItem(window, Dlg::IDC_ENABLE));
        state();
        HWND folder = ::GetDlgItem(window, Dlg::IDC_FOLDER);
        ::SetFocus(folder);
        WindowDriver::PressWith({VK_CONTROL}, 'A');
        WindowDriver::Type(L"/tmp/extracted");
        WindowDriver::Click(::GetDlgItem(window, Dlg::IDC_REMOVE_EXTRACTED));
        WindowDriver::Click(::GetDlgItem(window, IDOK));
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(states, (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(dialog.m_enabled);
    EXPECT_EQ("/tmp/extracted", Narrow(dialog.m_folder));
    EXPECT_TRUE(dialog.m_removeExtracted);
}

}  // namespace attachmentlinktest
