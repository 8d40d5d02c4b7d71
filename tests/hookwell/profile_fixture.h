// A connection object connected (without the add-in) to an Outlook whose profile holds the
// default mailbox with the task folder "Linked" below its inbox and a second store "Archive"
// with a folder "Projects"; the recording database interface object answers the event
// manager; link sections are written with WriteLink.
#pragma once

#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/olversion.h"
#include "hookwell/manager_fixture.h"
#include "mapi/mapitest.h"
#include "outlook/outlook.h"

namespace hookwelltest {

class ConnectedProfileTest : public EventManagerTest {
protected:
    void SetUp() override {
        EventManagerTest::SetUp();
        if (HasFatalFailure()) return;
        m_outlook.Open("profile");
        std::vector<BYTE> archiveId;
        ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_outlook.profile(), L"Archive", 0, false, &archiveId));
        ASSERT_EQ(S_OK, orv::outlook::test::SetCurrentUser(App(), L"Me Myself"));
        ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
        m_manager = m_link->GetEventManager();
        nameSpace = m_outlook.outlook.obj(L"GetNamespace", {L"MAPI"});
        oltest::Obj tops = nameSpace.obj(L"Folders");
        mailbox = tops.obj(L"Item", {1L});
        archive = tops.obj(L"Item", {2L});
        IDispatch* made = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(archive.get(), L"Projects", orv::outlook::olContactItem, &made));
        projects = oltest::Obj(made);
    }
    void TearDown() override {
        projects = archive = mailbox = nameSpace = oltest::Obj();
        if (m_link) m_link->OnDisconnectOutside();
        EventManagerTest::TearDown();
        m_outlook.Close();
    }
    IDispatch* App() { return m_outlook.outlook.get(); }
    // A link section with its database and table.
    void WriteLink(const std::wstring& entryId) {
        const CString section = GetFolderSection(entryId.c_str());
        ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", L"dsn"));
        ASSERT_TRUE(m_app->WriteProfileString(section, L"Table", L"contacts"));
    }
    std::wstring LinkValue(const std::wstring& entryId, const wchar_t* name) {
        return m_app->GetProfileString(GetFolderSection(entryId.c_str()), name, L"").GetString();
    }
    int AdminInt(const wchar_t* name, int fallback) {
        return m_app->GetProfileInt(GetAdminOptionsSection(), name, fallback);
    }

    OutlookWithFolder m_outlook;
    oltest::Obj nameSpace, mailbox, archive, projects;
};

}  // namespace hookwelltest
