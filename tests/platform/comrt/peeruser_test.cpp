// A connection to a process's socket from a process of another user is closed at once,
// unanswered; the same request from this user is answered. Taking another user needs root.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "com/comruntime.h"
#include "process/process.h"
#include "com/staticfactory.h"
#include "support/test_env.h"
#include "win/message.h"

namespace peeruser_test {

ORV_DEFINE_GUID(CLSID_PeerUserThing, "7E2C9A41-5B3D-4F68-8C1E-0D4A6B9F2E57");


// In a forked child: becomes `uid` (keeping the right to pass the home's 0700 directory), sends
// a creation request to the socket and ends with 0 when the connection was closed unanswered,
// 1 when it was answered, 2 when it could not connect.
[[noreturn]] void AskAs(uid_t uid, const std::string& path) {
    if (uid != ::getuid()) {
        ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
        if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(3);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
        if (::syscall(SYS_capset, &header, caps) != 0) ::_exit(3);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
    std::vector<uint8_t> frame = {25, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0};
    frame.insert(frame.end(), reinterpret_cast<const uint8_t*>(&CLSID_PeerUserThing),
                 reinterpret_cast<const uint8_t*>(&CLSID_PeerUserThing) + 16);
    // A connection refused at once may already be closed when the request is sent.
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) ::_exit(0);
    char byte = 0;
    ::_exit(::recv(fd, &byte, 1, 0) > 0 ? 1 : 0);  // closed or reset: unanswered
}

TEST(PeerUserTest, ConnectionOfAnotherUserIsClosedUnansweredAndThisUsersIsAnswered) {
    if (::getuid() != 0) GTEST_SKIP() << "taking another user needs root";
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Its objects are never made: a creation request is answered with a failure of its own.
    static orv::com::StaticClassFactory factory([](REFIID, void**) -> HRESULT { return E_OUTOFMEMORY; });
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_PeerUserThing, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // This process listens in the home it was in when it first served (another test may have
    // changed homes since).
    std::string path;
    const std::string name = std::to_string(::getpid()) + ".sock";
    for (const auto& e : std::filesystem::recursive_directory_iterator(orvtest::TestRoot()))
        if (e.path().filename() == name) path = e.path().string();
    ASSERT_FALSE(path.empty());
    const struct {
        const char* who;
        uid_t uid;
        int outcome;
    } cases[] = {{"another user", 65534, 0}, {"this user", ::getuid(), 1}};
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        if (child == 0) AskAs(c.uid, path);
        ASSERT_GT(child, 0);
        // This thread serves the request while the child waits for its answer.
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (status == -1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status)) << c.who;
        EXPECT_EQ(WEXITSTATUS(status), c.outcome) << c.who;
    }
    CoRevokeClassObject(cookie);
    CoUninitialize();
}

}  // namespace peeruser_test
