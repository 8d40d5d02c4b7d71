// A COM call to an object of another process against a round trip of the same bytes over a
// plain Unix socket pair between two processes (the floor any call between processes pays).
//
//   build/bench/comcall_bench [--rounds=N] [--calls=N]
//
// The program is its own server: activated with "-Embedding" (its path is registered as the
// local server of two classes in a fresh home) it serves an object whose Echo(text) gives the
// text back, one class from a single-threaded apartment (the object's calls run on that
// thread) and one from the multithreaded apartment. The client calls from a single-threaded
// apartment, as the system's programs do. The socket baseline is a child process forked before
// anything else runs that sends back every message it reads (a length, then the bytes).
// Measured, in turns within each round (the order swapped every round):
//   sta / mta   Invoke(Echo, text) on the proxy, the result cleared
//   socket      the text's bytes (4 per character, as the call carries them) written and read
//               back
// with a text of 4 characters (16 bytes) and of 1,024 characters (4 KB). Prints the time per
// call and the ratio to the socket (min, median and max of the rounds); exits with 1 when a
// call is above 2 times the socket's round trip (the median of the rounds).
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "com/automation.h"
#include "com/comruntime.h"
#include "com/refobject.h"
#include "com/staticfactory.h"
#include "registry/winreg.h"
#include "rounds.h"
#include "sync/thread.h"
#include "win/message.h"

namespace {

constexpr double kLimit = 2.0;
constexpr DISPID kEcho = 1;
ORV_DEFINE_GUID(CLSID_BenchEchoSta, "3E5C2A71-9B04-4D6E-8F13-72A4C0B9D5E1");
ORV_DEFINE_GUID(CLSID_BenchEchoMta, "8D1F4B26-5C73-4A9E-B0D8-16E9F3A27C44");

long Arg(int argc, char** argv, const char* name, long dflt) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atol(argv[i] + prefix.size());
    return dflt;
}

// ---- the server ---------------------------------------------------------------------------

std::atomic<int> g_live{0};
std::atomic<DWORD> g_staThread{0}, g_mtaThread{0};

void EndServer() {
    PostThreadMessageW(g_staThread, WM_QUIT, 0, 0);
    PostThreadMessageW(g_mtaThread, WM_QUIT, 0, 0);
}

class Echo final : public orv::com::RefObject<IDispatch> {
public:
    Echo() { ++g_live; }
    ~Echo() override {
        if (--g_live == 0) EndServer();
    }
    STDMETHODIMP GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != kEcho) return DISP_E_MEMBERNOTFOUND;
        if (!dp || dp->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        return result ? VariantCopy(result, &dp->rgvarg[0]) : S_OK;
    }
};

HRESULT MakeEcho(REFIID riid, void** ppv) {
    auto* echo = new Echo;
    const HRESULT hr = echo->QueryInterface(riid, ppv);
    echo->Release();
    return hr;
}

// Registers the class from the calling thread's apartment and serves until told to end.
int ServeClass(DWORD model, REFCLSID clsid, std::atomic<DWORD>& thread) {
    CoInitializeEx(nullptr, model);
    orv::EnsureMessageQueue();
    thread = GetCurrentThreadId();
    static orv::com::StaticClassFactory staFactory(MakeEcho), mtaFactory(MakeEcho);
    DWORD cookie = 0;
    const HRESULT hr = CoRegisterClassObject(clsid, model == COINIT_MULTITHREADED ? &mtaFactory : &staFactory,
                                             CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) return 2;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return 0;
}

int Serve() {
    int mtaCode = 0;
    std::thread mta([&] { mtaCode = ServeClass(COINIT_MULTITHREADED, CLSID_BenchEchoMta, g_mtaThread); });
    const int code = ServeClass(COINIT_APARTMENTTHREADED, CLSID_BenchEchoSta, g_staThread);
    PostThreadMessageW(g_mtaThread, WM_QUIT, 0, 0);
    mta.join();
    return code ? code : mtaCode;
}

// ---- the socket baseline ------------------------------------------------------------------

