// The run methods of DBInterface and the reporting of a run to its window.
#include "ledgerlane/dbinterface.h"
#include "com/comruntime.h"

#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/progresshide.h"
#include "ledgerlane/runwindows.h"
#include "ui/msgbox.h"

using runwindows::Kind;

namespace {

// Whether a VARIANT stands for a left-out optional argument.
BOOL IsMissing(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

VARIANT MissingParameter() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

}  // namespace

// ---- run methods ------------------------------------------------------------------------------

STDMETHODIMP CDBInterface::Load(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNotLinked,
                                VARIANT* arrToLoadEntryID) {
    AddMessageById(bSelectedOnly != VARIANT_FALSE ? IDS_DBI_LOADING_SELECTED : IDS_DBI_LOADING_ALL);
    return RunItemOperation(ItemOperation::Load, pdispVal, bSelectedOnly, bIgnoreNotLinked, arrToLoadEntryID);
}

STDMETHODIMP CDBInterface::Save(IDispatch* pdispVal, VARIANT_BOOL bSelectedOnly) {
    AddMessageById(bSelectedOnly != VARIANT_FALSE ? IDS_DBI_SAVING_SELECTED : IDS_DBI_SAVING_ALL);
    return RunItemOperation(ItemOperation::Store, pdispVal, bSelectedOnly, VARIANT_FALSE, nullptr);
}

HRESULT CDBInterface::RunItemOperation(ItemOperation operation, IDispatch* folder, VARIANT_BOOL selectedOnly,
                                       VARIANT_BOOL ignoreNotLinked, VARIANT* entryIds) {
    if (!folder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    return RunPerItem(folder, [&] {
        return operation == ItemOperation::Load ? ItemLoad(folder, selectedOnly, ignoreNotLinked, entryIds)
                                                : ItemSave(folder, selectedOnly);
    });
}

// The item module's failure reported again as this object's error, with its text.
static HRESULT PassOnItemError(CDBInterface&, HRESULT hr, CString& error) {
    if (SUCCEEDED(hr)) return hr;
    IErrorInfo* info = nullptr;
    GetErrorInfo(0, &info);
    GetComErrorText(error, _com_error(hr, info, false));
    if (error.IsEmpty()) error = L"Unknown Error";
    return hr;
}

HRESULT CDBInterface::ItemLoad(IDispatch* folder, VARIANT_BOOL selectedOnly, VARIANT_BOOL ignoreNotLinked,
                               VARIANT* entryIds) {
    if (!folder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    const HRESULT hr = IsMissing(entryIds) ? m_pItemhold->Load(folder, selectedOnly, ignoreNotLinked)
                                           : m_pItemhold->LoadPerItem(folder, entryIds, ignoreNotLinked);
    CString error;
    if (FAILED(PassOnItemError(*this, hr, error))) return ReportError(error, hr);
    return hr;
}

HRESULT CDBInterface::ItemSave(IDispatch* folder, VARIANT_BOOL selectedOnly) {
    if (!folder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    const HRESULT hr = m_pItemhold->Save(folder, selectedOnly);
    CString error;
    if (FAILED(PassOnItemError(*this, hr, error))) return ReportError(error, hr);
    return hr;
}

// The frame of every run method: the window told that a transfer runs, the call, a COM error
// or framework exception turned into its text and HRESULT, the window's button back to
// "&Close", the failure reported as this object's error.
template <class Call>
HRESULT CDBInterface::RunPerItem(IDispatch* folder, Call call) {
    if (!folder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    // A cancel given before the run (after Connect, say) is not this run's.
    if (m_bStatusInUse) runwindows::BeginStatusRun();
    if (m_bProgressInUse) {
        runwindows::BeginProgressRun();
        runwindows::Post(Kind::Progress, WM_SET_USE_PROGRESS, 1);
        runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    }
    HRESULT hr = S_OK;
    CString error;
    try {
        hr = call();
    } catch (const _com_error& e) {
        GetComErrorText(error, e, &hr);
    } catch (CException* e) {
        GetExceptionText(error, e, &hr, TRUE);
    }
    if (m_bProgressInUse) runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);
    if (!error.IsEmpty()) return ReportError(error, hr);
    return hr;
}

STDMETHODIMP CDBInterface::SavePerItem(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) {
    if (!mapiFolder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    return RunPerItem(mapiFolder, [&] {
        // Deleted Outlook items delete their rows only when the folder's options allow it.
        VARIANT missing = MissingParameter();
        VARIANT* deletions = m_bDeleteDBRecord ? arrToDelEntryID : &missing;
        const HRESULT hr = m_pItemhold->SavePerItem(mapiFolder, arrToSaveEntryID, deletions);
        if (FAILED(hr)) {
            IErrorInfo* info = nullptr;
            GetErrorInfo(0, &info);
            _com_raise_error(hr, info);
        }
        return hr;
    });
}

STDMETHODIMP CDBInterface::LoadDBChanges(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                                         VARIANT* arrDelKey) {
    if (!mapiFolder) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    return RunPerItem(mapiFolder, [&] {
        const HRESULT hr = m_pItemhold->LoadDBChanges(mapiFolder, bstrKeyFormat, arrToLoadKey, arrDelKey);
        if (FAILED(hr)) {
            IErrorInfo* info = nullptr;
            GetErrorInfo(0, &info);
            _com_raise_error(hr, info);
        }
        return hr;
    });
}

STDMETHODIMP CDBInterface::GetChanges(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID,
                                      VARIANT* arrAddedEntryID) {
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    return m_pItemhold->GetChanges(arrChangedEntryID, arrDeletedEntryID, arrAddedEntryID);
}

STDMETHODIMP CDBInterface::BlockChangesLog() {
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    return m_pItemhold->BlockChangesLog();
}

STDMETHODIMP CDBInterface::GetChangeStamps(VARIANT* arrEntryID, VARIANT* arrStamp) {
    if (!m_pItemhold) return ReportError(IDS_DBI_NO_CONNECTION, E_FAIL);
    IItemholdStamps* stamps = nullptr;
    if (FAILED(m_pItemhold->QueryInterface(IID_IItemholdStamps, reinterpret_cast<void**>(&stamps))) || !stamps)
        return E_NOINTERFACE;
    const HRESULT hr = stamps->GetChangeStamps(arrEntryID, arrStamp);
    stamps->Release();
    return hr;
}

STDMETHODIMP CDBInterface::CancelAll() {
    if (m_bExiting) return S_FALSE;
    if (m_bProgressInUse)
        runwindows::RequestProgressCancel();
    else if (m_bStatusInUse)
        runwindows::RequestStatusCancel();
    return S_OK;
}

// ---- windows ----------------------------------------------------------------------------------

BOOL CDBInterface::IsStatusBarEnabled() {
    return ReadSettingsInt(SettingsSection::AdminOptions, L"UseStatusBar") != 0;
}

void CDBInterface::StartProgress(BOOL closeButton, const CString& text) {
    if (m_bUseProgress) {
        CloseStatusWindow();
        if (m_bProgressInUse) {
            runwindows::Post(Kind::Progress, WM_SHOW_REDRAW);
        } else {
            m_bProgressInUse = TRUE;
            if (runwindows::Exists(Kind::Progress)) {
                runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, 0);
            } else {
                // Inside Outlook the progress window owns the module's boxes: it publishes its
                // handle as the application's owner window.
                CLedgerlaneApp* app = GetLedgerlaneApp();
                std::atomic<HWND>* publish = !m_bRunningOutside && app ? app->OwnerWindowSlot() : nullptr;
                if (!runwindows::Start(Kind::Progress, publish)) CloseProgressWindow();
            }
        }
        if (m_bProgressInUse) {
            runwindows::Post(Kind::Progress, WM_SET_USE_PROGRESS, 0);
            runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, closeButton ? IDS_DBI_CLOSE : IDS_DBI_CANCEL);
        }
        return;
    }
    m_nProgressMin = m_nProgressMax = m_nProgressPos = 0;
    if (m_bProgressInUse) CloseProgressWindow();
    if (IsStatusBarEnabled())
        ShowStatusWindow(text, closeButton);
    else
        CloseStatusWindow();
}

void CDBInterface::CloseProgressWindow() {
    if (!m_bProgressInUse) return;
    runwindows::Kill(Kind::Progress, TRUE);
    m_bProgressInUse = FALSE;
}

void CDBInterface::ShowStatusWindow(const CString& text, BOOL hideCancel) {
    if (m_bNoAddin) return;
    if (!m_bStatusInUse) {
        m_bStatusInUse = TRUE;
        runwindows::Start(Kind::Status, nullptr, text);
    } else if (!text.IsEmpty()) {
        runwindows::SetStatusText(text, kRunInformation, &text);
    }
    if (runwindows::Handle(Kind::Status)) runwindows::Post(Kind::Status, WM_SHOW_EX);
    runwindows::Post(Kind::Status, hideCancel ? WM_HIDE_CANCEL : WM_SHOW_CANCEL);
}

void CDBInterface::CloseStatusWindow() {
    if (!m_bStatusInUse) return;
    runwindows::Kill(Kind::Status, TRUE);
    m_bStatusInUse = FALSE;
}

// ---- messages and positions ---------------------------------------------------------------------

void CDBInterface::AddMessage(const CString& text, int status) {
    WriteLogLine(text, status);
    if (status > kRunWarning && !m_bRunError) m_bRunError = TRUE;
    if (m_bProgressInUse)
        runwindows::QueueProgressMessage(text, status);
    else
        SetStatusText(text, status);
}

void CDBInterface::AddMessageById(UINT id) { AddMessage(DBIText(id), kRunInformation); }

void CDBInterface::SetStatusText(const CString& text, int status) {
    if (!m_bStatusInUse) return;
    if (status > kRunWarning && m_bRunError) m_strLastError = text;
    if (m_nProgressMax <= 0 || text.IsEmpty()) {
        runwindows::SetStatusText(text, status);
    } else if (m_nProgressMax < 100 || m_nProgressPos % 10 == 0) {
        CString counted;
        counted.Format(L"%d of %d %s", m_nProgressPos, m_nProgressMax, text.GetString());
        runwindows::SetStatusText(counted, status);
    }
}

BOOL CDBInterface::IsCancelled() {
    // The run serves no messages: calls of other processes for this thread (a stop of the program
    // that hosts the run, which cancels it) are answered here, between its steps.
    orv::com::ServeWaitingCalls();
    return m_bProgressInUse ? runwindows::IsProgressCancelled() : (m_bStatusInUse && runwindows::IsStatusCancelled());
}

BOOL CDBInterface::ReportPosition(int position, const CString* text) {
    if (m_bExiting) return TRUE;
    const int old = m_nProgressPos;
    m_nProgressPos = position;
    if (m_bProgressInUse) {
        if (text)
            runwindows::Send(Kind::Progress, WM_SET_PROGRESS_POSITION, static_cast<WPARAM>(position),
                             reinterpret_cast<LPARAM>(text->GetString()));
        else
            runwindows::Post(Kind::Progress, WM_SET_PROGRESS_POSITION, static_cast<WPARAM>(position), 0);
    } else if (position != old) {
        SetStatusText(text ? *text : CString(L" "), kRunInformation);
    }
    if (!IsCancelled()) return FALSE;
    WriteLogLine(L"User Abort", kRunWarning);
    return TRUE;
}

BOOL CDBInterface::ReportMessage(const CString& text, int status) {
    if (m_bExiting) return TRUE;
    AddMessage(text, status);
    if (!IsCancelled()) return FALSE;
    CString line;
    line.Format(L"User Abort. Current progress: %s", text.GetString());
    WriteLogLine(line, kRunWarning);
    return TRUE;
}

void CDBInterface::SetProgressRange(int minimum, int maximum) {
    m_nProgressMin = minimum;
    m_nProgressMax = maximum;
    if (m_bProgressInUse)
        runwindows::Post(Kind::Progress, WM_SET_PROGRESS_RANGE, static_cast<WPARAM>(minimum),
                         static_cast<LPARAM>(maximum));
    else if (m_bStatusInUse)
        runwindows::SetStatusText(L".", kRunInformation);  // "." until the next position or message
}

void CDBInterface::IncreaseProgressRange(int count) {
    if (m_bProgressInUse) runwindows::Post(Kind::Progress, WM_INCREASE_PROGRESS_RANGE, static_cast<WPARAM>(count));
}

void CDBInterface::ShowYesNo(const CString& text, ULONG type, LONG* result) {
    if (!result) return;
    CHideProgressDialog hide;
    CWinApp* app = AfxGetApp();
    *result = app ? app->DoMessageBox(text, type ? type : (MB_YESNO | MB_ICONQUESTION), 0) : IDNO;
    // The box may have covered the status icon's window: show it again.
    if (m_bStatusInUse) runwindows::Post(Kind::Status, WM_SHOW_EX);
}

STDMETHODIMP CDBInterface::get_KeepProgressOpen(VARIANT_BOOL* pVal) {
    if (pVal) *pVal = m_bKeepProgressOpen ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CDBInterface::put_KeepProgressOpen(VARIANT_BOOL newVal) {
    m_bKeepProgressOpen = newVal == VARIANT_TRUE;
    return S_OK;
}
