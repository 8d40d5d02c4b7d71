// The Itemhold object's connection to its folder link: Connect (the link's settings, the
// database connection, the field links, the key file, the table record, the move-after-save
// folder and the attachment links), Disconnect (key file written, end statement, summary)
// and GetOutlookFields (see itemholdobj.h).
#include <cwchar>
#include <utility>

#include "afx/winapp.h"
#include "com/errorreport.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/utilities.h"
#include "framework/data/dynwhereparam.h"
#include "framework/data/ovsqlobject.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/keycache.h"
#include "framework/outlook/mapiitems.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/olversion.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapiitems.h"
#include "itemhold/standardfields.h"
#include "mapi/mapitags.h"

namespace itemhold {

namespace {

constexpr DISPID kDispGetFolderFromID = 0x2108;  // _NameSpace.GetFolderFromID
constexpr UINT kHtmlBodyFieldId = 1120;
constexpr DISPID kDispInspectors = 0x11A;   // _Application.Inspectors
constexpr DISPID kDispCurrentItem = 0x2102; // _Inspector.CurrentItem
constexpr DISPID kDispDisplay = 0x2104;     // _Inspector.Display
constexpr wchar_t kNoDataSource[] = L"The folder link names no data source.";

// "Data source "<name>"" of a link's data source.
CString DataSourceNamed(const CString& dataSource) { return L"Data source \"" + dataSource + L"\""; }

CString Text(const BSTR* text) { return text && *text ? CString(*text) : CString(); }

CString Profile(LPCTSTR section, LPCTSTR name) { return AfxGetApp()->GetProfileString(section, name, L""); }
int ProfileInt(LPCTSTR section, LPCTSTR name) { return static_cast<int>(AfxGetApp()->GetProfileInt(section, name, 0)); }

// The local date and time of a moment as the locale writes it.
CString LocalTimeText(const CTime& moment) { return moment.Format(L"%c"); }

}  // namespace

CString FindUnresolvedOwnerPlaceholder(const CString& text, const CExchangeFolderInfo& owner) {
    const std::pair<const wchar_t*, const CString*> values[] = {
        {L"{EXCHANGE_FOLDER_OWNER}", &owner.m_ownerName},
        {L"{EXCHANGE_FOLDER_OWNER_ENTRYID}", &owner.m_ownerEntryId},
        {L"{EXCHANGE_FOLDER_OWNER_EMAIL}", &owner.m_email},
        {L"{EXCHANGE_FOLDER_USER_NAME}", &owner.m_userName},
    };
    for (const auto& [placeholder, value] : values)
        if (value->IsEmpty() && text.Find(placeholder) >= 0) return placeholder;
    return CString();
}

namespace {

}  // namespace

CString FolderText(MAPIFolder* folder, HRESULT (STDMETHODCALLTYPE MAPIFolder::*getter)(BSTR*)) {
    BSTR value = nullptr;
    const HRESULT hr = (folder->*getter)(&value);
    if (FAILED(hr)) _com_issue_errorex(hr, folder, IID_MAPIFolder);
    CString text = value ? CString(value) : CString();
    SysFreeString(value);
    return text;
}

void ParseConflictResolution(const CString& list, int values[3]) {
    int position = 0;
    for (int entry = 0; entry < 3; ++entry) {
        values[entry] = 0;
        if (position < 0) continue;
        const int comma = list.Find(L',', position);
        const CString part = comma >= 0 ? list.Mid(position, comma - position) : list.Mid(position);
        values[entry] = static_cast<int>(wcstol(part, nullptr, 10));
        position = comma >= 0 ? comma + 1 : -1;
    }
}

CString DisconnectSummaryText(const CTime& start, const CTime& end, int items) {
    const long seconds = static_cast<long>((end - start).GetTotalSeconds());
    const int minutes = static_cast<int>(seconds / 60), rest = static_cast<int>(seconds % 60);
    const CString startText = LocalTimeText(start), endText = LocalTimeText(end);
    CString pattern, text;
    if (seconds < 1 || items < 1) {
        pattern.LoadString(IDS_ITEMHOLD_DISCONNECTED);
        text.Format(pattern, minutes, rest, startText.GetString(), endText.GetString(), items);
    } else {
        pattern.LoadString(IDS_ITEMHOLD_DISCONNECTED_RATE);
        CString rate;
        rate.Format(L"%ld", static_cast<long>(items / seconds));
        text.Format(pattern, minutes, rest, startText.GetString(), endText.GetString(), items, rate.GetString());
    }
    return text;
}

void CItemhold::ReadConflictResolution(LPCTSTR section) {
    int values[3];
    ParseConflictResolution(Profile(section, L"ConflictResolution"), values);
    m_useLastModificationTime = values[0];
    m_conflictResolution = values[1];
    m_ignoreEqualTimes = values[2];
}

// The placeholders of a text replaced by the connection's user and folder values.
void CItemhold::ExpandPlaceholders(CString& text) {
    if (text.Find(L'{') < 0) return;
    CString login, userName;
    m_connection.GetDatabaseUser(login, userName);
    CDynWhereParam params;
    params.SetParams(login, userName, m_connection.GetOutlookUserInfo(), m_connection.GetFolderInfo());
    COVSQLObject* sql = m_connection.GetSQLObject();
    params.Replace(text, sql && sql->UsesBackslashEscapes());
}

HRESULT CItemhold::CreateRecordObject(CDB_FieldLinkArray& links, BOOL attachment) {
    auto* main = dynamic_cast<CDynamicPersistentObject*>(m_connection.GetRecord());
    if (attachment && !main) return E_FAIL;
    auto* record = dynamic_cast<CDynamicPersistentObject*>(
        m_connection.GetTableRecord(links.m_table, links.m_ansiQuoting, attachment));
    if (!record) return E_FAIL;
    const CString section = GetFolderSection(links.m_folderId);
    if (attachment) {
        record->ReadAttachmentSettings(section);
        if (m_nItemType == 2 && GetOutlookVersionLevel() > 1) record->SetContactPictureMode(TRUE);
    }
    BOOL numbered = FALSE;
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        const CDB_FieldLink* link = links.GetLink(i);
        if (link->m_columnName.IsEmpty()) continue;
        CDynamicFieldInformation* field =
            record->AddField(link->m_columnName, link->m_sqlType, static_cast<UINT>(link->m_columnSize),
                             link->m_mandatory, link->m_key);
        if (!field) continue;
        if (attachment) {
            field->SetFieldLink(link);
            field->SetMapiTag(link->m_mapiTag);
            CString statement = link->m_newValueStatement;
            ExpandPlaceholders(statement);
            field->SetNewValueStatement(statement);
            field->SetOutlookFieldId(link->m_fieldId);
            CString preset;
            GetSessionFieldValue(preset, static_cast<UINT>(link->m_fieldId), this);
            field->SetPresetText(preset);
            if (link->m_mapiTag == PR_ATTACH_NUM) {
                field->SetPrimaryKey(TRUE);
                numbered = TRUE;
            }
            continue;
        }
        if (!field->IsLongData()) continue;
        const BOOL htmlBody = link->m_fieldId == static_cast<int>(kHtmlBodyFieldId);
        const BOOL rtfBody = link->m_mapiTag != 0 && link->m_outlookFieldName == L"RTFBody";
        if (htmlBody || rtfBody) field->SetBodyField(TRUE);
    }
    if (!attachment) return S_OK;
    // A failed attachment record is dropped again: the run goes on without one.
    const auto fail = [&](HRESULT hr) {
        main->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, nullptr);
        return hr;
    };
    if (!numbered) return fail(ShowErrorId(IDS_ITEMHOLD_NO_ATTACHMENT_NUMBER) ? E_FAIL : E_ABORT);
    if (!ShowStatusId(IDS_ITEMHOLD_ATTACHMENTS_CONNECTING)) return fail(E_ABORT);
    CString error;
    if (!main->ApplyParentMappings(section, error) ||
        !main->ConnectAttachmentTable(m_connection.GetDataSource(), m_connection.GetLogin(), L"", section, error))
        return fail(ShowErrorId(IDS_ITEMHOLD_ATTACHMENTS_CONNECT_FAILED, error) ? E_FAIL : E_ABORT);
    return S_OK;
}

