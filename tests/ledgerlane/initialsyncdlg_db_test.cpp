// The dialogs of the initial synchronisation, driven as a person would on every driver: a second
// "Start Search" during a search stops it after the current item, checking a result row with
// several candidates opens the detail dialog and one without candidates is unchecked again, the
// detail dialog's "&Prev" / "&Next" wrap over the rows with candidates and one candidate is
// checked at a time, and "Delete" of the grid's context menu deletes the Outlook item only after
// a Yes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbi_helpers.h"
#include "linked_tasks_fixture.h"
#include "ledgerlane/initialsyncdlg.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "win/keystate.h"

namespace initialsyncdlgtest {

using oltest::Obj;
using orvtest::WindowDriver;

std::wstring CaptionOf(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

class InitialSyncDialogs : public dbitest::LinkedTasksTest {
protected:
    InitialSyncDialogs() : LinkedTasksTest("initialsyncdlg") {}

    Obj NewItem(const wchar_t* subject) {
        Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(item.put(L"Subject", _variant_t(subject)), S_OK);
        EXPECT_EQ(item.call(L"Save"), S_OK);
        return item;
    }
    // Runs the dialog; `main` acts in it (the field "Subject" checked already), `detail` in each
    // detail dialog it opens.
    void Run(std::function<void(CDlgInitialSync&)> main, std::function<void(CDlgSyncDetail&)> detail = nullptr) {
        COutlookUserInfo user;
        user.m_userName = L"Jane Roe";
        CDlgInitialSync dialog(user, m_folder.get());
        dialog.SetCaptionSuffix(L" Linked");
        WindowDriver::ModalAnswer answer([&](HWND window) {
            CWnd* object = CWnd::FromHandlePermanent(window);
            if (auto* shown = dynamic_cast<CDlgSyncDetail*>(object)) {
                m_detailCaptions.push_back(CaptionOf(window));
                if (detail) detail(*shown);
                WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
                return;
            }
            m_caption = CaptionOf(window);
            EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(window, CDlgInitialSync::IDC_FIELDS), L"Subject"));
            main(dialog);
            WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
    // Presses "Start Search" (one column: the question answered Yes).
    static void Search(CDlgInitialSync& dialog) {
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        WindowDriver::Click(WindowDriver::Find(dialog.GetSafeHwnd(), CDlgInitialSync::IDC_START_SEARCH));
    }
    static std::vector<std::wstring> Column(CGridBox& grid, int column) {
        std::vector<std::wstring> texts;
        for (int row = 0; row < grid.GetCount(); ++row) {
            CString text;
            grid.GetCellText(row, column, text);
            texts.emplace_back(text.GetString());
        }
        return texts;
    }

    std::wstring m_caption;
    std::vector<std::wstring> m_detailCaptions;
};

TEST_P(InitialSyncDialogs, ASecondStartSearchStopsTheSearchAfterTheCurrentItem) {
    for (const wchar_t* subject : {L"First row", L"Second row", L"Third"}) NewItem(subject);
    std::vector<std::wstring> items;
    Run([&](CDlgInitialSync& dialog) {
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        // Both presses wait in the queue: the second arrives inside the first one's loop.
        for (int press = 0; press < 2; ++press)
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(CDlgInitialSync::IDC_START_SEARCH, BN_CLICKED),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(CDlgInitialSync::IDC_START_SEARCH)->GetSafeHwnd()));
        WindowDriver::Pump();
        items = Column(dialog.Grid(), 0);
        EXPECT_EQ(0, dialog.IsBusy());
        // A search afterwards runs through.
        Search(dialog);
        EXPECT_EQ(3, dialog.Grid().GetCount());
    });
    EXPECT_EQ(L"Initial Sync: Linked", m_caption);
    EXPECT_EQ(std::vector<std::wstring>{L"First row"}, items);
}

// Esc held during a search asks the break question; Yes stops it after the current item, No lets
// it go on.
TEST_P(InitialSyncDialogs, EscapeWithAYesStopsTheSearch) {
    for (const wchar_t* subject : {L"First row", L"Second row", L"Third"}) NewItem(subject);
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        int rows = -1;
        std::vector<std::wstring> questions;
        Run([&](CDlgInitialSync& dialog) {
            orv::MessageBoxSink::ScriptAnswers({IDYES, answer, answer, answer});
            orv::SetKeyStateForTest(VK_ESCAPE, true);
            dialog.GetDlgItem(CDlgInitialSync::IDC_START_SEARCH)->SetFocus();
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgInitialSync::IDC_START_SEARCH, BN_CLICKED),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(CDlgInitialSync::IDC_START_SEARCH)->GetSafeHwnd()));
            orv::SetKeyStateForTest(VK_ESCAPE, false);
            rows = dialog.Grid().GetCount();
            for (const auto& box : orv::MessageBoxSink::Shown()) questions.push_back(box.text);
        });
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        EXPECT_EQ(answer == IDYES ? 0 : 3, rows);
        ASSERT_GE(questions.size(), 2u);
        EXPECT_EQ(L"Do you really want to abort?", questions[1]);
    }
}

