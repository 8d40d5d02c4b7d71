// Item holders over the emulated object model: session data whose key-file pair store is a
// map, and a fixture with an Outlook 2016 profile whose namespace the session holds.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/core/strhelpers.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/sessiondata.h"
#include "support/outlook_app_fixture.h"
#include "platform/outlook/outlook_fixture.h"

namespace itemtest {

// The session data of a test: the key-file pair store is a map when `keyFile` is on.
class TestSession : public orvtest::TestSessionData {
public:
    BOOL StorePrimKeys(LPCTSTR entryId, LPCTSTR first, LPCTSTR second, LPCTSTR, BOOL& changed) override {
        if (!keyFile) return FALSE;
        std::wstring text = std::wstring(first) + L"," + second;
        changed = pairs[entryId] != text;
        pairs[entryId] = text;
        return TRUE;
    }
    BOOL ReadPrimKeys(LPCTSTR entryId, CString& first, CString& second) override {
        if (!keyFile) return FALSE;
        CStringArray parts;
        SplitString(pairs[entryId].c_str(), parts, L",");
        first = parts.GetSize() == 2 ? parts[0] : CString();
        second = parts.GetSize() == 2 ? parts[1] : CString();
        return TRUE;
    }

    bool keyFile = false;
    std::map<std::wstring, std::wstring> pairs;
};

class ItemOutlookTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(L"16.0.0.0");
        ns.get()->AddRef();
        session.m_pNameSpace = ns.get();
    }
    void TearDown() override {
        orv::outlook::detail::ResetOutlookVersion();
        OutlookTest::TearDown();
    }
    // A saved item of the folder's default type (or of `type`).
    oltest::Obj SavedItem(LONG folder, LONG type, const wchar_t* subject = L"first") {
        oltest::Obj item = NewItem(Folder(folder), _variant_t(type));
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    void Attach(itemhold::COutlookItemWrapper& wrapper, const oltest::Obj& item) {
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
    }

    TestSession session;
};

}  // namespace itemtest
