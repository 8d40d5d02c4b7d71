// Fixture of the MAPI access tests: the object-model fixture (a fresh memory profile, its
// session and default store, an application object on it) plus a few helpers on messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "framework/core/core_test_util.h"
#include "framework/core/ovapp.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/olversion.h"
#include "mapi/mapitags.h"
#include "platform/outlook/outlook_fixture.h"

namespace olkmapitest {

using oltest::Obj;
using oltest::Ptr;

class MapiAccessTest : public oltest::OutlookTest {
protected:
    // A new saved message in the Inbox with the given properties; its entry id.
    std::vector<BYTE> AddInboxMessage(std::vector<SPropValue> props) {
        Ptr<IMAPIFolder> inbox;
        EXPECT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(store.get(), orv::mapi::test::Folder::Inbox, inbox.put()));
        Ptr<IMessage> m;
        EXPECT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, m.put()));
        if (!props.empty()) {
            EXPECT_EQ(S_OK, m->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr));
        }
        EXPECT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
        return orv::mapi::test::EntryIdOf(m.get());
    }
    // A new folder below the default contacts folder with `count` saved contacts whose
    // subjects are "Contact 0", "Contact 1", ...; their entry ids in `ids`.
    Obj NewContactsFolder(const std::wstring& name, int count, std::vector<std::wstring>* ids = nullptr) {
        IDispatch* f = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::test::AddFolder(Folder(orv::outlook::olFolderContacts).get(), name,
                                                      orv::outlook::olContactItem, &f));
        Obj folder(f);
        for (int i = 0; i < count; ++i) {
            Obj item = NewItem(folder, orv::outlook::olContactItem);
            item.put(L"Subject", (L"Contact " + std::to_wstring(i)).c_str());
            item.call(L"Save");
            if (ids) ids->push_back(item.text(L"EntryID"));
        }
        return folder;
    }
    HRESULT Open(const std::vector<BYTE>& eid, Ptr<IMessage>& out, ULONG flags = MAPI_BEST_ACCESS | MAPI_MODIFY) {
        ULONG type = 0;
        return session->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(eid.data())),
                                  nullptr, flags, &type, out.unk());
    }
};

// The fixture of folder access: an application object (named `appName`), the module's MAPI
// holder with its session, Outlook 2013 as the version, and new contacts folders.
class MapiFolderTest : public MapiAccessTest {
protected:
    explicit MapiFolderTest(const wchar_t* appName) : m_appName(appName) {}
    void SetUp() override {
        MapiAccessTest::SetUp();
        m_app = std::make_unique<COVApp>(m_appName);
        m_mapi = std::make_unique<CMAPIInitWithSession>();
        SetOutlookVersion(L"15.0.4569.1506");
    }
    void TearDown() override {
        orv::outlook::detail::ResetOutlookVersion();
        m_mapi.reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        MapiAccessTest::TearDown();
    }
    Obj ContactsFolder(int count, std::vector<std::wstring>* ids = nullptr) {
        return NewContactsFolder(L"Linked " + std::to_wstring(++m_folders), count, ids);
    }

    const wchar_t* m_appName;
    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<CMAPIInitWithSession> m_mapi;
    int m_folders = 0;
};

inline SPropValue Unicode(ULONG tag, const wchar_t* text) {
    SPropValue v{};
    v.ulPropTag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
    v.Value.lpszW = const_cast<LPWSTR>(text);
    return v;
}

inline SPropValue Binary(ULONG tag, std::vector<BYTE>& bytes) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.bin.cb = static_cast<ULONG>(bytes.size());
    v.Value.bin.lpb = bytes.data();
    return v;
}

}  // namespace olkmapitest
