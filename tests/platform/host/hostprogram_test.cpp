// The host program OUTLOOK.EXE: it runs a script of user actions over its add-ins (a click
// whose box it answers and waits for), answers and awaits the boxes of any process of its home
// and no other, waits for a run-log line, an idle add-in or a process gone, refuses a bad script
// or fails a step with its line and reason, and its application is reached by other processes
// of its home only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/remote.h"
#include "process/process.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "host/hostscript.h"
#include "mapi/mapitest.h"
#include "outlook/outlook.h"
#include "registry/winreg.h"
#include "ui/msgbox.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/scoped_home.h"
#include "support/test_env.h"

namespace hostprogram_test {

const wchar_t kAddinClsid[] = L"{5F0B7C2E-9A41-4E6D-B3C8-2D7E1F4A6B93}";

std::string HostProgram() { return (orvtest::BinDir() / "OUTLOOK.EXE").string(); }

// A late-bound call by name (arguments first to last); its result in `r` when given.
HRESULT CallByName(IDispatch* d, const wchar_t* name, WORD flags, VARIANT* r, std::vector<VARIANT> args = {}) {
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    return d->Invoke(id, IID_NULL, 0, flags, &dp, r, nullptr, nullptr);
}

// A profile with two contacts, and the test add-in registered to load at start.
void PrepareHome(const std::string& profile) {
    ASSERT_EQ(orv::mapi::test::CreateFileProfile(profile), S_OK);
    IDispatch* app = nullptr;
    ASSERT_EQ(orv::outlook::CreateApplication(profile, &app), S_OK);
    {
        VARIANT mapi, ns, type, folder;
        mapi.vt = VT_BSTR;
        mapi.bstrVal = SysAllocString(L"MAPI");
        VariantInit(&ns);
        VariantInit(&folder);
        ASSERT_EQ(CallByName(app, L"GetNamespace", DISPATCH_METHOD, &ns, {mapi}), S_OK);
        VariantClear(&mapi);
        type.vt = VT_I4;
        type.lVal = orv::outlook::olFolderContacts;
        ASSERT_EQ(CallByName(ns.pdispVal, L"GetDefaultFolder", DISPATCH_METHOD, &folder, {type}), S_OK);
        for (const wchar_t* subject : {L"Ann", L"Bob", L"Cy"}) {
            VARIANT v;
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(subject);
            IDispatch* item = nullptr;
            ASSERT_EQ(orv::outlook::test::AddItem(folder.pdispVal, orv::outlook::olContactItem, {{L"Subject", v}}, &item),
                      S_OK);
            item->Release();
            VariantClear(&v);
        }
        VariantClear(&folder);
        VariantClear(&ns);
    }
    app->Release();
    ASSERT_TRUE(orvtest::WriteClassesText(L"OrvTest.HostAddin\\CLSID", nullptr, kAddinClsid));
    ASSERT_TRUE(orvtest::WriteClassesText(std::wstring(L"CLSID\\") + kAddinClsid + L"\\InprocServer32", nullptr,
                                          orv::Utf8ToWide((orvtest::TestBinDir() / ORVTEST_HOSTADDIN_FILE).string())));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Outlook\\Addins\\OrvTest.HostAddin", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD load = 3;
    RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&load), sizeof load);
    RegCloseKey(key);
}

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(MAPIInitialize(&init), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        MAPIUninitialize();
    }
};

TEST_F(HostProgramTest, ScriptSelectsClicksAnswersTheAddinsBoxWaitsForItAndQuits) {
    orvtest::ScopedHome home("hostscript");
    PrepareHome("Host");
    const std::string script = (home.path() / "run.txt").string();
    std::ofstream(script) << "# a user's session\n"
                             "start Host 16.0.0.0\n"
                             "folder Contacts\n"
                             "select Ann \"Bob\"\n"
                             "answer ok\n"
                             "click OrvTest.HostAddin Report\n"
                             "wait box \"Clicked Report with 2 selected\" 20000\n"
                             "quit\n";
    orvtest::ChildProcess host(HostProgram(), {"--script=" + script});
    ASSERT_TRUE(host.Started());
    EXPECT_EQ(host.Wait(60000), 0);
}

