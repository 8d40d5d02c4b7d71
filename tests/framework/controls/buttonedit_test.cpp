// Button edit boxes on a dialog: the button inside the right edge and the margin that keeps
// the text clear of it, the button following the read-only state, the pick after a click
// (wait cursor, selection, focus), the mail and web kinds, the file and folder box answered
// through the pickers, and the button keeping Enter.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "base/textconv.h"
#include "framework/controls/buttonedit.h"
#include "framework/controls/selectfileedit.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "ui/pickers.h"
#include "ui/shellexec.h"
#include "win/edit.h"

namespace buttonedittest {

using orvtest::WindowDriver;

constexpr UINT kBox = 201;
constexpr UINT kIconId = 31500, kFilterId = 31501, kTitleId = 31502;  // resources/

struct SentMail {
    CString subject, text;
    std::vector<CString> to;
};

// An application whose send-mail operation records the mail.
class CMailRecordingApp : public COVApp {
public:
    CMailRecordingApp() : COVApp(L"ButtonEditTest") {}
    BOOL SendMail(LPCTSTR subject, LPCTSTR text, LPCTSTR, LPCTSTR, UINT, const CStringArray* toList,
                  const CStringArray*) override {
        SentMail mail{subject ? subject : L"", text ? text : L"", {}};
        for (INT_PTR i = 0; toList && i < toList->GetSize(); ++i) mail.to.push_back(toList->GetAt(i));
        sent.push_back(mail);
        return TRUE;
    }
    std::vector<SentMail> sent;
};

// A box whose pick answers as told, noting the wait cursor it ran under.
class CAnsweringBox : public CButtonEditBox {
public:
    using CButtonEditBox::CButtonEditBox;
    BOOL OnButtonClicked() override {
        ++clicks;
        waitDepth = orv::afx::WaitCursorDepth();
        return answer;
    }
    BOOL answer = TRUE;
    int clicks = 0;
    int waitDepth = 0;
};

class CNotedDialog : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) != EN_UPDATE && HIWORD(wParam) != EN_SETFOCUS && HIWORD(wParam) != EN_KILLFOCUS)
            heard.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override {}
    struct Heard {
        UINT id, code;
        HWND from;
    };
    std::vector<Heard> heard;
};

class ButtonEditTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CMailRecordingApp>();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::ShellExecuteSink::Reset();
        orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
        orv::PickerSink::Reset();
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Boxes";
        dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        dialog.controls.push_back({L"Edit", kBox, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0});
        dialog.controls.push_back({L"Button", IDOK, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0});
        dialog.controls.push_back({L"Button", IDCANCEL, L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        ::MoveWindow(::GetDlgItem(m_dialog.m_hWnd, kBox), 10, 10, 200, 24, TRUE);
    }
    void TearDown() override {
        m_dialog.DestroyWindow();
        orv::PickerSink::Reset();
        orv::ShellExecuteSink::Reset();
        orv::MessageBoxSink::Reset();
    }
    // Binds the dialog's edit to `box` and makes its button as the framework's first update does.
    void Bind(CButtonEditBox& box) {
        ASSERT_TRUE(box.SubclassDlgItem(kBox, &m_dialog));
        box.SendMessage(WM_INITIALUPDATE);
        ASSERT_NE(nullptr, box.GetButton().m_hWnd);
    }
    static RECT ButtonRectInEdit(CButtonEditBox& box) {
        RECT rect{};
        box.GetButton().GetWindowRect(&rect);
        box.ScreenToClient(&rect);
        return rect;
    }
    static std::pair<int, int> Margins(CButtonEditBox& box) {
        const DWORD margins = static_cast<DWORD>(box.SendMessage(EM_GETMARGINS));
        return {LOWORD(margins), HIWORD(margins)};
    }
    static CString Text(CWnd& box) {
        CString text;
        box.GetWindowText(text);
        return text;
    }
    std::unique_ptr<CMailRecordingApp> m_app;
    CNotedDialog m_dialog;
};

