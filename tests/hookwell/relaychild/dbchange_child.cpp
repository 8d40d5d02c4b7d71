// The connection module's part in the database change kill tests: a process with an event
// manager's window whose detection worker watches one folder link of the test's database.
//
//   orv_hookwell_dbchange_child detect <offline file> <dsn> <login> <password> <detection SQL> <update SQL>
//       detects (folder "00FF01", store "S") and kills itself dead right after the update SQL
//       marked the first batch the window took; exit 3 when nothing came within 20 seconds.
//   orv_hookwell_dbchange_child cycles <offline file> <dsn> <login> <password> <detection SQL> <update SQL>
//                                      <log file> <MaxDBDetectExec> <seconds>
//       detects for the given seconds with "MaxDBDetectExec" set as given; each cycle holds its
//       count 200 ms longer and appends "b <ms>" when it began and "e <ms>" when it ended to the
//       log file (milliseconds of the monotonic clock, which every process shares); exit 0.
//   orv_hookwell_dbchange_child queue <offline file> <output file>
//       starts the window and writes the database change queue it begins with into the output
//       file, one line per change ("<operation> <key values>"), then exits 0.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/core/adminoptions.h"
#include "framework/core/storedpassword.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/tetherlink.h"
#include "win/message.h"

namespace {

CString DBChangeChildArg(const char* text) { return CString(orv::Utf8ToWide(text).c_str()); }

void KillAtMarked(const char* point) {
    if (std::string(point) == "changes-marked") ::kill(::getpid(), SIGKILL);
}

std::FILE* g_cycleLog = nullptr;

void LogCycle(const char* point) {
    const std::string name = point;
    if (name != "cycle-started" && name != "cycle-ended") return;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    std::fprintf(g_cycleLog, "%c %lld\n", name == "cycle-started" ? 'b' : 'e', ms);
    std::fflush(g_cycleLog);
    if (name == "cycle-started") std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    CoInitialize(nullptr);
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 2;
    app.WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", DBChangeChildArg(argv[2]));
    CComObject<hookwell::CTetherlink>* link = nullptr;
    if (CComObject<hookwell::CTetherlink>::CreateInstance(&link) != S_OK) return 2;
    link->AddRef();
    hookwell::CEventManager* manager = link->GetEventManager();
    if (!manager || !manager->EnsureWindow()) return 2;

    if (mode == "queue" && argc >= 4) {
        std::ofstream out(argv[3], std::ios::trunc);
        hookwell::CDBChangeRecordArray& queue = manager->DBChangeQueue();
        for (INT_PTR i = 0; i < queue.GetSize(); ++i)
            out << static_cast<char>(queue[i].operation) << ' ' << orv::WideToUtf8(queue[i].keyValues.GetString())
                << '\n';
        link->Shutdown();
        link->Release();
        return 0;
    }
    const bool cycles = mode == "cycles" && argc >= 11;
    if ((mode != "detect" || argc < 8) && !cycles) return 2;
    const CString section = L"Folders\\00FF01";
    app.WriteProfileString(section, L"DataSource", DBChangeChildArg(argv[3]));
    app.WriteProfileString(section, L"Login", DBChangeChildArg(argv[4]));
    app.WriteProfileString(section, L"DBDetectionSQL", DBChangeChildArg(argv[6]));
    app.WriteProfileString(section, L"DBDetectionUpdateSQL", DBChangeChildArg(argv[7]));
    app.WriteProfileInt(section, L"DBDetectionSeconds", 1);
    const bool withPassword = *argv[5] != 0;
    if (withPassword) {
        if (FAILED(RegisterCryptoClass()) || FAILED(WriteEncryptedPassword(section, DBChangeChildArg(argv[5]))))
            return 2;
    }
    int seconds = 20;
    if (cycles) {
        g_cycleLog = std::fopen(argv[8], "a");
        if (!g_cycleLog) return 2;
        app.WriteProfileInt(GetAdminOptionsSection(), L"MaxDBDetectExec", std::atoi(argv[9]));
        seconds = std::atoi(argv[10]);
        hookwell::SetDetectionPointHook(&LogCycle);
    } else {
        hookwell::SetDetectionPointHook(&KillAtMarked);
    }
    SetEvent(hookwell::ExecDBChangesEvent());
    hookwell::CDynWhereParamEx placeholders;
    if (!manager->DBChangesHandler().StartDetection(L"00FF01", L"S", placeholders, FALSE)) return 2;
    // The window takes what the worker sends while this thread dispatches.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!cycles) return 3;
    link->Shutdown();
    link->Release();
    if (withPassword) RevokeCryptoClass();  // the class object is the process's to give back
    return 0;
}