HRESULT CItemhold::SetFolderNames(MAPIFolder* folder) {
    CString fullPath;
    if (GetOutlookVersionLevel() >= 1) {
        fullPath = FolderText(folder, &MAPIFolder::get_FolderPath);
        m_strFolderName = FolderText(folder, &MAPIFolder::get_Name);
    } else {
        fullPath = m_strFolderName = FolderText(folder, &MAPIFolder::get_Name);
    }
    if (CExchangeFolderInfo* info = GetFolderInfo()) info->m_folderPath = fullPath;
    try {
        // The owner comes from the store of the folder the run was given, through that
        // folder's own session: looked up again by its entry id alone (in a running Outlook or
        // the default profile) it may not be found in a profile that is not the default one.
        ::CMAPIItems items(folder, FALSE);
        IMsgStore* store = items.GetStore();
        m_connection.SetFolderOwnerStore(store);
        if (store) store->Release();
    } catch (const _com_error& e) {
        CString text;
        GetComErrorText(text, e, nullptr);
        ShowErrorId(IDS_ITEMHOLD_DYNAMIC_PARAM, text);
    } catch (CException* e) {
        CString text;
        GetExceptionText(text, e, nullptr);
        e->Delete();
        ShowErrorId(IDS_ITEMHOLD_DYNAMIC_PARAM, text);
    }
    auto* record = dynamic_cast<CDynamicPersistentObject*>(m_connection.GetRecord());
    using Getter = const CString& (::CDynamicPersistentObject::*)() const;
    using Setter = void (::CDynamicPersistentObject::*)(LPCTSTR);
    const std::pair<Getter, Setter> shared[] = {
        {&::CDynamicPersistentObject::GetInsertCommand, &::CDynamicPersistentObject::SetInsertCommand},
        {&::CDynamicPersistentObject::GetUpdateCommand, &::CDynamicPersistentObject::SetUpdateCommand},
        {&::CDynamicPersistentObject::GetDeleteCommand, &::CDynamicPersistentObject::SetDeleteCommand},
    };
    // An owner value that the filter or a statement names but that could not be found would be
    // replaced by nothing: Owner = '{EXCHANGE_FOLDER_OWNER_EMAIL}' would select other rows.
    CStringArray texts;
    texts.Add(m_whereFilter);
    if (record) {
        for (const auto& [get, set] : shared) texts.Add((record->*get)());
        texts.Add(record->GetStartCommand());
        texts.Add(record->GetEndCommand());
    }
    for (INT_PTR i = 0; i < m_fieldLinks.GetSize(); ++i) texts.Add(m_fieldLinks.GetLink(i)->m_newValueStatement);
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        const CString placeholder = FindUnresolvedOwnerPlaceholder(texts[i], *m_connection.GetFolderInfo());
        if (placeholder.IsEmpty()) continue;
        CString text;
        text.Format(L"The owner of the linked folder has no value for %s, which the link's WHERE filter or SQL "
                    L"statements name: the link is not run without it.",
                    placeholder.GetString());
        return ReportErrorText(text, E_FAIL);
    }
    try {
        m_connection.SetWhereFilter(m_whereFilter);
    } catch (const _com_error& e) {
        // A filter of blanks only has been emptied and reported: the run goes on without one.
        if (m_whereFilter.IsEmpty() || !IsBlankText(m_whereFilter) || !m_connection.GetWhereFilter().IsEmpty()) throw;
        CString text;
        GetComErrorText(text, e, nullptr);
        if (!ShowError(text)) return E_ABORT;
    }
    if (!record) return S_OK;
    for (const auto& [get, set] : shared) {
        CString text = (record->*get)();
        ExpandPlaceholders(text);
        (record->*set)(text);
    }
    CString start = record->GetStartCommand(), end = record->GetEndCommand();
    ExpandPlaceholders(start);
    ExpandPlaceholders(end);
    record->SetStartCommand(start);
    record->SetEndCommand(end);
    return S_OK;
}

