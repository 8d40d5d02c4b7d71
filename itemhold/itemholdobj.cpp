// The Itemhold object: construction, registration and the configuration methods (see
// itemholdobj.h).
#include "itemhold/itemholdobj.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "afx/winapp.h"
#include "com/errorreport.h"
#include "framework/core/strhelpers.h"
#include "itemhold/itemhelpers.h"
#include "framework/core/foldersection.h"
#include "framework/core/utilities.h"
#include "registry/winreg.h"

namespace itemhold {

namespace {

#define ITEMHOLD_CLSID_TEXT L"{EFCA596C-A8C3-4737-93F4-CB1C5A4420F7}"

const orv::com::RegistryEntry kItemholdRegistry[] = {
    {0, ITEMHOLD_VERSION_PROGID, L"Itemhold Class"},
    {1, L"CLSID", ITEMHOLD_CLSID_TEXT},
    {0, ITEMHOLD_PROGID, L"Itemhold Class"},
    {1, L"CLSID", ITEMHOLD_CLSID_TEXT},
    {1, L"CurVer", ITEMHOLD_VERSION_PROGID},
    {0, L"CLSID", nullptr, orv::com::RegNoRemove},
    {1, ITEMHOLD_CLSID_TEXT, L"Itemhold Class", orv::com::RegForceRemove},
    {2, L"ProgID", ITEMHOLD_VERSION_PROGID},
    {2, L"VersionIndependentProgID", ITEMHOLD_PROGID},
    {2, L"Programmable", nullptr, orv::com::RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {3, L"ThreadingModel", L"Apartment", orv::com::RegValue},
    {2, L"TypeLib", L"{6F629D61-1358-45B4-8695-EFB2CB974D3D}"},
};

CString Text(const BSTR* text) { return text && *text ? CString(*text) : CString(); }

// The texts after the first of a group, joined with tabs.
CString JoinGroupTail(const CStringArray& items, INT_PTR first, INT_PTR count) {
    CString text;
    for (INT_PTR i = first + 1; i < first + count; ++i) {
        if (i > first + 1) text += L'\t';
        text += items[i];
    }
    return text;
}

// A text array as VT_ARRAY | VT_BSTR in the caller's VARIANT (left empty for no text).
void ReturnTexts(const CStringArray& texts, VARIANT* out) {
    VariantClear(out);
    StringArrayToVariant(texts, out);
}

}  // namespace

HRESULT CItemhold::UpdateRegistry(BOOL bRegister) {
    return orv::com::UpdateRegistryFromData(
        kItemholdRegistry, std::size(kItemholdRegistry),
        orv::com::ModulePathOf(reinterpret_cast<const void*>(&orv::com::ModuleLockCount)), bRegister);
}

// ---- life -----------------------------------------------------------------------------------

CItemhold::CItemhold() : m_fieldLinks(this), m_connection(this, FALSE) {
    m_runStart = m_runEnd = CTime::GetCurrentTime();
}

CItemhold::~CItemhold() {
    ReleaseSessionObjects();
    m_changeLogBlocked = FALSE;
    m_changedEntryIds.RemoveAll();
    m_addedEntryIds.RemoveAll();
    m_deletedEntryIds.RemoveAll();
    m_writeStamps.RemoveAll();
    // A changed key file is written however the object ends.
    m_keyStorage.Close();
}

void CItemhold::FinalRelease() { ReleaseSessionObjects(); }

void CItemhold::ReleaseSessionObjects() {
    if (m_pAddrBook) {
        m_pAddrBook->Release();
        m_pAddrBook = nullptr;
    }
    if (m_pMoveAfterSaveFolder) {
        m_pMoveAfterSaveFolder->Release();
        m_pMoveAfterSaveFolder = nullptr;
    }
    if (m_pNameSpace) {
        m_pNameSpace->Release();
        m_pNameSpace = nullptr;
    }
}

void CItemhold::StartRun(int messageLevel) {
    m_messageLevel = messageLevel;
    m_errorCount = 0;
    m_cancelled = 0;
    m_processedCount = 0;
    m_changeLogBlocked = FALSE;
    m_keyNamesTag = m_keyValuesTag = 0;
    m_runStart = CTime::GetCurrentTime();
    m_connected = 1;
}


HRESULT CItemhold::Guarded(const std::function<HRESULT()>& body) {
    try {
        return body();
    } catch (const _com_error& e) {
        try {
            return ReportComError(e);
        } catch (const _com_error&) {
            return e.Error();  // not even the report could be made (no memory)
        }
    } catch (CException* e) {
        HRESULT hr = E_UNEXPECTED;
        try {
            hr = ReportException(e);
        } catch (const _com_error& again) {
            hr = again.Error();
        }
        e->Delete();
        return hr;
    }
}

// ---- configuration --------------------------------------------------------------------------

STDMETHODIMP CItemhold::SetSettings(VARIANT* pbstrArraySettings) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrArraySettings) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        CStringArray settings;
        if (!ReadStringArray(pbstrArraySettings, settings, FALSE))
            return ReportErrorId(IDS_ITEMHOLD_ARRAY_CONVERSION, E_INVALIDARG);
        auto entry = [&settings](int position) -> CString {
            return position < settings.GetSize() ? settings[position] : CString();
        };
        static const ItemholdOption kFlags[] = {
            kOptNoPrivate,           kOptNoOutlookUpdate,        kOptNoDbUpdate,
            kOptDelOutlookItem,      kOptDelDbRecord,            kOptBlockDeleteConfirm,
            kOptBlockDbDeleteConfirm, kOptDeleteAllBeforeLoadAll, kOptDeleteAllBeforeStoreAll,
            kOptUpdateOnly,
        };
        for (ItemholdOption flag : kFlags) m_options[flag] = wcstol(entry(flag), nullptr, 10) == 1;
        if (kSettingsTimeoutPosition < settings.GetSize()) {
            // Kept as given, however long (beyond INT_MAX: INT_MAX); a negative count goes to the
            // connection above INT_MAX, which it reads as its default.
            const long seconds = wcstol(entry(kSettingsTimeoutPosition), nullptr, 10);
            m_connection.SetTimeout(seconds < 0 ? UINT_MAX : static_cast<unsigned>(std::min<long>(seconds, INT_MAX)));
        }
        return S_OK;
    });
}

