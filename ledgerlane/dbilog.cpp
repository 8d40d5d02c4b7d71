// The run log and the event log of DBInterface.
//
// Run log: files "OV" + the local date and time of opening as 14 digits + ".log" in the
// directory "LogDirectory" of section "Settings" (one backslash between, none added after one
// already there; the directory's "\" separators are the system's), written through
// orv::PrivateAppendFile (mode 0600, never through a link), UTF-8 with LF. Each message becomes
// one or more pieces of at most 200 characters of prefix + "YYYYMMDD HH:MM:SS" + " " + text,
// each piece appended as LF + piece in one write; prefixes "ERROR:" (status 2), "DEBUG:"
// (status 1, text holding "Trace: "), "WARNING:" (status 1), "INFO:" (others; nothing for an
// empty text). A file that cannot be opened shows one error box and turns file logging off
// until the run options are read again. The clock is the platform's (a test sets it).
//
// Event log: the component "OrvaNTLog.NTEventLog" (platform/eventlog), made when "NTLog" is 1;
// warnings and errors go to it as "<text> [Orvantis version:602204 Unicode 64 bit]".
//
// Secrets never reach either log: a "PWD=" or "Password=" value in a text (as a connection
// string carries it, braced values to their closing brace) is written as "***"
// (HideConnectStringSecrets).
#include "ledgerlane/dbinterface.h"

#include "afx/winapp.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "eventlog/nteventlog.h"
#include "framework/core/adminoptions.h"
#include "framework/core/superapp.h"
#include "framework/core/comcreate.h"
#include "framework/core/errortexts.h"
#include "framework/data/odbcobject.h"
#include "ledgerlane/runwindows.h"

namespace {

constexpr int kLogPieceChars = 200;
const wchar_t kEventSource[] = L"Orvantis";

// The application's error box.
void ShowErrorBox(const CString& text) {
    if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(text);
}

CString ValueTextNow() { return CDateTime(GetCurrentLocalTime()).GetValueString(); }

}  // namespace

// ---- the event-log component --------------------------------------------------------------------

class CEventLogComponent {
public:
    explicit CEventLogComponent(INTEventLog* log) : m_log(log) {}
    ~CEventLogComponent() { m_log->Release(); }
    INTEventLog* Get() const { return m_log; }

private:
    INTEventLog* m_log;
};

void CDBInterface::ReleaseEventLog() {
    delete m_pEventLog;
    m_pEventLog = nullptr;
}

BOOL CDBInterface::OpenEventLog() {
    if (AfxGetApp()->GetProfileInt(L"Settings", L"NTLog", 0) != 1) {
        ReleaseEventLog();
        return FALSE;
    }
    if (m_pEventLog || m_bEventLogFailed) return FALSE;
    INTEventLog* log = nullptr;
    if (FAILED(CreateProductObject(CLSID_NTEventLog, IID_INTEventLog, kNTEventLogProgId,
                                   reinterpret_cast<void**>(&log)))) {
        m_bEventLogFailed = TRUE;
        return FALSE;
    }
    m_pEventLog = new CEventLogComponent(log);
    _bstr_t source(kEventSource);
    BSTR sourceArg = source;
    const HRESULT hr = log->Open(nullptr, &sourceArg, 0);
    if (hr == S_OK) {
        m_bEventLogFailed = FALSE;
        return TRUE;
    }
    if (FAILED(hr)) {
        CString error, text;
        GetComErrorText(error, _com_error(hr));
        text.Format(DBIText(IDS_DBI_EVENTLOG_OPEN), error.GetString());
        ShowErrorBox(text);
    }
    ReleaseEventLog();
    m_bEventLogFailed = TRUE;
    return FALSE;
}

void CDBInterface::WriteEventLog(const CString& text, int status) {
    if (!m_pEventLog || status <= 0 || status > kRunError) return;
    CString entry;
    entry.Format(L"%s [Orvantis version:%s]", text.GetString(), L"602204 Unicode 64 bit");
    _bstr_t value(entry.GetString());
    BSTR valueArg = value;
    const HRESULT hr = status == kRunWarning ? m_pEventLog->Get()->Warning(&valueArg)
                                             : m_pEventLog->Get()->Error(&valueArg);
    if (SUCCEEDED(hr)) return;
    CString error, box;
    GetComErrorText(error, _com_error(hr));
    box.Format(DBIText(IDS_DBI_EVENTLOG_WRITE), error.GetString());
    ShowErrorBox(box);
    ReleaseEventLog();
}

// ---- the log file ---------------------------------------------------------------------------------

void CDBInterface::CloseLogFile() {
    m_logFile.Close();
    m_logPath.Empty();
}

BOOL CDBInterface::OpenLogFile() {
    const CString stamp = ValueTextNow();
    CString digits = stamp;
    digits.Remove(L':');
    digits.Remove(L' ');
    CString path = m_strLogDirectory;
    if (path.Right(1) != L"\\") path += L"\\";
    path += L"OV" + digits + L".log";
    if (!m_logFile.Open(path)) {
        CString text;
        CString cause;
        GetComErrorText(cause, _com_error(HRESULT_FROM_WIN32(::GetLastError())));
        text.Format(L"Can't open the log file %s: %s", path.GetString(), cause.GetString());
        m_strLogDirectory.Empty();
        ShowErrorBox(text);
        return FALSE;
    }
    m_logPath = path;
    m_dtLogCreated.SetValueString(stamp);
    return TRUE;
}

void CDBInterface::AppendLog(const CString& line) {
    for (int at = 0; at < line.GetLength(); at += kLogPieceChars) {
        const std::string bytes = "\n" + orv::WideToUtf8(line.Mid(at, kLogPieceChars).GetString());
        m_logFile.Append(bytes.data(), bytes.size());
    }
}

void CDBInterface::WriteLogLine(const CString& rawText, int status) {
    const CString text = HideConnectStringSecrets(rawText);
    WriteEventLog(text, status);
    if (m_strLogDirectory.IsEmpty()) return;
    if (!m_logFile.IsOpen() && !OpenLogFile()) return;
    CString prefix;
    if (status == kRunError)
        prefix = L"ERROR:";
    else if (status == kRunWarning)
        prefix = text.Find(L"Trace: ") >= 0 ? L"DEBUG:" : L"WARNING:";
    else if (text.IsEmpty())
        return;
    else
        prefix = L"INFO:";
    AppendLog(prefix + ValueTextNow() + L" " + text);
}

void CDBInterface::LogHousekeeping() {
    if (!m_logFile.IsOpen()) return;
    CWinApp* app = AfxGetApp();
    const int perRun = static_cast<int>(app->GetProfileInt(GetAdminOptionsSection(), L"LogFilePerSync", -1));
    if (perRun == 1) {
        CloseLogFile();
        return;
    }
    if (CDateTime(GetCurrentLocalTime()).GetDay() != m_dtLogCreated.GetDay()) CloseLogFile();
    if (perRun == -1) app->WriteProfileInt(GetAdminOptionsSection(), L"LogFilePerSync", 0);
}

STDMETHODIMP CDBInterface::LogMessage(BSTR* bstrMsg, int Status) {
    if (!bstrMsg) {
        if (Status == kLogHousekeeping) LogHousekeeping();
        return S_OK;
    }
    const CString text(*bstrMsg ? *bstrMsg : L"");
    StartProgress(TRUE, text);
    ReportPosition(0, nullptr);
    AddMessage(text, Status);
    return S_OK;
}
