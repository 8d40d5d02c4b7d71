// CAccessURL: reads the whole content of one http or https URL as text, on a worker thread
// with a time-out, or directly on the calling thread. GetLastErrorText: the text of the
// calling thread's last error, as the download's error texts use it.
//
// - Download(resultText, timeoutMs, direct) returns the read's result (TRUE/FALSE). In
//   worker mode (the default) the read runs on the worker thread and the caller waits at
//   most timeoutMs + 500 ms; a read still running then is cancelled (the transfer is
//   aborted through the stop event; no thread is ever killed) and joined, and the answer is
//   0 with "TimeOut" unless the read had produced an error text already. The caller reads
//   the result members only after the worker has ended.
// - ReadUrl: timeoutMs is the connect time-out; the whole transfer is also bounded by
//   timeoutMs + 1500 ms, so a cancelled read always ends. direct: no proxy; otherwise the
//   proxy settings of the environment. Redirects are followed. The content is decoded as
//   UTF-8. Only http and https are read. Texts of failures:
//     "Can't parse URL", "InternetOpen error:", "(Can't open Url:" (no response from the
//     server), "Read File error:" (the transfer broke after the response began),
//     "Query returns 0 data size:" (an empty body), each followed by GetLastErrorText().
//   A URL without a scheme is read as "http://" (or "https://" when the text holds
//   "https://") plus the text. A stop request ends the read with FALSE; during the data
//   transfer it empties the content and the result text, before it both stay as they were.
// - Failures set the thread's last error to the Internet error codes (12002 time-out,
//   12007 name not resolved, 12029 cannot connect, 12030 connection aborted, 12017
//   cancelled, 12003 extended error with the transfer layer's text as response info).
// - GetLastErrorText: the system message of the last error (or of the Internet errors
//   above), "ERROR_NO_MORE_FILES" for 18, then "[code] "; for 12003 the response info of
//   the calling thread's last failed read replaces the whole text when there is one.
#pragma once

#include "base/cstring.h"
#include "framework/core/workerthread.h"

#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_EXTENDED_ERROR 12003L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L

class CAccessURL : public CWorkerThread {
public:
    CAccessURL();
    ~CAccessURL() override;

    int Download(CString& resultText, int timeoutMs, BOOL direct);
    BOOL DoWork() override;
    BOOL ReadUrl(CString& resultText, int timeoutMs, BOOL direct);
    BOOL ShouldContinue();

    BOOL m_bUseWorkerThread = TRUE;
    BOOL m_bResult = FALSE;
    CString m_sResultText;
    int m_nTimeout = 0;
    BOOL m_bDirectAccess = FALSE;
    CString m_sURL;
    CString m_sContent;

private:
    BOOL m_workerMode = FALSE;  // set while a read runs on the worker thread
};

CString GetLastErrorText();