TEST_F(ButtonEditTest, TheButtonStaysAtTheRightEdgeAndTheTextClearOfIt) {
    CAnsweringBox box;
    EXPECT_EQ(CString(L"..."), box.GetCaption());
    const int leftMargin = Margins(box).first;  // no window: 0
    Bind(box);
    EXPECT_TRUE(box.GetStyle() & WS_CLIPCHILDREN);
    EXPECT_EQ(static_cast<int>(CButtonEditBox::kButtonId), box.GetButton().GetDlgCtrlID());
    EXPECT_FALSE(box.CreateButton());  // once only
    const RECT first = ButtonRectInEdit(box);
    const int buttonWidth = first.right - first.left;
    ASSERT_GT(buttonWidth, 4);
    const int kept = Margins(box).first;
    EXPECT_EQ(leftMargin == 0 ? kept : leftMargin, kept);
    for (const int width : {200, 320, 90, 260}) {
        SCOPED_TRACE(width);
        box.MoveWindow(10, 10, width, 24);
        RECT client{};
        box.GetClientRect(&client);
        // The window layer does not tell a window of its new size: the test does (WM_SIZE).
        box.SendMessage(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
        const RECT button = ButtonRectInEdit(box);
        EXPECT_EQ(client.right, button.right);
        EXPECT_EQ(buttonWidth, button.right - button.left);
        EXPECT_EQ(client.top, button.top);
        EXPECT_EQ(client.bottom, button.bottom);
        // The right margin is the measured width (the button less its 4 pixels) + 1.
        EXPECT_EQ(buttonWidth - 4 + 1, Margins(box).second);
        EXPECT_EQ(kept, Margins(box).first);
    }
    box.UnsubclassWindow();
}

TEST_F(ButtonEditTest, AnIconButtonIsAsWideAsItsIcon) {
    CAnsweringBox box(kIconId);
    ASSERT_NE(nullptr, box.GetIcon());
    EXPECT_TRUE(box.GetCaption().IsEmpty());
    Bind(box);
    EXPECT_TRUE(box.GetButton().GetStyle() & BS_ICON);
    EXPECT_EQ(box.GetIcon(), box.GetButton().GetIcon());
    const RECT button = ButtonRectInEdit(box);
    EXPECT_EQ(16 + 4, button.right - button.left);
    EXPECT_EQ(16 + 1, Margins(box).second);
    box.UnsubclassWindow();
}

TEST_F(ButtonEditTest, TheButtonFollowsTheReadOnlyStateWhenAskedTo) {
    struct Case {
        const char* name;
        BOOL follow;
        BOOL readOnlyFirst;
        std::vector<std::pair<BOOL, BOOL>> steps;  // (read-only set to, button enabled after)
        BOOL enabledAtStart;
    } cases[] = {
        {"following", TRUE, FALSE, {{TRUE, FALSE}, {FALSE, TRUE}}, TRUE},
        {"read-only from the start", TRUE, TRUE, {{FALSE, TRUE}}, FALSE},
        {"not following", FALSE, TRUE, {{TRUE, TRUE}, {FALSE, TRUE}}, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnsweringBox box;
        box.SetFollowReadOnly(c.follow);
        ASSERT_TRUE(box.SubclassDlgItem(kBox, &m_dialog));
        box.SetReadOnly(c.readOnlyFirst);
        box.SendMessage(WM_INITIALUPDATE);
        EXPECT_EQ(c.enabledAtStart, box.GetButton().IsWindowEnabled());
        for (const auto& [readOnly, enabled] : c.steps) {
            box.SetReadOnly(readOnly);
            EXPECT_EQ(enabled, box.GetButton().IsWindowEnabled()) << readOnly;
        }
        box.SetReadOnly(FALSE);
        box.GetButton().DestroyWindow();
        box.UnsubclassWindow();
    }
}

TEST_F(ButtonEditTest, AClickPicksUnderTheWaitCursorAndSelectsWhatWasPicked) {
    struct Case {
        const char* name;
        BOOL answer;
        BOOL refocus;
        DWORD selection;  // EM_GETSEL after the click
        bool focusOnEdit;
    } cases[] = {
        {"picked", TRUE, FALSE, MAKELONG(0, 5), false},
        {"picked, back into the edit", TRUE, TRUE, MAKELONG(0, 5), true},
        {"cancelled", FALSE, TRUE, MAKELONG(2, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnsweringBox box;
        box.answer = c.answer;
        box.SetRefocusAfterPick(c.refocus);
        Bind(box);
        box.SetWindowText(L"alpha");
        box.SetSel(2, 2);
        WindowDriver::Click(box.GetButton().m_hWnd);
        WindowDriver::Pump();
        EXPECT_EQ(1, box.clicks);
        EXPECT_EQ(1, box.waitDepth);
        EXPECT_EQ(0, orv::afx::WaitCursorDepth());
        EXPECT_EQ(c.selection, box.GetSel());
        EXPECT_EQ(c.focusOnEdit, ::GetFocus() == box.m_hWnd);
        box.GetButton().DestroyWindow();
        box.UnsubclassWindow();
    }
}

TEST_F(ButtonEditTest, TheButtonKeepsEnterWhileItHasTheFocus) {
    CAnsweringBox box;
    Bind(box);
    ::SetFocus(box.GetButton().m_hWnd);
    m_dialog.heard.clear();
    WindowDriver::Press(VK_RETURN);
    EXPECT_TRUE(m_dialog.heard.empty()) << m_dialog.heard.front().id;
    EXPECT_EQ(0, box.clicks);
    EXPECT_EQ(box.GetButton().m_hWnd, ::GetFocus());
    box.UnsubclassWindow();
}

TEST_F(ButtonEditTest, TheMailBoxesOpenANewMailToTheTypedAddress) {
    struct Case {
        const char* name;
        bool about;
        const wchar_t* typed;
        std::vector<CString> to;
        const wchar_t* subject;
        const wchar_t* text;
    } cases[] = {
        {"empty: no recipient", false, L"", {}, L"?", L""},
        {"an address", false, L"ann@velmora.example", {L"SMTP:ann@velmora.example"}, L"?", L""},
        {"about, flat", true, L"support@velmora.example", {L"SMTP:support@velmora.example"}, L"Orvantis", L"Hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->sent.clear();
        std::unique_ptr<CEMailEditBox> box;
        if (c.about) {
            auto about = std::make_unique<CAboutEMailEditBox>();
            about->SetSubject(c.subject);
            about->SetText(c.text);
            ASSERT_TRUE(about->SubclassDlgItem(kBox, &m_dialog));  // the flat kinds make the button here
            ASSERT_NE(nullptr, about->GetButton().m_hWnd);
            EXPECT_TRUE(about->GetButton().GetStyle() & BS_FLAT);
            box = std::move(about);
        } else {
            box = std::make_unique<CEMailEditBox>();
            Bind(*box);
            EXPECT_FALSE(box->GetButton().GetStyle() & BS_FLAT);
        }
        m_dialog.SetDlgItemText(kBox, L"");
        WindowDriver::Type(c.typed, box->m_hWnd);
        WindowDriver::Click(box->GetButton().m_hWnd);
        ASSERT_EQ(1u, m_app->sent.size());
        EXPECT_EQ(CString(c.subject), m_app->sent[0].subject);
        EXPECT_EQ(CString(c.text), m_app->sent[0].text);
        EXPECT_EQ(c.to, m_app->sent[0].to);
        box->GetButton().DestroyWindow();
        box->UnsubclassWindow();
    }
}

TEST_F(ButtonEditTest, TheWebBoxOpensOnlyWebAndMailAddresses) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* opened;  // null: refused, the shell is not asked
    } cases[] = {
        {L"www.velmora.example", L"http://www.velmora.example"},
        {L"https://www.velmora.example/help", L"https://www.velmora.example/help"},
        {L"C:\\Windows\\notepad.exe", nullptr},
        {L"file:///etc/passwd", nullptr},
        {L"/usr/bin/xterm", nullptr},
    };
    for (const bool flat : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(orv::WideToUtf8(c.typed));
            orv::ShellExecuteSink::Reset();
            orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
            orv::MessageBoxSink::Reset();
            orv::MessageBoxSink::SetEcho(false);
            std::unique_ptr<CWWWEditBox> box;
            if (flat) {
                box = std::make_unique<CFlatWWWEditBox>();
                ASSERT_TRUE(box->SubclassDlgItem(kBox, &m_dialog));
            } else {
                box = std::make_unique<CWWWEditBox>();
                Bind(*box);
            }
            box->SetWindowText(c.typed);
            WindowDriver::Click(box->GetButton().m_hWnd);
            const auto requests = orv::ShellExecuteSink::Requests();
            if (c.opened) {
                ASSERT_EQ(1u, requests.size());
                EXPECT_EQ(L"open", requests[0].verb);
                EXPECT_EQ(std::wstring(c.opened), requests[0].file);
                EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
                EXPECT_EQ(MAKELONG(0, static_cast<WORD>(wcslen(c.typed))), box->GetSel());
            } else {
                EXPECT_TRUE(requests.empty());
                ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
                EXPECT_NE(std::wstring::npos,
                          orv::MessageBoxSink::Shown()[0].text.find(L"This address cannot be opened"));
                EXPECT_EQ(CString(c.typed), Text(*box));
            }
            box->GetButton().DestroyWindow();
            box->UnsubclassWindow();
        }
    }
}

TEST_F(ButtonEditTest, TheFileBoxStartsTheFileDialogFromItsText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* startName;
        std::optional<std::wstring> answer;
        const wchar_t* after;
    } cases[] = {
        {L"/srv/keys/", L"", std::wstring(L"/srv/keys/a.key"), L"/srv/keys/a.key"},
        {L"C:\\keys\\", L"", std::wstring(L"/srv/keys/b.key"), L"/srv/keys/b.key"},
        {L"D:", L"", std::wstring(L"/srv/keys/c.key"), L"/srv/keys/c.key"},
        {L"/srv/keys/old.key", L"/srv/keys/old.key", std::nullopt, L"/srv/keys/old.key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.text));
        orv::PickerSink::Reset();
        orv::PickerSink::ScriptAnswers({c.answer});
        CSelectFileEditBox box;
        box.SetDialogFlags(OFN_HIDEREADONLY);
        Bind(box);
        box.SetWindowText(c.text);
        m_dialog.heard.clear();
        WindowDriver::Click(box.GetButton().m_hWnd);
        const auto shown = orv::PickerSink::Shown();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(orv::PickerKind::Open, shown[0].kind);
        EXPECT_EQ(std::wstring(c.startName), shown[0].fileName);
        EXPECT_EQ(L"exe", shown[0].defaultExt);
        ASSERT_EQ(1u, shown[0].filters.size());
        EXPECT_EQ(L"(*.*)", shown[0].filters[0].first);
        EXPECT_EQ(L"*.*", shown[0].filters[0].second);
        EXPECT_EQ(CString(c.after), Text(box));
        // A pick reaches the dialog as typing does; a cancelled one not at all.
        const bool notified = !m_dialog.heard.empty() && m_dialog.heard.back().id == kBox &&
                              m_dialog.heard.back().code == EN_CHANGE && m_dialog.heard.back().from == box.m_hWnd;
        EXPECT_EQ(c.answer.has_value(), notified);
        if (!c.answer) {
            EXPECT_TRUE(m_dialog.heard.empty());
        }
        box.GetButton().DestroyWindow();
        box.UnsubclassWindow();
    }
}

TEST_F(ButtonEditTest, TheFileDialogTakesItsFilterAndTitleFromStrings) {
    orv::PickerSink::ScriptAnswers({std::nullopt});
    CSelectFileEditBox box;
    box.SetFilterId(kFilterId);
    box.SetTitleId(kTitleId);
    Bind(box);
    WindowDriver::Click(box.GetButton().m_hWnd);
    const auto shown = orv::PickerSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Choose the key file", shown[0].title);
    const std::vector<std::pair<std::wstring, std::wstring>> filters = {{L"Key files (*.key)", L"*.key"},
                                                                        {L"All files (*.*)", L"*.*"}};
    EXPECT_EQ(filters, shown[0].filters);
    EXPECT_EQ(static_cast<DWORD>(CSelectFileEditBox::kDefaultDialogFlags),
              shown[0].flags & CSelectFileEditBox::kDefaultDialogFlags);
    box.UnsubclassWindow();
}

TEST_F(ButtonEditTest, AFolderChosenInFolderModeReplacesTheText) {
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        orv::PickerSink::Reset();
        orv::PickerSink::ScriptAnswers({confirmed ? orv::PickerSink::Answer(L"/srv/keys") : std::nullopt});
        CSelectFileEditBox box;
        box.SetFolderMode(TRUE);
        box.SetTitleId(kTitleId);
        Bind(box);
        box.SetWindowText(L"/home/ann");
        m_dialog.heard.clear();
        WindowDriver::Click(box.GetButton().m_hWnd);
        const auto shown = orv::PickerSink::Shown();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(orv::PickerKind::Folder, shown[0].kind);
        EXPECT_EQ(L"/home/ann", shown[0].initialDir);
        EXPECT_EQ(L"Choose the key file", shown[0].title);
        EXPECT_EQ(static_cast<DWORD>(BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE),
                  shown[0].flags & (BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE));
        EXPECT_EQ(CString(confirmed ? L"/srv/keys" : L"/home/ann"), Text(box));
        const bool notified = !m_dialog.heard.empty() && m_dialog.heard.back().id == kBox &&
                              m_dialog.heard.back().code == EN_CHANGE && m_dialog.heard.back().from == box.m_hWnd;
        EXPECT_EQ(confirmed, notified);
        EXPECT_EQ(confirmed ? MAKELONG(0, 9) : MAKELONG(0, 0), box.GetSel());
        box.GetButton().DestroyWindow();
        box.UnsubclassWindow();
    }
}

}  // namespace buttonedittest