BOOL CItemhold::ExecuteStartEndSQL(BOOL start) {
    auto* record = dynamic_cast<CDynamicPersistentObject*>(m_connection.GetRecord());
    if (!record || m_errorCount > 0 || m_cancelled) return TRUE;
    CString statement = start ? record->GetStartCommand() : record->GetEndCommand();
    if (IsBlankText(statement)) return TRUE;
    if (!ShowStatus(start ? L"Executing Start SQL statement" : L"Executing End SQL statement")) return FALSE;
    try {
        CRowsArray rows;
        return m_connection.ExecuteQuery(&statement, rows, 0) == S_OK;
    } catch (const _com_error& e) {
        ReportComError(e);
        return FALSE;  // a failed statement is a failure, whatever the report answered
    }
}

HRESULT CItemhold::ConnectSteps(IDispatch* pMapiFolder, const CString& entryId, CString dataSource,
                                const CString& table, CString login, CString password, const CString& section) {
    MAPIFolder* folder = nullptr;
    if (!pMapiFolder ||
        FAILED(pMapiFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder))) || !folder)
        _com_issue_error(E_POINTER);
    struct FolderRef {
        MAPIFolder* p;
        ~FolderRef() { p->Release(); }
    } folderRef{folder};

    // The field catalogue and the folder names depend on the Outlook version: the folder's
    // Application.Version when no one has told it yet.
    if (GetOutlookVersionLevel() == -1) DetectOutlookVersion(folder);
    LONG itemType = 0;
    HRESULT hr = folder->get_DefaultItemType(&itemType);
    if (FAILED(hr)) _com_issue_error(hr);
    m_nItemType = static_cast<int>(itemType);
    m_fieldLinks.m_folderItemType = m_nItemType;
    IDispatch* nameSpace = nullptr;
    hr = folder->get_Session(&nameSpace);
    if (FAILED(hr)) _com_issue_error(hr);
    if (m_pNameSpace) m_pNameSpace->Release();
    m_pNameSpace = nameSpace;
    const CString storeId = FolderText(folder, &MAPIFolder::get_StoreID);
    VariantClear(&m_vStoreId);
    m_vStoreId.vt = VT_BSTR;
    m_vStoreId.bstrVal = SysAllocString(storeId);
    if (!m_vStoreId.bstrVal) _com_issue_error(E_OUTOFMEMORY);

    m_connection.Disconnect();
    PrepareFolderMapi(folder);

    // Without a data source the driver manager would connect to its default one: another
    // database, whose rows the run would read, write or delete.
    if (IsBlankText(dataSource)) {
        CString text;
        text.LoadString(IDS_ITEMHOLD_CANT_CONNECT);
        return ReportErrorText(text + L" " + kNoDataSource, E_FAIL);
    }
    // A database that cannot be reached (a server that is down, a data source that does not
    // exist, a refused login) is said so, naming the link's data source, before the driver's
    // text: not only the failed call.
    HRESULT connected = E_FAIL;
    CString driverText;
    try {
        connected = m_connection.Connect(dataSource, login, password, FALSE, FALSE);
    } catch (const _com_error& e) {
        GetComErrorText(driverText, e);
    }
    if (connected != S_OK) {
        CString text;
        text.LoadString(IDS_ITEMHOLD_CANT_CONNECT);
        text += L" " + DataSourceNamed(dataSource);
        if (!driverText.IsEmpty()) text += L":\n" + driverText;
        return ReportErrorText(text, E_FAIL);
    }
    if (!ShowStatusId(IDS_ITEMHOLD_CONNECTED)) return E_ABORT;

    CString error;
    folder->AddRef();  // LoadLinks releases the folder it is given
    if (!m_fieldLinks.LoadLinks(dataSource, table, error, folder, FALSE)) return E_FAIL;

    CString keyError;
    // A lost key file is started from nothing only on a yes (an unattended run stops here).
    if (!m_keyStorage.Open(section, keyError, FALSE, [this](const CString& question) { return AskYesNo(question); })) {
        ShowError(keyError);
        return AtlReportError(CLSID_Itemhold, keyError.GetString(), GUID_NULL, E_FAIL);
    }
    if (CMapEntry2KeyCache* cache = m_keyStorage.GetCache()) {
        if (!ShowInfo(L"Using file storage:" + cache->GetKeyFileName())) return E_ABORT;
        if (CDB_FieldLink* modified = m_fieldLinks.FindByOutlookField(L"LastModificationTime"))
            modified->m_trackWrites = 0;
    }
    m_fieldLinks.RemoveUnlinked();
    if (CreateRecordObject(m_fieldLinks, FALSE) != S_OK) return E_FAIL;

    auto* record = dynamic_cast<CDynamicPersistentObject*>(m_connection.GetRecord());
    if (!record) return S_OK;
    // A table the database does not have, or a linked column it no longer has, fails here
    // with its text, not at the first run.
    CString tableError;
    if (!record->TryTable(record->GetSQLObject(), tableError)) return ReportErrorText(tableError, E_FAIL);
    record->SetInsertCommand(Profile(section, L"InsertSQLCmd"));
    record->SetUpdateCommand(Profile(section, L"UpdateSQLCmd"));
    record->SetDeleteCommand(Profile(section, L"DeleteSQLCmd"));
    record->SetStartCommand(Profile(section, L"StartSQLCmd"));
    record->SetEndCommand(Profile(section, L"EndSQLCmd"));
    record->SetLiteralAffixes(Profile(section, L"UnicodePrefix"), Profile(section, L"UnicodePostfix"));
    hr = SetFolderNames(folder);
    if (hr != S_OK) return hr;

    if (!m_deleteAfterSave) {
        const CString moveFolderId = Profile(section, L"MoveAfterSaveFolderId");
        if (!moveFolderId.IsEmpty()) {
            const CString moveStoreId = Profile(section, L"MoveAfterSaveStoreId");
            if (moveFolderId == entryId && moveStoreId == storeId)
                return ReportErrorText(L"Invalid MoveTo Folder,can't move items to itself, Fix: GoTo Orvantis "
                                       L"Config->Database->Right Click folder->Advanced->Move...",
                                       E_FAIL);
            m_moveAfterSaveFolderPath = Profile(section, L"MoveAfterSaveFolderPath");
            IDispatch* target = nullptr;
            try {
                COleDispatcher ns(m_pNameSpace, FALSE);
                VARIANT store;
                VariantInit(&store);
                store.vt = VT_BSTR;
                store.bstrVal = SysAllocString(moveStoreId);
                try {
                    ns.Invoke(kDispGetFolderFromID, DISPATCH_METHOD, VT_DISPATCH, &target, VTS_BSTR VTS_VARIANT,
                              moveFolderId.GetString(), &store);
                } catch (...) {
                    VariantClear(&store);
                    throw;
                }
                VariantClear(&store);
            } catch (CException* e) {
                e->Delete();
                target = nullptr;
            } catch (const _com_error&) {
                target = nullptr;
            }
            if (!target) {
                CString text;
                text.Format(L"Invalid MoveTo Folder %s.  Fix: GoTo Orvantis Config->Database->Right Click "
                            L"folder->Advanced->Move...",
                            m_moveAfterSaveFolderPath.GetString());
                return ReportErrorText(text, E_FAIL);
            }
            if (m_pMoveAfterSaveFolder) m_pMoveAfterSaveFolder->Release();
            m_pMoveAfterSaveFolder = target;
        }
    }

    CDB_FieldLinkArray attachmentLinks(this);
    attachmentLinks.m_folderItemType = m_nItemType;
    attachmentLinks.SetFolderID(entryId + L"\\Attachments");
    BOOL attachments = FALSE;
    const BOOL loaded = attachmentLinks.LoadAttachmentLinks(attachments);
    m_connection.SetAttachments(attachments);
    if (loaded && attachments && CreateRecordObject(attachmentLinks, TRUE) != S_OK) {
        if (!ShowWarningId(IDS_ITEMHOLD_ATTACHMENTS_IGNORED)) return E_ABORT;
        m_connection.SetAttachments(FALSE);
    }
    RememberOpenInspectors(folder);
    return S_OK;
}

