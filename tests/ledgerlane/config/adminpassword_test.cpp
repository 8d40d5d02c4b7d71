// The configuration password dialogs driven as a person would: the create dialog sets,
// changes and removes the password (an empty new one only after the old one was entered),
// a wrong entry and a failed store keep the dialog open and the stored value as it was; the
// stored value is a salted hash (two users with one password store different values), and
// a value of the earlier encrypted form is accepted once and then replaced by the hash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "crypto/velmcrypto.h"
#include "framework/core/adminoptions.h"
#include "framework/core/registrykey.h"
#include "framework/core/storedpassword.h"
#include "ledgerlane/config/adminpassword.h"
#include "ledgerlane/config/configpassword.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace adminpasswordtest {

using orvtest::WindowDriver;

// The stored "Password" value's bytes; empty when there is none.
std::string StoredPasswordBytes() {
    CRegistry key;
    key.SetAppBasePath();
    if (!key.OpenKey(GetAdminOptionsSection(), KEY_READ)) return {};
    DWORD type = REG_NONE;
    CByteArray data;
    if (!key.QueryValue(L"Password", type, data)) return {};
    return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<std::size_t>(data.GetSize()));
}

bool IsHash(const std::string& bytes) { return orv::crypto::IsPasswordHash(bytes); }

// A well-formed hash text with the given costs.
std::vector<BYTE> HashBytes(const char* costs) {
    const std::string text = std::string("$argon2id$v=19$") + costs +
                             "$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
    return std::vector<BYTE>(text.begin(), text.end());
}

// Only hashes of the costs ever written are taken: one asking for far more would stall or
// exhaust the check.
TEST(ConfigPasswordHash, AHashOfHugeCostsIsNoHash) {
    const auto cheap = HashBytes("m=8,t=1,p=1"), huge = HashBytes("m=4194304,t=99,p=1");
    EXPECT_TRUE(IsHash(std::string(cheap.begin(), cheap.end())));
    EXPECT_FALSE(IsHash(std::string(huge.begin(), huge.end())));
    EXPECT_EQ(E_INVALIDARG, orv::crypto::VerifyPasswordHash(std::string(huge.begin(), huge.end()), "x"));
    EXPECT_EQ(S_FALSE, orv::crypto::VerifyPasswordHash(std::string(cheap.begin(), cheap.end()), "x"));
}

// What one run of the create dialog did.
struct CreateRun {
    INT_PTR result = -1;
    bool stayedOpen = false;              // OK was refused with a box (then Escape)
    std::vector<std::wstring> boxes;      // texts of the boxes shown
};

class AdminPasswordTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("adminpassword");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        // Hashes of the lowest cost keep the many stores and checks quick; the stored
        // password's own cost is shown by TwoUsersWithOnePasswordStoreDifferentValues.
        SetConfigPasswordHasher([](const std::string& password, std::string& hash) {
            return orv::crypto::HashPassword(password, hash, orv::crypto::PasswordHashCost::Lowest);
        });
    }
    void TearDown() override {
        SetConfigPasswordHasher(nullptr);
        RevokeCryptoClass();
        CoUninitialize();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }

    // Types the three passwords into the create dialog and presses OK; a dialog that stays
    // open is cancelled.
    CreateRun RunCreate(const std::wstring& oldText, const std::wstring& newText, const std::wstring& confirm) {
        CreateRun run;
        orv::MessageBoxSink::Reset();
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            const std::pair<int, const std::wstring*> fields[] = {
                {CCreateAdminPasswordDlg::IDC_OLD_PASSWORD, &oldText},
                {CCreateAdminPasswordDlg::IDC_NEW_PASSWORD, &newText},
                {CCreateAdminPasswordDlg::IDC_CONFIRM_PASSWORD, &confirm}};
            for (const auto& [id, text] : fields)
                if (!text->empty()) WindowDriver::Type(*text, WindowDriver::Find(dialog, id));
            WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
            // A refused OK has shown its box; Escape then closes a dialog that is still open
            // (one that OK has ended keeps its result).
            if (orv::MessageBoxSink::ShownCount() > 0) {
                run.stayedOpen = true;
                WindowDriver::PressLater(VK_ESCAPE);
            }
        });
        CCreateAdminPasswordDlg dialog(nullptr);
        run.result = dialog.DoModal();
        for (const auto& box : orv::MessageBoxSink::Shown()) run.boxes.push_back(box.text);
        return run;
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
};

