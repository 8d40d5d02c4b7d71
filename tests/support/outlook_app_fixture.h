// The emulated object model on a fresh memory profile together with an Itemhold application
// object (its profile is where folder links are stored), and the session data the module's
// field links and item wrappers reach.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "com/comvariant.h"
#include "com/oledate.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/sessiondata.h"
#include "platform/outlook/outlook_fixture.h"
#include "ui/msgbox.h"

namespace orvtest {

// A date value (VT_DATE) as items take and give it.
inline _variant_t Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0) {
    SYSTEMTIME parts{};
    parts.wYear = year;
    parts.wMonth = month;
    parts.wDay = day;
    parts.wHour = hour;
    parts.wMinute = minute;
    _variant_t value;
    value.vt = VT_DATE;
    EXPECT_TRUE(SystemTimeToVariantTime(&parts, &value.date));
    return value;
}

class TestSessionData : public itemhold::CSyncSessionData {
public:
    CExchangeFolderInfo* GetFolderInfo() override { return &m_folder; }
    const COutlookUserInfo* GetOutlookUserInfo() override { return &m_user; }
    BOOL StorePrimKeys(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, BOOL& changed) override {
        changed = FALSE;
        return FALSE;
    }
    BOOL ReadPrimKeys(LPCTSTR, CString&, CString&) override { return FALSE; }

    CExchangeFolderInfo m_folder;
    COutlookUserInfo m_user;
};

class OutlookAppTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<itemhold::CItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
        OutlookTest::SetUp();
        UseOutlookVersion(L"16.0.0.0");
        ns.get()->AddRef();
        m_session.m_pNameSpace = ns.get();
    }
    void TearDown() override {
        orv::outlook::detail::ResetOutlookVersion();
        if (m_session.m_pNameSpace) m_session.m_pNameSpace->Release();
        m_session.m_pNameSpace = nullptr;
        OutlookTest::TearDown();
        m_app->ExitInstance();
        m_app.reset();
        orv::MessageBoxSink::Reset();
    }
    static void UseOutlookVersion(LPCTSTR version) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(version);
    }
    // A saved item of the folder with a subject.
    oltest::Obj SavedItem(const oltest::Obj& folder, LONG type, const wchar_t* subject) {
        oltest::Obj item = NewItem(folder, _variant_t(type));
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }

    std::unique_ptr<itemhold::CItemholdApp> m_app;
    TestSessionData m_session;
};

}  // namespace orvtest