TEST_F(HostProgramTest, FailingOrRefusedStepEndsTheProgramWithItsCode) {
    orvtest::ScopedHome home("hostbad");
    PrepareHome("Host");
    const struct {
        const char* what;
        std::vector<std::string> steps;
        int code;
    } cases[] = {
        {"unknown step", {"start Host", "fly away"}, 2},
        {"item that is not there", {"start Host", "folder Contacts", "select Nobody"}, 1},
        {"box that never comes", {"start Host", "wait box Never 50"}, 1},
        {"step before start", {"folder Contacts"}, 1},
    };
    for (const auto& c : cases) {
        orvtest::ChildProcess host(HostProgram(), c.steps);
        ASSERT_TRUE(host.Started()) << c.what;
        EXPECT_EQ(host.Wait(60000), c.code) << c.what;
    }
}

// The host program run with the steps, its standard error written to a file.
struct HostRun {
    std::string errors;
    orvtest::ChildProcess process;
    HostRun(const std::string& errorFile, std::vector<std::string> steps)
        : errors(errorFile), process("/bin/sh", WithShell(errorFile, std::move(steps))) {}
    static std::vector<std::string> WithShell(const std::string& errorFile, std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"-c", "exec \"$0\" \"$@\" 2>\"" + errorFile + "\"", HostProgram()});
        return steps;
    }
    std::string Errors() const {
        std::ifstream in(errors);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Waits until the home holds that many answers no box took yet.
bool HostHomeAnswersQueued(size_t n) {
    for (int i = 0; i < 2000; ++i) {
        if (orv::MessageBoxSink::PendingHomeAnswers() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(HostProgramTest, ScriptAnswersAndAwaitsTheBoxOfAnotherProcessOfItsHomeOnly) {
    orvtest::ScopedHome home("hostboxes");
    PrepareHome("Host");
    HostRun host((home.path() / "host.err").string(),
                 {"start Host", "answer yes", "wait box \"Remove the rows?\" 20000", "quit"});
    ASSERT_TRUE(HostHomeAnswersQueued(1));
    orvtest::TempDir besideHome("hostboxesbeside");  // a home side by side, with a script of its own
    ::setenv("ORVANTIS_HOME", besideHome.path().c_str(), 1);
    HostRun beside((besideHome.path() / "beside.err").string(), {"wait gone OUTLOOK.EXE 0", "answer ok", "wait box \"Remove the rows?\" 1500"});
    const bool besideQueued = HostHomeAnswersQueued(1);
    ::setenv("ORVANTIS_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(besideQueued);
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x51), L"Remove the rows?", L"Copy", MB_YESNO), IDYES)
        << "answered by the script of its home";
    EXPECT_EQ(host.process.Wait(30000), 0) << host.Errors();
    EXPECT_EQ(beside.process.Wait(30000), 1) << "neither the host nor the box of another home is seen";
    EXPECT_NE(beside.Errors().find("line 3: wait: waited 1500 ms for a box holding \"Remove the rows?\""),
              std::string::npos)
        << beside.Errors();
    orv::MessageBoxSink::Reset();
}

TEST_F(HostProgramTest, WaitsForARunLogLineAnIdleAddinAndAGoneProcessAndNamesWhatFailedToCome) {
    orvtest::ScopedHome home("hostwaits");
    PrepareHome("Host");
    const std::string logs = (home.path() / "logs").string();
    std::filesystem::create_directory(logs);
    orvtest::ChildProcess other(HostProgram(), {"wait box Never 60000"});  // a process of the home
    ASSERT_TRUE(other.Started());
    HostRun host((home.path() / "host.err").string(),
                 {"start Host", "click OrvTest.HostAddin Busy", "wait idle OrvTest.HostAddin 20000",
                  "wait box \"Idle again\" 0", "wait log " + logs + " \"Run finished\" 20000",
                  "wait gone OUTLOOK.EXE 20000", "quit"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(logs + "/OV20261217040000.log") << "\nINFO:20261217 04:00:00 Run started\nINFO:20261217 04:00:01 Run finished";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(host.process.Running()) << "waits while the other process runs: " << host.Errors();
    other.Kill();
    EXPECT_EQ(host.process.Wait(30000), 0) << host.Errors();

    orvtest::ChildProcess still(HostProgram(), {"wait box Never 60000"});
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::string error;
    } cases[] = {
        {"busy add-in", {"start Host", "click OrvTest.HostAddin Busy", "wait idle OrvTest.HostAddin 0"},
         "line 3: wait: waited 0 ms for OrvTest.HostAddin to be idle (IsBusy false)"},
        {"add-in not connected", {"start Host", "wait idle OrvTest.Nobody 50"},
         "line 2: wait: the add-in OrvTest.Nobody is not connected"},
        {"run-log line that never comes", {"wait log " + logs + " Never 50"},
         "line 1: wait: waited 50 ms for a run-log line holding \"Never\" in " + logs},
        {"process that stays", {"wait gone outlook.exe 50"},
         "line 1: wait: waited 50 ms for no process outlook.exe in the home"},
    };
    for (const auto& c : cases) {
        HostRun bad((home.path() / "bad.err").string(), c.steps);
        EXPECT_EQ(bad.process.Wait(30000), 1) << c.what;
        EXPECT_NE(bad.Errors().find(c.error), std::string::npos) << c.what << ": " << bad.Errors();
    }
}

TEST_F(HostProgramTest, RunningApplicationIsReachedAndActivatedFromItsHomeOnlyAndQuitsFromThere) {
    orvtest::ScopedHome home("hosthome");
    PrepareHome("Host");
    {
        orvtest::ChildProcess reg(HostProgram(), {"-RegServer"});
        ASSERT_EQ(reg.Wait(), 0);
    }
    orvtest::ChildProcess host(HostProgram(), {"start Host 15.0.0.0"});
    ASSERT_TRUE(host.Started());
    IUnknown* running = nullptr;
    for (int i = 0; i < 2000 && GetActiveObject(CLSID_OutlookApplication, nullptr, &running) != S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(running, nullptr) << "the host's application in its home";
    IDispatch* app = nullptr;
    ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
    running->Release();
    VARIANT version;
    VariantInit(&version);
    ASSERT_EQ(CallByName(app, L"Version", DISPATCH_PROPERTYGET, &version), S_OK);
    EXPECT_EQ(orv::BstrView(version.bstrVal), L"15.0.0.0");
    VariantClear(&version);
    IDispatch* activated = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&activated)),
              S_OK);
    EXPECT_EQ(activated, app) << "an activation reaches the running host's application";
    activated->Release();

    {
        orvtest::ScopedHome elsewhere("hostelsewhere");  // a home of its own: nothing runs there
        IUnknown* none2 = nullptr;
        EXPECT_EQ(GetActiveObject(CLSID_OutlookApplication, nullptr, &none2), MK_E_UNAVAILABLE);
    }

    EXPECT_EQ(CallByName(app, L"Quit", DISPATCH_METHOD, nullptr), S_OK);
    app->Release();
    EXPECT_EQ(host.Wait(30000), 0) << "the program ends once its application quit";
}

TEST_F(HostProgramTest, ActivatedHostServesItsApplicationUntilTheLastOutsideReferenceGoes) {
    orvtest::ScopedHome home("hostembedded");
    PrepareHome(MAPIProfileNameOf(""));
    {
        orvtest::ChildProcess reg(HostProgram(), {"/regserver"});
        ASSERT_EQ(reg.Wait(), 0);
    }
    std::wstring server;
    ASSERT_TRUE(orvtest::ReadClassesText(L"CLSID\\" + orv::GuidToText(CLSID_OutlookApplication) + L"\\LocalServer32",
                                         nullptr, server));
    EXPECT_EQ(server, orv::Utf8ToWide(HostProgram()));

    IDispatch* app = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&app)),
              S_OK);
    EXPECT_TRUE(orv::com::remote::IsProxy(app)) << "the host's own application crosses by reference";
    VARIANT session;
    VariantInit(&session);
    ASSERT_EQ(CallByName(app, L"Session", DISPATCH_PROPERTYGET, &session), S_OK);
    ASSERT_EQ(session.vt, VT_DISPATCH);
    EXPECT_FALSE(orv::com::remote::IsProxy(session.pdispVal)) << "its namespace arrives as this process's own";
    VariantClear(&session);
    DWORD pid = 0;  // the server named in the home's publication of the class
    std::ifstream(orv::OrvantisHome() + "/com/class-" + orv::WideToUtf8(orv::GuidToText(CLSID_OutlookApplication))) >> pid;
    ASSERT_NE(pid, 0u);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 300), WAIT_TIMEOUT) << "held by this process";
    app->Release();
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0) << "ended with the last outside reference";
    CloseHandle(process);

    orvtest::ChildProcess unreg(HostProgram(), {"-UNREGSERVER"});
    ASSERT_EQ(unreg.Wait(), 0);
    EXPECT_FALSE(orvtest::ReadClassesText(L"CLSID\\" + orv::GuidToText(CLSID_OutlookApplication) + L"\\LocalServer32",
                                          nullptr, server));
}

