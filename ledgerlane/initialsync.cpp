#include "ledgerlane/initialsync.h"

#include "afx/winapp.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/storedpassword.h"
#include "framework/core/superapp.h"
#include "framework/core/utilities.h"
#include "ledgerlane/latebound.h"
#include "ledgerlane/ledgerlaneapp.h"

namespace {

constexpr UINT kIdsFolderEmpty = 33068;      // "Folder is empty."
constexpr UINT kIdsSearchStatus = 33060;     // "Press Escape to Abort:%d of %d %s"
constexpr UINT kIdsAlreadyLinked = 33066;    // "(%d already associated)"
constexpr UINT kIdsAssociated = 33067;       // "Press Escape to Abort: %d items associated"
constexpr UINT kIdsOutlookItem = 33064;      // "Outlook Item"
constexpr UINT kIdsRecordsFound = 33065;     // "Records Found"
constexpr int kFieldTexts = 7;               // texts per field of the item module's field list
constexpr int kMessageLevelSilent = 5;       // the item module shows nothing of its own

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// An owned BSTR argument: a text given in, or null for one the callee gives out.
class OwnedBstr {
public:
    explicit OwnedBstr(LPCTSTR text) : m_text(text ? SysAllocString(text) : nullptr) {}
    ~OwnedBstr() { SysFreeString(m_text); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR* operator&() { return &m_text; }
    CString Get() const { return m_text ? CString(m_text) : CString(); }

private:
    BSTR m_text;
};

void SetStatus(CWnd* status, const CString& text) {
    if (!status || !status->GetSafeHwnd()) return;
    status->SetWindowText(text);
    status->UpdateWindow();
}

// Name and value arrays as one map.
std::unique_ptr<CMapStringToString> PairUp(const VARIANT& names, const VARIANT& values) {
    auto map = std::make_unique<CMapStringToString>();
    CStringArray keys, texts;
    SafeArrayToStringArray(&names, keys);
    SafeArrayToStringArray(&values, texts);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) map->SetAt(keys[i], i < texts.GetSize() ? texts[i] : CString());
    return map;
}

// Whether an item still lies in the folder of that entry id (a deleted item lies elsewhere).
bool InFolder(IDispatch* item, const CString& folderId) {
    IDispatch* parent = nullptr;
    if (GetDispatchObject(item, L"Parent", &parent) != S_OK) return false;
    CString parentId;
    GetDispatchText(parent, L"EntryID", parentId);
    parent->Release();
    return !parentId.IsEmpty() && parentId == folderId;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCandidateInfo, CMapWordToString)

CCandidateInfo::CCandidateInfo(const CString& entryId) : m_strEntryID(entryId) {
    SetLinkedObject(new CMapWordToString);
}

BOOL CCandidateInfo::Offers(int index) const {
    CString text;
    const WORD key = static_cast<WORD>(index);
    return index >= 0 && Lookup(key, text) && KeyValues().Lookup(key, text);
}

void CCandidateInfo::AddCandidate(const CString& keyNames, const CString& keyValues,
                                  std::unique_ptr<CMapStringToString> record) {
    const WORD index = static_cast<WORD>(m_arrRecords.size());
    SetAt(index, keyNames);
    KeyValues().SetAt(index, keyValues);
    m_arrRecords.push_back(std::move(record));
}

CInitialSync::~CInitialSync() { Disconnect(); }

void CInitialSync::ShowFailure(HRESULT hr) {
    CString text;
    ReportComError(text, ComErrorOf(hr));
}

BOOL CInitialSync::StopRequested(const int* abort) {
    if (abort && *abort) return TRUE;
    CSuperApp* app = GetSuperApp();
    return app && app->IsBreakRequested();
}

CCandidateInfo* CInitialSync::CandidateOf(CGridBox& grid, int row) {
    if (row < 0 || row >= grid.GetCount()) return nullptr;
    auto* object = reinterpret_cast<CObject*>(grid.GetItemData(row));
    return object ? DYNAMIC_DOWNCAST(CCandidateInfo, object) : nullptr;
}

BOOL CInitialSync::Configure(IDispatch* folder, CStringArray* names, BOOL namesOnly) {
    if (folder != m_pFolder) {
        if (folder) folder->AddRef();
        if (m_pFolder) m_pFolder->Release();
        m_pFolder = folder;
    }
    CWinApp* app = AfxGetApp();
    if (!m_pFolder || !app) return FALSE;
    CString entryId;
    GetDispatchText(m_pFolder, L"EntryID", entryId);
    const CString section = GetFolderSection(entryId);
    const CString dataSource = app->GetProfileString(section, L"DataSource", L"");
    const CString table = app->GetProfileString(section, L"Table", L"");
    if (dataSource.IsEmpty() || table.IsEmpty()) return FALSE;
    CString password;
    try {
        password = ReadFolderLinkPassword(entryId);
    } catch (const _com_error& error) {
        CString text;
        ReportComError(text, error);
        return FALSE;
    }
    if (!m_pItemhold) {
        m_pItemhold = CreateItemholdObject();
        if (!m_pItemhold) return FALSE;
    }
    OwnedBstr id(entryId), source(dataSource), tableName(table);
    if (names) {
        m_arrLinkedFields.RemoveAll();
        VARIANT fields;
        VariantInit(&fields);
        VARIANT_BOOL ansi = VARIANT_FALSE;
        const HRESULT hr = m_pItemhold->GetOutlookFields(&id, &fields, &source, &tableName, &ansi, m_pFolder);
        if (FAILED(hr)) {
            VariantClear(&fields);
            ShowFailure(hr);
            return FALSE;
        }
        CStringArray flat;
        SafeArrayToStringArray(&fields, flat);
        VariantClear(&fields);
        for (INT_PTR i = 0; i + 2 < flat.GetSize(); i += kFieldTexts)
            if (!flat[i + 2].IsEmpty()) m_arrLinkedFields.Add(flat[i]);
        names->Copy(m_arrLinkedFields);
        if (namesOnly) return TRUE;
    }
    OwnedBstr user(m_userInfo.m_userName), email(m_userInfo.m_email);
    OwnedBstr where(app->GetProfileString(section, L"WhereFilter", L""));
    OwnedBstr filter(app->GetProfileString(section, L"OutlookFilter", L""));
    OwnedBstr login(app->GetProfileString(section, L"Login", L"")), secret(password);
    VARIANT_BOOL ignoreForUpdate = app->GetProfileInt(section, L"UpdateIgnoreWhereFilter", 0) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    VARIANT_BOOL ignoreForDelete = app->GetProfileInt(section, L"DeleteIgnoreWhereFilter", 0) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    HRESULT hr = m_pItemhold->SetOutlookUser(&user, &email);
    if (SUCCEEDED(hr)) hr = m_pItemhold->SetWhereFilter(&where, &ignoreForUpdate, &ignoreForDelete);
    if (SUCCEEDED(hr)) hr = m_pItemhold->SetOutlookFilter(&filter);
    if (SUCCEEDED(hr))
        hr = m_pItemhold->Connect(m_pFolder, &id, &source, &tableName, &login, &secret, kMessageLevelSilent);
    if (FAILED(hr)) {
        ShowFailure(hr);
        return FALSE;
    }
    return TRUE;
}

void CInitialSync::Disconnect() {
    if (m_pFolder) m_pFolder->Release();
    m_pFolder = nullptr;
    if (m_pItemhold) {
        m_pItemhold->Disconnect();
        m_pItemhold->Release();
    }
    m_pItemhold = nullptr;
}

BOOL CInitialSync::SearchCandidates(CGridBox& grid, CWnd* status, const CStringArray& columns, BOOL useWildcards,
                                    int* abort) {
    if (!m_pFolder || !m_pItemhold) return FALSE;
    grid.ResetContent();
    grid.SetFullRowSelection(TRUE);
    grid.SetExtendedStyle(grid.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    grid.SetContextMenuId(kContextMenuId);
    m_setSeenKeys.RemoveAll();
    CStringArray titles;
    titles.Add(Text(kIdsOutlookItem));
    titles.Add(Text(kIdsRecordsFound));
    titles.Append(columns);
    grid.SetColumns(titles);

    IDispatch* items = nullptr;
    VARIANT countValue;
    VariantInit(&countValue);
    if (GetDispatchObject(m_pFolder, L"Items", &items) != S_OK) return FALSE;
    GetDispatchProperty(items, L"Count", &countValue);
    const LONG count = countValue.vt == VT_I4 ? countValue.lVal : 0;
    VariantClear(&countValue);
    if (count < 1) {
        items->Release();
        SetStatus(status, Text(kIdsFolderEmpty));
        if (CSuperApp* app = GetSuperApp()) app->ShowInformationById(kIdsFolderEmpty);
        return TRUE;
    }
    VARIANT searchColumns;
    VariantInit(&searchColumns);
    StringArrayToVariant(columns, &searchColumns);
    HRESULT hr = m_pItemhold->SetSearchColsForFindCandidates(&searchColumns, useWildcards ? VARIANT_TRUE : VARIANT_FALSE);
    VariantClear(&searchColumns);
    if (FAILED(hr)) {
        items->Release();
        ShowFailure(hr);
        return FALSE;
    }

    int alreadyLinked = 0;
    BOOL ok = TRUE;
    for (LONG i = 1; i <= count && ok; ++i) {
        if (StopRequested(abort)) break;
        VARIANT index, itemValue;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        hr = CallDispatch(items, L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {index}, &itemValue);
        if (FAILED(hr) || itemValue.vt != VT_DISPATCH || !itemValue.pdispVal) {
            VariantClear(&itemValue);
            continue;
        }
        IDispatch* item = itemValue.pdispVal;
        CString entryId, subject;
        GetDispatchText(item, L"EntryID", entryId);
        GetDispatchText(item, L"Subject", subject);
        OwnedBstr keyNames(nullptr), keyValues(nullptr), error(nullptr);
        VARIANT itemFields, itemValues;
        VariantInit(&itemFields);
        VariantInit(&itemValues);
        int found = 0;
        hr = m_pItemhold->FindCandidates(item, &keyNames, &keyValues, &itemFields, &itemValues, &found, &error);
        if (FAILED(hr)) {
            ShowFailure(hr);
            ok = FALSE;
        } else if (found == 1) {
            // The item carries the key of a record already: that record is offered to no one.
            ++alreadyLinked;
            if (!m_setSeenKeys.Add(keyValues.Get())) WithdrawCandidateKey(grid, keyValues.Get());
        } else {
            auto info = std::make_unique<CCandidateInfo>(entryId);
            std::unique_ptr<CMapStringToString> itemMap = PairUp(itemFields, itemValues);
            POSITION pos = itemMap->GetStartPosition();
            while (pos) {
                CString name, value;
                itemMap->GetNextAssoc(pos, name, value);
                info->m_mapItemValues.SetAt(name, value);
            }
            int accepted = 0;
            while (found == 2 && accepted < kMaxCandidates) {
                OwnedBstr recordNames(nullptr), recordValues(nullptr);
                VARIANT fields, values;
                VariantInit(&fields);
                VariantInit(&values);
                VARIANT_BOOL more = VARIANT_FALSE;
                hr = m_pItemhold->GetNextCandidate(&recordNames, &recordValues, &fields, &values, &more);
                if (SUCCEEDED(hr) && more == VARIANT_TRUE && m_setSeenKeys.Add(recordValues.Get())) {
                    info->AddCandidate(recordNames.Get(), recordValues.Get(), PairUp(fields, values));
                    ++accepted;
                }
                VariantClear(&fields);
                VariantClear(&values);
                if (FAILED(hr)) {
                    ShowFailure(hr);
                    ok = FALSE;
                }
                if (FAILED(hr) || more != VARIANT_TRUE) break;
            }
            CStringArray cells;
            cells.Add(subject);
            CString countText;
            countText.Format(L"%d", accepted);
            cells.Add(error.Get().IsEmpty() ? countText : error.Get());
            if (accepted == 1) {
                info->m_nSelected = 0;
                for (INT_PTR c = 0; c < columns.GetSize(); ++c) {
                    CString value;
                    info->m_arrRecords[0]->Lookup(columns[c], value);
                    cells.Add(value);
                }
            }
            const int row = grid.AddRecordItemColumns(cells, info.get());
            if (row >= 0) info.release();  // the grid owns it now
            if (row >= 0) {
                grid.SetCurSel(row);
                grid.SetCheck(row, accepted == 1);
                grid.UpdateWindow();
            }
        }
        VariantClear(&itemFields);
        VariantClear(&itemValues);
        VariantClear(&itemValue);
        CString linkedText, statusText;
        linkedText.Format(Text(kIdsAlreadyLinked), alreadyLinked);
        statusText.Format(Text(kIdsSearchStatus), static_cast<int>(i), static_cast<int>(count), linkedText.GetString());
        SetStatus(status, statusText);
    }
    items->Release();
    return ok;
}

int CInitialSync::SelectCandidate(int row, int candidate, CGridBox& grid, BOOL checkRow) {
    CCandidateInfo* info = CandidateOf(grid, row);
    if (!info || !info->GetLinkedRecord()) return -1;
    if (candidate == info->m_nSelected) return row;
    const CMapStringToString* values = nullptr;
    if (candidate < 0 || candidate >= static_cast<int>(info->m_arrRecords.size()))
        candidate = -1;
    else
        values = info->m_arrRecords[static_cast<std::size_t>(candidate)].get();
    info->m_nSelected = candidate;
    CStringArray titles;
    grid.GetColumnNames(titles);
    for (INT_PTR column = 2; column < titles.GetSize(); ++column) {
        CString value;
        if (values) values->Lookup(titles[column], value);
        grid.SetItemText(row, static_cast<int>(column), value);
    }
    if (candidate == -1)
        grid.SetCheck(row, FALSE);
    else if (checkRow)
        grid.SetCheck(row, TRUE);
    return row;
}

int CInitialSync::FindCandidateRow(CGridBox& grid, const CString& keyValues, int& candidate) {
    for (int row = 0; row < grid.GetCount(); ++row) {
        CCandidateInfo* info = CandidateOf(grid, row);
        if (!info || !info->GetLinkedRecord()) continue;
        for (int j = 0; j < static_cast<int>(info->m_arrRecords.size()); ++j) {
            CString values;
            if (info->Offers(j) && info->KeyValues().Lookup(static_cast<WORD>(j), values) && values == keyValues) {
                candidate = j;
                return row;
            }
        }
    }
    return -1;
}

int CInitialSync::WithdrawCandidateKey(CGridBox& grid, const CString& keyValues) {
    int candidate = -1;
    const int row = FindCandidateRow(grid, keyValues, candidate);
    if (row < 0) return -1;
    CCandidateInfo* info = CandidateOf(grid, row);
    info->RemoveKey(static_cast<WORD>(candidate));
    info->KeyValues().RemoveKey(static_cast<WORD>(candidate));
    const int left = info->OfferedCount();
    if (candidate == info->m_nSelected) {
        if (left == 0) {
            info->m_arrRecords.clear();
            SelectCandidate(row, -1, grid, FALSE);
        } else {
            POSITION pos = info->GetStartPosition();
            WORD first = 0;
            CString names;
            info->GetNextAssoc(pos, first, names);
            SelectCandidate(row, first, grid, FALSE);
        }
    }
    CString count;
    count.Format(L"%d", left);
    grid.SetItemText(row, 1, count);
    return 0;
}

BOOL CInitialSync::AssociateChecked(CGridBox& grid, CWnd* status, int* abort) {
    if (!m_pFolder || !m_pItemhold) return FALSE;
    CString folderId;
    GetDispatchText(m_pFolder, L"EntryID", folderId);
    int associated = 0;
    CString statusText;
    for (int row = grid.GetCount() - 1; row >= 0; --row) {
        if (StopRequested(abort)) break;
        CCandidateInfo* info = CandidateOf(grid, row);
        CString keyNames, keyValues;
        const WORD selected = static_cast<WORD>(info ? info->m_nSelected : 0);
        if (!grid.GetCheck(row) || !info || info->m_nSelected < 0 || !info->Lookup(selected, keyNames) ||
            !info->KeyValues().Lookup(selected, keyValues))
            continue;
        IDispatch* item = nullptr;
        const HRESULT hr = GetFolderItem(m_pFolder, info->m_strEntryID, &item);
        if (hr == S_FALSE || (hr == S_OK && !InFolder(item, folderId))) {
            if (item) item->Release();
            continue;  // no such item in the folder any more (deleted, moved): the row stays
        }
        if (hr == S_OK) {
            OwnedBstr names(keyNames), values(keyValues);
            if (m_pItemhold->AssocCandidate(item, &names, &values) == S_OK) {
                grid.DeleteItem(row);
                grid.UpdateWindow();
                ++associated;
            }
            item->Release();
        }
        statusText.Format(Text(kIdsAssociated), associated);
        SetStatus(status, statusText);
    }
    statusText.Format(Text(kIdsAssociated), associated);
    SetStatus(status, statusText);
    return TRUE;
}
