#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "afx/afxwin.h"

using namespace std::chrono_literals;

namespace {

constexpr UINT kIdOptions = 100;

class COptionsDlg : public CDialog {
public:
    COptionsDlg() : CDialog(kIdOptions) {}

    CString m_name = L"initial";
    int m_count = 5;
    double m_ratio = 0.25;
    int m_enabled = 1;
    int m_choice = 2;
    // What to do once the dialog is up.
    std::function<void(COptionsDlg&)> onInit;
    int timerTicks = 0;
    std::map<int, CString> textsAtInit;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, 101, m_name);
        DDX_Text(pDX, 102, m_count);
        DDX_Text(pDX, 103, m_ratio);
        DDX_Check(pDX, 104, m_enabled);
        DDX_Radio(pDX, 110, m_choice);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (int id : {101, 102, 103}) GetDlgItemText(id, textsAtInit[id]);
        if (onInit) onInit(*this);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) {
        ++timerTicks;
        KillTimer(id);
        EndDialog(42);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

TEST(Dialog, ModalLoopRunsUntilEndDialogAndReturnsItsCode) {
    COptionsDlg dlg;
    HWND seen = nullptr;
    dlg.onInit = [&](COptionsDlg& d) {
        seen = d.m_hWnd;
        EXPECT_TRUE(d.IsWindowVisible() == FALSE);  // shown after OnInitDialog
        d.SetTimer(1, 15);                            // the nested loop delivers it
    };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(dlg.timerTicks, 1);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, NestedLoopAnswersOtherThreadsAndOwnerIsDisabled) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
    COptionsDlg dlg;
    dlg.m_pParentWnd = &owner;
    std::thread helper;
    LRESULT answered = -1;
    bool ownerEnabledDuring = true;
    dlg.onInit = [&](COptionsDlg& d) {
        ownerEnabledDuring = owner.IsWindowEnabled();
        HWND h = d.m_hWnd;
        helper = std::thread([h, &answered] {
            // Another thread talks to the dialog while its nested loop runs, then closes it.
            answered = SendMessageW(h, DM_GETDEFID, 0, 0);
            wchar_t caption[32];
            GetWindowTextW(h, caption, 32);
            EXPECT_STREQ(caption, L"Options");
            PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    helper.join();
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(HIWORD(answered), DC_HASDEFID);
    EXPECT_EQ(LOWORD(answered), IDOK);
    owner.DestroyWindow();
}

TEST(Dialog, UpdateDataMovesValuesBothWays) {
    COptionsDlg dlg;
    dlg.onInit = [](COptionsDlg& d) {
        // Values reached the controls; now the user changes them and presses OK.
        EXPECT_EQ(d.IsDlgButtonChecked(104), 1u);
        EXPECT_EQ(d.IsDlgButtonChecked(112), 1u);
        EXPECT_EQ(d.IsDlgButtonChecked(110), 0u);
        d.SetDlgItemText(101, L"changed name");
        d.SetDlgItemText(102, L" -12 ");
        d.SetDlgItemText(103, L"2.5e3");
        d.CheckDlgButton(104, BST_UNCHECKED);
        ::SendMessageW(::GetDlgItem(d.m_hWnd, 110), BM_CLICK, 0, 0);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.textsAtInit[101], L"initial");
    EXPECT_EQ(dlg.textsAtInit[102], L"5");
    EXPECT_EQ(dlg.textsAtInit[103], L"0.25");
    EXPECT_EQ(dlg.m_name, L"changed name");
    EXPECT_EQ(dlg.m_count, -12);
    EXPECT_DOUBLE_EQ(dlg.m_ratio, 2500.0);
    EXPECT_EQ(dlg.m_enabled, 0);
    EXPECT_EQ(dlg.m_choice, 0);
}

TEST(Dialog, InvalidNumberKeepsTheDialogOpenAndTheValue) {
    COptionsDlg dlg;
    std::vector<BOOL> results;
    dlg.onInit = [&](COptionsDlg& d) {
        struct Case {
            const wchar_t* text;
            BOOL ok;
        };
        for (const Case& c : {Case{L"12x", FALSE}, Case{L"", FALSE}, Case{L"99999999999", FALSE},
                              Case{L"+7", TRUE}}) {
            d.SetDlgItemText(102, c.text);
            EXPECT_EQ(d.UpdateData(TRUE), c.ok) << c.text;
            if (!c.ok) {
                EXPECT_EQ(d.m_count, 5) << c.text;
                EXPECT_EQ(GetFocus(), ::GetDlgItem(d.m_hWnd, 102));
            }
        }
        EXPECT_EQ(d.m_count, 7);
        d.SetDlgItemText(102, L"bad");
        d.OnOK();  // refuses to close
        EXPECT_TRUE(IsWindow(d.m_hWnd));
        d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(Dialog, SystemCloseCommandCancelsTheDialog) {
    COptionsDlg dlg;
    dlg.onInit = [](COptionsDlg& d) {
        d.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        d.PostMessage(WM_TIMER, 1, 0);  // ends a dialog still open with 42
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(Dialog, EscapeAndEnterAndMissingTemplate) {
    COptionsDlg dlg;
    dlg.onInit = [](COptionsDlg& d) {
        d.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    COptionsDlg enter;
    enter.onInit = [](COptionsDlg& d) { PostMessageW(::GetDlgItem(d.m_hWnd, 101), WM_KEYDOWN, VK_RETURN, 0); };
    EXPECT_EQ(enter.DoModal(), IDOK);

    CDialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(Dialog, ModelessHiddenDialogAsMessageWindow) {
    CDialog hidden;
    ASSERT_TRUE(hidden.Create(200));
    EXPECT_FALSE(hidden.IsWindowVisible());
    wchar_t cls[16];
    GetClassNameW(hidden.m_hWnd, cls, 16);
    EXPECT_STREQ(cls, L"#32770");
    EXPECT_EQ(hidden.GetDlgItem(1), nullptr);
    HWND h = hidden.m_hWnd;
    hidden.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
}

TEST(DialogTemplates, ParsesAndRejectsWholeFiles) {
    std::map<UINT, orv::afx::DialogTemplate> dialogs;
    std::string error;
    ASSERT_TRUE(orv::afx::ParseDialogTemplates(
        "\xEF\xBB\xBF# c\ndialog 5 \"A \\\"quoted\\\" caption\" style WS_POPUP|0x10\n"
        "  control Button 1 \"OK\" style BS_DEFPUSHBUTTON|WS_TABSTOP exstyle WS_EX_CLIENTEDGE\n"
        "  control Static -1 \"x\"\nend\n",
        dialogs, error))
        << error;
    ASSERT_EQ(dialogs.count(5), 1u);
    const auto& d = dialogs[5];
    EXPECT_EQ(d.caption, L"A \"quoted\" caption");
    EXPECT_EQ(d.style, static_cast<DWORD>(WS_POPUP | 0x10));
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].style, static_cast<DWORD>(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(d.controls[0].exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(d.controls[1].id, -1);

    // The list box and common controls' style names.
    ASSERT_TRUE(orv::afx::ParseDialogTemplates(
        "dialog 6 \"Lists\"\n"
        "  control SysListView32 1 \"\" style LVS_REPORT|LVS_OWNERDRAWFIXED|LVS_SHOWSELALWAYS\n"
        "  control SysTreeView32 2 \"\" style TVS_HASBUTTONS|TVS_LINESATROOT\n"
        "  control SysTabControl32 3 \"\" style TCS_MULTILINE|TCS_HOTTRACK\n"
        "  control SysHeader32 4 \"\" style HDS_BUTTONS\n"
        "  control ListBox 5 \"\" style LBS_OWNERDRAWFIXED|LBS_HASSTRINGS\n"
        "  control Button 7 \"\" style BS_OWNERDRAW\nend\n",
        dialogs, error))
        << error;
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    const std::vector<DWORD> styles = {LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, TVS_HASBUTTONS | TVS_LINESATROOT,
                                       TCS_MULTILINE | TCS_HOTTRACK, HDS_BUTTONS, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                       BS_OWNERDRAW};
    ASSERT_EQ(dialogs[6].controls.size(), styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) EXPECT_EQ(dialogs[6].controls[i].style, styles[i] | shown) << i;

    struct Bad {
        const char* text;
        const char* where;
    };
    for (const Bad& b : {Bad{"control Edit 1 \"\"\n", "line 1"},
                         Bad{"dialog 1 \"a\"\n", "line 2"},
                         Bad{"dialog 1 \"a\"\nend\ndialog 1 \"b\"\nend\n", "line 3"},
                         Bad{"dialog 70000 \"a\"\nend\n", "line 1"},
                         Bad{"dialog 1 \"a\" style WS_NOPE\nend\n", "line 1"},
                         Bad{"dialog 1 \"unterminated\nend\n", "line 1"},
                         Bad{"dialog 1 \"a\"\nbutton 1\nend\n", "line 2"}}) {
        dialogs[1] = {};
        EXPECT_FALSE(orv::afx::ParseDialogTemplates(b.text, dialogs, error)) << b.text;
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(error.rfind(b.where, 0), 0u) << error;
    }
}
