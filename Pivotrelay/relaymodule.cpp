#include "Pivotrelay/relaymodule.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Pivotrelay/faces.h"
#include "Pivotrelay/relaydesk.h"
#include "Pivotrelay/serverlife.h"
#include "com/comruntime.h"
#include "com/staticfactory.h"
#include "crypto/velmcrypto.h"
#include "eventlog/nteventlog.h"
#include "process/process.h"
#include "registry/winreg.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "tasks/taskscheduler.h"
#include "win/message.h"

namespace pivotrelay {

using orv::com::RegForceRemove;
using orv::com::RegNoRemove;
using orv::com::RegValue;

#define PIVOTRELAY_CLSID_TEXT L"{87B4FD32-E32D-401A-8E5B-EB30D29E52F4}"
#define PIVOTRELAY_APPID_TEXT L"{D1AC81C6-287A-4239-AB99-A83EA9D8C8F6}"

const orv::com::RegistryEntry kRelayRegistry[] = {
    {0, L"AppID", nullptr, RegNoRemove},
    {1, PIVOTRELAY_APPID_TEXT, L"Pivotrelay"},
    {1, L"Pivotrelay.EXE", nullptr},
    {2, L"AppID", PIVOTRELAY_APPID_TEXT, RegValue},
    {0, PIVOTRELAY_PROGID, L"CCOVRelaydesk Object"},
    {1, L"CLSID", PIVOTRELAY_CLSID_TEXT},
    {0, PIVOTRELAY_VI_PROGID, L"CCOVRelaydesk Object"},
    {1, L"CLSID", PIVOTRELAY_CLSID_TEXT},
    {1, L"CurVer", PIVOTRELAY_PROGID},
    {0, L"CLSID", nullptr, RegNoRemove},
    {1, PIVOTRELAY_CLSID_TEXT, L"CCOVRelaydesk Object", RegForceRemove},
    {2, L"ProgID", PIVOTRELAY_PROGID},
    {2, L"VersionIndependentProgID", PIVOTRELAY_VI_PROGID},
    {2, L"Programmable", nullptr, RegForceRemove},
    {2, L"LocalServer32", L"%MODULE%"},
    {3, L"ThreadingModel", L"apartment", RegValue},
    {2, L"AppID", PIVOTRELAY_APPID_TEXT, RegValue},
    {2, L"TypeLib", PIVOTRELAY_APPID_TEXT},  // the library id is the AppID
};
const std::size_t kRelayRegistryRows = sizeof(kRelayRegistry) / sizeof(kRelayRegistry[0]);

Switch ReadSwitch(const char* argument) {
    if (!argument) return Switch::Serve;
    if (argument[0] != '-' && argument[0] != '/') return Switch::Unknown;
    const char* name = argument + 1;
    static const struct {
        const char* name;
        Switch which;
    } kSwitches[] = {{"RegServer", Switch::RegServer},
                     {"UnregServer", Switch::UnregServer},
                     {"RegServerPerUser", Switch::RegServerPerUser},
                     {"UnregServerPerUser", Switch::UnregServerPerUser},
                     {"Embedding", Switch::Serve},
                     {"Automation", Switch::Serve}};
    for (const auto& s : kSwitches)
        if (strcasecmp(name, s.name) == 0) return s.which;
    return Switch::Unknown;
}

HRESULT RegisterRelay(bool add, bool perUser) {
    wchar_t self[4096] = {};
    if (add && GetModuleFileNameW(nullptr, self, 4095) == 0) return E_UNEXPECTED;
    if (!perUser) return orv::com::UpdateRegistryFromData(kRelayRegistry, kRelayRegistryRows, self, add);
    HKEY classes = nullptr;
    LONG err = add ? RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &classes, nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_ALL_ACCESS, &classes);
    if (!add && err == ERROR_FILE_NOT_FOUND) return S_OK;
    if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(DWORD(err));
    const HRESULT hr = orv::com::UpdateRegistryFromDataAt(classes, kRelayRegistry, kRelayRegistryRows, self, add);
    RegCloseKey(classes);
    return hr;
}

