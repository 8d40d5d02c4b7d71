// The rich edit control of long text fields: content set and read back as RTF or plain text
// through strings and memory blocks, the dialog item it replaces (tab order, font, place), the
// edit commands it enables, its focus prompt and the mouse activation it passes to its parent;
// and the multi-line edit the factory makes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/richedit.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/core/regmessages.h"
#include "framework/data/blob.h"
#include "control_test_util.h"
#include "support/window_driver.h"
#include "win/clipboard.h"
#include "win/gdi.h"

namespace richedittest {

using orv::afx::DialogControl;
using orvtest::WindowDriver;

constexpr int kBeforeId = 100, kRichId = 101, kAfterId = 102;

// A dialog that notes the mouse activations its children pass on, and may answer them.
class CActivationDialog : public CDialog {
public:
    std::vector<std::pair<WPARAM, LPARAM>> activations;
    LRESULT answer = 0;  // to WM_MOUSEACTIVATE; 0: the default
    void OnOK() override {}
    void OnCancel() override {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MOUSEACTIVATE) {
            activations.emplace_back(wParam, lParam);
            if (answer) return answer;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

DialogControl FormItem(const wchar_t* cls, int id, DWORD style, short y, short height = 14) {
    return DialogControl{cls, id, L"", static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style), 0,
                         {7, y, 150, height, true}};
}

std::wstring WindowText(HWND window) {
    CString text;
    CWnd::FromHandle(window)->GetWindowText(text);
    return text.GetString();
}

std::string BlobBytes(const CBlob& blob) {
    const auto* data = static_cast<const char*>(blob.GetData());
    return data ? std::string(data, blob.GetSize()) : std::string();
}

void PutBlob(CBlob& blob, const std::string& bytes) {
    void* block = blob.Alloc(bytes.size());
    ASSERT_NE(block, nullptr);
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    blob.Unlock();
}

class RichEditTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_frame.created);
        orv::afx::DialogTemplate form;
        form.caption = L"Notes";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.place = {10, 10, 170, 120, true};
        form.controls = {FormItem(L"Edit", kBeforeId, ES_AUTOHSCROLL, 7),
                         FormItem(L"Edit", kRichId, ES_MULTILINE | ES_AUTOVSCROLL, 25, 40),
                         FormItem(L"Edit", kAfterId, ES_AUTOHSCROLL, 70)};
        ASSERT_TRUE(m_dialog.CreateIndirect(form, &m_frame.main));
        m_font = ::CreateFontW(-15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 1, 0, 0, 0, 0, L"Serif");
        ::SendMessageW(Item(kRichId), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        if (m_font) ::DeleteObject(m_font);
    }
    HWND Item(int id) { return ::GetDlgItem(m_dialog.GetSafeHwnd(), id); }

    controltest::AppWithStatusBar<> m_frame{L"RichEditTest"};
    CActivationDialog m_dialog;
    HFONT m_font = nullptr;
};

// The item's window is replaced by a rich edit window in the same place, with a border, the
// sunken edge, the item's font, and its place in the tab order: Tab from the item before it
// reaches it, and Tab from it reaches the item after.
TEST_F(RichEditTest, ReplacedItemKeepsItsPlaceInTheTabOrderAndItsFont) {
    RECT itemRect{};
    ::GetWindowRect(Item(kRichId), &itemRect);
    const HWND oldItem = Item(kRichId);
    CRichEdit rich;
    EXPECT_FALSE(rich.ReplaceDlgItem(kRichId, nullptr));
    EXPECT_FALSE(rich.ReplaceDlgItem(999, &m_dialog));
    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    EXPECT_FALSE(::IsWindow(oldItem));
    ASSERT_EQ(Item(kRichId), rich.GetSafeHwnd());
    wchar_t cls[64]{};
    ::GetClassNameW(rich.GetSafeHwnd(), cls, 64);
    EXPECT_STREQ(cls, L"RICHEDIT50W");
    EXPECT_TRUE(rich.GetStyle() & WS_BORDER);
    EXPECT_TRUE(rich.GetStyle() & ES_MULTILINE);
    EXPECT_TRUE(rich.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_EQ(reinterpret_cast<HFONT>(rich.SendMessage(WM_GETFONT)), m_font);
    RECT richRect{};
    ::GetWindowRect(rich.GetSafeHwnd(), &richRect);
    EXPECT_EQ(richRect.left, itemRect.left);
    EXPECT_EQ(richRect.top, itemRect.top);
    EXPECT_EQ(richRect.right, itemRect.right);
    EXPECT_EQ(richRect.bottom, itemRect.bottom);
    EXPECT_EQ(::GetWindow(rich.GetSafeHwnd(), GW_HWNDPREV), Item(kBeforeId));
    // Bound once, it takes no second item: that one stays.
    const HWND after = Item(kAfterId);
    EXPECT_FALSE(rich.ReplaceDlgItem(kAfterId, &m_dialog));
    EXPECT_TRUE(::IsWindow(after));
    EXPECT_EQ(Item(kRichId), rich.GetSafeHwnd());

    ::SetFocus(Item(kBeforeId));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), rich.GetSafeHwnd());
    WindowDriver::Type(L"typed");
    EXPECT_EQ(WindowText(rich.GetSafeHwnd()), L"typed");
    ::SetFocus(Item(kAfterId));
    WindowDriver::PressWith({VK_SHIFT}, VK_TAB);
    EXPECT_EQ(::GetFocus(), rich.GetSafeHwnd());
}