// A script path that is no plain file of at most 1 MiB (a directory, a device that never ends,
// a missing or too large file) and a start on a profile that is not there or with a bad
// version end the program at once with a non-zero code and a reason.
TEST_F(HostProgramTest, ABadScriptFileOrStartEndsTheProgramWithAReason) {
    orvtest::ScopedHome home("hostrefused");
    PrepareHome("Host");
    const std::filesystem::path large = home.path() / "large.txt";
    std::ofstream(large) << "start Host\n" << std::string(orv::host::kMaxScriptBytes, '#') << "\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {"directory", {"--script=" + home.path().string()}, 2, "is a directory"},
        {"endless device", {"--script=/dev/zero"}, 2, "is not a plain file"},
        {"missing file", {"--script=" + (home.path() / "none.txt").string()}, 2, "does not exist"},
        {"too large", {"--script=" + large.string()}, 2, "is larger than 1 MiB"},
        {"unknown profile", {"start Nobody", "quit"}, 1, "the profile \"Nobody\" cannot be opened"},
        {"bad version", {"start Host sixteen", "quit"}, 2, "the version \"sixteen\""},
        {"good start", {"start Host 16.0.0.0", "quit"}, 0, ""},
    };
    for (const auto& c : cases) {
        const orvtest::ProgramRun run = orvtest::RunCaught(HostProgram(), c.args);
        EXPECT_EQ(run.code, c.code) << c.what;
        if (c.said.empty()) EXPECT_EQ(run.err, "") << c.what;
        else EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
    }
}

