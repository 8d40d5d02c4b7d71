// A second process around "OVSyncMutex" for the schedule's tests.
//
//   orv_hookwell_syncmutex_child hold <marker>         owns the mutex, writes the marker and
//                                                      waits until it is killed
//   orv_hookwell_syncmutex_child watch <marker> <ms>   an event manager that serves timer 3 for
//                                                      <ms> milliseconds; every request it
//                                                      takes adds a line to the marker file and
//                                                      its (empty) run is ended at once
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "com/comruntime.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/tetherlink.h"
#include "support/recording_dbinterface.h"
#include "sync/syncapi.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string marker = argv[2];
    if (mode == "hold") {
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"OVSyncMutex");
        if (!mutex || ::WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) return 3;
        std::ofstream(marker) << "holding\n";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode != "watch" || argc < 4) return 2;
    const int ms = std::stoi(argv[3]);
    CoInitialize(nullptr);
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 4;
    orvtest::RecordingDBInterface::Register();
    CComObject<hookwell::CTetherlink>* link = nullptr;
    if (FAILED(CComObject<hookwell::CTetherlink>::CreateInstance(&link))) return 5;
    link->AddRef();
    hookwell::CEventManager* manager = link->GetEventManager();
    if (!manager->EnsureWindow()) return 6;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        manager->OnTimer(3);
        if (manager->RunPosition() >= 0) {
            std::ofstream(marker, std::ios::app) << "run\n";
            for (int i = 0; i < 5 && manager->RunPosition() >= 0; ++i) manager->OnTimer(100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    link->Shutdown();
    link->Release();
    orvtest::RecordingDBInterface::Revoke();
    app.ExitInstance();
    CoUninitialize();
    return 0;
}
