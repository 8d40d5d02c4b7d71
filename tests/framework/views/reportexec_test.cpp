// The report runner of the views: a report trigger runs the report of its definition on a
// record of the prototype; a report with alternatives asks which one in the choice dialog
// (driven as a person would), a cancelled choice runs nothing; the run is announced in the
// runner's message with its preview and export marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/afxwin.h"
#include "framework/data/superpersistent.h"
#include "framework/views/baseview.h"
#include "framework/views/reportdef.h"
#include "framework/views/reportexec.h"
#include "mdi_frame.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "view_hosts.h"

namespace {

using orvtest::Narrow;
using orvtest::WindowDriver;
using viewtest::CCountedRecord;
using viewtest::CViewsTestApp;

constexpr WORD kInvoices = 50;
constexpr int kMonthly = 51;
constexpr int kYearly = 52;
constexpr int kPlain = 53;

class CReportLauncher : public CBaseView {
public:
    explicit CReportLauncher(CWnd* window) : m_window(window) {}
    CWnd* GetWnd() override { return m_window; }

private:
    CWnd* m_window;
};

CReportDefinition* MakeReport(int id, const wchar_t* name, const wchar_t* file, std::initializer_list<UINT> others,
                              UINT command) {
    auto* report = new CReportDefinition;
    report->Init(id, name, 0, 0);
    report->SetReportFile(file);
    for (UINT other : others) report->AddReportId(other);
    if (command) report->AddCommandId(command);
    return report;
}

std::string LastMessage() {
    const auto shown = orv::MessageBoxSink::Shown();
    return shown.empty() ? std::string() : Narrow(CString(shown.back().text.c_str()));
}

class ReportRunner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scope.Made());
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_prototype = new CCountedRecord(&m_app.factory.live);
        m_prototype->SetDefinitionId(kInvoices);
        m_prototype->SetPermission(DBRIGHT_ALL, TRUE);
        m_monthly = MakeReport(kMonthly, L"Monthly", L"C:\\Old\\Monthly.rpt", {kYearly, 999}, 6001);
        m_monthly->m_firstRecord.SetAt(1, L"2026");
        ASSERT_TRUE(m_prototype->AddReportDefinition(m_monthly));
        ASSERT_TRUE(m_prototype->AddReportDefinition(MakeReport(kYearly, L"Yearly", L"Yearly.rpt", {}, 0)));
        ASSERT_TRUE(m_prototype->AddReportDefinition(MakeReport(kPlain, L"Plain", L"Plain.rpt", {}, 6003)));
        ASSERT_TRUE(m_app.RegisterPrototype(m_prototype));
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        m_scope.Close();
        m_app.ExitInstance();
    }

    CViewsTestApp m_app;
    orvtest::ScopedMDIFrame m_scope{m_app};
    CMDIFrameWnd& m_frame = m_scope.Frame();
    CCountedRecord* m_prototype = nullptr;
    CReportDefinition* m_monthly = nullptr;
};

