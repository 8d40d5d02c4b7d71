// The rich edit control: its content streamed in and out as text and RTF through the
// stream callback, the callback's failures, the event mask and the text limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_parent.h"
#include "mapi/rtf.h"
#include "support/scoped_home.h"

using wintest::ControlParent;
using wintest::WindowText;

namespace {

// A stream of bytes for the control's callback: what it reads from and what it was handed.
struct RichStream {
    bool reading = false;  // the control streams in (else out)
    std::string in;
    std::size_t at = 0;
    std::string out;
    DWORD fail = 0;          // answer of the callback (0: none)
    LONG extra = 0;          // bytes claimed beyond those offered / handed over
    LONG takeAtMost = 0;     // out: take at most this many per call (0: all)
    std::vector<LONG> offered;

    static DWORD Callback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
        auto* s = reinterpret_cast<RichStream*>(cookie);
        s->offered.push_back(cb);
        if (s->fail) return s->fail;
        if (s->reading) {
            LONG n = static_cast<LONG>(std::min<std::size_t>(static_cast<std::size_t>(cb), s->in.size() - s->at));
            std::copy(s->in.begin() + static_cast<std::ptrdiff_t>(s->at),
                      s->in.begin() + static_cast<std::ptrdiff_t>(s->at + static_cast<std::size_t>(n)), buffer);
            s->at += static_cast<std::size_t>(n);
            *pcb = s->extra ? cb + s->extra : n;
            return 0;
        }
        LONG n = s->takeAtMost ? std::min(cb, s->takeAtMost) : cb;
        s->out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        *pcb = n + s->extra;
        return 0;
    }
    EDITSTREAM Edit() { return EDITSTREAM{reinterpret_cast<DWORD_PTR>(this), 0, &RichStream::Callback}; }
};

