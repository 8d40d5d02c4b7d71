#include "ledgerlane/dbinterface.h"

#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/regmessages.h"
#include "framework/core/storedpassword.h"
#include "framework/core/utilities.h"
#include "framework/outlook/folderlink.h"
#include "framework/outlook/mapiitems.h"
#include "framework/outlook/olversion.h"
#include "framework/views/stringarrayex.h"
#include "ledgerlane/itemsink.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/runwindows.h"
#include "outlook/olinterfaces.h"
#include "win/window.h"

namespace {

// Registry script 102.
const orv::com::RegistryEntry kDBInterfaceRegistry[] = {
    {0, LEDGERLANE_DBINTERFACE_PROGID, L"DBInterface Class"},
    {1, L"CLSID", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
    {0, LEDGERLANE_DBINTERFACE_VI_PROGID, L"DBInterface Class"},
    {1, L"CLSID", L"{4C357B17-B317-4644-B7CD-B213372F06B5}"},
    {1, L"CurVer", LEDGERLANE_DBINTERFACE_PROGID},
    {0, L"CLSID", nullptr, orv::com::RegNoRemove},
    {1, L"{4C357B17-B317-4644-B7CD-B213372F06B5}", L"DBInterface Class", orv::com::RegForceRemove},
    {2, L"ProgID", LEDGERLANE_DBINTERFACE_PROGID},
    {2, L"VersionIndependentProgID", LEDGERLANE_DBINTERFACE_VI_PROGID},
    {2, L"Programmable", nullptr, orv::com::RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {2, L"TypeLib", L"{92024CCC-AE95-4ECB-91A7-29524685187D}"},
};

}  // namespace

HRESULT CDBInterface::UpdateRegistry(BOOL bRegister) {
    return orv::com::UpdateRegistryFromData(
        kDBInterfaceRegistry, std::size(kDBInterfaceRegistry),
        orv::com::ModulePathOf(reinterpret_cast<const void*>(&orv::com::ModuleLockCount)), bRegister);
}


CStringArray& MergeRunOptions(CStringArray& merged, const CString& globalOptions, const CString* folderOptions,
                              int currentTimeout) {
    // The default of a position that neither list holds.
    auto defaultAt = [currentTimeout](INT_PTR i) {
        CString value = (i == 3 || i == 4) ? CString(L"1") : CString(L"0");
        if (i == 8) value.Format(L"%d", currentTimeout);
        return value;
    };
    CStringArrayEx list;
    list.Split(globalOptions, L",");
    if (folderOptions) {
        CStringArrayEx own;
        own.Split(folderOptions->IsEmpty() ? CString(L"0,0,0,,,0,0,0,,0,0,0,0,0,0,0") : *folderOptions, L",");
        for (INT_PTR i = 0; i < own.GetSize(); ++i) {
            if (own[i].IsEmpty()) continue;
            if (i < list.GetSize())
                list[i] = own[i];
            else {
                while (list.GetSize() < i) list.Add(defaultAt(list.GetSize()));
                list.Add(own[i]);
            }
        }
    }
    while (list.GetSize() < kRunOptionCount) list.Add(defaultAt(list.GetSize()));
    merged.RemoveAll();
    merged.Append(list);
    return merged;
}

void ReadScheduleSettings(const CString& text, BOOL& autoSync, int& mode, int& minutes) {
    CStringArrayEx list;
    list.Split(text, L",");
    if (list.GetSize() == 0) list.Add(L"0");
    if (list.GetSize() < 2) list.Add(L"0");
    if (list.GetSize() < 4) list.Add(L"60");
    autoSync = list.GetAtInt(0) == 1;
    mode = list.GetAtInt(1);
    const int value = list.GetAtInt(3);
    minutes = (list.GetSize() >= 4 && value >= 1 && value <= 1440) ? value : 60;
}

CDBInterface::CDBInterface() = default;
CDBInterface::~CDBInterface() = default;

void CDBInterface::FinalRelease() {
    CloseProgressWindow();
    CloseStatusWindow();
    ReleaseItemObject(FALSE);
    ReleaseEventLog();
    CloseLogFile();
}

HRESULT CDBInterface::ReportError(UINT id, HRESULT hr) { return Error(id, IID_IDBInterface, hr); }

HRESULT CDBInterface::ReportError(const CString& text, HRESULT hr) {
    return Error(text.IsEmpty() ? L"Unknown Error" : text.GetString(), IID_IDBInterface, hr);
}

void CDBInterface::ReadRunOptions(LPCTSTR entryId) {
    CWinApp* app = AfxGetApp();
    const CString globalOptions = app->GetProfileString(L"Settings", L"Options", L"");
    const CString directory = app->GetProfileString(L"Settings", L"LogDirectory", L"");
    if ((directory.IsEmpty() || directory != m_strLogDirectory) && m_logFile.IsOpen()) CloseLogFile();
    m_strLogDirectory = directory;
    OpenEventLog();
    CString folderOptions;
    if (entryId) folderOptions = app->GetProfileString(GetFolderSection(entryId), L"Options", L"");
    CStringArrayEx options;
    MergeRunOptions(options, globalOptions, entryId ? &folderOptions : nullptr, m_nQueryTimeout);
    BOOL* const flags[kRunOptionCount] = {
        &m_bIgnorePrivate,       &m_bNoOutlookUpdate,   &m_bNoDBUpdate,         &m_bUseProgress,
        &m_bCloseProgress,       &m_bDeleteOutlookItem, &m_bDeleteDBRecord,     &m_bSilentOutlookDelete,
        nullptr,                 &m_bSilentDBDelete,    &m_bClearOutlookBeforeLoadAll, &m_bClearDBBeforeStoreAll,
        &m_bAutoSave,            &m_bAutoLoad,          &m_bOfflineRecording,   &m_bNoDBInsert,
    };
    for (int i = 0; i < kRunOptionCount; ++i)
        if (flags[i]) *flags[i] = options.GetAtInt(i) == 1;
    m_nQueryTimeout = options.GetAtInt(8);
    ReadScheduleSettings(app->GetProfileString(L"Settings", L"Synchronize", L""), m_bAutoSync, m_nSyncMode,
                         m_nSyncMinutes);
}

void CDBInterface::GetItemholdSettings(CStringArray& settings) const {
    const BOOL flags[kRunOptionCount] = {
        m_bIgnorePrivate,     m_bNoOutlookUpdate,   m_bNoDBUpdate,     m_bUseProgress,
        FALSE,                m_bDeleteOutlookItem, m_bDeleteDBRecord, m_bSilentOutlookDelete,
        FALSE,                m_bSilentDBDelete,    m_bClearOutlookBeforeLoadAll, m_bClearDBBeforeStoreAll,
        m_bAutoSave,          m_bAutoLoad,          m_bOfflineRecording, m_bNoDBInsert,
    };
    settings.RemoveAll();
    for (int i = 0; i < kRunOptionCount; ++i) {
        CString text;
        if (i == 8)
            text.Format(L"%d", m_nQueryTimeout);
        else if (i != 4)
            text = flags[i] ? L"1" : L"0";
        settings.Add(text);
    }
}

void CDBInterface::SendSettings() {
    if (!m_pItemhold) return;
    CStringArray settings;
    GetItemholdSettings(settings);
    VARIANT array;
    VariantInit(&array);
    StringArrayToVariant(settings, &array);
    const HRESULT hr = m_pItemhold->SetSettings(&array);
    VariantClear(&array);
    if (FAILED(hr)) {
        CString text;
        GetComErrorText(text, _com_error(hr, nullptr, true));
        ReportError(text, hr);
    }
}

void CDBInterface::ReleaseItemObject(BOOL freeLibraries) {
    if (!m_pItemhold) return;
    m_pItemhold->Disconnect();
    if (m_dwCookie) {
        UnadviseItemEvents(m_pItemhold, &m_dwCookie);
        m_dwCookie = 0;
    }
    m_pItemhold->Release();
    m_pItemhold = nullptr;
    if (freeLibraries) CoFreeUnusedLibrariesEx(0, 0);
}

void CDBInterface::SetItemEventsAdvised(BOOL advised) {
    if (!m_pItemhold) return;
    if (!advised && m_dwCookie) {
        UnadviseItemEvents(m_pItemhold, &m_dwCookie);
        m_dwCookie = 0;
    } else if (advised && m_dwCookie == 0 && FAILED(AdviseItemEvents(m_pItemhold, &m_dwCookie, this))) {
        m_dwCookie = 0;
    }
}

int CDBInterface::MessageLevel() {
    if (m_bUseProgress || !m_strLogDirectory.IsEmpty()) return 0;
    return IsStatusBarEnabled() ? 3 : 1;
}

STDMETHODIMP CDBInterface::Connect(IDispatch* pdispVal) {
    ReleaseItemObject(TRUE);
    m_nItemType = -1;
    if (m_bProgressInUse) runwindows::Send(runwindows::Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);
    if (m_bCloseProgress && !m_bRunError) CloseProgressWindow();
    if (!pdispVal || !AfxGetApp()) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (!m_mapi.IsInitialized()) return ReportError(CString(L"Unkown error: MAPIInitialize"), m_mapi.GetLastResult());
    MAPIFolder* folder = nullptr;
    HRESULT hr = pdispVal->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
    if (FAILED(hr) || !folder) return hr == E_NOINTERFACE || SUCCEEDED(hr) ? E_POINTER : hr;
    if (GetOutlookVersionLevel() < 0) DetectOutlookVersion(folder);
    LONG itemType = -1;
    folder->get_DefaultItemType(&itemType);
    m_nItemType = static_cast<int>(itemType);
    m_bRunError = FALSE;
    m_strLastError.Empty();
    BSTR id = nullptr;
    folder->get_EntryID(&id);
    const CString entryId(id ? id : L"");
    SysFreeString(id);
    ReadRunOptions(entryId);
    hr = ConnectSteps(folder, entryId, GetFolderSection(entryId));
    folder->Release();
    return hr;
}

HRESULT CDBInterface::ConnectSteps(IDispatch* folder, const CString& entryId, const CString& section) {
    CWinApp* app = AfxGetApp();
    const CString dataSource = app->GetProfileString(section, L"DataSource", L"");
    const CString table = app->GetProfileString(section, L"Table", L"");
    if (dataSource.IsEmpty() || table.IsEmpty()) {
        m_nItemType = -1;
        return S_FALSE;
    }
    const CString login = app->GetProfileString(section, L"Login", L"");
    const CString where = app->GetProfileString(section, L"WhereFilter", L"");
    VARIANT_BOOL ignoreForUpdates = app->GetProfileInt(section, L"UpdateIgnoreWhereFilter", 0) == 1 ? VARIANT_TRUE
                                                                                                   : VARIANT_FALSE;
    VARIANT_BOOL ignoreForDeletes = app->GetProfileInt(section, L"DeleteIgnoreWhereFilter", 0) == 1 ? VARIANT_TRUE
                                                                                                   : VARIANT_FALSE;
    const CString outlookFilter = app->GetProfileString(section, L"OutlookFilter", L"");
    CString error;
    HRESULT hr = S_OK;
    try {
        CString password;
        hr = ReadEncryptedPassword(section, password);
        if (FAILED(hr)) {
            IErrorInfo* info = nullptr;
            GetErrorInfo(0, &info);
            _com_raise_error(hr, info);
        }
        CString path = app->GetProfileString(section, L"FolderPath", L"");
        if (path.Left(8) != L"(Shared)") path = GetFolderPath(folder);
        CString folderText, connecting;
        folderText.Format(DBIText(IDS_DBI_FOLDER), path.GetString());
        connecting.Format(DBIText(IDS_DBI_CONNECTING), dataSource.GetString());
        StartProgress(FALSE, folderText);
        ReportPosition(0, nullptr);
        AddMessage(folderText, kRunInformation);
        AddMessage(connecting, kRunSuccess);
        if (!m_pItemhold) {
            m_pItemhold = CreateItemholdObject();
            if (!m_pItemhold) {
                m_nItemType = -1;
                return ReportError(CString(L"Please close Outlook and reinstall Orvantis. Error create COM object:") +
                                       ITEMHOLD_PROGID,
                                   E_FAIL);
            }
        }
        try {
            SendSettings();
        } catch (...) {
        }
        if (m_dwCookie == 0 && FAILED(AdviseItemEvents(m_pItemhold, &m_dwCookie, this))) m_dwCookie = 0;
        const int level = MessageLevel();
        _bstr_t userName(m_user.m_userName.GetString()), email(m_user.m_email.GetString());
        BSTR userArg = userName, emailArg = email;
        m_pItemhold->SetOutlookUser(&userArg, &emailArg);
        _bstr_t whereText(where.GetString());
        BSTR whereArg = whereText;
        m_pItemhold->SetWhereFilter(&whereArg, &ignoreForUpdates, &ignoreForDeletes);
        _bstr_t filterText(outlookFilter.GetString());
        BSTR filterArg = filterText;
        m_pItemhold->SetOutlookFilter(&filterArg);
        _bstr_t idText(entryId.GetString()), sourceText(dataSource.GetString()), tableText(table.GetString()),
            loginText(login.GetString()), passwordText(password.GetString());
        BSTR idArg = idText, sourceArg = sourceText, tableArg = tableText, loginArg = loginText,
             passwordArg = passwordText;
        hr = m_pItemhold->Connect(folder, &idArg, &sourceArg, &tableArg, &loginArg, &passwordArg, level);
        if (FAILED(hr)) {
            IErrorInfo* info = nullptr;
            GetErrorInfo(0, &info);
            _com_raise_error(hr, info);
        }
        return hr;
    } catch (const _com_error& e) {
        GetComErrorText(error, e, &hr);
    } catch (CException* e) {
        GetExceptionText(error, e, &hr, TRUE);
    }
    AddMessage(CString(L"Sync initialization error: ") + error, kRunError);
    m_nItemType = -1;
    return ReportError(error, hr);
}

BOOL CDBInterface::DisconnectRun(BOOL quiet) {
    if (!quiet && m_nItemType >= 0) AddMessageById(IDS_DBI_DISCONNECTING);
    ReleaseItemObject(TRUE);
    if (!quiet) AddMessage(CString(), kRunSuccess);
    m_nItemType = -1;
    if (m_bProgressInUse) runwindows::Send(runwindows::Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);
    if (!quiet && m_bStatusInUse) {
        if (m_bRunError && !m_strLastError.IsEmpty()) {
            runwindows::Post(runwindows::Kind::Status, WM_HIDE_CANCEL);
            runwindows::SetStatusText(m_strLastError, kRunError);
            m_strLastError.Empty();
        } else if (m_bKeepProgressOpen) {
            runwindows::Post(runwindows::Kind::Status, WM_HIDE_CANCEL);
        } else {
            CloseStatusWindow();
        }
    }
    if (m_bCloseProgress && !m_bRunError) CloseProgressWindow();
    return TRUE;
}

STDMETHODIMP CDBInterface::Disconnect() {
    DisconnectRun(FALSE);
    return S_OK;
}

STDMETHODIMP CDBInterface::SetOutlookUser(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) {
    m_user.m_userName = (bstrOutlookUser && *bstrOutlookUser) ? CString(*bstrOutlookUser) : CString();
    m_user.m_email = (bstrUserEmail && *bstrUserEmail) ? CString(*bstrUserEmail) : CString();
    return S_OK;
}
STDMETHODIMP CDBInterface::SetRunOutside(VARIANT_BOOL bRunningOutside, VARIANT_BOOL bNoAddin) {
    m_bRunningOutside = bRunningOutside == VARIANT_TRUE;
    m_bNoAddin = bNoAddin == VARIANT_TRUE;
    if (m_bRunningOutside && !m_bNoAddin)
        if (CLedgerlaneApp* app = GetLedgerlaneApp()) app->SetOwnerWindow(::FindWindowW(L"rctrl_renwnd32", nullptr));
    return S_OK;
}