// ---- serving --------------------------------------------------------------------------------

namespace {

std::atomic<DWORD> g_mainThread{0};

// Creation of a relay object for the class object.
HRESULT CreateRelay(REFIID riid, void** ppv) {
    CComObject<CCOVRelaydesk>* relay = nullptr;
    HRESULT hr = CComObject<CCOVRelaydesk>::CreateInstance(&relay);
    if (FAILED(hr)) return hr;
    relay->AddRef();
    hr = relay->QueryInterface(riid, ppv);
    relay->Release();
    return hr;
}

void LockRelayServer(BOOL lock) {
    if (lock) ServerLock();
    else ServerUnlock();
}

int Serve() {
    RegisterCryptoClass();
    RegisterEventLogClass();
    RegisterTaskSchedulerClass();
    // The object answers ITetherlink apart from its IDispatch: known here as a dual interface,
    // a client's calls of it reach its own members.
    pivotrelay::faces::RegisterRelayFaces();
    Serving();
    static orv::com::StaticClassFactory factory(&CreateRelay, &LockRelayServer);
    DWORD cookie = 0;
    int code = 0;
    HRESULT hr = CoRegisterClassObject(CLSID_CCOVRelaydesk, &factory, CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie);
    if (SUCCEEDED(hr)) hr = CoResumeClassObjects();
    if (FAILED(hr)) {
        code = static_cast<int>(hr & 0xFF) | 1;
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (cookie) CoRevokeClassObject(cookie);
    // A client that found the server just before it stopped must not use it.
    Sleep(1000);
    RevokeTaskSchedulerClass();
    RevokeEventLogClass();
    RevokeCryptoClass();
    return code;
}

}  // namespace

void Serving() { g_mainThread.store(GetCurrentThreadId()); }

void ServerLock() {
    if (g_mainThread.load()) CoAddRefServerProcess();
}

void ServerUnlock() {
    const DWORD main = g_mainThread.load();
    if (main && CoReleaseServerProcess() == 0) PostThreadMessageW(main, WM_QUIT, 0, 0);
}

const char kRelayUsage[] =
    "Usage: Pivotrelay [-Embedding | -Automation | -RegServer | -UnregServer | -RegServerPerUser |\n"
    "                   -UnregServerPerUser | --help]\n"
    "The relay server: it hosts the connection object beside Outlook and passes the add-in's\n"
    "commands and ribbon callbacks on to it.\n"
    "  (none), -Embedding, -Automation  serve the relay class until its last object is released\n"
    "  -RegServer, -UnregServer          write or remove the class keys (HKEY_CLASSES_ROOT)\n"
    "  -RegServerPerUser, -UnregServerPerUser\n"
    "                                    the same under HKEY_CURRENT_USER\\Software\\Classes\n"
    "  --help                            this text\n"
    "Switches begin with \"-\" or \"/\", in any case.\n";

int RunRelayProgram(int argc, char** argv) {
    // The connection object it hosts holds the database passwords.
    orv::KeepSecretsOutOfCoreDumps();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      std::strcmp(argv[1], "/?") == 0)) {
        std::fputs(kRelayUsage, stdout);
        return 0;
    }
    const Switch which = ReadSwitch(argc > 1 ? argv[1] : nullptr);
    if (which == Switch::Unknown || argc > 2) {
        std::fprintf(stderr, "Pivotrelay: unknown argument \"%s\"\n%s", argv[argc > 2 ? 2 : 1], kRelayUsage);
        return 2;
    }
    if (which != Switch::Serve) {
        const bool add = which == Switch::RegServer || which == Switch::RegServerPerUser;
        const bool perUser = which == Switch::RegServerPerUser || which == Switch::UnregServerPerUser;
        return SUCCEEDED(RegisterRelay(add, perUser)) ? 0 : 1;
    }
    if (FAILED(CoInitialize(nullptr))) return 1;
    const int code = Serve();
    CoUninitialize();
    return code;
}

}  // namespace pivotrelay
