// The home and the files in it are the owner's only: a home others could reach is closed to
// them (or refused when it is not this user's), and a message store with its journal files is
// made for the owner alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapi/mapitest.h"
#include "process/process.h"
#include "support/scoped_home.h"
#include "support/test_env.h"

namespace home_access_test {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(HomeAccessTest, AHomeOthersCouldReachIsClosedToThem) {
    for (const unsigned mode : {0755u, 0750u, 0705u, 0777u}) {
        orvtest::ScopedHome home("openhome");
        ASSERT_EQ(::chmod(home.path().c_str(), mode), 0);
        EXPECT_EQ(orv::OrvantisHome(), home.path().string()) << std::oct << mode;
        EXPECT_EQ(ModeOf(home.path()), 0700u) << std::oct << mode;
    }
}

TEST(HomeAccessTest, ASharedDirectoryAsTheHomeIsLeftAsItIsAndNotUsed) {
    orvtest::ScopedHome home("sharedhome");
    ASSERT_EQ(::chmod(home.path().c_str(), 01777), 0);
    EXPECT_EQ(orv::OrvantisHome(), "");
    EXPECT_EQ(ModeOf(home.path()), 01777u);
}

TEST(HomeAccessTest, AnotherUsersOpenHomeIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
    orvtest::ScopedHome home("foreignhome");
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(orv::OrvantisHome(), "");
    EXPECT_EQ(ModeOf(home.path()), 0755u);
    ASSERT_EQ(::chmod(home.path().c_str(), 0700), 0);  // closed, it is used whoever owns it
    EXPECT_EQ(orv::OrvantisHome(), home.path().string());
}

TEST(HomeAccessTest, AStoreAndItsJournalFilesAreTheOwnersOnly) {
    orvtest::ScopedHome home("storehome");
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    ASSERT_EQ(MAPIInitialize(&init), S_OK);
    const mode_t before = ::umask(022);
    const HRESULT made = orv::mapi::test::CreateFileProfile("Private");
    IMAPISession* session = nullptr;
    const HRESULT logon = orv::mapi::test::Logon("Private", &session);
    ::umask(before);
    ASSERT_EQ(made, S_OK);
    ASSERT_EQ(logon, S_OK);
    // While the session is open, the store's write-ahead journal and its index are there too.
    const fs::path store = orv::mapi::test::ProfileFilePath("Private");
    EXPECT_EQ(ModeOf(store.parent_path()), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = store.string() + suffix;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(ModeOf(file), 0600u) << file;
    }
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
}

}  // namespace home_access_test
