// URL download against a small HTTP server on 127.0.0.1 that each test starts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/winerror.h"
#include "framework/core/urldownload.h"

namespace {

// Answers every connection with a fixed response, or (hang) reads the request and keeps
// the connection open without answering until the server stops.
class TestServer {
public:
    explicit TestServer(std::string response, bool hang = false) : m_response(std::move(response)), m_hang(hang) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_listen, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    CString Url(const wchar_t* path = L"/version.txt", bool scheme = true) const {
        CString url;
        url.Format(L"%ls127.0.0.1:%d%ls", scheme ? L"http://" : L"", m_port, path);
        return url;
    }
    int Requests() const { return m_requests.load(); }

private:
    bool WaitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }
    void Serve() {
        while (WaitReadable(m_listen)) {
            int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(c)) {
                ssize_t n = ::recv(c, buf, sizeof(buf), 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            ++m_requests;
            if (m_hang) {
                while (WaitReadable(c)) {
                    if (::recv(c, buf, sizeof(buf), 0) <= 0) break;
                }
            } else {
                ::send(c, m_response.data(), m_response.size(), MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }
    std::string m_response;
    bool m_hang;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

std::string Response(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

TEST(UrlDownload, CompletesOnTheWorkerAndDirectlyWithUtf8Content) {
    TestServer server(Response("4.2.1 \xC3\xA9\xE2\x82\xAC"));
    for (BOOL worker : {TRUE, FALSE}) {
        CAccessURL access;
        access.m_bUseWorkerThread = worker;
        access.m_sURL = server.Url();
        CString text = L"old";
        EXPECT_EQ(access.Download(text, 5000, TRUE), TRUE) << CStringA(text).GetString();
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(access.m_sContent, CString(L"4.2.1 \u00e9\u20ac"));
    }
    // A URL without a scheme is read over http.
    CAccessURL access;
    access.m_sURL = server.Url(L"/v", false);
    CString text;
    EXPECT_TRUE(access.Download(text, 5000, TRUE));
    EXPECT_EQ(access.m_sContent.Left(5), CString(L"4.2.1"));
}

TEST(UrlDownload, EmptyBodyAndUnparsableUrls) {
    TestServer server(Response(""));
    CAccessURL access;
    access.m_sURL = server.Url();
    CString text;
    EXPECT_EQ(access.Download(text, 5000, TRUE), FALSE);
    EXPECT_EQ(text.Left(26), CString(L"Query returns 0 data size:"));

    CAccessURL bad;
    bad.m_sURL = L"http://[not a host";
    EXPECT_EQ(bad.Download(text, 1000, TRUE), FALSE);
    EXPECT_EQ(text, CString(L"Can't parse URL"));

    CAccessURL empty;  // no URL: nothing read, no text
    text = L"untouched";
    EXPECT_EQ(empty.Download(text, 1000, TRUE), FALSE);
}

TEST(UrlDownload, UnreachableServerReportsCannotOpen) {
    CAccessURL access;
    CString url;
    url.Format(L"http://127.0.0.1:%d/version.txt", ClosedPort());
    access.m_sURL = url;
    CString text;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(access.Download(text, 2000, TRUE), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2600));
    EXPECT_EQ(text, CString(L"(Can't open Url:A connection with the server could not be established\r\n[12029] "));
}

TEST(UrlDownload, ASilentServerTimesOutAndTheTransferIsCancelled) {
    TestServer server("", /*hang=*/true);
    CAccessURL access;
    access.m_sURL = server.Url();
    CString text;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(access.Download(text, 200, TRUE), 0);
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(text, CString(L"TimeOut"));
    EXPECT_GE(took, std::chrono::milliseconds(650));
    EXPECT_LT(took, std::chrono::milliseconds(3500));  // cancelled and joined, not left running
    EXPECT_FALSE(access.IsRunning());
    EXPECT_TRUE(access.m_sContent.IsEmpty());
    EXPECT_EQ(server.Requests(), 1);
}

TEST(UrlDownload, LastErrorTexts) {
    struct Case {
        DWORD code;
        const wchar_t* expected;
    } cases[] = {
        {ERROR_INTERNET_NAME_NOT_RESOLVED, L"The server name or address could not be resolved\r\n[12007] "},
        {18, L"ERROR_NO_MORE_FILES[18] "},
        {ERROR_INTERNET_TIMEOUT, L"The operation timed out\r\n[12002] "},
    };
    for (const auto& c : cases) {
        ::SetLastError(c.code);
        EXPECT_EQ(GetLastErrorText(), CString(c.expected));
    }
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    CString text = GetLastErrorText();
    EXPECT_EQ(text.Right(6), CString(L"\r\n[2] "));
    EXPECT_GT(text.GetLength(), 6);
}

}  // namespace
