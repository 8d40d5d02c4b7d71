#include <gtest/gtest.h>

#include <set>

#include "com/comtypes.h"
#include "com/guid.h"

namespace {

ORV_DEFINE_GUID(kSample, "4C357B17-B317-4644-B7CD-B213372F06B5");

TEST(GuidText, WritesBracedUpperCaseTextAndReadsItBack) {
    wchar_t buf[39];
    EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0) << "a buffer without room for the NUL is refused";
    wchar_t big[64];
    ASSERT_EQ(StringFromGUID2(kSample, big, 64), 39);
    EXPECT_STREQ(big, L"{4C357B17-B317-4644-B7CD-B213372F06B5}");

    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_STREQ(text, big);
    CoTaskMemFree(text);

    CLSID back{};
    ASSERT_EQ(CLSIDFromString(L"{4c357b17-b317-4644-b7cd-b213372f06b5}", &back), S_OK);
    EXPECT_TRUE(IsEqualCLSID(back, kSample));
    IID iid{};
    ASSERT_EQ(IIDFromString(big, &iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, kSample));
}

TEST(GuidText, RefusesMalformedText) {
    const wchar_t* bad[] = {
        L"",
        L"4C357B17-B317-4644-B7CD-B213372F06B5",      // no braces
        L"{4C357B17-B317-4644-B7CD-B213372F06B5",     // no closing brace
        L"{4C357B17-B317-4644-B7CD-B213372F06B5}x",   // trailing text
        L"{4C357B17-B317-4644-B7CDB213372F06B5-}",    // dash misplaced
        L"{4C357B1G-B317-4644-B7CD-B213372F06B5}",    // not hex
        L"{ C357B17-B317-4644-B7CD-B213372F06B5}",    // blank
        L"Ledgerlane.DBInterface",
    };
    for (const wchar_t* text : bad) {
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << "text: " << text;
        EXPECT_EQ(clsid, CLSID_NULL);
        IID iid = kSample;
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG) << "text: " << text;
    }
    EXPECT_EQ(CLSIDFromString(L"{}", nullptr), E_INVALIDARG);
}

TEST(GuidText, CreatedGuidsAreVersion4AndDistinct) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(orv::GuidToText(g));
    }
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
