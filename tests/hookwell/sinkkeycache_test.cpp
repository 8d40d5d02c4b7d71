// The connection module's process-wide key cache on its cache file, and the opening of a
// folder's key file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "eventlog/nteventlog.h"
#include "framework/outlook/keystorage.h"
#include "hookwell/app_fixture.h"
#include "hookwell/sinkkeycache.h"
#include "support/test_env.h"

namespace hookwelltest {
namespace {

class SinkKeyCacheTest : public HookwellAppTest {
protected:
    orvtest::TempDir m_dir{"keycache"};
    CString m_cacheFile;

    void SetUp() override {
        HookwellAppTest::SetUp();
        if (HasFatalFailure()) return;
        hookwell::FreeKeyCache();
        m_cacheFile = CString((m_dir.path() / "cache.ov").wstring().c_str());
    }
    void TearDown() override {
        hookwell::FreeKeyCache();
        HookwellAppTest::TearDown();
    }
    void UseCacheFile(LPCTSTR path) { ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"CacheFile", path)); }
    // The cache file's entries as another reader sees them.
    std::vector<std::wstring> CacheFileEntries() {
        CMapEntry2KeyCache reader;
        BOOL opened = FALSE;
        CString error;
        std::vector<std::wstring> ids;
        if (!reader.OpenKeyFileByName(m_cacheFile, TRUE, opened, error, FALSE)) return ids;
        for (auto* p = reader.PGetFirstAssoc(); p != nullptr; p = reader.PGetNextAssoc(p))
            ids.emplace_back(p->key.GetString());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SinkKeyCacheTest, LookupMovesTheEntryOutOfTheFileWrittenAtTheEnd) {
    UseCacheFile(m_cacheFile);
    hookwell::GetKeyCache().StoreKey(L"E1", CPrimKeyCache(L"ID", L"1", L"one"));
    hookwell::GetKeyCache().StoreKey(L"E2", CPrimKeyCache(L"ID", L"2", L"two"));
    hookwell::FreeKeyCache();
    EXPECT_EQ(std::vector<std::wstring>({L"E1", L"E2"}), CacheFileEntries());

    CPrimKeyCache entry;
    ASSERT_TRUE(hookwell::LookupKey(L"E1", entry));  // read back from the file
    EXPECT_EQ(CPrimKeyCache(L"ID", L"1", L"one"), entry);
    EXPECT_FALSE(hookwell::GetKeyCache().HoldsKey(L"E1"));
    CPrimKeyCache again;
    ASSERT_TRUE(hookwell::LookupKey(L"E1", again));  // now from the second map
    EXPECT_EQ(entry, again);
    CPrimKeyCache untouched(L"x", L"y", L"z");
    EXPECT_FALSE(hookwell::LookupKey(L"E9", untouched));
    EXPECT_EQ(CPrimKeyCache(L"x", L"y", L"z"), untouched);
    hookwell::FreeKeyCache();
    EXPECT_EQ(std::vector<std::wstring>({L"E2"}), CacheFileEntries());
}

TEST_F(SinkKeyCacheTest, ChangesSurviveAProcessThatNeverWroteTheFile) {
    UseCacheFile(m_cacheFile);
    hookwell::GetKeyCache().StoreKey(L"E1", CPrimKeyCache(L"ID", L"1", L""));
    // No FreeKeyCache: what a killed process leaves behind is read by the next one.
    EXPECT_EQ(std::vector<std::wstring>({L"E1"}), CacheFileEntries());
}

TEST_F(SinkKeyCacheTest, WithoutACacheFileNothingIsWritten) {
    UseCacheFile(L"");
    hookwell::GetKeyCache().StoreKey(L"E1", CPrimKeyCache(L"ID", L"1", L""));
    EXPECT_FALSE(hookwell::GetKeyCache().HasCacheFile());
    hookwell::FreeKeyCache();
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(SinkKeyCacheTest, AFailedWriteAtTheEndIsLogged) {
    ASSERT_TRUE(SUCCEEDED(RegisterEventLogClass()));
    const auto entries = m_dir.path() / "events.txt";
    orv::eventlog::SetEntryFile(entries.string());
    const auto sub = m_dir.path() / "gone";
    std::filesystem::create_directory(sub);
    m_cacheFile = CString((sub / "cache.ov").wstring().c_str());
    UseCacheFile(m_cacheFile);
    hookwell::GetKeyCache().StoreKey(L"E1", CPrimKeyCache(L"ID", L"1", L""));
    std::filesystem::remove_all(sub);  // nowhere to write to any more
    hookwell::FreeKeyCache();
    orv::eventlog::SetEntryFile("");
    RevokeEventLogClass();
    std::ifstream in(entries);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, logged.find("ERROR Orvantis: Key cache not written: ")) << logged;
}

TEST_F(SinkKeyCacheTest, MadeOnceAndUsedFromManyThreads) {
    UseCacheFile(L"");
    std::vector<std::thread> threads;
    std::vector<hookwell::CSinkKeyCache*> seen(8, nullptr);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &seen] {
            seen[t] = &hookwell::GetKeyCache();
            for (int i = 0; i < 200; ++i) {
                CString id;
                id.Format(L"E%d_%d", t, i);
                hookwell::GetKeyCache().StoreKey(id, CPrimKeyCache(L"ID", id, L""));
                hookwell::GetKeyCache().SetLastSeen(id, L"1");
                CPrimKeyCache entry;
                hookwell::LookupKey(id, entry);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (auto* cache : seen) EXPECT_EQ(seen[0], cache);
    CPrimKeyCache entry;
    EXPECT_TRUE(hookwell::LookupKey(L"E7_199", entry));
    EXPECT_EQ(0, hookwell::GetKeyCache().GetKeyCount());  // every entry moved by its lookup
}

TEST_F(SinkKeyCacheTest, FolderKeyFileOpensOnlyForKeyFileStorage) {
    struct Case {
        const char* name;
        int storeType;
        LPCWSTR file;  // null: not written
        BOOL result;
        bool cache;
        LPCWSTR error;
    };
    const CString keyFile = CString((m_dir.path() / "keys.ov").wstring().c_str());
    const Case cases[] = {
        {"keys on the items", 0, keyFile, TRUE, false, L""},
        {"type 2", 2, keyFile, TRUE, false, L""},
        {"key file without a name", 1, L"", FALSE, false,
         L"Primary Key file name missing.(Check file setting: Assign Table->Options->Advanced)"},
        {"key file", 1, keyFile, TRUE, true, L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_app->WriteProfileInt(L"Folders\\00F1", L"PrimKeyStoreType", c.storeType));
        ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\00F1", L"PrimKeyFile", c.file));
        CKeyStorage storage(TRUE);
        CString error;
        EXPECT_EQ(c.result, hookwell::OpenFolderKeyStorage(storage, L"00F1", error)) << c.name;
        EXPECT_EQ(c.cache, storage.GetCache() != nullptr) << c.name;
        EXPECT_EQ(std::wstring(c.error), std::wstring(error.GetString())) << c.name;
    }
}

}  // namespace
}  // namespace hookwelltest