STDMETHODIMP CItemhold::SetWhereFilter(BSTR* bstrWhere, VARIANT_BOOL* pbIgnoreForUpdates,
                                       VARIANT_BOOL* pbIgnoreForDeletes) {
    return Guarded([&]() -> HRESULT {
        m_whereFilter = Text(bstrWhere);
        if (pbIgnoreForUpdates) m_ignoreWhereForUpdates = *pbIgnoreForUpdates == VARIANT_TRUE;
        if (pbIgnoreForDeletes) m_ignoreWhereForDeletes = *pbIgnoreForDeletes == VARIANT_TRUE;
        return S_OK;
    });
}

STDMETHODIMP CItemhold::SetOutlookUser(BSTR* bstrOutlookUser, BSTR* bstrUserEmail) {
    return Guarded([&]() -> HRESULT {
        COutlookUserInfo user;
        user.m_userName = Text(bstrOutlookUser);
        user.m_email = Text(bstrUserEmail);
        m_connection.SetOutlookUser(user);
        return S_OK;
    });
}

STDMETHODIMP CItemhold::SetOutlookFilter(BSTR* bstrFilter) {
    return Guarded([&]() -> HRESULT {
        m_outlookFilter = Text(bstrFilter);
        return S_OK;
    });
}

STDMETHODIMP CItemhold::IsLinked(BSTR* pbstrFolderEntryID, VARIANT* pbLinked) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID || !pbLinked) return ReportErrorId(IDS_ITEMHOLD_NO_FOLDER_ID, E_INVALIDARG);
        CString keys;
        const CString id = Text(pbstrFolderEntryID);
        if (!id.IsEmpty()) keys = AfxGetApp()->GetProfileString(GetFolderSection(id), L"MandatoryKey", L"");
        VariantClear(pbLinked);
        pbLinked->vt = VT_BOOL;
        pbLinked->boolVal = keys.IsEmpty() ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    });
}

STDMETHODIMP CItemhold::DeleteFolderLink(BSTR* pbstrFolderEntryID) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID) return ReportErrorId(IDS_ITEMHOLD_NO_FOLDER_ID, E_INVALIDARG);
        const CString id = Text(pbstrFolderEntryID);
        if (id.IsEmpty()) return S_OK;
        // Only the one key of the folder below "Folders": an id that is a key path is refused.
        if (id.Find(L'\\') >= 0) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        HKEY root = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, GetProfileRegistryPath(), 0, KEY_ALL_ACCESS, &root) != ERROR_SUCCESS)
            return S_OK;
        RegDeleteTreeW(root, GetFolderSection(id));
        RegCloseKey(root);
        return S_OK;
    });
}

HRESULT CItemhold::WriteFolderValue(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    if (AfxGetApp()->WriteProfileString(section, key, value)) return S_OK;
    return ReportRegistryError(section, key, value);
}