// Create, change and remove, each with the entries a person gets wrong on the way.
TEST_F(AdminPasswordTest, CreateChangeAndRemoveThePassword) {
    const std::wstring invalid = L"Invalid Password";
    const std::wstring mismatch = L"The new password doesn't match with the confirm field";
    struct Step {
        const char* name;
        std::wstring oldText, newText, confirm;
        std::wstring box;       // empty: none, the dialog closes with OK
        std::wstring password;  // the password in force afterwards (empty: none)
    } steps[] = {
        {"an old password where none is set", L"x", L"Secret1", L"Secret1", invalid, L""},
        {"confirmation differs in case", L"", L"Secret1", L"secret1", mismatch, L""},
        {"create", L"", L"Secret1", L"Secret1", L"", L"Secret1"},
        {"change with the old one in lower case", L"secret1", L"N3w pass", L"N3w pass", invalid, L"Secret1"},
        {"change without the old one", L"", L"N3w pass", L"N3w pass", invalid, L"Secret1"},
        {"change", L"Secret1", L"N3w pass", L"N3w pass", L"", L"N3w pass"},
        {"remove without the old one", L"", L"", L"", invalid, L"N3w pass"},
        {"remove", L"N3w pass", L"", L"", L"", L""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string before = StoredPasswordBytes();
        const CreateRun run = RunCreate(s.oldText, s.newText, s.confirm);
        if (s.box.empty()) {
            EXPECT_EQ(IDOK, run.result);
            EXPECT_FALSE(run.stayedOpen);
            EXPECT_TRUE(run.boxes.empty());
        } else {
            EXPECT_EQ(IDCANCEL, run.result);
            EXPECT_TRUE(run.stayedOpen);
            EXPECT_EQ(std::vector<std::wstring>{s.box}, run.boxes);
            EXPECT_EQ(before, StoredPasswordBytes());  // nothing written
        }
        const std::string stored = StoredPasswordBytes();
        if (s.password.empty()) {
            EXPECT_TRUE(stored.empty());
            EXPECT_EQ(S_FALSE, ProbeConfigPassword());
            EXPECT_EQ(S_OK, CheckConfigPassword(L""));
        } else {
            EXPECT_TRUE(IsHash(stored));
            EXPECT_EQ(S_OK, ProbeConfigPassword());
            EXPECT_EQ(S_OK, CheckConfigPassword(s.password.c_str()));
        }
    }
}

// The password dialog refuses a wrong entry and stays; the right one closes it.
TEST_F(AdminPasswordTest, PasswordDialogTakesOnlyTheExactPassword) {
    ASSERT_EQ(S_OK, StoreConfigPassword(L"Tr0ub4dor"));
    bool stayed = false;
    WindowDriver::ModalAnswer answer([&](HWND dialog) {
        HWND edit = WindowDriver::Find(dialog, CDlgAdminPassword::IDC_PASSWORD);
        WindowDriver::Type(L"TR0UB4DOR", edit);
        WindowDriver::Press(VK_RETURN);
        stayed = ::IsWindowVisible(dialog) != FALSE;
        ::SetFocus(edit);
        WindowDriver::PressWith({VK_CONTROL}, 'A');
        WindowDriver::Press(VK_DELETE);
        WindowDriver::Type(L"Tr0ub4dor", edit);
        WindowDriver::Press(VK_RETURN);
    });
    CDlgAdminPassword dialog(nullptr);
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(stayed);
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Invalid Password", orv::MessageBoxSink::Shown()[0].text);
}

// A hash that cannot be made (the store fails): the failure is shown, the dialog stays open
// and the old password stays in force.
TEST_F(AdminPasswordTest, AFailedStoreKeepsTheOldPasswordAndTheDialogOpen) {
    ASSERT_EQ(S_OK, StoreConfigPassword(L"Old pass"));
    const std::string before = StoredPasswordBytes();
    SetConfigPasswordHasher([](const std::string&, std::string&) {
        return orv::SetErrorText(E_OUTOFMEMORY, L"test", L"No memory for the hash.", IID_IVelmCrypto);
    });
    const CreateRun run = RunCreate(L"Old pass", L"New pass", L"New pass");
    EXPECT_TRUE(run.stayedOpen);
    EXPECT_EQ(IDCANCEL, run.result);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_NE(std::wstring::npos, run.boxes[0].find(L"No memory for the hash."));
    EXPECT_EQ(before, StoredPasswordBytes());
    EXPECT_EQ(S_OK, CheckConfigPassword(L"Old pass"));
    EXPECT_EQ(S_FALSE, CheckConfigPassword(L"New pass"));
}

// One password of two users (two homes) is stored as two different values, each checking.
TEST_F(AdminPasswordTest, TwoUsersWithOnePasswordStoreDifferentValues) {
    SetConfigPasswordHasher(nullptr);
    std::string first, second;
    {
        orvtest::ScopedHome user("adminpassword-first");
        ASSERT_EQ(S_OK, StoreConfigPassword(L"Same password"));
        first = StoredPasswordBytes();
        EXPECT_EQ(S_OK, CheckConfigPassword(L"Same password"));
    }
    {
        orvtest::ScopedHome user("adminpassword-second");
        ASSERT_EQ(S_OK, StoreConfigPassword(L"Same password"));
        second = StoredPasswordBytes();
        EXPECT_EQ(S_OK, CheckConfigPassword(L"Same password"));
    }
    EXPECT_TRUE(IsHash(first));
    EXPECT_TRUE(IsHash(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string::npos, first.find("Same password"));
    // Stored with the interactive cost (64 MiB, two passes).
    EXPECT_NE(std::string::npos, first.find("$m=65536,t=2,")) << first;
}

// A value of the earlier encrypted form: a wrong entry leaves it; the right one is accepted
// and the value replaced by the hash, which then checks without the crypto component.
TEST_F(AdminPasswordTest, AnEarlierEncryptedValueWorksOnceAndIsReplacedByTheHash) {
    ASSERT_EQ(S_OK, WriteEncryptedPassword(GetAdminOptionsSection(), L"Tr0ub4dor"));
    const std::string encrypted = StoredPasswordBytes();
    ASSERT_FALSE(IsHash(encrypted));
    EXPECT_EQ(S_OK, ProbeConfigPassword());
    EXPECT_EQ(S_FALSE, CheckConfigPassword(L"tr0ub4dor"));
    EXPECT_EQ(encrypted, StoredPasswordBytes());
    EXPECT_EQ(S_OK, CheckConfigPassword(L"Tr0ub4dor"));
    const std::string replaced = StoredPasswordBytes();
    EXPECT_TRUE(IsHash(replaced));
    RevokeCryptoClass();
    EXPECT_EQ(S_OK, CheckConfigPassword(L"Tr0ub4dor"));
    EXPECT_EQ(S_FALSE, CheckConfigPassword(L"tr0ub4dor"));
    EXPECT_EQ(replaced, StoredPasswordBytes());
}

// A stored value that cannot be checked protects: no entry opens it, the create dialog does
// not take an empty old password, and the value stays.
TEST_F(AdminPasswordTest, AValueThatCannotBeCheckedRefusesEveryEntry) {
    const std::wstring missingClass =
        L"Please close Outlook and reinstall Orvantis. Error create COM object:VelmCrypto.Crypto";
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;  // empty: an encrypted value with the crypto class gone
        DWORD type;
        std::wstring box;  // empty: any error text
    } cases[] = {
        {"damaged encrypted value", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, REG_BINARY, L""},
        {"damaged hash", {'$', 'a', 'r', 'g', 'o', 'n', '2', 'i', 'd', '$', 'x'}, REG_BINARY, L""},
        {"a text value", {'a', 0, 'b', 0, 0, 0}, REG_SZ, L""},
        {"a hash asking for huge costs", HashBytes("m=4194304,t=99,p=1"), REG_BINARY, L""},
        {"crypto class missing", {}, REG_BINARY, missingClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) {
            ASSERT_EQ(S_OK, WriteEncryptedPassword(GetAdminOptionsSection(), L"Secret"));
            RevokeCryptoClass();
        } else {
            CRegistry key;
            key.SetAppBasePath();
            ASSERT_TRUE(key.CreateKey(GetAdminOptionsSection()));
            ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.GetKey(), L"Password", 0, c.type, c.bytes.data(),
                                                     static_cast<DWORD>(c.bytes.size())));
        }
        const std::string before = StoredPasswordBytes();
        BOOL missing = FALSE;
        EXPECT_TRUE(FAILED(ProbeConfigPassword(&missing)));
        EXPECT_EQ(!c.box.empty(), missing != FALSE);
        EXPECT_TRUE(FAILED(CheckConfigPassword(L"")));
        EXPECT_TRUE(FAILED(CheckConfigPassword(L"Secret")));
        const CreateRun run = RunCreate(L"", L"", L"");
        EXPECT_TRUE(run.stayedOpen);
        ASSERT_EQ(1u, run.boxes.size());
        EXPECT_NE(L"Invalid Password", run.boxes[0]);
        if (!c.box.empty()) {
            EXPECT_EQ(c.box, run.boxes[0]);
        }
        EXPECT_EQ(before, StoredPasswordBytes());
        if (c.bytes.empty()) {
            ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        }
    }
}

}  // namespace adminpasswordtest