LRESULT RichStreamIn(HWND rich, WPARAM format, const std::string& bytes, DWORD* error = nullptr) {
    RichStream s;
    s.reading = true;
    s.in = bytes;
    EDITSTREAM es = s.Edit();
    LRESULT r = SendMessageW(rich, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    if (error) *error = es.dwError;
    return r;
}

std::string RichStreamOut(HWND rich, WPARAM format, DWORD* error = nullptr) {
    RichStream s;
    EDITSTREAM es = s.Edit();
    SendMessageW(rich, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    if (error) *error = es.dwError;
    return s.out;
}

std::string Utf16Bytes(const std::u16string& units) {
    std::string bytes;
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

struct StreamInCase {
    const char* name;
    WPARAM format;
    std::string bytes;
    bool ok;
    std::wstring text;  // the content after it (before: "old")
};

void PrintTo(const StreamInCase& c, std::ostream* os) { *os << c.name; }

class RichEditStreamIn : public testing::TestWithParam<StreamInCase> {};

TEST_P(RichEditStreamIn, ReadsTheFormatOrKeepsTheContent) {
    const StreamInCase& c = GetParam();
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, ES_MULTILINE, 20, L"old");
    ASSERT_NE(rich, nullptr);
    DWORD error = 0;
    LRESULT read = RichStreamIn(rich, c.format, c.bytes, &error);
    EXPECT_EQ(error == 0, c.ok);
    EXPECT_EQ(read, c.ok ? static_cast<LRESULT>(c.text.size()) : 0);
    EXPECT_EQ(WindowText(rich), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditStreamIn,
    testing::Values(
        StreamInCase{"RtfShowsItsText", SF_RTF, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Hello \\b world\\b0\\par x}", true,
                     L"Hello world\r\nx"},
        StreamInCase{"RtfCutOffIsRefused", SF_RTF, "{\\rtf1\\ansi Hello {\\b world}", false, L"old"},
        StreamInCase{"OrdinaryWordsAreNoRtf", SF_RTF, "Hello world", false, L"old"},
        StreamInCase{"TextAfterTheDocumentIsRefused", SF_RTF, "{\\rtf1 a} b", false, L"old"},
        StreamInCase{"SpaceAndZerosAfterTheDocument", SF_RTF, std::string("{\\rtf1 a}\r\n\0\0", 13), true, L"a"},
        StreamInCase{"EscapedAndBinaryBracesDoNotCount", SF_RTF, "{\\rtf1 \\{x\\} {\\*\\blip\\bin2 }}}y}", true, L"{x} y"},
        StreamInCase{"TextShowsRtfLiterally", SF_TEXT, "{\\rtf1 x}", true, L"{\\rtf1 x}"},
        StreamInCase{"TextIsUtf8", SF_TEXT, "\xC3\xA9 \xF0\x9D\x84\x9E", true, L"\u00E9 \U0001D11E"},
        StreamInCase{"UnicodeTextIsUtf16", SF_TEXT | SF_UNICODE, Utf16Bytes(u"a\U0001D11E"), true, L"a\U0001D11E"},
        StreamInCase{"EmptyText", SF_TEXT, "", true, L""},
        StreamInCase{"LoneSurrogateBecomesReplacement", SF_TEXT | SF_UNICODE, Utf16Bytes(u"a\xD800" u"b"), true,
                     L"a\uFFFDb"},
        StreamInCase{"LineBreaksAsCrLfWithoutNuls", SF_TEXT, std::string("a\rb\nc\0d\r\n", 10), true,
                     L"a\r\nb\r\ncd\r\n"}),
    [](const testing::TestParamInfo<StreamInCase>& info) { return std::string(info.param.name); });

TEST(RichEdit, TextBeyondTheBasicPlaneSurvivesEveryRoundTrip) {
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, ES_MULTILINE, 20);
    const std::wstring text = L"Clef \U0001D11E, \u20AC {braces} \\ tab\tend\r\nline two";
    for (WPARAM format : {WPARAM(SF_RTF), WPARAM(SF_TEXT), WPARAM(SF_TEXT | SF_UNICODE)}) {
        SetWindowTextW(rich, text.c_str());
        DWORD error = 1;
        std::string bytes = RichStreamOut(rich, format, &error);
        EXPECT_EQ(error, 0u);
        SetWindowTextW(rich, L"");
        ASSERT_EQ(RichStreamIn(rich, format, bytes, &error), static_cast<LRESULT>(text.size())) << format;
        EXPECT_EQ(WindowText(rich), text) << format;
        // What the control writes as RTF, the project's reader reads as the same text.
        if (format == SF_RTF) { EXPECT_EQ(orv::mapi::rtf::RtfToText(bytes), text); }
    }
}

TEST(RichEdit, LongContentGoesInPartsNoLargerThanOffered) {
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, ES_MULTILINE, 20);
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 100000);
    RichStream in;
    in.reading = true;
    in.in = std::string(10000, 'x');
    EDITSTREAM es = in.Edit();
    EXPECT_EQ(SendMessageW(rich, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&es)), 10000);
    ASSERT_EQ(in.offered.size(), 4u);  // three parts and the end
    for (LONG cb : in.offered) EXPECT_EQ(cb, orv::kRichEditStreamChunk);
    RichStream out;
    out.takeAtMost = 1000;  // takes part of each and is offered the rest again
    es = out.Edit();
    EXPECT_EQ(SendMessageW(rich, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&es)), 10000);
    EXPECT_EQ(out.out, in.in);
    for (LONG cb : out.offered) EXPECT_LE(cb, orv::kRichEditStreamChunk);
}

