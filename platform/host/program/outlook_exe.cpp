// OUTLOOK.EXE: the host program. It hosts the object model on a profile with its add-ins, puts
// its application into the running-object table (so other processes of the home reach it with
// GetActiveObject) and runs a script of user actions (host/hostscript.h):
//
//   OUTLOOK.EXE [--script=<file>] [<step>...]     each further argument is one more step line
//   OUTLOOK.EXE -Embedding      started by activation of "Outlook.Application": the application
//                               on the default profile, no explorer, served to the activating
//                               processes; the program ends once no other process holds it (or
//                               it quits)
//   OUTLOOK.EXE -RegServer | -UnregServer   ("-" or "/", any case) writes or removes the keys
//                               that make this program the local server of "Outlook.Application"
//
// Its application is also the class object of "Outlook.Application" for other processes of
// the home (with the keys of -RegServer, their activations reach it). Each step is printed as it runs ("OUTLOOK.EXE: line <n>: <step>"), with the host's reports
// after it. A script that is refused, or a step that fails, ends the program with
// "OUTLOOK.EXE: line <n>: <reason>" on standard error and the code 2 (refused) or 1 (failed).
// After the last step the program keeps serving until the application quits (a quit step, or
// Application.Quit from another process); then it ends with 0. At its start it registers the
// crypto and event-log classes, as every program hosting the modules does.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cwchar>
#include <strings.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/staticfactory.h"
#include "crypto/velmcrypto.h"
#include "eventlog/nteventlog.h"
#include "host/addinhost.h"
#include "host/hostscript.h"
#include "outlook/outlook.h"
#include "process/homeprocesses.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "registry/winreg.h"
#include "tasks/taskscheduler.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/timer.h"

namespace {

using orv::host::ScriptStep;

std::string Narrow(const std::wstring& w) { return orv::WideToUtf8(w); }

using orv::host::FailureText;

HRESULT Invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO ei{};
    hr = d->Invoke(id, IID_NULL, 0, flags, &dp, result, &ei, nullptr);
    if (hr == DISP_E_EXCEPTION) {
        hr = ei.scode ? ei.scode : E_FAIL;
        orv::SetErrorText(hr, std::wstring(orv::BstrView(ei.bstrSource)).c_str(),
                          std::wstring(orv::BstrView(ei.bstrDescription)).c_str());
    }
    ClearExcepInfo(&ei);
    return hr;
}

// An object property or method result (AddRef'ed), null on failure.
HRESULT Object(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args, IDispatch** out) {
    *out = nullptr;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = Invoke(d, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &r);
    if (SUCCEEDED(hr) && (r.vt != VT_DISPATCH || !r.pdispVal)) hr = orv::SetErrorText(E_FAIL, L"OUTLOOK.EXE", (std::wstring(name) + L" gave nothing").c_str());
    if (SUCCEEDED(hr)) {
        *out = r.pdispVal;
        r.vt = VT_EMPTY;
    }
    VariantClear(&r);
    return hr;
}

VARIANT Text(const std::wstring& s) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s.c_str());
    return v;
}
VARIANT Long(LONG x) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}

struct Held {
    IDispatch* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
};

