// Beeps: the keys an edit refuses beep (and show no box) as a person types them; the beep
// types MessageBeep takes; the sink keeps the newest beeps.
#include <gtest/gtest.h>

#include <string>

#include "control_parent.h"
#include "support/quiet_sinks.h"
#include "support/window_driver.h"
#include "ui/beep.h"

using orvtest::WindowDriver;
using wintest::ControlParent;
using wintest::WindowText;

namespace {

class BeepSinkReset {
public:
    BeepSinkReset() { orv::BeepSink::Reset(); }
    ~BeepSinkReset() { orv::BeepSink::Reset(); }
    BeepSinkReset(const BeepSinkReset&) = delete;
    BeepSinkReset& operator=(const BeepSinkReset&) = delete;
};

struct RefusedKeyCase {
    const char* name;
    DWORD style;
    const wchar_t* initial;
    WPARAM limit;  // 0: the default
    const wchar_t* typed;
    const wchar_t* text;  // afterwards
    std::size_t beeps;
};

void PrintTo(const RefusedKeyCase& c, std::ostream* os) { *os << c.name; }

class EditRefusedKey : public testing::TestWithParam<RefusedKeyCase> {
protected:
    BeepSinkReset m_beeps;
    orvtest::QuietSinks m_sinks;
};

TEST_P(EditRefusedKey, BeepsOncePerRefusedKeyWithoutABox) {
    const RefusedKeyCase& c = GetParam();
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", c.style, 10, c.initial);
    ASSERT_NE(edit, nullptr);
    if (c.limit) SendMessageW(edit, EM_LIMITTEXT, c.limit, 0);
    SendMessageW(edit, EM_SETSEL, 0xFFFF, 0xFFFF);  // caret at the end
    WindowDriver::Type(c.typed, edit);
    EXPECT_EQ(WindowText(edit), c.text);
    auto heard = orv::BeepSink::Heard();
    ASSERT_EQ(heard.size(), c.beeps);
    EXPECT_EQ(orv::BeepSink::HeardCount(), c.beeps);
    for (const auto& beep : heard) {
        EXPECT_EQ(beep.type, MB_OK);
        EXPECT_EQ(beep.focus, edit);
        EXPECT_EQ(beep.thread, GetCurrentThreadId());
    }
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditRefusedKey,
    testing::Values(RefusedKeyCase{"AcceptedTextIsSilent", 0, L"ab", 0, L"cd", L"abcd", 0},
                    RefusedKeyCase{"ReadOnlyRefusesEveryCharacter", ES_READONLY, L"ab", 0, L"x\b", L"ab", 2},
                    RefusedKeyCase{"NumberRefusesLettersTakesDigits", ES_NUMBER, L"1", 0, L"2a3-", L"123", 2},
                    RefusedKeyCase{"FullEditRefusesMore", 0, L"ab", 3, L"cde", L"abc", 2},
                    RefusedKeyCase{"ControlCharacterIsIgnoredSilently", 0, L"ab", 0, L"\t", L"ab", 0}),
    [](const testing::TestParamInfo<RefusedKeyCase>& info) { return std::string(info.param.name); });

TEST(MessageBeepTypes, BoxSoundsAndTheSimpleBeepAreHeardOthersRefused) {
    BeepSinkReset beeps;
    struct Case {
        UINT type;
        BOOL result;
    } cases[] = {
        {MB_SIMPLEBEEP, TRUE},      {MB_OK, TRUE},           {MB_ICONHAND, TRUE}, {MB_ICONQUESTION, TRUE},
        {MB_ICONEXCLAMATION, TRUE}, {MB_ICONASTERISK, TRUE}, {MB_YESNO, FALSE},   {0x12345u, FALSE},
    };
    std::vector<UINT> expected;
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(MessageBeep(c.type), c.result) << std::hex << c.type;
        if (c.result) expected.push_back(c.type);
        else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    std::vector<UINT> heard;
    for (const auto& b : orv::BeepSink::Heard()) heard.push_back(b.type);
    EXPECT_EQ(heard, expected);
}

TEST(MessageBeepSink, KeepsTheNewestBeepsAndCountsAll) {
    BeepSinkReset beeps;
    const std::size_t total = orv::BeepSink::kBeepsKept + 10;
    for (std::size_t i = 0; i < total; ++i) MessageBeep(i < 10 ? MB_ICONHAND : MB_OK);
    auto heard = orv::BeepSink::Heard();
    ASSERT_EQ(heard.size(), orv::BeepSink::kBeepsKept);
    EXPECT_EQ(orv::BeepSink::HeardCount(), total);
    for (const auto& b : heard) EXPECT_EQ(b.type, MB_OK);  // the ten oldest went first
}

}  // namespace