// The items of the linked folder open in an inspector; a failure ends the walk with what was found.
void CItemhold::RememberOpenInspectors(MAPIFolder* folder) {
    m_openItems.RemoveAll();
    if (!folder || ProfileInt(GetAdminOptionsSection(), L"BlockInspectorRefresh") == 1) return;
    try {
        const CString folderId = FolderText(folder, &MAPIFolder::get_EntryID);
        IDispatch* application = nullptr;
        if (FAILED(folder->get_Application(&application))) return;
        COleDispatcher app(application);
        IDispatch* list = nullptr;
        app.InvokeHelper(kDispInspectors, DISPATCH_PROPERTYGET, VT_DISPATCH, &list, nullptr);
        COleDispatcher inspectors(list);
        const LONG count = CollectionCount(inspectors);
        for (LONG i = 1; i <= count; ++i) {
            COleDispatcher inspector(CollectionItem(inspectors, i));
            IDispatch* current = nullptr;
            inspector.InvokeHelper(kDispCurrentItem, DISPATCH_PROPERTYGET, VT_DISPATCH, &current, nullptr);
            COutlookItemWrapper item(this);
            item.AttachDispatch(current);
            if (!item.m_lpDispatch) continue;
            const CString entryId = item.GetEntryID();
            if (entryId.IsEmpty()) continue;
            COleDispatcher parent(ItemGetParentFolder(item.m_lpDispatch));
            if (!parent.m_lpDispatch) continue;
            auto* parentFolder = static_cast<MAPIFolder*>(parent.m_lpDispatch);
            if (FolderText(parentFolder, &MAPIFolder::get_EntryID) == folderId) m_openItems.SetAt(entryId, L"");
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// The items the load refreshed while they were open (the entry's value is the EntryID) are
// shown again in an inspector; when that fails, the item itself is displayed.
void CItemhold::RedisplayRefreshedItems() {
    POSITION position = m_openItems.GetStartPosition();
    while (position) {
        CString key, entryId;
        m_openItems.GetNextAssoc(position, key, entryId);
        if (entryId.IsEmpty()) continue;
        COutlookItemWrapper item(this);
        BOOL retry = FALSE;
        try {
            item.AttachDispatch(GetItemFromID(m_pNameSpace, entryId, m_vStoreId));
            COleDispatcher inspector(ItemGetInspector(item.m_lpDispatch));
            if (inspector.m_lpDispatch) {
                item.ReleaseDispatch();
                inspector.InvokeHelper(kDispDisplay, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
            }
        } catch (const _com_error&) {
            retry = TRUE;
        } catch (CException* e) {
            e->Delete();
            retry = TRUE;
        }
        if (!retry) continue;
        ShowWarning(L"Can't reopen inspector, Retry");
        item.ReleaseDispatch();
        try {
            item.AttachDispatch(GetItemFromID(m_pNameSpace, entryId, m_vStoreId));
            item.Display();
        } catch (const _com_error&) {
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_openItems.RemoveAll();
}

STDMETHODIMP CItemhold::Connect(IDispatch* pMapiFolder, BSTR* pbstrFolderEntryID, BSTR* pbstrDataSource,
                                BSTR* pbstrTable, BSTR* pbstrLogin, BSTR* pbstrPassword, int iTypeOfMessages) {
    if (!pbstrFolderEntryID) return Guarded([&] { return ReportErrorId(IDS_ITEMHOLD_NO_FOLDER_ID, E_INVALIDARG); });
    StartRun(iTypeOfMessages);
    m_runEnd = m_runStart;
    if (m_pNameSpace) {
        m_pNameSpace->Release();
        m_pNameSpace = nullptr;
    }
    const CString entryId = Text(pbstrFolderEntryID);
    m_fieldLinks.SetFolderID(entryId);
    const CString section = GetFolderSection(entryId);
    return Guarded([&]() -> HRESULT {
        if (Profile(section, L"MandatoryKey").IsEmpty())
            return ReportErrorId(IDS_ITEMHOLD_NOT_LINKED, E_FAIL);
        static_cast<CItemholdApp*>(AfxGetApp())->ReadDebugFlag();
        m_deleteAfterSave = ProfileInt(section, L"DeleteAfterSave") == 1;
        m_submitAfterInsert = ProfileInt(section, L"SubmitAfterInsert") == 1;
        m_submitAfterUpdate = ProfileInt(section, L"SubmitAfterUpdate") == 1;
        ReadConflictResolution(section);
        m_changedEntryIds.RemoveAll();
        m_addedEntryIds.RemoveAll();
        m_deletedEntryIds.RemoveAll();
        m_writeStamps.RemoveAll();
        m_openItems.RemoveAll();
        HRESULT hr = E_FAIL;
        try {
            hr = ConnectSteps(pMapiFolder, entryId, Text(pbstrDataSource), Text(pbstrTable), Text(pbstrLogin),
                              Text(pbstrPassword), section);
        } catch (...) {
            CloseAfterFailedConnect();
            throw;
        }
        if (hr != S_OK) CloseAfterFailedConnect();
        return hr;
    });
}

// A Connect that failed leaves no database connection, key file or move target open; what a
// Disconnect reports of the run stays.
void CItemhold::CloseAfterFailedConnect() {
    m_connection.Disconnect();
    m_keyStorage.Close();
    if (m_pMoveAfterSaveFolder) {
        m_pMoveAfterSaveFolder->Release();
        m_pMoveAfterSaveFolder = nullptr;
    }
}

STDMETHODIMP CItemhold::Disconnect() {
    return Guarded([&]() -> HRESULT {
        if (!m_keyStorage.Close() || !m_keyStorage.GetErrorText().IsEmpty()) {
            ShowError(m_keyStorage.GetErrorText());
        }
        if (m_pMoveAfterSaveFolder) {
            m_pMoveAfterSaveFolder->Release();
            m_pMoveAfterSaveFolder = nullptr;
        }
        RedisplayRefreshedItems();
        ExecuteStartEndSQL(FALSE);
        try {
            if (m_pNameSpace) {
                m_pNameSpace->Release();
                m_pNameSpace = nullptr;
            }
            VariantClear(&m_vStoreId);
            m_connection.Disconnect();
            FinalRelease();
        } catch (const _com_error& e) {
            return ReportComError(e);
        }
        if (m_connected) {
            m_runEnd = CTime::GetCurrentTime();
            if (m_messageLevel != 5) ShowInfo(DisconnectSummaryText(m_runStart, m_runEnd, m_processedCount));
        }
        return S_OK;
    });
}

STDMETHODIMP CItemhold::GetOutlookFields(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                         BSTR* pbstrTable, VARIANT_BOOL* bAnsi, IDispatch* pMapiFolder) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID || !pbstrArrayFields || !pbstrDataSource || !pbstrTable || !bAnsi)
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        MAPIFolder* folder = nullptr;
        if (pMapiFolder &&
            FAILED(pMapiFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder))))
            folder = nullptr;
        if (folder && GetOutlookVersionLevel() == -1) DetectOutlookVersion(folder);
        m_fieldLinks.SetFolderID(Text(pbstrFolderEntryID));
        CString error;
        if (!m_fieldLinks.LoadLinks(Text(pbstrDataSource), Text(pbstrTable), error, folder, TRUE))
            return ReportErrorId(IDS_ITEMHOLD_FIELDS_NOT_LOADED, E_FAIL);
        *bAnsi = m_fieldLinks.m_ansiQuoting ? VARIANT_TRUE : VARIANT_FALSE;
        CStringArray list;
        for (INT_PTR i = 0; i < m_fieldLinks.GetSize(); ++i) {
            const CDB_FieldLink* link = m_fieldLinks.GetLink(i);
            if (link->m_outlookFieldName.IsEmpty()) continue;
            CString number;
            list.Add(link->m_outlookFieldName);
            number.Format(L"%d", link->m_outlookFieldType);
            list.Add(number);
            list.Add(link->m_columnName);
            number.Format(L"%d", link->m_sqlType);
            list.Add(number);
            number.Format(L"%d", link->m_columnSize);
            list.Add(number);
            list.Add(link->m_utcValues ? link->m_conversion + L"[UTC_DB_VALUES]" : link->m_conversion);
            list.Add(link->m_outlookFieldText);
        }
        VariantClear(pbstrArrayFields);
        StringArrayToVariant(list, pbstrArrayFields);
        return S_OK;
    });
}

}  // namespace itemhold