// Whether a line of a run log ("*.log") in the directory ("\" taken as "/") holds the text.
bool RunLogHolds(const std::wstring& directory, const std::wstring& text) {
    std::wstring dir = directory;
    for (wchar_t& c : dir)
        if (c == L'\\') c = L'/';
    std::error_code ec;
    const std::string wanted = Narrow(text);
    for (const auto& entry : std::filesystem::directory_iterator(Narrow(dir), ec)) {
        if (entry.path().extension() != ".log" || !entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (line.find(wanted) != std::string::npos) return true;
    }
    return false;
}

class Runner {
public:
    // Boxes shown in the home from now on are what a wait for a box looks at.
    Runner() { m_watchingHome = orv::MessageBoxSink::WatchHome(m_homeMark); }
    ~Runner() {
        End();
        orv::MessageBoxSink::WithdrawHomeAnswers();  // answers no box took answer nothing later
    }

    // Runs one step; a failure with its text.
    HRESULT Run(const ScriptStep& s, std::wstring& why) {
        const auto& w = s.words;
        if (s.verb == L"start") return Start(w[0], w.size() > 1 ? w[1] : L"", why);
        if (s.verb == L"answer") {
            std::vector<int> answers;
            for (const auto& b : w) answers.push_back(orv::host::ScriptAnswerId(b));
            if (orv::MessageBoxSink::ScriptHomeAnswers(answers)) return S_OK;
            why = L"the home cannot hold the answers";
            return E_FAIL;
        }
        if (s.verb == L"wait") return Wait(w, why);
        if (!m_app) {
            why = L"no application: the script must start first";
            return E_UNEXPECTED;
        }
        if (s.verb == L"folder") return Folder(w[0], why);
        if (s.verb == L"select") return Select(w, why);
        if (s.verb == L"explorer") return Explorer(w, why);
        if (s.verb == L"click") return m_host->Click(w[0], w[1]);
        if (s.verb == L"check") return m_host->Check(w[0], w[1], w[2] == L"on");
        if (s.verb == L"addin") return w[0] == L"connect" ? m_host->Connect(w[1]) : m_host->Disconnect(w[1]);
        if (s.verb == L"show") return m_host->ShowRibbon();
        if (s.verb == L"quit") {
            const HRESULT hr = m_host->Quit(!w.empty());
            End();
            return hr;
        }
        why = L"unknown step";
        return E_INVALIDARG;
    }
    void PrintReports() {
        if (!m_host) return;
        for (const auto& r : m_host->TakeReports()) std::printf("OUTLOOK.EXE: report: %s\n", Narrow(r).c_str());
        std::fflush(stdout);
    }
    bool Running() const { return m_app != nullptr; }

private:
    HRESULT Start(const std::wstring& profile, const std::wstring& version, std::wstring& why) {
        if (m_app) {
            why = L"the application has started already";
            return E_UNEXPECTED;
        }
        HRESULT hr = orv::outlook::CreateApplication(Narrow(profile), &m_app);
        if (FAILED(hr)) return hr;
        if (!version.empty()) orv::outlook::test::SetVersion(m_app, version);
        // The profile is opened now, so that a script on a profile that is not there fails
        // at its start rather than at the first step that reads the store (or never).
        hr = OpenSession();
        if (FAILED(hr)) {
            why = L"the profile \"" + profile + L"\" cannot be opened: " + FailureText(hr);
            End();
            return hr;
        }
        m_host = std::make_unique<orv::host::AddinHost>(m_app);
        hr = m_host->Start();
        if (FAILED(hr)) return hr;
        // Application.Quit (from any process) runs the quit sequence and ends the program.
        orv::outlook::test::SetQuitHandler(m_app, [this] {
            m_host->Quit(false);
            PostQuitMessage(0);
        });
        hr = orv::outlook::RegisterRunningApplication(m_app, &m_running);
        // An activation of "Outlook.Application" from another process gets this application.
        if (SUCCEEDED(hr))
            hr = CoRegisterClassObject(CLSID_OutlookApplication, &m_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                       &m_classCookie);
        return hr;
    }
    // The application's session on its profile, opened (and kept by the application).
    HRESULT OpenSession() {
        Held ns;
        VARIANT mapi = Text(L"MAPI");
        HRESULT hr = Object(m_app, L"GetNamespace", {mapi}, &ns.p);
        VariantClear(&mapi);
        if (FAILED(hr)) return hr;
        VARIANT session;
        VariantInit(&session);
        hr = Invoke(ns.p, L"MAPIOBJECT", DISPATCH_PROPERTYGET, {}, &session);
        VariantClear(&session);
        return hr;
    }
    void End() {
        m_waitAddin.reset();
        if (m_classCookie) CoRevokeClassObject(m_classCookie);
        m_classCookie = 0;
        if (m_running) RevokeActiveObject(m_running, nullptr);
        m_running = 0;
        m_host.reset();
        if (m_app) m_app->Release();
        m_app = nullptr;
    }
    HRESULT ActiveExplorer(IDispatch** out, std::wstring& why) {
        HRESULT hr = Object(m_app, L"ActiveExplorer", {}, out);
        if (FAILED(hr)) why = L"no explorer is open";
        return hr;
    }
    HRESULT Folder(const std::wstring& name, std::wstring& why) {
        static const std::pair<const wchar_t*, LONG> folders[] = {
            {L"Inbox", orv::outlook::olFolderInbox},       {L"Calendar", orv::outlook::olFolderCalendar},
            {L"Contacts", orv::outlook::olFolderContacts}, {L"Tasks", orv::outlook::olFolderTasks},
            {L"Notes", orv::outlook::olFolderNotes},       {L"Journal", orv::outlook::olFolderJournal},
            {L"Drafts", orv::outlook::olFolderDrafts},     {L"Outbox", orv::outlook::olFolderOutbox},
            {L"SentMail", orv::outlook::olFolderSentMail}, {L"DeletedItems", orv::outlook::olFolderDeletedItems}};
        LONG type = -1;
        for (auto& [n, t] : folders)
            if (name == n) type = t;
        if (type < 0) {
            why = L"no default folder named \"" + name + L"\"";
            return E_INVALIDARG;
        }
        Held ns, folder, explorer;
        VARIANT mapi = Text(L"MAPI");
        HRESULT hr = Object(m_app, L"GetNamespace", {mapi}, &ns.p);
        VariantClear(&mapi);
        if (SUCCEEDED(hr)) hr = Object(ns.p, L"GetDefaultFolder", {Long(type)}, &folder.p);
        if (SUCCEEDED(hr)) hr = ActiveExplorer(&explorer.p, why);
        if (SUCCEEDED(hr)) hr = orv::outlook::test::SwitchFolder(explorer.p, folder.p);
        return hr;
    }
    HRESULT Select(const std::vector<std::wstring>& subjects, std::wstring& why) {
        Held explorer, folder, items;
        HRESULT hr = ActiveExplorer(&explorer.p, why);
        if (SUCCEEDED(hr)) hr = Object(explorer.p, L"CurrentFolder", {}, &folder.p);
        if (SUCCEEDED(hr)) hr = Object(folder.p, L"Items", {}, &items.p);
        if (FAILED(hr)) return hr;
        std::vector<Held> found(subjects.size());
        std::vector<IDispatch*> chosen;
        for (size_t i = 0; i < subjects.size(); ++i) {
            std::wstring quoted;
            for (wchar_t c : subjects[i]) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
            VARIANT filter = Text(L"[Subject] = '" + quoted + L"'");
            hr = Object(items.p, L"Find", {filter}, &found[i].p);
            VariantClear(&filter);
            if (FAILED(hr)) {
                why = L"no item \"" + subjects[i] + L"\" in the folder";
                return hr;
            }
            chosen.push_back(found[i].p);
        }
        return orv::outlook::test::SelectItems(explorer.p, chosen);
    }
    HRESULT Explorer(const std::vector<std::wstring>& w, std::wstring& why) {
        if (w[0] == L"open") {
            Held e;
            return orv::outlook::test::OpenExplorer(m_app, nullptr, &e.p);
        }
        Held explorers, e;
        HRESULT hr = Object(m_app, L"Explorers", {}, &explorers.p);
        if (SUCCEEDED(hr)) hr = Object(explorers.p, L"Item", {Long(std::stol(w[1]))}, &e.p);
        if (FAILED(hr)) {
            why = L"no explorer " + w[1];
            return hr;
        }
        return w[0] == L"activate" ? orv::outlook::test::ActivateExplorer(e.p) : orv::outlook::test::CloseExplorer(e.p);
    }
    // A wait step: serves calls and messages until the outcome or its time-out, which names
    // what was awaited.
    HRESULT Wait(const std::vector<std::wstring>& w, std::wstring& why) {
        const long ms = std::stol(w.back());
        std::function<bool()> done;
        std::wstring awaited;
        if (w[0] == L"box") {
            done = [this, text = w[1]] { return BoxShown(text); };
            awaited = L"a box holding \"" + w[1] + L"\"";
        } else if (w[0] == L"log") {
            done = [dir = w[1], text = w[2]] { return RunLogHolds(dir, text); };
            awaited = L"a run-log line holding \"" + w[2] + L"\" in " + w[1];
        } else if (w[0] == L"gone") {
            done = [name = w[1]] { return orv::HomeProcessesRunning(name).empty(); };
            awaited = L"no process " + w[1] + L" in the home";
        } else {
            ::COMAddIn* addin = nullptr;
            if (!m_host || FAILED(m_host->GetCOMAddIn(w[1], &addin))) {
                why = L"the add-in " + w[1] + L" is not connected";
                return E_INVALIDARG;
            }
            done = [addin] { return !IsBusy(addin); };
            m_waitAddin.reset(addin);
            awaited = w[1] + L" to be idle (IsBusy false)";
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (done()) return S_OK;
            if (std::chrono::steady_clock::now() >= until) break;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        why = L"waited " + std::to_wstring(ms) + L" ms for " + awaited;
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    // A box of the home since the script began (of this process when the home records none).
    bool BoxShown(const std::wstring& text) const {
        const auto boxes = m_watchingHome ? orv::MessageBoxSink::HomeShown(m_homeMark) : orv::MessageBoxSink::Shown();
        for (const auto& box : boxes)
            if (box.text.find(text) != std::wstring::npos) return true;
        return false;
    }
    // Whether the add-in's published object says it is busy (true while it has published none).
    static bool IsBusy(::COMAddIn* addin) {
        Held object;
        if (FAILED(addin->get_Object(&object.p)) || !object.p) return true;
        VARIANT r;
        VariantInit(&r);
        const HRESULT hr = Invoke(object.p, L"IsBusy", DISPATCH_PROPERTYGET, {}, &r);
        const bool busy = FAILED(hr) || r.vt != VT_BOOL || r.boolVal != VARIANT_FALSE;
        VariantClear(&r);
        return busy;
    }

    struct AddinRelease {
        void operator()(::COMAddIn* a) const { a->Release(); }
    };
    std::unique_ptr<::COMAddIn, AddinRelease> m_waitAddin;
    bool m_watchingHome = false;
    unsigned long long m_homeMark = 0;
    IDispatch* m_app = nullptr;
    std::unique_ptr<orv::host::AddinHost> m_host;
    DWORD m_running = 0;
    orv::com::StaticClassFactory<std::function<HRESULT(REFIID, void**)>> m_factory{
        [this](REFIID riid, void** ppv) { return m_app ? m_app->QueryInterface(riid, ppv) : CO_E_SERVER_STOPPING; }};
    DWORD m_classCookie = 0;
};

// "-Name" or "/Name", any case.
bool IsSwitch(const char* arg, const char* name) {
    return (arg[0] == '-' || arg[0] == '/') && strcasecmp(arg + 1, name) == 0;
}

const std::wstring kClassKey = L"CLSID\\" + orv::GuidToText(CLSID_OutlookApplication);

int Register(bool add) {
    if (!add) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kOutlookProgId);
        return 0;
    }
    wchar_t self[4096] = {};
    GetModuleFileNameW(nullptr, self, 4095);
    const std::pair<std::wstring, std::wstring> values[] = {
        {std::wstring(kOutlookProgId) + L"\\CLSID", orv::GuidToText(CLSID_OutlookApplication)},
        {kClassKey + L"\\ProgID", kOutlookProgId},
        {kClassKey + L"\\LocalServer32", self},
    };
    for (const auto& [key, value] : values) {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return 1;
        RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
    }
    return 0;
}

// Started by activation: serves its application until no other process holds it.
int Embedded() {
    IDispatch* app = nullptr;
    if (FAILED(orv::outlook::CreateApplication("", &app))) return 1;
    static bool activated = false;
    static IDispatch* served = app;
    static orv::com::StaticClassFactory factory([](REFIID riid, void** ppv) {
        activated = true;
        return served->QueryInterface(riid, ppv);
    });
    DWORD cookie = 0, running = 0;
    orv::outlook::test::SetQuitHandler(app, [] { PostQuitMessage(0); });
    orv::outlook::RegisterRunningApplication(app, &running);
    int code = 0;
    if (FAILED(CoRegisterClassObject(CLSID_OutlookApplication, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie))) {
        code = 1;
    } else {
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            if (activated && !orv::com::HeldByOtherProcesses(served)) PostQuitMessage(0);
        });
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        CoRevokeClassObject(cookie);
    }
    RevokeActiveObject(running, nullptr);
    app->Release();
    return code;
}

