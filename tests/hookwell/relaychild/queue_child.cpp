// The Outlook change queue's part in the kill tests: a process that hosts a connection object
// connected to an Outlook of the file profile "queuechild" (in the test's home), with the
// recording database interface object, and works its change queue by calling the queue
// timer's step.
//
//   orv_hookwell_queue_child store <results> <marker> <n>
//       queues one deleted item ("D", key "7") and n modified items ("I1".."In") of the tasks
//       folder; the store run's SavePerItem writes the marker and waits until the process is
//       killed
//   orv_hookwell_queue_child queued <marker> <n>
//       with an "OutlookChangeDelay" of an hour, the window takes one deleted item ("D", key "7")
//       and n modified items ("I1".."In") of the tasks folder as a sink hands them over, steps
//       once (nothing is due), writes the marker and waits until the process is killed
//   orv_hookwell_queue_child rerun <results>
//       steps until nothing waits; each SavePerItem appends "save=<ids> delete=<ids>" to the
//       results file
//   orv_hookwell_queue_child offline <marker> <n>
//       Outlook offline, the tasks folder records offline: batch after batch of n modified
//       items ("<pid>-<batch>-<i>") goes to the offline change file; the marker is written
//       after the first batch; runs until killed
//   orv_hookwell_queue_child dbstore <profile> <folder id> <deleted id> <key names> <key values> <prefix>
//                            [<run point> <pass> <marker>]
//       with the real objects on the test's profile and linked folder: queues the delete (its key
//       from the arguments) and every item whose subject starts with the prefix as added, and
//       steps until the queue is empty (the test kills it during the store run). With a run
//       point the item module is the test build of it (ItemholdRunPoints, its class object
//       registered in this process), and the process writes the marker and kills itself at the
//       point's <pass>-th pass (1 = the first) inside the store run's SavePerItem
//   orv_hookwell_queue_child dbrerun <profile> <folder id>
//       with the real objects: steps until nothing waits
// Exit codes: 0 done; 2 bad arguments; 3-9 set-up failures.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "crypto/velmcrypto.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/tetherlink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "base/textconv.h"
#include "outlook/outlook.h"
#include "support/recording_dbinterface.h"
#include "hookwell/relaychild/child_outlook.h"
#include "itemhold/interfaces.h"
#include "itemhold/runpoints.h"
#include "process/process.h"