// --help prints the usage on standard output; an unknown option is refused with the usage on
// standard error.
TEST(HostProgramOptions, HelpPrintsTheUsageAndAnUnknownOptionIsRefused) {
    const orvtest::ProgramRun help = orvtest::RunCaught(HostProgram(), {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: OUTLOOK.EXE", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const orvtest::ProgramRun unknown = orvtest::RunCaught(HostProgram(), {"--fly"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("OUTLOOK.EXE: unknown option \"--fly\"\nUsage: OUTLOOK.EXE", 0), 0u) << unknown.err;
}

TEST(HostScriptReader, RefusesBadScriptsWithTheirLineAndReason) {
    const struct {
        const char* script;
        int line;
        const wchar_t* reason;
    } cases[] = {
        {"start Host\nfly", 2, L"unknown step \"fly\""},
        {"start\n", 1, L"start takes a profile and an optional version"},
        {"# note\n\nselect \"Ann", 3, L"a quoted word is not closed"},
        {"check A B maybe", 1, L"check takes an add-in, a control id and on or off"},
        {"answer ok perhaps", 1, L"unknown button \"perhaps\""},
        {"wait box x soon", 1, L"wait takes box, idle or gone with a word, or log with a directory and a text, then milliseconds"},
        {"wait log dir 50", 1, L"wait takes box, idle or gone with a word, or log with a directory and a text, then milliseconds"},
        {"wait ready x 50", 1, L"wait takes box, idle or gone with a word, or log with a directory and a text, then milliseconds"},
        {"explorer close 0", 1, L"explorer takes open, or activate or close with an explorer number"},
        {"show\x01", 1, L"the line holds a control character"},
        {"start \xff", 0, L"the script is not UTF-8 text"},
        {"start Host 16.x", 1, L"the version \"16.x\" is not one to four numbers separated by \".\" (as 16.0.0.0)"},
        {"start Host 1.2.3.4.5", 1,
         L"the version \"1.2.3.4.5\" is not one to four numbers separated by \".\" (as 16.0.0.0)"},
        {"start Host 16..0", 1, L"the version \"16..0\" is not one to four numbers separated by \".\" (as 16.0.0.0)"},
    };
    for (const auto& c : cases) {
        std::vector<orv::host::ScriptStep> steps;
        orv::host::ScriptError error;
        EXPECT_FALSE(orv::host::ReadScript(c.script, steps, error)) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        EXPECT_EQ(error.reason, c.reason) << c.script;
    }
    std::vector<orv::host::ScriptStep> steps;
    orv::host::ScriptError error;
    ASSERT_TRUE(orv::host::ReadScript("start Host 16.0\r\nselect \"Ann \"\"A\"\"\" Bob\nquit fast", steps, error));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].line, 2);
    EXPECT_EQ(steps[1].words, (std::vector<std::wstring>{L"Ann \"A\"", L"Bob"}));
    EXPECT_EQ(steps[2].words, std::vector<std::wstring>{L"fast"});
}

}  // namespace hostprogram_test
