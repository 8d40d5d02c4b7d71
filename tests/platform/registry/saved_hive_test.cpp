// Saved hives from elsewhere: a file whose keys no registry call could have made (a name with a
// backslash or NUL, an empty or overlong name, names or value names equal but for their case),
// whose root has a parent, or whose keys are met twice, is refused whole and leaves the
// restored key as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "reg_fixture.h"
#include "registry/winreg.h"

namespace {

class SavedHiveTest : public FreshRegistry {
protected:
    // A saved hive made by hand: the store's tables without their constraints, so that a file
    // from elsewhere can hold anything; the root (1) with the value "Root" and one child
    // "Child" (2) with the value "V", then `sql` run on it.
    std::wstring MakeHive(const std::string& name, const std::string& sql) {
        const std::string path = Home() + "/" + name;
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        const std::string all =
            "CREATE TABLE meta(k TEXT, v TEXT);"
            "INSERT INTO meta VALUES('format', 'orvantis-registry-1');"
            "CREATE TABLE keys(id INTEGER, parent INTEGER, name TEXT, fold TEXT, class TEXT DEFAULT '',"
            " mtime INTEGER DEFAULT 0);"
            "CREATE TABLE vals(key INTEGER, seq INTEGER, name TEXT, fold TEXT, type INTEGER, data BLOB);"
            "INSERT INTO keys(id, parent, name, fold) VALUES(1, NULL, '', ''), (2, 1, 'Child', 'CHILD');"
            "INSERT INTO vals VALUES(1, 1, 'Root', 'ROOT', 1, x'52000000'), (2, 1, 'V', 'V', 4, x'01000000');" +
            sql;
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return std::wstring(path.begin(), path.end());
    }
    static std::vector<std::wstring> SubKeys(HKEY key) {
        std::vector<std::wstring> names;
        wchar_t name[1024];
        for (DWORD i = 0;; ++i) {
            DWORD chars = 1024;
            if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, chars);
        }
        return names;
    }
};

TEST_F(SavedHiveTest, KeysNoRegistryCallMakesAreRefusedWhole) {
    HKEY target = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Target", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &target, nullptr));
    HKEY kept = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(target, L"Kept", &kept));
    RegCloseKey(kept);
    const std::string longName(256, 'n');
    const struct {
        const char* what;
        std::string sql;
    } cases[] = {
        {"a backslash", "UPDATE keys SET name='a\\b', fold='A\\B' WHERE id=2;"},
        {"a NUL", "UPDATE keys SET name=CAST(x'610062' AS TEXT), fold='A' WHERE id=2;"},
        {"an empty name", "UPDATE keys SET name='', fold='' WHERE id=2;"},
        {"256 characters", "UPDATE keys SET name='" + longName + "', fold='N' WHERE id=2;"},
        {"two names but for case", "INSERT INTO keys(id, parent, name, fold) VALUES(3, 1, 'CHILD', 'X');"},
        {"two value names but for case", "INSERT INTO vals VALUES(2, 2, 'v', 'W', 1, x'');"},
        {"a value name with a NUL", "UPDATE vals SET name=CAST(x'7600' AS TEXT) WHERE key=2;"},
        {"the root its own parent", "UPDATE keys SET parent=1 WHERE id=1;"},
        {"the root a child of its child", "UPDATE keys SET parent=2 WHERE id=1;"},
        {"no root", "DELETE FROM keys WHERE id=1;"},
        // A key listed twice below its parent, and so on down: each level would double what
        // is read.
        {"a key met twice",
         "INSERT INTO keys(id, parent, name, fold) VALUES(2, 1, 'Child', 'CHILD'), (3, 2, 'Deep', 'DEEP'),"
         " (3, 2, 'Deep', 'DEEP');"},
    };
    for (const auto& c : cases) {
        const std::wstring file = MakeHive(std::string("bad") + std::to_string(&c - cases) + ".hive", c.sql);
        EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegRestoreKeyW(target, file.c_str(), REG_FORCE_RESTORE)) << c.what;
        EXPECT_EQ(std::vector<std::wstring>{L"Kept"}, SubKeys(target)) << c.what;
    }
    // The longest name a registry call makes, and the same file otherwise, are taken.
    const std::wstring good =
        MakeHive("good.hive", "UPDATE keys SET name='" + std::string(255, 'n') + "', fold='N' WHERE id=2;");
    ASSERT_EQ(ERROR_SUCCESS, RegRestoreKeyW(target, good.c_str(), REG_FORCE_RESTORE));
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(255, L'n')}, SubKeys(target));
    DWORD v = 0, cb = 4;
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(target, std::wstring(255, L'n').c_str(), L"V", RRF_RT_REG_DWORD, nullptr, &v, &cb));
    EXPECT_EQ(1u, v);
    RegCloseKey(target);
}

}  // namespace
