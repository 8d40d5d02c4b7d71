// Helper process of the message-store tests. Usage:
//   orv_mapi_helper dump <profile> <out-file>
//       writes the dump of the profile's default store (mapi_dump.h) to <out-file>.
//   orv_mapi_helper add <profile> <folder-entryid-hex> <subject>
//   orv_mapi_helper modify <profile> <message-entryid-hex> <subject>
//   orv_mapi_helper delete <profile> <folder-entryid-hex> <message-entryid-hex>
//   orv_mapi_helper save-loop <profile> <message-entryid-hex> <ready-file>
//       saves the message again and again, each time with a new generation number in
//       its subject, body, importance and attachment; creates <ready-file> after the
//       first save; runs until killed.
// Exit 0 on success, 2 on any failure.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/mapi/mapi_dump.h"

namespace {
using namespace mapidump;

IMAPISession* Logon(const std::string& profile) {
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS};
    if (FAILED(MAPIInitialize(&init))) return nullptr;
    IMAPISession* s = nullptr;
    if (FAILED(orv::mapi::test::Logon(profile, &s))) return nullptr;
    return s;
}

template <class T>
T* Open(IMAPISession* s, const std::string& hex) {
    std::vector<BYTE> eid = Unhex(hex);
    ULONG type = 0;
    T* obj = nullptr;
    if (FAILED(s->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                            MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(&obj))))
        return nullptr;
    return obj;
}

bool SetSubject(IMAPIProp* p, const std::string& subject) {
    std::wstring w(subject.begin(), subject.end());
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = w.data();
    return SUCCEEDED(HrSetOneProp(p, &v));
}

int SaveLoop(IMAPISession* s, const std::string& hex, const std::string& ready) {
    for (long gen = 1;; ++gen) {
        IMessage* m = Open<IMessage>(s, hex);
        if (!m) return 2;
        std::wstring subject = L"gen " + std::to_wstring(gen);
        std::wstring body(20000, L'x');
        body += subject;
        SPropValue v[3] = {};
        v[0].ulPropTag = PR_SUBJECT_W;
        v[0].Value.lpszW = subject.data();
        v[1].ulPropTag = PR_BODY_W;
        v[1].Value.lpszW = body.data();
        v[2].ulPropTag = PR_IMPORTANCE;
        v[2].Value.l = gen;
        if (FAILED(m->SetProps(3, v, nullptr))) return 2;
        // Replace the attachment with one that carries the generation too.
        IMAPITable* at = nullptr;
        if (FAILED(m->GetAttachmentTable(0, &at))) return 2;
        SizedSPropTagArray(1, cols) = {1, {PR_ATTACH_NUM}};
        LPSRowSet rows = nullptr;
        if (FAILED(HrQueryAllRows(at, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows))) return 2;
        for (ULONG i = 0; i < rows->cRows; ++i)
            m->DeleteAttach(static_cast<ULONG>(rows->aRow[i].lpProps[0].Value.l), 0, nullptr, 0);
        FreeProws(rows);
        at->Release();
        IAttach* a = nullptr;
        ULONG num = 0;
        if (FAILED(m->CreateAttach(nullptr, 0, &num, &a))) return 2;
        std::string data(50000, static_cast<char>('A' + gen % 26));
        data += std::to_string(gen);
        SPropValue av[2] = {};
        av[0].ulPropTag = PR_ATTACH_DATA_BIN;
        av[0].Value.bin.cb = static_cast<ULONG>(data.size());
        av[0].Value.bin.lpb = reinterpret_cast<LPBYTE>(data.data());
        av[1].ulPropTag = PR_ATTACH_METHOD;
        av[1].Value.l = ATTACH_BY_VALUE;
        if (FAILED(a->SetProps(2, av, nullptr)) || FAILED(a->SaveChanges(0))) return 2;
        a->Release();
        if (FAILED(m->SaveChanges(FORCE_SAVE))) return 2;
        m->Release();
        if (gen == 1) std::ofstream(ready) << "ready";
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string cmd = argv[1];
    IMAPISession* s = Logon(argv[2]);
    if (!s) return 2;
    int rc = 2;
    if (cmd == "dump" && argc == 4) {
        std::ofstream(argv[3]) << DumpStore(s);
        rc = 0;
    } else if (cmd == "add" && argc == 5) {
        IMAPIFolder* f = Open<IMAPIFolder>(s, argv[3]);
        IMessage* m = nullptr;
        if (f && SUCCEEDED(f->CreateMessage(nullptr, 0, &m)) && SetSubject(m, argv[4]) && SUCCEEDED(m->SaveChanges(0)))
            rc = 0;
        if (m) m->Release();
        if (f) f->Release();
    } else if (cmd == "modify" && argc == 5) {
        IMessage* m = Open<IMessage>(s, argv[3]);
        if (m && SetSubject(m, argv[4]) && SUCCEEDED(m->SaveChanges(0))) rc = 0;
        if (m) m->Release();
    } else if (cmd == "delete" && argc == 5) {
        IMAPIFolder* f = Open<IMAPIFolder>(s, argv[3]);
        std::vector<BYTE> eid = Unhex(argv[4]);
        SBinary bin{static_cast<ULONG>(eid.size()), eid.data()};
        ENTRYLIST list{1, &bin};
        if (f && f->DeleteMessages(&list, 0, nullptr, 0) == S_OK) rc = 0;
        if (f) f->Release();
    } else if (cmd == "save-loop" && argc == 5) {
        rc = SaveLoop(s, argv[3], argv[4]);
    }
    s->Logoff(0, 0, 0);
    s->Release();
    MAPIUninitialize();
    return rc;
}
