// Helpers of the DBInterface tests: a new object, a task folder of the emulated store for it
// to connect to, a Connect as the connection module makes it, and the text of the run logs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "com/bstr.h"
#include "base/textconv.h"
#include "crypto/velmcrypto.h"
#include "framework/core/storedpassword.h"
#include "framework/data/odbcobject.h"
#include "support/folderlink_writer.h"
#include "ledgerlane/dbinterface.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"

namespace dbitest {

// A new object with one reference for the caller (null when it could not be made).
inline CComObject<CDBInterface>* NewDBInterface() {
    CComObject<CDBInterface>* object = nullptr;
    if (FAILED(CComObject<CDBInterface>::CreateInstance(&object)) || !object) return nullptr;
    object->AddRef();
    return object;
}

// The task folder "Linked" below the inbox of a memory profile, with its Outlook application
// (version 16); MAPI initialised for its life. Open from a test's SetUp (after CoInitialize).
// `file`: a profile file of the test's home instead, which other processes open as well.
class TaskFolder {
public:
    void Open(const char* name, bool file = false) {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapi = true;
        m_profile = oltest::UniqueName(name);
        m_file = file;
        ASSERT_EQ(S_OK, file ? orv::mapi::test::CreateFileProfile(m_profile)
                             : orv::mapi::test::CreateMemoryProfile(m_profile));
        IDispatch* application = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::CreateApplication(m_profile, &application));
        outlook = oltest::Obj(application);
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(application, L"16.0.0.0"));
        IDispatch* made = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(outlook.obj(L"GetNamespace", {L"MAPI"})
                                                          .obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderInbox)})
                                                          .get(),
                                                      L"Linked", orv::outlook::olTaskItem, &made));
        folder = oltest::Obj(made);
        entryId = folder.text(L"EntryID");
    }
    void Close() {
        folder = oltest::Obj();
        outlook = oltest::Obj();
        if (!m_profile.empty() && !m_file) orv::mapi::test::DropMemoryProfile(m_profile);
        m_profile.clear();
        if (m_mapi) MAPIUninitialize();
        m_mapi = false;
    }

    const std::string& profile() const { return m_profile; }

    oltest::Obj outlook, folder;
    std::wstring entryId;

private:
    std::string m_profile;
    bool m_mapi = false;
    bool m_file = false;
};

// The subjects of a folder's items, sorted.
inline std::vector<std::wstring> FolderSubjects(const oltest::Obj& folder) {
    std::vector<std::wstring> subjects;
    oltest::Obj items = folder.obj(L"Items");
    const LONG count = items.get(L"Count").value.lVal;
    for (LONG i = 1; i <= count; ++i) subjects.push_back(items.obj(L"Item", {i}).text(L"Subject"));
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// The titles of the table "tasks", sorted.
inline std::vector<std::wstring> TaskTitles(CODBCObject& db) {
    std::vector<std::wstring> titles;
    EXPECT_TRUE(db.ExecDirect(L"SELECT title FROM tasks ORDER BY title"));
    while (db.FetchNext()) {
        CString title;
        db.GetColumnText(1, title, DBFT_VARCHAR);
        titles.emplace_back(title.GetString());
    }
    db.CloseStatement();
    return titles;
}

// The table "tasks" (id key, title) with two rows on a connected database, linked to the
// folder (title -> Subject, id as the key); the login's password stored encrypted (the crypto
// class registered).
inline void LinkTasksTable(CODBCObject& db, const std::wstring& entryId, const CString& dsn, const CString& user,
                           const CString& password) {
    for (const wchar_t* sql : {L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))",
                               L"INSERT INTO tasks VALUES (1, 'First row')", L"INSERT INTO tasks VALUES (2, 'Second row')"}) {
        ASSERT_TRUE(db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql);
        db.CloseStatement();
    }
    orvtest::FolderLinkWriter link(entryId.c_str());
    link.Link(dsn, L"tasks");
    link.Text(L"Login", user);
    link.Field(L"Subject", L"title", 12, 50);
    link.KeyColumn(L"id", 4, 4, 1, 1, L"SELECT MAX(id)+1 FROM tasks");
    ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
    if (!password.IsEmpty()) {
        ASSERT_EQ(WriteEncryptedPassword(link.Section(), password), S_OK);
    }
}

// SetOutlookUser (Jane Roe, jane@example.com), then Connect to the folder.
inline HRESULT ConnectAsJane(IDBInterface* object, IDispatch* folder) {
    BSTR user = SysAllocString(L"Jane Roe");
    BSTR email = SysAllocString(L"jane@example.com");
    object->SetOutlookUser(&user, &email);
    SysFreeString(user);
    SysFreeString(email);
    return object->Connect(folder);
}

// The bytes of a file.
inline std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run logs of a directory, one after the other.
inline std::string LogDirectoryText(const std::filesystem::path& directory) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) all += FileText(entry.path());
    return all;
}

}  // namespace dbitest
