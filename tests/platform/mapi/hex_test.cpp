// Hexadecimal text of binary values: bounded reads as entry ids and binary property texts use
// them (the buffer is sized from the text, length / 2 bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapi/mapiutil.h"

namespace {

TEST(HexText, BoundedReadsFillAtMostTheBufferAndRefuseWhatIsNotHex) {
    struct Case {
        const wchar_t* text;
        ULONG cb;
        HRESULT result;
        std::vector<BYTE> bytes;  // the buffer's first cb bytes on success
    } cases[] = {
        {L"007FABFF", 4, S_OK, {0x00, 0x7F, 0xAB, 0xFF}},
        {L"ab", 1, S_OK, {0xAB}},
        {L"", 0, S_OK, {}},
        {L"AB", 4, S_OK, {0xAB, 0, 0, 0}},  // a shorter text fills the start
        // A text of odd length read into length / 2 bytes: the last digit has no room.
        {L"ABCDE", 2, S_OK, {0xAB, 0xCD}},
        {L"A", 0, S_OK, {}},
        {L"ABCDG", 2, MAPI_E_INVALID_PARAMETER, {}},  // still not hex
        {L"ABC", 8, MAPI_E_INVALID_PARAMETER, {}},    // a lone digit where a byte has room
        {L"0G", 1, MAPI_E_INVALID_PARAMETER, {}},
        {L"00112233445566778899", 8, MAPI_E_INVALID_PARAMETER, {}},  // more bytes than room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << std::string(c.text, c.text + std::wcslen(c.text)) << "\" cb "
                                        << c.cb);
        std::vector<BYTE> buf(c.cb + 1, 0);
        buf[c.cb] = 0x5A;  // guard byte after the bound
        std::wstring text = c.text;
        EXPECT_EQ(c.result, ScBinFromHexBounded(text.data(), buf.data(), c.cb));
        EXPECT_EQ(0x5A, buf[c.cb]);
        if (c.result == S_OK) {
            EXPECT_EQ(c.bytes, std::vector<BYTE>(buf.begin(), buf.begin() + c.cb));
        }
    }
    wchar_t text[] = L"AB";
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScBinFromHexBounded(nullptr, nullptr, 0));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScBinFromHexBounded(text, nullptr, 1));
}

TEST(HexText, EntryIdTextRoundTripsThroughTheBoundedRead) {
    std::vector<BYTE> eid(499);
    for (size_t i = 0; i < eid.size(); ++i) eid[i] = static_cast<BYTE>(i * 7);
    std::wstring text(2 * eid.size() + 1, L'\0');
    HexFromBin(eid.data(), static_cast<int>(eid.size()), text.data());
    text.resize(std::wcslen(text.c_str()));
    ASSERT_EQ(998u, text.size());
    std::vector<BYTE> back(text.size() / 2);
    ASSERT_EQ(S_OK, ScBinFromHexBounded(text.data(), back.data(), static_cast<ULONG>(back.size())));
    EXPECT_EQ(eid, back);
}

}  // namespace