STDMETHODIMP CItemhold::SetOutlookFields(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields, BSTR* pbstrDataSource,
                                         BSTR* pbstrTable, VARIANT_BOOL bAnsi) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID || !pbstrArrayFields || !pbstrTable)
            return ReportErrorId(IDS_ITEMHOLD_NO_FOLDER_ID, E_INVALIDARG);
        constexpr INT_PTR kGroup = 7;
        CStringArray fields;
        if (!ReadStringArray(pbstrArrayFields, fields, FALSE) || fields.GetSize() % kGroup != 0)
            return ReportErrorId(IDS_ITEMHOLD_ARRAY_CONVERSION, E_INVALIDARG);
        const CString section = GetFolderSection(Text(pbstrFolderEntryID));
        HRESULT hr = WriteFolderValue(section, L"DataSource", Text(pbstrDataSource));
        if (SUCCEEDED(hr)) hr = WriteFolderValue(section, L"ANSISQL", bAnsi == VARIANT_TRUE ? L"1" : L"0");
        if (SUCCEEDED(hr)) hr = WriteFolderValue(section, L"Table", Text(pbstrTable));
        if (FAILED(hr)) return hr;
        const CString linked = GetLinkedFieldsSection(section);
        CStringArray userDefined;
        for (INT_PTR first = 0; first < fields.GetSize(); first += kGroup) {
            const CString& name = fields[first];
            if (name.IsEmpty()) continue;
            const BOOL mapped = !fields[first + 1].IsEmpty();
            hr = WriteFolderValue(linked, name, mapped ? JoinGroupTail(fields, first, kGroup).GetString() : nullptr);
            if (FAILED(hr)) return hr;
            if (mapped && name.Find(L"(User Defined Type)") >= 0) userDefined.Add(name);
        }
        if (userDefined.GetSize() > 0) {
            CString names;
            JoinStrings(names, userDefined, L"\t");
            hr = WriteFolderValue(section, L"[Linked User Defined Fields]", names);
        }
        return hr;
    });
}

STDMETHODIMP CItemhold::SetPrimaryKeys(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID || !pbstrArrayFields) return ReportErrorId(IDS_ITEMHOLD_NO_FOLDER_ID, E_INVALIDARG);
        constexpr INT_PTR kGroup = 6;
        CStringArray keys;
        if (!ReadStringArray(pbstrArrayFields, keys, FALSE) || keys.GetSize() % kGroup != 0)
            return ReportErrorId(IDS_ITEMHOLD_ARRAY_CONVERSION, E_INVALIDARG);
        const CString section = GetFolderSection(Text(pbstrFolderEntryID));
        const CString keySection = GetMandatoryKeySection(section);
        CStringArray columns;
        for (INT_PTR first = 0; first < keys.GetSize(); first += kGroup) {
            const BOOL described = !keys[first + 1].IsEmpty();
            HRESULT hr = WriteFolderValue(keySection, keys[first],
                                          described ? JoinGroupTail(keys, first, kGroup).GetString() : nullptr);
            if (FAILED(hr)) return hr;
            columns.Add(keys[first]);
        }
        CString list;
        JoinStrings(list, columns, L"\t");
        return WriteFolderValue(section, L"MandatoryKey", list);
    });
}

STDMETHODIMP CItemhold::GetDefinitionPrimaryKeys(BSTR* pbstrFolderEntryID, VARIANT* pbstrArrayFields,
                                                 BSTR* pbstrDataSource, BSTR* pbstrTable) {
    return Guarded([&]() -> HRESULT {
        if (!pbstrFolderEntryID || !pbstrArrayFields || !pbstrDataSource || !pbstrTable)
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        const CString section = GetFolderSection(Text(pbstrFolderEntryID));
        CWinApp* app = AfxGetApp();
        if (app->GetProfileString(section, L"DataSource", L"").CompareNoCase(Text(pbstrDataSource)) != 0 ||
            app->GetProfileString(section, L"Table", L"").CompareNoCase(Text(pbstrTable)) != 0)
            return S_OK;
        CStringArray list;
        for (INT_PTR i = 0; i < m_fieldLinks.GetSize(); ++i) {
            const CDB_FieldLink* link = m_fieldLinks.GetLink(i);
            if (!link->m_mandatory && !link->m_key) continue;
            CString number;
            list.Add(link->m_columnName);
            number.Format(L"%d", link->m_sqlType);
            list.Add(number);
            number.Format(L"%d", link->m_columnSize);
            list.Add(number);
            list.Add(link->m_newValueStatement);
            number.Format(L"%d", link->m_mandatory);
            list.Add(number);
            number.Format(L"%d", link->m_key);
            list.Add(number);
        }
        ReturnTexts(list, pbstrArrayFields);
        return S_OK;
    });
}

STDMETHODIMP CItemhold::IsReadOnlyField(BSTR* bstrField, VARIANT_BOOL* pbReadOnly) {
    return Guarded([&]() -> HRESULT {
        if (!bstrField || !pbReadOnly) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        const CDB_FieldLink* link = m_fieldLinks.FindByOutlookField(Text(bstrField));
        *pbReadOnly = link && m_fieldLinks.IsReadOnlyLink(link) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// ---- error handler of the connection --------------------------------------------------------

HRESULT CItemhold::ReportError(LPCTSTR text, HRESULT hr) { return AtlReportError(CLSID_Itemhold, text, GUID_NULL, hr); }

HRESULT CItemhold::CheckResult(HRESULT hr) {
    if (SUCCEEDED(hr)) return hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    throw _com_error(hr, info, false);
}

int CItemhold::ShowMessage(LPCTSTR text) { return ShowError(text); }

}  // namespace itemhold