TEST(RichEdit, ACallbackThatFailsOrOverstepsEndsTheStreamWithAnError) {
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, ES_MULTILINE, 20, L"keep");
    struct Case {
        UINT msg;
        DWORD fail;
        LONG extra;
        DWORD error;
    };
    const std::vector<Case> cases{
        {EM_STREAMIN, 5, 0, 5},
        {EM_STREAMIN, 0, 1, ERROR_INVALID_DATA},  // gives more than it was offered
        {EM_STREAMOUT, 7, 0, 7},
        {EM_STREAMOUT, 0, 1, ERROR_INVALID_DATA},  // takes more than it was handed
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        RichStream s;
        s.reading = cases[i].msg == EM_STREAMIN;
        s.in = "new text";
        s.fail = cases[i].fail;
        s.extra = cases[i].extra;
        EDITSTREAM es = s.Edit();
        EXPECT_EQ(SendMessageW(rich, cases[i].msg, SF_TEXT, reinterpret_cast<LPARAM>(&es)), 0) << i;
        EXPECT_EQ(es.dwError, cases[i].error) << i;
        EXPECT_EQ(WindowText(rich), L"keep") << i;
    }
    EDITSTREAM none{0, 0, nullptr};
    EXPECT_EQ(SendMessageW(rich, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(SendMessageW(rich, EM_STREAMOUT, SF_TEXT, 0), 0);
    EXPECT_EQ(RichStreamIn(rich, 0, "x"), 0);  // neither text nor RTF
    HWND gone = parent.Make(MSFTEDIT_CLASS, 0, 21);
    DestroyWindow(gone);
    EXPECT_EQ(RichStreamIn(gone, SF_TEXT, "x"), 0);
    EXPECT_EQ(WindowText(rich), L"keep");
}

TEST(RichEdit, SelectionStreamsInAndOutAlone) {
    ControlParent parent;
    HWND rich = parent.Make(RICHEDIT_CLASSW, ES_MULTILINE, 20, L"one two three");
    CHARRANGE range{4, 7};
    SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(RichStreamOut(rich, SF_TEXT | SFF_SELECTION), "two");
    EXPECT_EQ(RichStreamIn(rich, SF_RTF | SFF_SELECTION, "{\\rtf1 \\b 2\\b0}"), 1);
    EXPECT_EQ(WindowText(rich), L"one 2 three");
    CHARRANGE got{};
    SendMessageW(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.cpMin, 5);
    EXPECT_EQ(got.cpMax, 5);
    EXPECT_TRUE(SendMessageW(rich, EM_GETMODIFY, 0, 0));
    RichStreamIn(rich, SF_TEXT, "all new");  // the whole content: as set, not modified
    EXPECT_FALSE(SendMessageW(rich, EM_GETMODIFY, 0, 0));
    EXPECT_FALSE(SendMessageW(rich, EM_CANUNDO, 0, 0));
}

TEST(RichEdit, ChangesReachTheParentOnlyThroughTheEventMask) {
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, 0, 20);
    SetFocus(rich);
    parent.commands.clear();
    SendMessageW(rich, WM_CHAR, 'a', 1);
    EXPECT_EQ(parent.TakeCodes(), std::vector<WORD>{});
    EXPECT_EQ(SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_CHANGE), ENM_NONE);
    SendMessageW(rich, WM_CHAR, 'b', 1);
    EXPECT_EQ(parent.TakeCodes(), std::vector<WORD>{EN_CHANGE});
    EXPECT_EQ(SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_UPDATE), ENM_CHANGE);
    EXPECT_EQ(SendMessageW(rich, EM_GETEVENTMASK, 0, 0), ENM_CHANGE | ENM_UPDATE);
    SendMessageW(rich, WM_CHAR, 'c', 1);
    EXPECT_EQ(parent.TakeCodes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(WindowText(rich), L"abc");
    // A plain edit is not affected.
    HWND edit = parent.Make(L"Edit", 0, 21);
    SendMessageW(edit, WM_CHAR, 'a', 1);
    EXPECT_EQ(parent.TakeCodes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
}

TEST(RichEdit, TheLimitCutsWhatIsStreamedAndTyped) {
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, ES_MULTILINE, 20);
    EXPECT_EQ(SendMessageW(rich, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 5);
    EXPECT_EQ(RichStreamIn(rich, SF_TEXT, "abcdefgh"), 5);
    EXPECT_EQ(WindowText(rich), L"abcde");
    parent.commands.clear();
    SendMessageW(rich, WM_CHAR, 'z', 1);
    EXPECT_EQ(parent.TakeCodes(), std::vector<WORD>{EN_MAXTEXT});
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(rich, EM_GETLIMITTEXT, 0, 0), 65536);
}

TEST(RichEdit, CanPasteWhenTheClipboardHoldsText) {
    orvtest::ScopedHome home{"richpaste"};
    ControlParent parent;
    HWND rich = parent.Make(MSFTEDIT_CLASS, 0, 20);
    EXPECT_FALSE(SendMessageW(rich, EM_CANPASTE, 0, 0));
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"pasted"));
    EXPECT_TRUE(SendMessageW(rich, EM_CANPASTE, 0, 0));
    EXPECT_TRUE(SendMessageW(rich, EM_CANPASTE, CF_UNICODETEXT, 0));
    EXPECT_FALSE(SendMessageW(rich, EM_CANPASTE, 2, 0));
}

TEST(RichEdit, CompleteRtfIsOneBalancedDocument) {
    EXPECT_TRUE(orv::IsCompleteRtf("{\\rtf1}"));
    EXPECT_TRUE(orv::IsCompleteRtf("{\\rtf1 {\\bin3 }}}}}"));
    EXPECT_FALSE(orv::IsCompleteRtf("{\\rtf1 {\\bin9 }}"));  // binary data past the end
    EXPECT_FALSE(orv::IsCompleteRtf("{\\rtf1 \\"));
    EXPECT_FALSE(orv::IsCompleteRtf("{\\rtf"));
    EXPECT_FALSE(orv::IsCompleteRtf(" {\\rtf1}"));
    EXPECT_FALSE(orv::IsCompleteRtf(""));
}

}  // namespace
