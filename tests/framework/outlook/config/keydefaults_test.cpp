// The default key storage: how the defaults are read (with the profile-directory fallback)
// and dialog 265 driven with scripted answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "afx/afxwin.h"
#include "framework/core/ovapp.h"
#include "framework/outlook/keydefaults.h"
#include "process/userenv.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"

namespace {

CString Home() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    WCHAR buffer[260] = {};
    DWORD size = 260;
    EXPECT_TRUE(GetUserProfileDirectoryW(token, buffer, &size));
    CloseHandle(token);
    return buffer;
}

class KeyDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"KeyDefaultsTest");
        m_app->WriteProfileString(L"Settings", nullptr, nullptr);  // a fresh section
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::ShellExecuteSink::Reset();
    }
    void TearDown() override {
        orv::SetTokenFailureForTest(false);
        orv::ShellExecuteSink::Reset();
        orv::MessageBoxSink::Reset();
    }
    void Store(int type, const wchar_t* directory) {
        m_app->WriteProfileInt(L"Settings", L"PrimKeyStoreType", type);
        if (directory) m_app->WriteProfileString(L"Settings", L"PrimKeyDirectory", directory);
    }
    int StoredType() { return static_cast<int>(m_app->GetProfileInt(L"Settings", L"PrimKeyStoreType", -1)); }
    CString StoredDirectory() { return m_app->GetProfileString(L"Settings", L"PrimKeyDirectory", L"<none>"); }

    std::unique_ptr<COVApp> m_app;
};

TEST_F(KeyDefaultsTest, DefaultsFromTheProfile) {
    struct Case {
        int type;
        const wchar_t* directory;  // null: absent
        int wantType;
        CString wantDirectory;
    } cases[] = {
        {1, L"/srv/keys", 1, L"/srv/keys"},
        {0, L"/srv/keys", 0, L"/srv/keys"},
        {1, L"k", 0, L"k"},        // too short for key files: item storage, the directory kept
        {1, nullptr, 0, Home()},   // no directory: item storage in the profile directory
        {0, L"", 0, Home()},
    };
    for (const auto& c : cases) {
        m_app->WriteProfileString(L"Settings", nullptr, nullptr);
        Store(c.type, c.directory);
        PrimKeyDefaults defaults;
        LoadPrimKeyDefaults(defaults);
        EXPECT_EQ(c.wantType, defaults.m_storeType) << c.type;
        EXPECT_EQ(c.wantDirectory, defaults.m_directory) << c.type;
    }
    PrimKeyDefaults none;
    m_app->WriteProfileString(L"Settings", nullptr, nullptr);
    LoadPrimKeyDefaults(none);
    EXPECT_EQ(0, none.m_storeType);
    EXPECT_EQ(Home(), none.m_directory);
}

TEST_F(KeyDefaultsTest, WithoutATokenTheDirectoryStaysEmpty) {
    orv::SetTokenFailureForTest(true);
    PrimKeyDefaults defaults;
    LoadPrimKeyDefaults(defaults);
    EXPECT_EQ(0, defaults.m_storeType);
    EXPECT_TRUE(defaults.m_directory.IsEmpty());
}

// Dialog 265 run modally: records what it shows when it opens, then runs the script (which
// sets the controls and queues the commands that end it).
class CScriptedDefaults : public CDlgDefaults {
public:
    using Script = std::function<void(CScriptedDefaults&)>;
    explicit CScriptedDefaults(Script script) : m_script(std::move(script)) {}
    BOOL OnInitDialog() override {
        const BOOL result = CDlgDefaults::OnInitDialog();
        CString caption;
        GetWindowText(caption);
        shownCaption = caption;
        itemChecked = IsDlgButtonChecked(IDC_STORE_ITEM) == BST_CHECKED;
        fileChecked = IsDlgButtonChecked(IDC_STORE_FILE) == BST_CHECKED;
        GetDlgItemText(IDC_DIRECTORY, shownDirectory);
        directoryMode = m_directoryBox.IsFolderMode();
        dialogFlags = m_directoryBox.GetDialogFlags();
        if (m_script) m_script(*this);
        return result;
    }
    void Choose(UINT radio, const wchar_t* directory) {
        CheckRadioButton(IDC_STORE_ITEM, IDC_STORE_FILE, radio);
        SetDlgItemText(IDC_DIRECTORY, directory);
    }
    void Press(std::initializer_list<UINT> commands) {
        for (UINT command : commands) PostMessage(WM_COMMAND, command, 0);
    }