// COM on this thread and the platform's classes every program hosting the modules offers, for
// the program's life.
struct HostedClasses {
    HostedClasses() {
        CoInitialize(nullptr);
        RegisterCryptoClass();
        RegisterEventLogClass();
        RegisterTaskSchedulerClass();
    }
    ~HostedClasses() {
        RevokeTaskSchedulerClass();
        RevokeEventLogClass();
        RevokeCryptoClass();
        CoUninitialize();
    }
};

int Refused(int line, const std::wstring& reason) {
    std::fprintf(stderr, "OUTLOOK.EXE: line %d: %s\n", line, Narrow(reason).c_str());
    return 2;
}

const char kUsage[] =
    "Usage: OUTLOOK.EXE [--script=<file>] [<step>...]\n"
    "       OUTLOOK.EXE -Embedding | -RegServer | -UnregServer | --help\n"
    "The host program: the application on a profile with its add-ins, running a script of user\n"
    "actions, one step a line (each further argument is one more line), then serving other\n"
    "processes of the home until the application quits.\n"
    "  --script=<file>   the steps of a file (a plain file of at most 1 MiB)\n"
    "  -Embedding        started by activation of \"Outlook.Application\"\n"
    "  -RegServer, -UnregServer   write or remove the keys of that activation\n"
    "  --help            this text\n"
    "Steps: start <profile> [<version>], folder <name>, select <subject>..., explorer open |\n"
    "activate <n> | close <n>, click <progid> <id>, check <progid> <id> on|off, addin\n"
    "connect|disconnect <progid>, answer <button>..., show, wait box <text> <ms>, wait log <dir>\n"
    "<text> <ms>, wait idle <progid> <ms>, wait gone <program> <ms>, quit [fast].\n"
    "Exit: 0 once the application quit, 1 when a step failed, 2 when the script or an option\n"
    "was refused.\n";

