// Outlook version levels and names, and the Click-to-Run answers read from the machine hive
// (HKEY_LOCAL_MACHINE of this test's own registry home).
#include <gtest/gtest.h>

#include <string>

#include "framework/outlook/olversion.h"
#include "registry/winreg.h"

namespace {

constexpr const wchar_t* kVirtual15 = L"SOFTWARE\\Microsoft\\Office\\15.0\\Common\\InstallRoot\\Virtual\\";
constexpr const wchar_t* kVirtual16 = L"SOFTWARE\\Microsoft\\Office\\16.0\\Common\\InstallRoot\\Virtual\\";
constexpr const wchar_t* kClickToRun = L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Configuration";

class OutlookVersionTest : public ::testing::Test {
protected:
    void SetUp() override { orv::outlook::detail::ResetOutlookVersion(); }
    void TearDown() override {
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office");
        orv::outlook::detail::ResetOutlookVersion();
    }
    static void WriteText(const wchar_t* key, const wchar_t* value, const std::wstring& text, DWORD type = REG_SZ) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, value, type, text.c_str(),
                                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }
};

TEST_F(OutlookVersionTest, VersionTextsGiveTheirLevelAndReleaseName) {
    struct Case {
        const wchar_t* text;
        int level;
        const wchar_t* name;
    };
    for (const Case& c : {Case{L"9.0.0.2711", 0, L"Outlook® 2000"}, Case{L"10.0.0.6626", 1, L"Outlook® 2002"},
                          Case{L"11.0.5510", 2, L"Outlook® 2003"}, Case{L"12.0.6423.1000", 3, L"Outlook® 2007"},
                          Case{L"14.1", 4, L"Outlook® 2010"}, Case{L"15.0.4569.1506", 5, L"Outlook® 2013"},
                          Case{L"16.0.0.1234", 6, L"Outlook® 2016"}, Case{L"13.0.1", 6, L"Outlook® 2016"},
                          Case{L"17.0.1", 6, L"Outlook® 2016"}}) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(c.text);
        EXPECT_EQ(c.level, GetOutlookVersionLevel()) << c.text;
        EXPECT_STREQ(c.name, GetOutlookVersionName()) << c.text;
        EXPECT_STREQ(c.text, GetOutlookVersionText());
    }
}

TEST_F(OutlookVersionTest, UnknownAndUnreadableTextsLeaveTheLevel) {
    EXPECT_EQ(-1, GetOutlookVersionLevel());
    EXPECT_STREQ(L"Outlook® 2000", GetOutlookVersionName());  // not yet known: named as the oldest
    SetOutlookVersion(L"14.0.7015.1000");
    for (const wchar_t* text : {L"15", L"8.0.0", L"", L"x16.0"}) {
        SetOutlookVersion(text);
        EXPECT_EQ(4, GetOutlookVersionLevel()) << text;
        EXPECT_STREQ(text, GetOutlookVersionText());
    }
    SetOutlookVersion(nullptr);
    EXPECT_EQ(4, GetOutlookVersionLevel());
}

TEST_F(OutlookVersionTest, ClickToRun2013IsReadForLevelFiveOnly) {
    WriteText(kVirtual15, L"VirtualOutlook", L"1");
    SetOutlookVersion(L"16.0.1");
    EXPECT_FALSE(IsVirtualOutlook2013());
    SetOutlookVersion(L"15.0.4569");
    EXPECT_TRUE(IsVirtualOutlook2013());
    EXPECT_FALSE(IsVirtualOutlook2016());
    EXPECT_STREQ(L"Outlook® 2013 Click-to-Run", GetOutlookVersionName());
    EXPECT_STREQ(L"", GetOfficeEditionName());  // editions belong to level 6
}

TEST_F(OutlookVersionTest, VirtualFlagsAreReadOncePerProcess) {
    WriteText(kVirtual16, L"VirtualOutlook", L"1");
    SetOutlookVersion(L"16.0.1");
    EXPECT_TRUE(IsVirtualOutlook2016());
    ASSERT_EQ(ERROR_SUCCESS, SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\16.0"));
    EXPECT_TRUE(IsVirtualOutlook2016());

    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"16.0.1");
    EXPECT_FALSE(IsVirtualOutlook2016());  // no key
    WriteText(kVirtual16, L"VirtualOutlook", L"1");
    EXPECT_FALSE(IsVirtualOutlook2016());  // the answer was kept
}

TEST_F(OutlookVersionTest, VirtualValueMustBeAShortString) {
    struct Case {
        std::wstring text;
        DWORD type;
        bool isVirtual;
    };
    for (const Case& c : {Case{L"1", REG_SZ, true}, Case{L"123456789", REG_SZ, true}, Case{L"%X%", REG_EXPAND_SZ, true},
                          Case{L"1234567890", REG_SZ, false}, Case{L"1", REG_BINARY, false}}) {
        orv::outlook::detail::ResetOutlookVersion();
        WriteText(kVirtual16, L"VirtualOutlook", c.text, c.type);
        SetOutlookVersion(L"16.0.1");
        EXPECT_EQ(c.isVirtual, IsVirtualOutlook2016() == TRUE) << std::string(c.text.begin(), c.text.end());
    }
    orv::outlook::detail::ResetOutlookVersion();
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVirtual16, L"VirtualOutlook", REG_DWORD, &one, sizeof one));
    SetOutlookVersion(L"16.0.1");
    EXPECT_FALSE(IsVirtualOutlook2016());
}

TEST_F(OutlookVersionTest, ClickToRunEditionsNameTheRelease) {
    WriteText(kVirtual16, L"VirtualOutlook", L"1");
    SetOutlookVersion(L"16.0.17328.20162");
    struct Case {
        const wchar_t* ids;
        const wchar_t* edition;
        const wchar_t* name;
    };
    for (const Case& c : {Case{L"O365ProPlusRetail", L"O365", L"Outlook® O365 Click-to-Run"},
                          Case{L"ProPlus2019Volume,O365ProPlusRetail", L"2019", L"Outlook® 2019 Click-to-Run"},
                          Case{L"O365BusinessRetail,ProPlus2021Volume", L"2021", L"Outlook® 2021 Click-to-Run"},
                          Case{L"ProPlus2024Volume,ProPlus2019Volume", L"2024", L"Outlook® 2024 Click-to-Run"},
                          Case{L"VisioProRetail", L"", L"Outlook® 2016 Click-to-Run"},
                          // 51 characters do not fit the buffer of 50 with the terminator.
                          Case{L"ProjectProXVolume,VisioProXVolume,O365ProPlusRetail", L"",
                               L"Outlook® 2016 Click-to-Run"}}) {
        WriteText(kClickToRun, L"ProductReleaseIds", c.ids);
        EXPECT_STREQ(c.edition, GetOfficeEditionName()) << c.ids;
        EXPECT_STREQ(c.name, GetClickToRunName()) << c.ids;
        EXPECT_STREQ(c.name, GetOutlookVersionName()) << c.ids;
    }
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\ClickToRun");
    EXPECT_STREQ(L"", GetOfficeEditionName());
    EXPECT_STREQ(L"Outlook® 2016 Click-to-Run", GetClickToRunName());
}

}  // namespace