TEST_P(InitialSyncDialogs, CheckingARowWithSeveralCandidatesOpensTheDetailsAndOneCandidateIsCheckedAtATime) {
    NewItem(L"row");      // wildcards: both rows
    NewItem(L"nothing");  // none
    bool noneUnchecked = false, detailsEnabled = false;
    std::vector<std::wstring> afterSecond, afterFirst;
    int nextRow = -1;
    Run(
        [&](CDlgInitialSync& dialog) {
            Search(dialog);
            CGridBox& grid = dialog.Grid();
            ASSERT_EQ(2, grid.GetCount());
            grid.SetCheck(1, TRUE);
            noneUnchecked = !grid.GetCheck(1);
            grid.SetCurSel(0);
            WindowDriver::Pump();
            detailsEnabled = dialog.GetDlgItem(CDlgInitialSync::IDC_DETAILS)->IsWindowEnabled() != FALSE;
            grid.SetCheck(0, TRUE);  // several candidates: the details open
            EXPECT_TRUE(grid.GetCheck(0));
            CString value;
            grid.GetCellText(0, 2, value);
            EXPECT_EQ(CString(L"First row"), value);
        },
        [&](CDlgSyncDetail& detail) {
            CGridBox& candidates = detail.Candidates();
            ASSERT_EQ(2, candidates.GetCount());
            candidates.SetCheck(1, TRUE);
            candidates.SetCheck(0, TRUE);
            for (int row = 0; row < 2; ++row) afterSecond.push_back(candidates.GetCheck(row) ? L"x" : L"");
            detail.OnNext();  // the only row with candidates: nothing changes
            nextRow = candidates.GetCount();
        });
    EXPECT_TRUE(noneUnchecked);
    EXPECT_TRUE(detailsEnabled);
    ASSERT_EQ(1u, m_detailCaptions.size());
    EXPECT_EQ(L"Initial Sync-Detail:row", m_detailCaptions[0]);
    EXPECT_EQ((std::vector<std::wstring>{L"x", L""}), afterSecond);
    EXPECT_EQ(2, nextRow);
}

TEST_P(InitialSyncDialogs, PrevAndNextWrapOverTheRowsWithCandidates) {
    NewItem(L"First row");
    NewItem(L"nothing");
    NewItem(L"Second row");
    std::vector<int> visited;
    Run(
        [&](CDlgInitialSync& dialog) {
            Search(dialog);
            dialog.Grid().SetCurSel(0);
            dialog.OnViewDetails();
        },
        [&](CDlgSyncDetail& detail) {
            auto* owner = dynamic_cast<CDlgInitialSync*>(detail.GetParent());
            ASSERT_NE(nullptr, owner);
            detail.OnNext();
            visited.push_back(owner->Grid().GetCurSel());
            detail.OnNext();
            visited.push_back(owner->Grid().GetCurSel());
            detail.OnPrev();
            visited.push_back(owner->Grid().GetCurSel());
        });
    EXPECT_EQ((std::vector<int>{2, 0, 2}), visited);
}

// "Delete" is reached through the grid's context menu, by the menu key or by a right click on
// the row; with a current row it is enabled, asks first and deletes the Outlook item only on
// a Yes.
TEST_P(InitialSyncDialogs, DeleteFromTheContextMenuAsksFirstAndDeletesTheOutlookItemOnlyOnYes) {
    NewItem(L"First row");
    struct Case {
        int answer;  // 0: nobody answers
        bool rightClick;
    };
    for (const Case& c : {Case{0, false}, Case{IDNO, true}, Case{IDYES, false}}) {
        SCOPED_TRACE(c.answer);
        int rowsAfter = -1;
        std::size_t questions = 0;
        bool missed = true;
        UINT state = 0;
        Run([&](CDlgInitialSync& dialog) {
            Search(dialog);
            CGridBox& grid = dialog.Grid();
            grid.SetFocus();
            WindowDriver::Press(VK_HOME);  // the first row becomes current
            const std::size_t before = orv::MessageBoxSink::ShownCount();
            if (c.answer) orv::MessageBoxSink::ScriptAnswers({c.answer});
            WindowDriver::MenuAnswer menu({L"Delete"});
            if (c.rightClick) {
                RECT row{};
                ASSERT_TRUE(grid.GetItemRect(0, &row, LVIR_LABEL));
                const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
                grid.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
                grid.PostMessage(WM_RBUTTONUP, 0, at);
                WindowDriver::Pump();
            } else {
                WindowDriver::Press(VK_APPS);
            }
            missed = menu.Missed() || menu.Seen().empty();
            if (const auto* entry = menu.Find(L"Delete")) state = entry->state;
            questions = orv::MessageBoxSink::ShownCount() - before;
            rowsAfter = grid.GetCount();
        });
        EXPECT_FALSE(state & MF_GRAYED);
        EXPECT_FALSE(missed);
        EXPECT_EQ(1u, questions);
        const LONG items = m_folder.obj(L"Items").get(L"Count").value.lVal;
        EXPECT_EQ(c.answer == IDYES ? 0 : 1, items);
        EXPECT_EQ(c.answer == IDYES ? 0 : 1, rowsAfter);
    }
}

// Without a current row the menu's "Delete" is disabled.
TEST_P(InitialSyncDialogs, DeleteIsDisabledWithoutACurrentRow) {
    NewItem(L"First row");
    UINT state = 0;
    std::size_t questions = 1;
    int rowsAfter = -1;
    Run([&](CDlgInitialSync& dialog) {
        Search(dialog);
        CGridBox& grid = dialog.Grid();
        grid.SetFocus();
        grid.SetCurSel(-1);
        const std::size_t before = orv::MessageBoxSink::ShownCount();
        WindowDriver::MenuAnswer menu({});  // looks and closes the menu
        WindowDriver::Press(VK_APPS);
        const auto* entry = menu.Find(L"Delete");
        ASSERT_NE(entry, nullptr);
        state = entry->state;
        questions = orv::MessageBoxSink::ShownCount() - before;
        rowsAfter = grid.GetCount();
    });
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_EQ(0u, questions);
    EXPECT_EQ(1, rowsAfter);
    EXPECT_EQ(1, m_folder.obj(L"Items").get(L"Count").value.lVal);
}

ORV_DB_SUITE(InitialSyncDialogs);

}  // namespace initialsyncdlgtest
