// Report definitions (the report path rule, copies) and child list definitions.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/views/reportdef.h"

namespace {

// An application whose report directory the test sets.
class ReportDirectoryApp : public COVApp {
public:
    ReportDirectoryApp() : COVApp(L"ReportDefinitionTest") {}
    CString GetReportDirectory() override { return directory; }
    CString directory;
};

class ReportDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<ReportDirectoryApp>(); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<ReportDirectoryApp> m_app;
};

TEST_F(ReportDefinitionTest, ReportPathPutsTheFileNameBehindTheReportDirectory) {
    struct Case {
        LPCTSTR directory;
        LPCTSTR file;
        LPCTSTR path;
    } cases[] = {
        {L"D:\\Reports", L"C:\\Old\\Sales.rpt", L"D:\\Reports\\Sales.rpt"},
        {L"D:\\Reports\\", L"C:\\Old\\Sales.rpt", L"D:\\Reports\\Sales.rpt"},
        {L"", L"C:\\Old\\Sales.rpt", L"Sales.rpt"},
        {L"D:\\Reports", L"Sales.rpt", L"D:\\Reports\\Sales.rpt"},
        {L"D:\\Reports", L"C:\\Old\\", L"D:\\Reports\\C:\\Old\\"},
        {L"D:\\Reports", L"", L""},
        {L"D:\\Reports", nullptr, L""},
    };
    for (const Case& c : cases) {
        m_app->directory = c.directory;
        CReportDefinition report;
        report.SetReportFile(c.file);
        CString out = L"stale";
        EXPECT_EQ(report.GetReportPath(out), CString(c.path)) << c.directory << L" | " << (c.file ? c.file : L"");
        EXPECT_EQ(out, CString(c.path));
    }
}

TEST_F(ReportDefinitionTest, NewReportAndItsSelectionsThatGiveNothing) {
    CReportDefinition report;
    EXPECT_EQ(report.GetReportOption(), 1);
    EXPECT_EQ(report.NeedsCurrentRow(), 0);
    EXPECT_EQ(report.GetReportFile(), CString());
    CObArray definitions;
    definitions.Add(&report);
    CUIntArray ids;
    ids.Add(3);
    EXPECT_FALSE(report.GetFieldDefinitions(definitions));
    EXPECT_FALSE(report.GetPlainFieldIds(ids));
    EXPECT_FALSE(report.GetForeignFieldIds(ids));
    EXPECT_EQ(definitions.GetSize(), 1);
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids[0], 3u);
}

TEST_F(ReportDefinitionTest, CloneCopiesEveryValueAndBothMaps) {
    CReportDefinition report;
    report.Init(61, L"Sales{>Sales report<}", 0, 0);
    report.SetReportFile(L"Sales.rpt");
    report.SetNeedsCurrentRow(1);
    report.SetReportOption(3);
    report.m_firstText = L"first";
    report.m_secondText = L"second";
    report.m_firstRecord.SetAt(1, L"a");
    report.m_secondRecord.SetAt(2, L"b");
    report.m_reportParameter = 9;
    report.AddCommandId(500);
    std::unique_ptr<CViewDefinition> cloned(report.Clone());
    auto* copy = DYNAMIC_DOWNCAST(CReportDefinition, cloned.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), 61);
    EXPECT_EQ(copy->GetCaption(), CString(L"Sales"));
    EXPECT_EQ(copy->GetTitle(), CString(L"Sales report"));
    EXPECT_EQ(copy->GetReportFile(), CString(L"Sales.rpt"));
    EXPECT_EQ(copy->NeedsCurrentRow(), 1);
    EXPECT_EQ(copy->GetReportOption(), 3);
    EXPECT_EQ(copy->m_firstText, CString(L"first"));
    EXPECT_EQ(copy->m_secondText, CString(L"second"));
    EXPECT_TRUE(copy->m_firstRecord.IsEqual(report.m_firstRecord));
    EXPECT_TRUE(copy->m_secondRecord.IsEqual(report.m_secondRecord));
    EXPECT_EQ(copy->m_reportParameter, 9);
    CUIntArray commands;
    copy->GetCommandIds(commands);
    ASSERT_EQ(commands.GetSize(), 1);
    EXPECT_EQ(commands[0], 500u);
}

TEST_F(ReportDefinitionTest, ChildListCloneKeepsBothFlags) {
    CChildListViewDefinition child(7, 8);
    EXPECT_EQ(child.GetMandatory(), 0);
    EXPECT_EQ(child.GetFollowReadOnly(), 1);
    child.SetMandatory(1);
    child.SetFollowReadOnly(0);
    std::unique_ptr<CChildListViewDefinition> copy(child.Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsSameList(7, 8));
    EXPECT_EQ(copy->GetMandatory(), 1);
    EXPECT_EQ(copy->GetFollowReadOnly(), 0);
}

}  // namespace
