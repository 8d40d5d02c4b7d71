// The relay's part in the kill tests: a process that hosts a connection object with its event
// manager and runs one "Load all" of the default tasks folder of a memory profile through the
// recording database interface object.
//
//   orv_hookwell_relay_child run <marker>    the run ends; exit code 0 when it answered S_OK
//   orv_hookwell_relay_child hang <marker>   the run's Load writes the marker file and waits
//                                            until the process is killed
//   orv_hookwell_relay_child hold <marker> <release>
//                                            the run's Load writes the marker file and waits
//                                            until the release file exists; then as "run"
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "com/comruntime.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/tetherlink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "support/recording_dbinterface.h"
#include "hookwell/relaychild/child_outlook.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string marker = argv[2];
    CoInitialize(nullptr);
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    if (FAILED(MAPIInitialize(&init))) return 3;
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 4;
    hookwell::ExecDBChangesEvent();
    orvtest::RecordingDBInterface::Register();
    if (mode == "hold" && argc >= 4) {
        const std::string release = argv[3];
        orvtest::RecordingDBInterface::Shared().before = [&marker, release](const std::wstring& call) {
            if (call.rfind(L"Load", 0) != 0) return;
            std::ofstream(marker) << "in the run\n";
            while (!std::ifstream(release)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
    }
    if (mode == "hang") {
        orvtest::RecordingDBInterface::Shared().before = [&marker](const std::wstring& call) {
            if (call.rfind(L"Load", 0) != 0) return;
            std::ofstream(marker) << "in the run\n";
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        };
    }
    if (FAILED(orv::mapi::test::CreateMemoryProfile("relaychild"))) return 5;
    IDispatch* outlook = nullptr;
    if (FAILED(orv::outlook::CreateApplication("relaychild", &outlook))) return 6;
    IDispatch* nameSpace = nullptr;
    IDispatch* folder = childoutlook::TasksFolder(outlook, &nameSpace);
    MAPIFolder* typed = nullptr;
    if (!folder || FAILED(folder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)))) return 7;

    CComObject<hookwell::CTetherlink>* link = nullptr;
    if (FAILED(CComObject<hookwell::CTetherlink>::CreateInstance(&link))) return 8;
    link->AddRef();
    hookwell::CEventManager* manager = link->GetEventManager();
    if (!manager->EnsureWindow()) return 9;
    // (The engine takes the folder reference over.)
    const HRESULT hr = manager->SyncFolder(hookwell::kSyncLoad, FALSE, typed, nullptr, nullptr, FALSE, nullptr);
    std::printf("run: 0x%08x\n", static_cast<unsigned>(hr));
    link->Shutdown();
    link->Release();
    folder->Release();
    nameSpace->Release();
    outlook->Release();
    orvtest::RecordingDBInterface::Revoke();
    orv::mapi::test::DropMemoryProfile("relaychild");
    app.ExitInstance();
    MAPIUninitialize();
    CoUninitialize();
    return hr == S_OK ? 0 : 1;
}
