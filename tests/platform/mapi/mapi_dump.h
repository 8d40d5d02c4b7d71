// Shared by the store tests and their helper program: a text dump of everything a
// profile's default store holds (folders, every message byte for byte, named properties),
// and small conveniences around entry ids.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"

namespace mapidump {

inline std::string Hex(const std::vector<BYTE>& b) {
    std::wstring w(b.size() * 2 + 1, L'\0');
    HexFromBin(const_cast<LPBYTE>(b.data()), static_cast<int>(b.size()), w.data());
    w.resize(b.size() * 2);
    return std::string(w.begin(), w.end());
}

inline std::vector<BYTE> Unhex(const std::string& s) {
    std::wstring w(s.begin(), s.end());
    std::vector<BYTE> out(s.size() / 2);
    if (!FBinFromHex(w.data(), out.data())) return {};
    return out;
}

inline std::vector<BYTE> Bin(const SPropValue& v) { return std::vector<BYTE>(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb); }

// All rows of a table with the given columns.
inline std::vector<std::vector<BYTE>> EntryIds(IMAPITable* table) {
    std::vector<std::vector<BYTE>> out;
    SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
    LPSRowSet rows = nullptr;
    if (FAILED(HrQueryAllRows(table, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows))) return out;
    for (ULONG i = 0; i < rows->cRows; ++i) out.push_back(Bin(rows->aRow[i].lpProps[0]));
    FreeProws(rows);
    return out;
}

inline void DumpFolder(IMAPIFolder* folder, const std::string& path, std::string& out) {
    for (ULONG assoc : {0u, ULONG(MAPI_ASSOCIATED)}) {
        LPMAPITABLE table = nullptr;
        if (FAILED(folder->GetContentsTable(assoc | MAPI_UNICODE, &table))) {
            out += "contents failed\n";
            return;
        }
        for (auto& eid : EntryIds(table)) {
            ULONG type = 0;
            IMessage* msg = nullptr;
            if (FAILED(folder->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                                         0, &type, reinterpret_cast<LPUNKNOWN*>(&msg)))) {
                out += "open failed\n";
                continue;
            }
            out += path + (assoc ? " assoc " : " msg ") + Hex(eid) + " " + Hex(orv::mapi::test::SnapshotBytes(msg)) + "\n";
            msg->Release();
        }
        table->Release();
    }
    LPMAPITABLE sub = nullptr;
    if (FAILED(folder->GetHierarchyTable(0, &sub))) return;
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
    LPSRowSet rows = nullptr;
    if (SUCCEEDED(HrQueryAllRows(sub, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows))) {
        for (ULONG i = 0; i < rows->cRows; ++i) {
            std::vector<BYTE> eid = Bin(rows->aRow[i].lpProps[0]);
            std::wstring name = rows->aRow[i].lpProps[1].Value.lpszW;
            ULONG type = 0;
            IMAPIFolder* child = nullptr;
            if (SUCCEEDED(folder->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()),
                                            &IID_IMAPIFolder, 0, &type, reinterpret_cast<LPUNKNOWN*>(&child)))) {
                DumpFolder(child, path + "/" + std::string(name.begin(), name.end()), out);
                child->Release();
            }
        }
        FreeProws(rows);
    }
    sub->Release();
}

// The whole default store of a session as text.
inline std::string DumpStore(IMAPISession* session) {
    std::string out;
    IMsgStore* store = nullptr;
    if (FAILED(orv::mapi::test::OpenDefaultStore(session, &store))) return "no store";
    IMAPIFolder* root = nullptr;
    if (SUCCEEDED(orv::mapi::test::OpenStandardFolder(store, orv::mapi::test::Folder::Root, &root))) {
        DumpFolder(root, "", out);
        root->Release();
    }
    LPSPropTagArray tags = nullptr;
    ULONG count = 0;
    LPMAPINAMEID* names = nullptr;
    if (SUCCEEDED(store->GetNamesFromIDs(&tags, nullptr, 0, &count, &names))) {
        for (ULONG i = 0; i < count; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "named %04X %08X kind %u ", PROP_ID(tags->aulPropTag[i]),
                          names[i]->lpguid->Data1, names[i]->ulKind);
            out += line;
            if (names[i]->ulKind == MNID_STRING) {
                std::wstring n = names[i]->Kind.lpwstrName;
                out += std::string(n.begin(), n.end());
            } else {
                out += std::to_string(names[i]->Kind.lID);
            }
            out += "\n";
        }
        MAPIFreeBuffer(tags);
        MAPIFreeBuffer(names);
    }
    store->Release();
    return out;
}

}  // namespace mapidump
