// The trace option dialog: the trace mode shown and chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/sqltrace.h"
#include "framework/data/tracedlg.h"
#include "framework/data/traceoptiondlg.h"
#include "support/dialog_layout_check.h"
#include "support/window_driver.h"

namespace {

// The trace option dialog run modally: it records what it shows when it opens, checks the
// button `choose` (0: none) and ends with the command `endWith` (IDOK or IDCANCEL).
class CScriptedTraceOptions : public CTraceOptionDlg {
public:
    CScriptedTraceOptions(UINT choose, UINT endWith) : m_choose(choose), m_endWith(endWith) {}
    BOOL OnInitDialog() override {
        BOOL result = CTraceOptionDlg::OnInitDialog();
        for (UINT id : {IDC_NO_TRACE, IDC_TRACE_MESSAGEBOX, IDC_TRACE_FILE, IDC_TRACE_DEBUGWIN})
            if (IsDlgButtonChecked(id) == BST_CHECKED) checked.push_back(id);
        CWnd* debugWindow = GetDlgItem(IDC_TRACE_DEBUGWIN);
        debugWindowShown = debugWindow && (debugWindow->IsWindowVisible() || debugWindow->IsWindowEnabled());
        if (m_choose) CheckRadioButton(IDC_NO_TRACE, IDC_TRACE_FILE, m_choose);
        PostMessage(WM_COMMAND, m_endWith, 0);
        return result;
    }
    std::vector<UINT> checked;
    bool debugWindowShown = true;

private:
    UINT m_choose, m_endWith;
};

TEST(TraceOptionDialog, ChoosesTheTraceMode) {
    struct Case {
        int modeBefore;
        UINT shown;
        UINT choose;
        UINT endWith;
        int modeAfter;
    };
    using D = CTraceOptionDlg;
    const Case cases[] = {
        {TRACE_OFF, D::IDC_NO_TRACE, D::IDC_TRACE_FILE, IDOK, TRACE_FILE},
        {TRACE_DIALOG, D::IDC_TRACE_MESSAGEBOX, 0, IDOK, TRACE_DIALOG},
        {TRACE_FILE, D::IDC_TRACE_FILE, D::IDC_NO_TRACE, IDOK, TRACE_OFF},
        {TRACE_DEBUGWIN, D::IDC_NO_TRACE, 0, IDOK, TRACE_OFF},  // mode 2 shows and saves as no trace
        {TRACE_FILE, D::IDC_TRACE_FILE, D::IDC_TRACE_MESSAGEBOX, IDCANCEL, TRACE_FILE},
    };
    for (const auto& c : cases) {
        SetTraceMode(c.modeBefore);
        CScriptedTraceOptions dialog(c.choose, c.endWith);
        EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(c.endWith)) << c.modeBefore;
        EXPECT_EQ(dialog.checked, std::vector<UINT>{c.shown}) << c.modeBefore;
        EXPECT_FALSE(dialog.debugWindowShown);
        EXPECT_EQ(GetTraceMode(), c.modeAfter) << c.modeBefore;
    }
    SetTraceMode(TRACE_OFF);
}

// The built-in templates of both trace dialogs: laid out in dialog units with the dialog
// font, every control inside, none overlapping, every text fitting.
template <typename Dialog>
class CLaidOut : public Dialog {
public:
    const orv::afx::DialogTemplate* Template() const { return this->FindTemplate(); }
};

template <typename Dialog>
void ExpectTidyBuiltInLayout() {
    CLaidOut<Dialog> dialog;
    const orv::afx::DialogTemplate* t = dialog.Template();
    ASSERT_NE(t, nullptr);
    SCOPED_TRACE(t->id);
    EXPECT_TRUE(t->place.given);
    EXPECT_EQ(t->style & DS_SETFONT, static_cast<DWORD>(DS_SETFONT));
    ASSERT_TRUE(dialog.Create(t->id));
    orvtest::ExpectTidyDialogLayout(dialog.GetSafeHwnd(), t);
    EXPECT_FALSE(orvtest::WindowDriver::SavePicture(dialog.GetSafeHwnd(), "trace-" + std::to_string(t->id)).empty());
}

TEST(TraceDialogLayouts, BuiltInTemplatesHaveTidyLayouts) {
    ExpectTidyBuiltInLayout<CTraceOptionDlg>();
    ExpectTidyBuiltInLayout<CTraceDlg>();
}

}  // namespace