    CString shownCaption, shownDirectory;
    bool itemChecked = false, fileChecked = false;
    BOOL directoryMode = FALSE;
    DWORD dialogFlags = 0;

private:
    Script m_script;
};

TEST_F(KeyDefaultsTest, DialogShowsTheDefaultsAndOkWritesTheChoice) {
    Store(1, L"/srv/keys");
    CScriptedDefaults dialog([](CScriptedDefaults& d) {
        d.Choose(CDlgDefaults::IDC_STORE_FILE, L"/srv/other");
        d.Press({IDOK});
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(CString(L"Default Values"), dialog.shownCaption);
    EXPECT_FALSE(dialog.itemChecked);
    EXPECT_TRUE(dialog.fileChecked);
    EXPECT_EQ(CString(L"/srv/keys"), dialog.shownDirectory);
    EXPECT_TRUE(dialog.directoryMode);
    EXPECT_EQ(0x804u, dialog.dialogFlags);
    EXPECT_EQ(1, StoredType());
    EXPECT_EQ(CString(L"/srv/other"), StoredDirectory());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_F(KeyDefaultsTest, FileStorageWithoutADirectoryIsRefusedAndNothingWritten) {
    Store(0, L"/srv/keys");
    CScriptedDefaults dialog([](CScriptedDefaults& d) {
        d.Choose(CDlgDefaults::IDC_STORE_FILE, L"");
        d.Press({IDOK, IDCANCEL});  // the first OK leaves the dialog open
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Please select default directory for primary key file storage!", shown[0].text);
    EXPECT_EQ(MB_ICONERROR, shown[0].type & MB_ICONMASK);
    EXPECT_EQ(0, StoredType());
    EXPECT_EQ(CString(L"/srv/keys"), StoredDirectory());
}

TEST_F(KeyDefaultsTest, ItemStorageWritesTheDirectoryAsItStandsAndCancelWritesNothing) {
    Store(1, L"/srv/keys");
    CScriptedDefaults ok([](CScriptedDefaults& d) {
        d.Choose(CDlgDefaults::IDC_STORE_ITEM, L"");
        d.Press({IDOK});
    });
    EXPECT_EQ(IDOK, ok.DoModal());
    EXPECT_EQ(0, StoredType());
    EXPECT_EQ(CString(L""), StoredDirectory());

    Store(1, L"/srv/keys");
    CScriptedDefaults cancel([](CScriptedDefaults& d) {
        d.Choose(CDlgDefaults::IDC_STORE_ITEM, L"/elsewhere");
        d.Press({IDCANCEL});
    });
    EXPECT_EQ(IDCANCEL, cancel.DoModal());
    EXPECT_EQ(1, StoredType());
    EXPECT_EQ(CString(L"/srv/keys"), StoredDirectory());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_F(KeyDefaultsTest, PresetTypeAndTheHelpButton) {
    Store(0, L"/srv/keys");
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    CScriptedDefaults dialog([](CScriptedDefaults& d) {
        CWnd* info = d.GetDlgItem(CDlgDefaults::IDC_INFO);
        ASSERT_NE(nullptr, info);
        d.SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(CDlgDefaults::IDC_INFO, BN_CLICKED)),
                      reinterpret_cast<LPARAM>(info->m_hWnd));
        d.Press({IDCANCEL});
    });
    dialog.m_defaults.m_storeType = 1;  // the options page presets key files
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(dialog.fileChecked);
    auto requests = orv::ShellExecuteSink::Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(std::wstring(CDlgDefaults::kHelpAddress), requests[0].file);
}

}  // namespace