bool ReadAll(int fd, void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    while (n > 0) {
        const ssize_t got = ::read(fd, b, n);
        if (got <= 0) return false;
        b += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        const ssize_t put = ::write(fd, b, n);
        if (put <= 0) return false;
        b += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// The echo child: each message (a 32-bit length, then its bytes) sent back as it came.
[[noreturn]] void EchoChild(int fd) {
    std::vector<uint8_t> message;
    for (;;) {
        uint32_t size = 0;
        if (!ReadAll(fd, &size, 4)) break;
        message.resize(4 + size);
        std::memcpy(message.data(), &size, 4);
        if (!ReadAll(fd, message.data() + 4, size) || !WriteAll(fd, message.data(), message.size())) break;
    }
    ::_exit(0);
}

// One round trip of the bytes over the socket.
bool SocketRoundTrip(int fd, const std::vector<uint8_t>& frame, std::vector<uint8_t>& back) {
    if (!WriteAll(fd, frame.data(), frame.size())) return false;
    back.resize(frame.size());
    return ReadAll(fd, back.data(), back.size());
}

// ---- the client ---------------------------------------------------------------------------

bool Register(REFCLSID clsid, const std::string& program) {
    const std::wstring key = L"CLSID\\" + orv::GuidToText(clsid) + L"\\LocalServer32";
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring text = orv::Utf8ToWide(program);
    const LONG err = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return err == ERROR_SUCCESS;
}

bool CallEcho(IDispatch* echo, BSTR text) {
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = text;
    DISPPARAMS dp{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = echo->Invoke(kEcho, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
    const bool ok = SUCCEEDED(hr) && result.vt == VT_BSTR && SysStringLen(result.bstrVal) == SysStringLen(text);
    VariantClear(&result);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "-Embedding") == 0) return Serve();

    const long rounds = std::max(1L, Arg(argc, argv, "rounds", 15));
    const long calls = std::max(1L, Arg(argc, argv, "calls", 2000));

    // The echo child is forked first, while this process has one thread.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::perror("socketpair");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::close(pair[0]);
        EchoChild(pair[1]);
    }
    ::close(pair[1]);
    const int sock = pair[0];

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvcomcall.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string home = name.data();
    ::setenv("ORVANTIS_HOME", home.c_str(), 1);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    orvbench::Checks checks;
    CoInitialize(nullptr);
    IDispatch* sta = nullptr;
    IDispatch* mta = nullptr;
    if (!Register(CLSID_BenchEchoSta, self) || !Register(CLSID_BenchEchoMta, self) ||
        FAILED(CoCreateInstance(CLSID_BenchEchoSta, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&sta))) ||
        FAILED(CoCreateInstance(CLSID_BenchEchoMta, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&mta)))) {
        std::printf("FAILED: the echo server could not be started\n");
        return 2;
    }

    std::printf("comcall_bench: %ld rounds of %ld calls, client in a single-threaded apartment\n", rounds, calls);
    for (const UINT chars : {4u, 1024u}) {
        BSTR text = SysAllocStringLen(nullptr, chars);
        for (UINT i = 0; i < chars; ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
        // The socket carries the text's bytes as the call does: 4 bytes a character.
        const uint32_t bytes = chars * 4;
        std::vector<uint8_t> frame(4 + bytes), back;
        std::memcpy(frame.data(), &bytes, 4);
        for (uint32_t i = 0; i < bytes; ++i) frame[4 + i] = static_cast<uint8_t>(i);
        bool ok = true;
        auto socketRound = [&] {
            for (long i = 0; i < calls && ok; ++i) ok = SocketRoundTrip(sock, frame, back);
        };
        // One untimed call of each first: the connections are made, the pages touched.
        ok = CallEcho(sta, text) && CallEcho(mta, text);
        socketRound();
        orvbench::PairRounds staTimes, mtaTimes;
        for (long round = 0; round < rounds && ok; ++round) {
            double tSta = 0, tMta = 0, tSock = 0;
            auto callsOf = [&](IDispatch* echo) {
                return [&, echo] {
                    for (long i = 0; i < calls && ok; ++i) ok = CallEcho(echo, text);
                };
            };
            const auto staRound = callsOf(sta), mtaRound = callsOf(mta);
            if (round % 2 == 0) {
                tSta = orvbench::SecondsOf(staRound);
                tSock = orvbench::SecondsOf(socketRound);
                tMta = orvbench::SecondsOf(mtaRound);
            } else {
                tMta = orvbench::SecondsOf(mtaRound);
                tSock = orvbench::SecondsOf(socketRound);
                tSta = orvbench::SecondsOf(staRound);
            }
            staTimes.Add(tSta, tSock);
            mtaTimes.Add(tMta, tSock);
        }
        SysFreeString(text);
        if (!ok) {
            checks.Fail("a call or a socket round trip failed");
            break;
        }
        const std::string size = chars == 4 ? "16 bytes" : "4 KB";
        checks.Pair("call, single-threaded object, " + size + " vs socket", staTimes, static_cast<double>(calls),
                    kLimit);
        checks.Pair("call, multithreaded object, " + size + " vs socket", mtaTimes, static_cast<double>(calls),
                    kLimit);
    }

    sta->Release();
    mta->Release();
    CoUninitialize();
    ::close(sock);
    ::waitpid(child, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return checks.Finish();
}
