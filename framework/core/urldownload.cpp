// CAccessURL over libcurl, and the error texts of a read.
#include "framework/core/urldownload.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "com/formatmsg.h"
#include "sync/syncapi.h"

namespace {

// The response info of the calling thread's last failed read (for error 12003).
thread_local std::wstring t_lastResponseInfo;

struct InternetText {
    DWORD code;
    const wchar_t* text;
};

// Texts of the Internet error codes this layer sets (the system table has none).
const InternetText kInternetTexts[] = {
    {ERROR_INTERNET_TIMEOUT, L"The operation timed out\r\n"},
    {ERROR_INTERNET_EXTENDED_ERROR, L"An extended error was returned from the server\r\n"},
    {ERROR_INTERNET_INVALID_URL, L"The URL is invalid\r\n"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, L"The URL scheme could not be recognized or is not supported\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, L"The server name or address could not be resolved\r\n"},
    {ERROR_INTERNET_OPERATION_CANCELLED, L"The operation was canceled\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, L"A connection with the server could not be established\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, L"The connection with the server was terminated abnormally\r\n"},
    {ERROR_INTERNET_CONNECTION_RESET, L"The connection with the server was reset\r\n"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, L"An error occurred in the secure channel support\r\n"},
};

void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The http or https URL the text stands for, or FALSE when it is none.
BOOL ParseHttpUrl(const CString& text, std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    if (!u) return FALSE;
    std::string utf8 = orv::WideToUtf8(std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    if (curl_url_set(u.get(), CURLUPART_URL, utf8.c_str(), 0) != CURLUE_OK) return FALSE;
    char* scheme = nullptr;
    char* host = nullptr;
    BOOL ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && scheme && host && *host &&
              (std::string(scheme) == "http" || std::string(scheme) == "https");
    curl_free(scheme);
    curl_free(host);
    if (!ok) return FALSE;
    char* full = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return FALSE;
    url = full;
    curl_free(full);
    return TRUE;
}

DWORD InternetErrorOf(CURLcode rc, const char* errorBuffer) {
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: break;
    }
    std::string info = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(rc);
    t_lastResponseInfo = orv::Utf8ToWide(info);
    return ERROR_INTERNET_EXTENDED_ERROR;
}

struct Transfer {
    CAccessURL* self;
    std::string body;
    bool responseBegan = false;
    bool stopped = false;
};

size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->responseBegan = true;
    return size * count;
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->responseBegan = true;
    if (!t->self->ShouldContinue()) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->body.append(data, size * count);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->self->ShouldContinue()) return 0;
    t->stopped = true;
    return 1;
}

}  // namespace

CString GetLastErrorText() {
    DWORD code = ::GetLastError();
    if (code == static_cast<DWORD>(ERROR_INTERNET_EXTENDED_ERROR) && !t_lastResponseInfo.empty())
        return CString(t_lastResponseInfo.c_str());
    CString text;
    if (code == 18) {
        text = L"ERROR_NO_MORE_FILES";
    } else {
        wchar_t buffer[2001] = {};
        DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buffer, 2000, nullptr);
        if (n > 0) {
            text = buffer;
        } else {
            for (const auto& t : kInternetTexts)
                if (t.code == code) text = t.text;
        }
    }
    CString number;
    number.Format(L"[%lu] ", static_cast<unsigned long>(code));
    return text + number;
}

CAccessURL::CAccessURL() = default;

CAccessURL::~CAccessURL() {
    // The read uses this object's members: it ends before they go.
    Stop();
}

BOOL CAccessURL::ShouldContinue() { return m_workerMode ? !IsStopRequested() : TRUE; }

BOOL CAccessURL::DoWork() {
    m_bResult = ReadUrl(m_sResultText, m_nTimeout, m_bDirectAccess);
    return FALSE;
}

int CAccessURL::Download(CString& resultText, int timeoutMs, BOOL direct) {
    CWaitCursor wait;
    (void)wait;
    m_bResult = FALSE;
    m_nTimeout = timeoutMs;
    m_bDirectAccess = direct;
    if (!m_bUseWorkerThread) {
        m_workerMode = FALSE;
        m_bResult = ReadUrl(m_sResultText, timeoutMs, direct);
        resultText = m_sResultText;
        return m_bResult;
    }
    m_workerMode = TRUE;
    if (!Start()) return 0;
    DWORD limit = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) + 500u : 500u;
    if (!WaitForEnd(limit)) {
        // Cancel the transfer and join the thread; the read ends at its next check, and
        // the transfer's own time-out bounds the wait in any case.
        RequestStop();
        Stop();
        if (m_sResultText.IsEmpty()) m_sResultText = L"TimeOut";
        resultText = m_sResultText;
        return 0;
    }
    Stop();  // joined: the result members are complete
    resultText = m_sResultText;
    return m_bResult;
}

BOOL CAccessURL::ReadUrl(CString& resultText, int timeoutMs, BOOL direct) {
    if (m_sURL.IsEmpty()) return FALSE;
    if (!ShouldContinue()) return FALSE;
    std::string url;
    if (!ParseHttpUrl(m_sURL, url)) {
        CString prefixed = (m_sURL.Find(L"https://") >= 0 ? CString(L"https://") : CString(L"http://")) + m_sURL;
        if (!ParseHttpUrl(prefixed, url)) {
            resultText = L"Can't parse URL";
            return FALSE;
        }
    }
    if (!ShouldContinue()) return FALSE;
    EnsureCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        resultText = CString(L"InternetOpen error:") + GetLastErrorText();
        return FALSE;
    }
    Transfer transfer{this, {}, false, false};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    LPCTSTR appName = AfxGetAppName();
    std::string agent = orv::WideToUtf8(appName && *appName ? appName : L"Orvantis");
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    if (direct) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    if (timeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs) + 1500L);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(c);

    if (transfer.stopped || !ShouldContinue()) {
        if (transfer.responseBegan) {
            m_sContent.Empty();
            resultText.Empty();
        }
        return FALSE;
    }
    m_sContent = orv::Utf8ToWide(transfer.body).c_str();
    if (rc != CURLE_OK) {
        ::SetLastError(InternetErrorOf(rc, errorBuffer));
        resultText = CString(transfer.responseBegan ? L"Read File error:" : L"(Can't open Url:") + GetLastErrorText();
        return FALSE;
    }
    if (transfer.body.empty()) {
        ::SetLastError(ERROR_SUCCESS);
        resultText = CString(L"Query returns 0 data size:") + GetLastErrorText();
        return FALSE;
    }
    resultText.Empty();
    return TRUE;
}