// The steps of a script file; false (with the refusal said) when it is not a plain file of at
// most the script's bound.
bool ReadScriptFile(const std::string& path, std::string& script, int& code) {
    std::string bytes;
    const DWORD read = orv::ReadPlainFile(path, orv::host::kMaxScriptBytes, bytes);
    std::wstring why;
    const std::wstring file = L"the script file \"" + orv::Utf8ToWide(path) + L"\"";
    switch (read) {
        case ERROR_SUCCESS: break;
        case ERROR_DIRECTORY: why = file + L" is a directory"; break;
        case ERROR_FILE_TOO_LARGE: why = file + L" is larger than 1 MiB"; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: why = file + L" does not exist"; break;
        case ERROR_ACCESS_DENIED: why = file + L" is not a plain file that may be read"; break;
        default: why = file + L" cannot be read (error " + std::to_wstring(read) + L")"; break;
    }
    if (!why.empty()) {
        code = Refused(0, why);
        return false;
    }
    script += bytes;
    if (!script.empty() && script.back() != '\n') script += '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Its add-ins hold the database passwords.
    orv::KeepSecretsOutOfCoreDumps();
    if (argc == 2 && (IsSwitch(argv[1], "RegServer") || IsSwitch(argv[1], "UnregServer")))
        return Register(IsSwitch(argv[1], "RegServer"));
    if (argc == 2 && IsSwitch(argv[1], "Embedding")) {
        HostedClasses hosted;
        return Embedded();
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      std::strcmp(argv[1], "/?") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--script=", 9) == 0) {
            int code = 0;
            if (!ReadScriptFile(argv[i] + 9, script, code)) return code;
        } else if (argv[i][0] == '-') {
            // No step begins with "-": an option this program does not know.
            std::fprintf(stderr, "OUTLOOK.EXE: unknown option \"%s\"\n%s", argv[i], kUsage);
            return 2;
        } else {
            script += std::string(argv[i]) + "\n";
        }
    }
    std::vector<ScriptStep> steps;
    orv::host::ScriptError error;
    if (!orv::host::ReadScript(script, steps, error)) return Refused(error.line, error.reason);

    HostedClasses hosted;
    int code = 0;
    {
        Runner runner;
        for (const ScriptStep& step : steps) {
            std::wstring shown = step.verb;
            for (const auto& w : step.words) shown += L" " + w;
            std::printf("OUTLOOK.EXE: line %d: %s\n", step.line, Narrow(shown).c_str());
            std::fflush(stdout);
            std::wstring why;
            const HRESULT hr = runner.Run(step, why);
            runner.PrintReports();
            if (FAILED(hr)) {
                std::fprintf(stderr, "OUTLOOK.EXE: line %d: %s: %s\n", step.line, Narrow(step.verb).c_str(),
                             Narrow(why.empty() ? FailureText(hr) : why).c_str());
                code = 1;
                break;
            }
        }
        // Serves other processes until the application quits.
        if (code == 0 && runner.Running()) {
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    return code;
}
