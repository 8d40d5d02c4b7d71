// Test support for the emulated store.
#include "mapi/mapitest.h"

#include <atomic>

#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/objects.h"

namespace orv::mapi::test {

namespace {
std::atomic<int> g_tableBurst{static_cast<int>(TableBurst::Rows)};
}  // namespace

void SetTableBurstReport(TableBurst report) { g_tableBurst.store(static_cast<int>(report)); }
TableBurst GetTableBurstReport() { return static_cast<TableBurst>(g_tableBurst.load()); }
using namespace core;

HRESULT CreateFileProfile(const std::string& name) {
    std::shared_ptr<Profile> p;
    return OpenProfile(name, true, p);
}

HRESULT CreateMemoryProfile(const std::string& name) {
    if (!IsValidProfileName(name)) return MAPI_E_INVALID_PARAMETER;
    try {
        core::CreateMemoryProfile(name);
    } catch (const StoreError& e) {
        return e.hr;
    }
    return S_OK;
}

void DropMemoryProfile(const std::string& name) { core::DropMemoryProfile(name); }

std::string ProfileFilePath(const std::string& name) { return ProfilePath(name); }

HRESULT AddStore(const std::string& profile, const std::wstring& name, ULONG supportMask, bool publicStore,
                 std::vector<BYTE>* storeEntryId) {
    std::shared_ptr<Profile> p;
    HRESULT hr = OpenProfile(profile, false, p);
    if (FAILED(hr)) return hr;
    try {
        StoreInfo info = p->CreateStore(name, supportMask, publicStore);
        if (storeEntryId) *storeEntryId = p->EntryId(info.guid, kStore, info.id);
    } catch (const StoreError& e) {
        return e.hr;
    }
    return S_OK;
}

HRESULT SetLongTermIdColumn(const std::string& profile, const std::vector<BYTE>& storeEntryId, bool supplied) {
    GUID guid;
    int kind = 0;
    std::int64_t id = 0;
    if (FAILED(Profile::ParseEntryId(storeEntryId.data(), static_cast<ULONG>(storeEntryId.size()), guid, kind, id)) ||
        kind != kStore)
        return MAPI_E_INVALID_ENTRYID;
    std::shared_ptr<Profile> p;
    HRESULT hr = OpenProfile(profile, false, p);
    if (FAILED(hr)) return hr;
    try {
        auto info = p->StoreByGuid(guid);
        if (!info || !p->SetLongTermIds(info->id, supplied)) return MAPI_E_NOT_FOUND;
    } catch (const StoreError& e) {
        return e.hr;
    }
    return S_OK;
}

HRESULT Logon(const std::string& profile, IMAPISession** session) {
    std::wstring wide(profile.begin(), profile.end());
    return MAPILogonEx(0, wide.data(), nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_UNICODE, session);
}

HRESULT OpenDefaultStore(IMAPISession* session, IMsgStore** store) {
    if (!session || !store) return MAPI_E_INVALID_PARAMETER;
    *store = nullptr;
    LPMAPITABLE table = nullptr;
    HRESULT hr = session->GetMsgStoresTable(0, &table);
    if (FAILED(hr)) return hr;
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DEFAULT_STORE}};
    LPSRowSet rows = nullptr;
    hr = HrQueryAllRows(table, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows);
    table->Release();
    if (FAILED(hr)) return hr;
    hr = MAPI_E_NOT_FOUND;
    for (ULONG i = 0; i < rows->cRows; ++i) {
        const SPropValue* v = rows->aRow[i].lpProps;
        if (v[1].ulPropTag == PR_DEFAULT_STORE && v[1].Value.b) {
            hr = session->OpenMsgStore(0, v[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(v[0].Value.bin.lpb), nullptr,
                                       MDB_NO_DIALOG | MAPI_BEST_ACCESS, store);
            break;
        }
    }
    FreeProws(rows);
    return hr;
}

HRESULT OpenStandardFolder(IMsgStore* store, Folder folder, IMAPIFolder** out) {
    if (!store || !out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    ULONG type = 0;
    if (folder == Folder::Root)
        return store->OpenEntry(0, nullptr, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(out));
    if (folder == Folder::Inbox) {
        ULONG cb = 0;
        LPENTRYID eid = nullptr;
        HRESULT hr = store->GetReceiveFolder(nullptr, 0, &cb, &eid, nullptr);
        if (FAILED(hr)) return hr;
        hr = store->OpenEntry(cb, eid, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(out));
        MAPIFreeBuffer(eid);
        return hr;
    }
    ULONG tag = 0;
    switch (folder) {
        case Folder::IpmSubtree: tag = PR_IPM_SUBTREE_ENTRYID; break;
        case Folder::Outbox: tag = PR_IPM_OUTBOX_ENTRYID; break;
        case Folder::SentItems: tag = PR_IPM_SENTMAIL_ENTRYID; break;
        case Folder::DeletedItems: tag = PR_IPM_WASTEBASKET_ENTRYID; break;
        case Folder::Calendar: tag = PR_IPM_APPOINTMENT_ENTRYID; break;
        case Folder::Contacts: tag = PR_IPM_CONTACT_ENTRYID; break;
        case Folder::Tasks: tag = PR_IPM_TASK_ENTRYID; break;
        case Folder::Notes: tag = PR_IPM_NOTE_ENTRYID; break;
        case Folder::Journal: tag = PR_IPM_JOURNAL_ENTRYID; break;
        case Folder::Drafts: tag = PR_IPM_DRAFTS_ENTRYID; break;
        default: return MAPI_E_INVALID_PARAMETER;
    }
    LPSPropValue v = nullptr;
    HRESULT hr = HrGetOneProp(store, tag, &v);
    if (FAILED(hr)) return hr;
    hr = store->OpenEntry(v->Value.bin.cb, reinterpret_cast<LPENTRYID>(v->Value.bin.lpb), &IID_IMAPIFolder,
                          MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(out));
    MAPIFreeBuffer(v);
    return hr;
}

std::vector<BYTE> EntryIdOf(IMAPIProp* object) {
    std::vector<BYTE> out;
    LPSPropValue v = nullptr;
    if (object && SUCCEEDED(HrGetOneProp(object, PR_ENTRYID, &v)))
        out.assign(v->Value.bin.lpb, v->Value.bin.lpb + v->Value.bin.cb);
    MAPIFreeBuffer(v);
    return out;
}

std::vector<BYTE> SnapshotBytes(IMessage* message) {
    MessageData data;
    if (!message || !MessageDataOf(message, data)) return {};
    return EncodeMessage(data);
}

void SetDefaultProfileName(const std::string& name) { SetDefaultProfileOverride(name); }

}  // namespace orv::mapi::test