// The first item of a dialog stays the first.
TEST_F(RichEditTest, ReplacedFirstItemStaysFirst) {
    CRichEdit rich;
    ASSERT_TRUE(rich.SubclassDlgItem(kBeforeId, &m_dialog));
    EXPECT_EQ(::GetWindow(m_dialog.GetSafeHwnd(), GW_CHILD), rich.GetSafeHwnd());
    EXPECT_EQ(::GetWindow(rich.GetSafeHwnd(), GW_HWNDNEXT), Item(kRichId));
}

// Content set from a string or a block is shown as the control reads it, and what is read back
// (as a string, and as a block) sets the same content again.
TEST_F(RichEditTest, ContentRoundTripsThroughStringsAndBlocks) {
    CRichEdit rich;
    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    rich.LimitText(1 << 20);
    std::wstring longText;
    for (int i = 0; i < 900; ++i) longText += L"Zeile " + std::to_wstring(i) + L" \u00e4\u00f6\u00fc ";
    const std::string rtfBytes = "{\\rtf1\\ansi Gr\\u252?n {\\b fett}}";
    struct Case {
        const char* name;
        BOOL plain;
        std::function<BOOL(CRichEdit&)> set;
        std::wstring shown;
        bool readsAsRtf;  // the text read back is an RTF document
    } cases[] = {
        {"ordinary words as RTF fall back to plain text", FALSE, [](CRichEdit& r) { return r.SetText(L"Gr\u00fc\u00dfe, \U0001D11E"); },
         L"Gr\u00fc\u00dfe, \U0001D11E", true},
        {"well-formed RTF shows its text", FALSE, [](CRichEdit& r) { return r.SetText(L"{\\rtf1\\ansi K\u00e4se {\\i und} Brot}"); },
         L"K\u00e4se und Brot", true},
        {"cut-off RTF shows as typed", FALSE, [](CRichEdit& r) { return r.SetText(L"{\\rtf1\\ansi cut {\\b off"); },
         L"{\\rtf1\\ansi cut {\\b off", true},
        {"plain-text flag shows RTF literally", TRUE, [](CRichEdit& r) { return r.SetText(L"{\\rtf1 literal}"); },
         L"{\\rtf1 literal}", false},
        {"plain text with line breaks", TRUE, [](CRichEdit& r) { return r.SetText(L"one\r\ntwo \u20ac"); },
         L"one\r\ntwo \u20ac", false},
        {"text longer than one stream block", FALSE, [&](CRichEdit& r) { return r.SetText(longText.c_str()); },
         longText, true},
        {"RTF from a block", FALSE,
         [&](CRichEdit& r) {
             CBlob blob;
             PutBlob(blob, rtfBytes);
             return r.SetTextFromBlob(&blob);
         },
         L"Gr\u00fcn fett", true},
        {"UTF-8 text from a block", TRUE,
         [](CRichEdit& r) {
             CBlob blob;
             PutBlob(blob, "na\xc3\xafve");
             return r.SetTextFromBlob(&blob);
         },
         L"na\u00efve", false},
        {"cut-off RTF from a block", FALSE,
         [&](CRichEdit& r) {
             CBlob blob;
             PutBlob(blob, rtfBytes.substr(0, 20));
             return r.SetTextFromBlob(&blob);
         },
         L"{\\rtf1\\ansi Gr\\u252?", true},
        {"a blob without a block empties the control", FALSE,
         [](CRichEdit& r) {
             CBlob blob;
             return r.SetTextFromBlob(&blob);
         },
         L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rich.SetPlainText(c.plain);
        rich.SetWindowText(L"before");
        ASSERT_TRUE(c.set(rich));
        EXPECT_EQ(WindowText(rich.GetSafeHwnd()), c.shown);

        CString text;
        ASSERT_TRUE(rich.GetText(text));
        if (c.readsAsRtf) {
            EXPECT_EQ(text.Left(5), L"{\\rtf");
        } else {
            EXPECT_EQ(std::wstring(text.GetString()), c.shown);
        }
        rich.SetWindowText(L"");
        ASSERT_TRUE(rich.SetText(text));
        EXPECT_EQ(WindowText(rich.GetSafeHwnd()), c.shown);

        const long length = rich.GetStreamLength();
        CBlob blob;
        ASSERT_TRUE(rich.GetTextToBlob(&blob));
        const std::string bytes = BlobBytes(blob);
        ASSERT_EQ(static_cast<long>(bytes.size()), length);
        EXPECT_EQ(bytes.back(), '\0');
        EXPECT_EQ(bytes.find('\0'), bytes.size() - 1);
        rich.SetWindowText(L"");
        ASSERT_TRUE(rich.SetTextFromBlob(&blob));
        EXPECT_EQ(WindowText(rich.GetSafeHwnd()), c.shown);
    }
}

// An empty control with the plain-text flag reads as the empty string, one byte long with its
// terminator; without a window nothing is read or written.
TEST_F(RichEditTest, EmptyControlAndControlWithoutWindow) {
    CRichEdit rich;
    CString text = L"old";
    CBlob blob;
    PutBlob(blob, "kept");
    EXPECT_FALSE(rich.GetText(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(rich.GetStreamLength(), -1);
    EXPECT_FALSE(rich.GetTextToBlob(&blob));
    EXPECT_EQ(BlobBytes(blob), "kept");
    EXPECT_FALSE(rich.SetText(L"x"));

    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    rich.SetPlainText(TRUE);
    text = L"old";
    EXPECT_TRUE(rich.GetText(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(rich.GetStreamLength(), 1);
    EXPECT_FALSE(rich.GetTextToBlob(nullptr));
    ASSERT_TRUE(rich.GetTextToBlob(&blob));
    EXPECT_EQ(BlobBytes(blob), std::string(1, '\0'));
}

// A rich edit whose content grows between the count and the copy (here: the count is made
// short, as a derived control or a change in between would make it).
class CShortCountRichEdit : public CRichEdit {
public:
    long GetStreamLength() override {
        const long length = CRichEdit::GetStreamLength();
        return length > 8 ? length - 8 : length;
    }
};

// Streaming out into a block never writes past the block: content that does not fit is not
// handed to the target, which keeps its value.
TEST_F(RichEditTest, ContentLongerThanTheCountNeverOverrunsTheBlock) {
    CShortCountRichEdit rich;
    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    CBlob blob;
    PutBlob(blob, "kept");
    for (BOOL plain : {TRUE, FALSE}) {
        rich.SetPlainText(plain);
        ASSERT_TRUE(rich.SetText(L"more text than the count says"));
        EXPECT_FALSE(rich.GetTextToBlob(&blob)) << plain;
        EXPECT_EQ(BlobBytes(blob), "kept") << plain;
    }
}

// The edit commands a menu may offer, as the control answers "WM_ISMSGENABLED".
TEST_F(RichEditTest, EditCommandsEnabledByState) {
    CRichEdit rich;
    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    ASSERT_NE(WM_ISMSGENABLED, 0u);
    auto enabled = [&](UINT message) { return rich.SendMessage(WM_ISMSGENABLED, message) != 0; };
    auto putClipboard = [](bool withText) {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        if (withText) {
            HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8 * sizeof(wchar_t));
            std::wcscpy(static_cast<wchar_t*>(::GlobalLock(memory)), L"paste");
            ::GlobalUnlock(memory);
            ::SetClipboardData(CF_UNICODETEXT, memory);
        }
        ::CloseClipboard();
    };
    struct Case {
        const char* name;
        bool readOnly, disabled, clipboardText, typed;
        bool cut, clear, copy, paste, undo;
    } cases[] = {
        {"writable, clipboard text, typed", false, false, true, true, true, true, true, true, true},
        {"writable, empty clipboard, nothing typed", false, false, false, false, true, true, true, false, false},
        {"read-only", true, false, true, false, false, false, true, false, false},
        {"disabled", false, true, true, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rich.SetReadOnly(FALSE);
        rich.EnableWindow(TRUE);
        rich.SetWindowText(L"");
        if (c.typed) WindowDriver::Type(L"abc", rich.GetSafeHwnd());
        putClipboard(c.clipboardText);
        rich.SetReadOnly(c.readOnly ? TRUE : FALSE);
        rich.EnableWindow(c.disabled ? FALSE : TRUE);
        EXPECT_EQ(enabled(WM_CUT), c.cut);
        EXPECT_EQ(enabled(WM_CLEAR), c.clear);
        EXPECT_EQ(enabled(WM_COPY), c.copy);
        EXPECT_EQ(enabled(WM_PASTE), c.paste);
        EXPECT_EQ(enabled(WM_UNDO), c.undo);
        EXPECT_FALSE(enabled(WM_SETTEXT));
        EXPECT_FALSE(enabled(EM_STREAMIN));
    }
    putClipboard(false);
}

// The prompt stands while the control has the focus; a click's mouse activation reaches the
// parent, with its parameters, and the parent's answer counts.
TEST_F(RichEditTest, FocusShowsThePromptAndActivationReachesTheParent) {
    CRichEdit rich;
    ASSERT_TRUE(rich.SubclassDlgItem(kRichId, &m_dialog));
    rich.SetPromptText(L"Notes of the contact");
    ::SetFocus(Item(kBeforeId));
    m_frame.bar.SetPaneText(0, L"idle");
    WindowDriver::Press(VK_TAB);
    ASSERT_EQ(::GetFocus(), rich.GetSafeHwnd());
    EXPECT_TRUE(rich.IsPromptShown());
    EXPECT_STREQ(m_frame.bar.GetPaneText(0), L"Notes of the contact");
    WindowDriver::Click(Item(kAfterId));
    EXPECT_EQ(::GetFocus(), Item(kAfterId));
    EXPECT_FALSE(rich.IsPromptShown());

    // A click: the control passes the activation to the dialog itself, and its default
    // handling passes it on once more.
    m_dialog.activations.clear();
    WindowDriver::Click(rich.GetSafeHwnd());
    EXPECT_EQ(::GetFocus(), rich.GetSafeHwnd());
    ASSERT_EQ(m_dialog.activations.size(), 2u);
    for (const auto& [top, how] : m_dialog.activations) {
        EXPECT_EQ(top, reinterpret_cast<WPARAM>(m_dialog.GetSafeHwnd()));
        EXPECT_EQ(how, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    }
    // A dialog that eats the click keeps it from the control.
    WindowDriver::Click(Item(kAfterId));
    m_dialog.answer = MA_NOACTIVATEANDEAT;
    WindowDriver::Click(rich.GetSafeHwnd());
    EXPECT_EQ(::GetFocus(), Item(kAfterId));
}

// The factory makes both long-text controls without a window; the rich edit with its
// plain-text flag off.
TEST_F(RichEditTest, FactoryMakesTheLongTextControls) {
    CObjectFactory* factory = m_frame.app->GetObjectFactory();
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<CControl> multi(factory->CreateMultiLineEdit());
    auto* multiLine = dynamic_cast<CMultiLineEdit*>(multi.get());
    ASSERT_NE(multiLine, nullptr);
    EXPECT_EQ(multiLine->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dynamic_cast<CSingleLineEdit*>(multi.get()), nullptr);
    ASSERT_TRUE(multi->SubclassDlgItem(kRichId, &m_dialog));
    EXPECT_EQ(multiLine->GetSafeHwnd(), Item(kRichId));
    multiLine->UnsubclassWindow();

    std::unique_ptr<CControl> control(factory->CreateRichEdit());
    auto* rich = dynamic_cast<CRichEdit*>(control.get());
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(rich->GetPlainText());
    ASSERT_TRUE(control->SubclassDlgItem(kRichId, &m_dialog));
    EXPECT_EQ(Item(kRichId), rich->GetSafeHwnd());
    EXPECT_EQ(control->GetWnd(), rich);
}

}  // namespace richedittest
