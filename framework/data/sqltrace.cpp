#include "framework/data/sqltrace.h"

#include <atomic>
#include <filesystem>
#include <string>

#include "afx/winapp.h"
#include "base/resources.h"
#include "base/textconv.h"
#include "framework/core/datetime.h"
#include "framework/core/loadconsts.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "framework/data/tracedlg.h"
#include "module/module.h"
#include "process/fileapi.h"
#include "sync/afxmt.h"

namespace {

// Guarded by the module's trace lock (g_sqlTraceLock).
struct TraceState {
    int mode = TRACE_OFF;
    CTraceDlg* dialog = nullptr;
    orv::PrivateAppendFile file;
    orv::trace::TraceDialogCreator creator;
    std::function<void(const CString&)> writer;
};

// Made on first use (traces written by static objects during start-up find it) and freed
// when the module unloads; a trace after that makes it again.
std::atomic<TraceState*> g_state{nullptr};

TraceState& State() {
    TraceState* state = g_state.load(std::memory_order_acquire);
    if (state) return *state;
    auto* fresh = new TraceState;
    if (g_state.compare_exchange_strong(state, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;  // another thread was first
    return *state;
}

// Closes the trace file and frees the trace dialog when the module unloads.
struct TraceUnload {
    ~TraceUnload() {
        TraceState* state = g_state.exchange(nullptr, std::memory_order_acq_rel);
        if (!state) return;
        delete state->dialog;
        delete state;
    }
} g_traceUnload;

// Through the creator when one is set, else through the application's object factory.
CTraceDlg* CreateDialog(TraceState& s, LPCWSTR text) {
    if (s.creator) return s.creator(text);
    if (CSuperApp* app = GetSuperApp()) return app->GetObjectFactory()->CreateTraceDialog(text, nullptr);
    return new CTraceDlg(text, nullptr);
}

CString ModuleName() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pszExeName && *app->m_pszExeName) return app->m_pszExeName;
    std::filesystem::path file = orv::ModuleFilePath(orv::ThisModuleHandle());
    std::wstring stem = file.stem().wstring();
    if (stem.rfind(L"lib", 0) == 0 && file.extension() == ".so") stem = stem.substr(3);
    return stem.c_str();
}

// Opens the trace file for appending: a plain file of the user's own, never through a
// link, created for the user alone. FALSE when it cannot be (or may not be) written.
BOOL OpenTraceFile(orv::PrivateAppendFile& file) {
    CString path = orv::trace::GetTraceFilePath();
    if (path.IsEmpty()) return FALSE;
    return file.Open(path);
}

// The bytes of one file entry: the pieces of "\n" + time stamp + " " + text, each behind a
// line break, line breaks written as CR LF.
std::string FileEntry(LPCWSTR text) {
    std::wstring entry = L"\n";
    entry += CDateTime(GetCurrentLocalTime()).GetValueString().GetString();
    entry += L' ';
    entry += text;
    std::wstring out;
    for (std::size_t pos = 0; pos < entry.size(); pos += orv::trace::kTracePieceChars) {
        out += L'\n';
        out.append(entry, pos, orv::trace::kTracePieceChars);
    }
    std::wstring crlf;
    crlf.reserve(out.size() + out.size() / 50);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == L'\n' && (i == 0 || out[i - 1] != L'\r')) crlf += L'\r';
        crlf += out[i];
    }
    return orv::WideToUtf8(crlf);
}

void WriteFileEntry(TraceState& s, LPCWSTR text) {
    if (!s.file.IsOpen() && !OpenTraceFile(s.file)) return;  // tried again at the next write
    std::string bytes = FileEntry(text);
    s.file.Append(bytes.data(), bytes.size());  // write failures are not reported
}

void ShowDialogEntry(TraceState& s, LPCWSTR text) {
    if (!s.dialog) s.dialog = CreateDialog(s, nullptr);
    if (!s.dialog) return;
    if (!s.dialog->m_hWnd) {
        s.dialog->SetText(text);
        s.dialog->DoModal();
        s.dialog->m_hWnd = nullptr;
        s.dialog->SetText(nullptr);
    } else {
        // Written while the shared dialog shows: a dialog of its own.
        CTraceDlg* second = CreateDialog(s, text);
        if (!second) return;
        second->DoModal();
        delete second;
    }
}

}  // namespace

void WriteTrace(LPCWSTR text) {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    if (s.mode == TRACE_OFF) return;
    const CString entryText(text ? text : L"");
    if (s.writer) {
        s.writer(entryText);
        return;
    }
    switch (s.mode) {
    case TRACE_DIALOG: ShowDialogEntry(s, entryText); break;
    case TRACE_FILE: WriteFileEntry(s, entryText); break;
    default: break;
    }
}

int GetTraceMode() {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    return s.mode;
}

void SetTraceMode(int mode) {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    s.mode = mode;
}

namespace orv::trace {

CString GetTraceFilePath() {
    CString directory;
    GetTempDirectory(directory);
    // Only the user's own temporary directory: nothing goes elsewhere when it is refused.
    if (directory.IsEmpty() || directory[0] != L'/') return CString();
    return directory + ModuleName() + L".TRC";
}

void CloseTraceFile() {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    s.file.Close();
}

void SetTraceDialogCreator(TraceDialogCreator creator) {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    s.creator = std::move(creator);
    if (s.dialog && !s.dialog->m_hWnd) {  // the next trace makes the shared dialog anew
        delete s.dialog;
        s.dialog = nullptr;
    }
}

void SetTraceWriter(std::function<void(const CString&)> writer) {
    TraceState& s = State();
    CSingleLock guard(&orv::core::SqlTraceLock(), TRUE);
    s.writer = std::move(writer);
}

}  // namespace orv::trace