namespace {

const char* g_killPoint = nullptr;
int g_killPass = 0;
int g_killSeen = 0;
std::string g_killMarker;

void KillAtRunPoint(const char* point) {
    if (!g_killPoint || std::strcmp(point, g_killPoint) != 0 || ++g_killSeen != g_killPass) return;
    std::ofstream(g_killMarker) << point << " " << g_killPass << "\n";
    ::kill(::getpid(), SIGKILL);
}

// The item module's class served by the test build of the module, whose run points stop this
// process; FALSE when it cannot be set up. The class object stays registered to the end.
BOOL ServeItemModuleWithRunPoints() {
    HMODULE module = ::LoadLibraryW(orv::Utf8ToWide(ITEMHOLD_RUNPOINTS_MODULE_PATH).c_str());
    if (!module) return FALSE;
    auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    auto setHook = reinterpret_cast<void (*)(itemhold::RunPointHook)>(
        reinterpret_cast<void*>(::GetProcAddress(module, "SetItemholdRunPointHook")));
    IUnknown* factory = nullptr;
    if (!getClassObject || !setHook ||
        FAILED(getClassObject(CLSID_Itemhold, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return FALSE;
    DWORD cookie = 0;
    const HRESULT hr = CoRegisterClassObject(CLSID_Itemhold, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->Release();
    if (FAILED(hr)) return FALSE;
    setHook(KillAtRunPoint);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    CoInitialize(nullptr);
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    if (FAILED(MAPIInitialize(&init))) return 3;
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 4;
    // "db..." modes: the real database interface object and item module, registered in the home
    // by the test, on the test's file profile and linked folder.
    const bool realObjects = mode.rfind("db", 0) == 0;
    if (realObjects && argc < 4) return 2;
    if (!realObjects) orvtest::RecordingDBInterface::Register();
    // The link's stored password is read through the crypto component of this process.
    if (realObjects && FAILED(RegisterCryptoClass())) return 3;
    if (mode == "dbstore" && argc >= 11) {
        g_killPoint = argv[8];
        g_killPass = std::atoi(argv[9]);
        g_killMarker = argv[10];
        if (g_killPass < 1) return 2;
        if (!ServeItemModuleWithRunPoints()) return 3;
    }
    const std::string profile = realObjects ? argv[2] : "queuechild";
    if (FAILED(orv::mapi::test::CreateFileProfile(profile))) return 5;
    IDispatch* outlook = nullptr;
    if (FAILED(orv::outlook::CreateApplication(profile, &outlook))) return 6;
    orv::outlook::test::SetVersion(outlook, L"16.0.0.0");
    IDispatch* nameSpace = nullptr;
    IDispatch* folder = childoutlook::TasksFolder(outlook, &nameSpace);
    if (realObjects && folder) {
        folder->Release();
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_BSTR;
        id.bstrVal = SysAllocString(orv::Utf8ToWide(argv[3]).c_str());
        folder = childoutlook::Call(nameSpace, L"GetFolderFromID", &id);
        VariantClear(&id);
    }
    if (!folder) return 7;
    const CString folderId = childoutlook::Text(folder, L"EntryID");
    const CString storeId = childoutlook::Text(folder, L"StoreID");

    CComObject<hookwell::CTetherlink>* link = nullptr;
    if (FAILED(CComObject<hookwell::CTetherlink>::CreateInstance(&link))) return 8;
    link->AddRef();
    if (FAILED(link->OnConnectNoAddIn(outlook))) return 9;
    hookwell::CEventManager* manager = link->GetEventManager();
    if (!manager || !manager->EnsureWindow()) return 9;
    auto& recording = orvtest::RecordingDBInterface::Shared();
    hookwell::CSinkEventDataArray& queue = manager->ChangeQueue();
    int result = 0;

    if (mode == "store" && argc >= 5) {
        const std::string marker = argv[3];
        const int count = std::atoi(argv[4]);
        // The delete first: the whole queue is one batch.
        queue.AddEvent(L"D", folderId, storeId, hookwell::kSinkEventDeleted, CPrimKeyCache(L"id", L"7", L"Gone"));
        for (int i = 1; i <= count; ++i)
            queue.AddEvent(CString(L"I") + std::to_wstring(i).c_str(), folderId, storeId, hookwell::kSinkEventModified,
                           CPrimKeyCache());
        recording.before = [&marker](const std::wstring& call) {
            if (call.rfind(L"SavePerItem", 0) != 0) return;
            std::ofstream(marker) << "in the store run\n";
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        };
        manager->ProcessOutlookChanges();
        result = 1;  // never reached while the test kills the process in the run
    } else if (mode == "queued" && argc >= 4) {
        const std::string marker = argv[2];
        const int count = std::atoi(argv[3]);
        app.WriteProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 3600);
        hookwell::CSinkEventDataArray handed;
        handed.AddEvent(L"D", folderId, storeId, hookwell::kSinkEventDeleted, CPrimKeyCache(L"id", L"7", L"Gone"));
        for (int i = 1; i <= count; ++i)
            handed.AddEvent(CString(L"I") + std::to_wstring(i).c_str(), folderId, storeId,
                            hookwell::kSinkEventModified, CPrimKeyCache());
        if (::SendMessageW(manager->GetSafeHwnd(), WM_SINKEVENTDATA, 0, reinterpret_cast<LPARAM>(&handed)) !=
            3)
            return 1;
        manager->ProcessOutlookChanges();
        if (!recording.perItemLists.empty()) return 1;  // stored before its delay
        std::ofstream(marker) << "queued\n";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (mode == "dbstore" && argc >= 8) {
        // The delete first: the whole queue is one batch.
        queue.AddEvent(CString(orv::Utf8ToWide(argv[4]).c_str()), folderId, storeId, hookwell::kSinkEventDeleted,
                       CPrimKeyCache(orv::Utf8ToWide(argv[5]).c_str(), orv::Utf8ToWide(argv[6]).c_str(), L"Deleted"));
        const std::wstring prefix = orv::Utf8ToWide(argv[7]);
        IDispatch* items = childoutlook::Call(folder, L"Items", nullptr);
        for (LONG i = 1;; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            IDispatch* item = childoutlook::Call(items, L"Item", &index);
            if (!item) break;
            if (std::wstring(childoutlook::Text(item, L"Subject")).rfind(prefix, 0) == 0)
                queue.AddEvent(childoutlook::Text(item, L"EntryID"), folderId, storeId, hookwell::kSinkEventAdded,
                               CPrimKeyCache());
            item->Release();
        }
        if (items) items->Release();
        // The test kills the process during the store run.
        for (int step = 0; step < 50 && queue.GetSize() > 0; ++step) manager->ProcessOutlookChanges();
    } else if (mode == "dbrerun") {
        for (int step = 0; step < 50 && (manager->HasOfflineChanges() || queue.GetSize() > 0); ++step)
            manager->ProcessOutlookChanges();
        if (queue.GetSize() > 0) result = 1;
    } else if (mode == "rerun") {
        const std::string results = argv[2];
        for (int step = 0; step < 50 && (manager->HasOfflineChanges() || queue.GetSize() > 0); ++step)
            manager->ProcessOutlookChanges();
        std::ofstream out(results, std::ios::app);
        for (const auto& lists : recording.perItemLists) out << orv::WideToUtf8(lists) << "\n";
        if (queue.GetSize() > 0) result = 1;
    } else if (mode == "offline" && argc >= 4) {
        const std::string marker = argv[2];
        const int count = std::atoi(argv[3]);
        orv::outlook::test::SetOffline(outlook, true);
        recording.offlineRecording = {std::wstring(folderId)};
        const std::wstring prefix = std::to_wstring(::getpid()) + L"-";
        for (int batch = 1;; ++batch) {
            for (int i = 1; i <= count; ++i)
                queue.AddEvent((prefix + std::to_wstring(batch) + L"-" + std::to_wstring(i)).c_str(), folderId, storeId,
                               hookwell::kSinkEventModified, CPrimKeyCache());
            manager->ProcessOutlookChanges();
            if (batch == 1) std::ofstream(marker) << "written\n";
            if (!recording.perItemLists.empty()) return 1;  // stored instead of recorded
        }
    } else {
        return 2;
    }
    link->OnDisconnectOutside();
    link->Shutdown();
    link->Release();
    folder->Release();
    nameSpace->Release();
    outlook->Release();
    if (!realObjects) orvtest::RecordingDBInterface::Revoke();
    if (realObjects) RevokeCryptoClass();
    app.ExitInstance();
    MAPIUninitialize();
    CoUninitialize();
    return result;
}