TEST_F(ReportRunner, TheMessageMarksPreviewAndExportByMode) {
    CReportDefinition report;
    report.Init(1, L"Sales", 0, 0);
    report.SetReportFile(L"Sales.rpt");
    const struct {
        int mode;
        const char* preview;
        const char* exported;
    } cases[] = {{1, "FALSE", "FALSE"}, {2, "TRUE", "FALSE"}, {3, "FALSE", "TRUE"}, {4, "FALSE", "TRUE"},
                 {5, "FALSE", "FALSE"}, {0, "FALSE", "FALSE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Narrow(CReportExecutor::FormatMessage(report, c.mode)),
                  std::string("ReportExecutor.\nName:Sales\nFile:Sales.rpt\nPreView param:") + c.preview +
                      "\nExport naar Word:" + c.exported + "\nNiet geimplementeerd")
            << c.mode;
    }
    // Without an object or a report nothing runs (and the runner is gone either way).
    EXPECT_FALSE((new CReportExecutor)->Execute(nullptr, &report, nullptr, 1, nullptr));
    CCountedRecord record(&m_app.factory.live);
    EXPECT_FALSE((new CReportExecutor)->Execute(&record, nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

TEST_F(ReportRunner, ATriggerOffersTheAlternativesAndRunsTheChosenReport) {
    CReportLauncher launcher(&m_frame);
    ASSERT_TRUE(launcher.CreateTriggers(m_monthly, kInvoices, FALSE, TRUE));
    const int baseline = m_app.factory.live;

    // A person looks at the choice, picks the yearly report and presses OK.
    bool saved = false;
    std::vector<std::string> offered;
    std::string selected;
    {
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            HWND list = WindowDriver::Find(dialog, IDC_REPORT_LIST);
            ASSERT_NE(list, nullptr);
            const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t text[64] = {};
                ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                offered.push_back(Narrow(CString(text)));
            }
            const int current = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
            selected = current >= 0 ? offered[current] : "";
            saved = !WindowDriver::SavePicture(dialog, "report-choice").empty();
            ASSERT_TRUE(WindowDriver::Pick(list, L"Yearly"));
            WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
        });
        EXPECT_TRUE(launcher.OnViewCommand(6001, 0));
    }
    // the offered report first (selected), then each alternative the object has
    EXPECT_EQ(offered, (std::vector<std::string>{"Monthly", "Yearly"}));
    EXPECT_EQ(selected, "Monthly");
    EXPECT_TRUE(saved);
    EXPECT_EQ(LastMessage(),
              "ReportExecutor.\nName:Yearly\nFile:Yearly.rpt\nPreView param:FALSE\nExport naar Word:FALSE\n"
              "Niet geimplementeerd");
    EXPECT_EQ(m_app.factory.live, baseline);  // the record the report ran on is gone

    // Cancel runs nothing.
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    {
        WindowDriver::ModalAnswer answer([](HWND dialog) { WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL)); });
        EXPECT_FALSE(launcher.OnViewCommand(6001, 0));
    }
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);

    // A double-click on a name runs that report; Enter runs the selected one.
    {
        WindowDriver::ModalAnswer answer([](HWND dialog) {
            HWND list = WindowDriver::Find(dialog, IDC_REPORT_LIST);
            RECT row{};
            ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));  // "Yearly"
            WindowDriver::DoubleClickPoint(list, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);  // ends a dialog the click left open
        });
        EXPECT_TRUE(launcher.OnViewCommand(6001, 0));
    }
    EXPECT_NE(LastMessage().find("Name:Yearly"), std::string::npos);
    {
        WindowDriver::ModalAnswer answer([](HWND dialog) {
            ::SetFocus(WindowDriver::Find(dialog, IDC_REPORT_LIST));
            WindowDriver::PressLater(VK_RETURN);
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);  // ends a dialog Enter left open
        });
        EXPECT_TRUE(launcher.OnViewCommand(6001, 0));
    }
    EXPECT_NE(LastMessage().find("Name:Monthly"), std::string::npos);

    // The report's command is enabled with the select right only.
    auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(launcher.OnViewCommandUI(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.m_bEnabled;
    };
    EXPECT_TRUE(enabled(6001));
    m_prototype->SetPermission(DBRIGHT_SELECT, FALSE);
    EXPECT_FALSE(enabled(6001));
}

TEST_F(ReportRunner, AReportWithoutAlternativesRunsWithoutADialogAndTheChosenOneTakesTheKeyValues) {
    CReportLauncher launcher(&m_frame);
    ASSERT_TRUE(launcher.CreateTriggers(m_prototype->GetReportDefinition(kPlain), kInvoices, FALSE, TRUE));
    int dialogs = 0;
    {
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            ++dialogs;
            WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
        });
        EXPECT_TRUE(launcher.OnViewCommand(6003, 0));
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_NE(LastMessage().find("Name:Plain\nFile:Plain.rpt"), std::string::npos);

    // The choice made directly: the chosen report takes the offered one's key values.
    CCountedRecord record(&m_app.factory.live);
    record.SetDefinitionId(kInvoices);
    auto* offered = dynamic_cast<CReportDefinition*>(record.GetReportDefinition(kMonthly));
    ASSERT_NE(offered, nullptr);
    CReportSelectDlg dialog(IDD_REPORT_SELECT, nullptr);
    CReportDefinition* chosen = nullptr;
    {
        WindowDriver::ModalAnswer answer([](HWND box) {
            ASSERT_TRUE(WindowDriver::Pick(WindowDriver::Find(box, IDC_REPORT_LIST), L"Yearly"));
            WindowDriver::Click(WindowDriver::Find(box, IDOK));
        });
        chosen = dialog.SelectReport(&record, offered, nullptr);
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetId(), kYearly);
    CString year;
    EXPECT_TRUE(chosen->m_firstRecord.Lookup(1, year));
    EXPECT_EQ(Narrow(year), "2026");
    // Without a report the object's default report is offered (the first one it has).
    EXPECT_EQ(record.GetDefaultReportId(), kMonthly);
}

}  // namespace
