// MAPISendMail: the mail goes into the default store's Outbox; its mail window through the
// mail dialog sink.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/textconv.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/simplemapi.h"
#include "ui/answersink.h"

namespace {

using MailDialogState = orv::ui::AnswerSink<bool, orv::MailDialogRecord, orv::MailDialogSink::Handler>;

MailDialogState& MailState() {
    static MailDialogState* state = new MailDialogState;  // lives until exit, used from any thread
    return *state;
}

std::wstring Wide(LPSTR s) { return s ? orv::Utf8ToWide(s) : std::wstring(); }

// Splits "TYPE:address" into its parts ("SMTP" when there is no prefix).
void SplitAddress(const std::wstring& text, std::wstring& type, std::wstring& address) {
    size_t colon = text.find(L':');
    bool prefix = colon != std::wstring::npos && colon > 0 && text.find(L'@') > colon;
    type = prefix ? text.substr(0, colon) : L"SMTP";
    address = prefix ? text.substr(colon + 1) : text;
}

struct Releaser {
    IUnknown* p;
    ~Releaser() {
        if (p) p->Release();
    }
};

ULONG Store(IMAPIFolder* outbox, lpMapiMessage msg) {
    IMessage* m = nullptr;
    if (FAILED(outbox->CreateMessage(nullptr, 0, &m))) return MAPI_E_FAILURE;
    Releaser rm{m};
    std::wstring subject = Wide(msg->lpszSubject), body = Wide(msg->lpszNoteText);
    std::wstring cls = msg->lpszMessageType && *msg->lpszMessageType ? Wide(msg->lpszMessageType) : L"IPM.Note";
    std::vector<SPropValue> props(4);
    props[0].ulPropTag = PR_SUBJECT_W;
    props[0].Value.lpszW = subject.data();
    props[1].ulPropTag = PR_BODY_W;
    props[1].Value.lpszW = body.data();
    props[2].ulPropTag = PR_MESSAGE_CLASS_W;
    props[2].Value.lpszW = cls.data();
    props[3].ulPropTag = PR_MESSAGE_FLAGS;
    props[3].Value.l = MSGFLAG_UNSENT | MSGFLAG_SUBMIT | MSGFLAG_READ | MSGFLAG_FROMME;
    std::wstring senderName, senderType, senderAddress;
    if (msg->lpOriginator) {
        senderName = Wide(msg->lpOriginator->lpszName);
        SplitAddress(Wide(msg->lpOriginator->lpszAddress), senderType, senderAddress);
        SPropValue v[3] = {};
        v[0].ulPropTag = PR_SENDER_NAME_W;
        v[0].Value.lpszW = senderName.data();
        v[1].ulPropTag = PR_SENDER_ADDRTYPE_W;
        v[1].Value.lpszW = senderType.data();
        v[2].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
        v[2].Value.lpszW = senderAddress.data();
        props.insert(props.end(), v, v + 3);
    }
    if (FAILED(m->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr))) return MAPI_E_FAILURE;

    if (msg->nRecipCount) {
        if (!msg->lpRecips) return MAPI_E_INVALID_RECIPS;
        LPADRLIST list = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(msg->nRecipCount)), reinterpret_cast<LPVOID*>(&list)) != S_OK)
            return MAPI_E_INSUFFICIENT_MEMORY;
        list->cEntries = 0;
        ULONG rc = SUCCESS_SUCCESS;
        for (ULONG i = 0; i < msg->nRecipCount && rc == SUCCESS_SUCCESS; ++i) {
            const MapiRecipDesc& r = msg->lpRecips[i];
            if (r.ulRecipClass != MAPI_TO && r.ulRecipClass != MAPI_CC && r.ulRecipClass != MAPI_BCC) {
                rc = MAPI_E_BAD_RECIPTYPE;
                break;
            }
            std::wstring name = Wide(r.lpszName), type, address;
            SplitAddress(Wide(r.lpszAddress), type, address);
            if (address.empty()) address = name;
            if (name.empty()) name = address;
            if (name.empty()) {
                rc = MAPI_E_INVALID_RECIPS;
                break;
            }
            std::vector<BYTE> eid = orv::mapi::MakeOneOffEntryID(name, type, address);
            LPSPropValue v = nullptr;
            if (MAPIAllocateBuffer(5 * sizeof(SPropValue), reinterpret_cast<LPVOID*>(&v)) != S_OK) {
                rc = MAPI_E_INSUFFICIENT_MEMORY;
                break;
            }
            auto text = [&](ULONG tag, const std::wstring& s, SPropValue& out) {
                LPVOID mem = nullptr;
                MAPIAllocateMore(static_cast<ULONG>((s.size() + 1) * sizeof(wchar_t)), v, &mem);
                std::memcpy(mem, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
                out.ulPropTag = tag;
                out.Value.lpszW = static_cast<LPWSTR>(mem);
            };
            text(PR_DISPLAY_NAME_W, name, v[0]);
            text(PR_ADDRTYPE_W, type, v[1]);
            text(PR_EMAIL_ADDRESS_W, address, v[2]);
            v[3].ulPropTag = PR_RECIPIENT_TYPE;
            v[3].Value.l = static_cast<LONG>(r.ulRecipClass);
            LPVOID mem = nullptr;
            MAPIAllocateMore(static_cast<ULONG>(eid.size()), v, &mem);
            std::memcpy(mem, eid.data(), eid.size());
            v[4].ulPropTag = PR_ENTRYID;
            v[4].Value.bin = SBinary{static_cast<ULONG>(eid.size()), static_cast<LPBYTE>(mem)};
            list->aEntries[list->cEntries++] = ADRENTRY{0, 5, v};
        }
        if (rc == SUCCESS_SUCCESS && FAILED(m->ModifyRecipients(MODRECIP_ADD, list))) rc = MAPI_E_FAILURE;
        FreePadrlist(list);
        if (rc != SUCCESS_SUCCESS) return rc;
    }

    for (ULONG i = 0; i < msg->nFileCount; ++i) {
        if (!msg->lpFiles || !msg->lpFiles[i].lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
        const MapiFileDesc& f = msg->lpFiles[i];
        std::ifstream in(f.lpszPathName, std::ios::binary);
        if (!in) return MAPI_E_ATTACHMENT_NOT_FOUND;
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        std::wstring fileName = f.lpszFileName && *f.lpszFileName
                                    ? Wide(f.lpszFileName)
                                    : orv::Utf8ToWide(std::filesystem::path(f.lpszPathName).filename().string());
        std::wstring path = Wide(f.lpszPathName);
        IAttach* a = nullptr;
        ULONG num = 0;
        if (FAILED(m->CreateAttach(nullptr, 0, &num, &a))) return MAPI_E_FAILURE;
        Releaser ra{a};
        SPropValue v[5] = {};
        v[0].ulPropTag = PR_ATTACH_METHOD;
        v[0].Value.l = ATTACH_BY_VALUE;
        v[1].ulPropTag = PR_ATTACH_DATA_BIN;
        v[1].Value.bin = SBinary{static_cast<ULONG>(data.size()), reinterpret_cast<LPBYTE>(data.data())};
        v[2].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
        v[2].Value.lpszW = fileName.data();
        v[3].ulPropTag = PR_DISPLAY_NAME_W;
        v[3].Value.lpszW = fileName.data();
        v[4].ulPropTag = PR_RENDERING_POSITION;
        v[4].Value.l = static_cast<LONG>(f.nPosition);
        if (FAILED(a->SetProps(5, v, nullptr)) || FAILED(a->SaveChanges(0))) return MAPI_E_ATTACHMENT_WRITE_FAILURE;
    }
    SPropValue when{};
    when.ulPropTag = PR_CLIENT_SUBMIT_TIME;
    GetSystemTimeAsFileTime(&when.Value.ft);
    m->SetProps(1, &when, nullptr);
    return FAILED(m->SaveChanges(0)) ? MAPI_E_FAILURE : SUCCESS_SUCCESS;
}
// The person's answer to the mail window: true sends.
bool AskMailDialog(const MapiMessage& message) {
    orv::MailDialogRecord record;
    record.subject = Wide(message.lpszSubject);
    record.text = Wide(message.lpszNoteText);
    for (ULONG i = 0; message.lpRecips && i < message.nRecipCount; ++i) {
        const MapiRecipDesc& r = message.lpRecips[i];
        record.recipients.push_back(Wide(r.lpszAddress && *r.lpszAddress ? r.lpszAddress : r.lpszName));
    }
    for (ULONG i = 0; message.lpFiles && i < message.nFileCount; ++i) record.files.push_back(Wide(message.lpFiles[i].lpszPathName));
    bool answer = false;
    orv::MailDialogSink::Handler handler;
    if (MailState().Take(answer, handler)) {
        record.sent = answer;
    } else if (std::optional<bool> given = handler ? handler(record) : std::nullopt) {
        record.sent = *given;
    } else {
        record.unattended = true;
    }
    if (MailState().Add(record) && record.unattended)
        std::fprintf(stderr, "[mail] \"%s\": nobody answered, discarded\n", orv::WideToUtf8(record.subject).c_str());
    return record.sent;
}

}  // namespace

namespace orv {

void MailDialogSink::ScriptAnswers(std::initializer_list<bool> answers) { MailState().Script(answers); }
std::size_t MailDialogSink::PendingAnswers() { return MailState().Pending(); }
void MailDialogSink::SetHandler(Handler handler) { MailState().SetHandler(std::move(handler)); }
std::vector<MailDialogRecord> MailDialogSink::Shown() { return MailState().Shown(); }
void MailDialogSink::Reset() { MailState().Reset(); }
void MailDialogSink::SetEcho(bool echo) { MailState().SetEcho(echo); }

}  // namespace orv

ULONG MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage lpMessage, FLAGS flFlags, ULONG) {
    if (!lpMessage) return MAPI_E_INVALID_MESSAGE;
    if ((flFlags & MAPI_DIALOG) && !AskMailDialog(*lpMessage)) return MAPI_USER_ABORT;
    MAPIINIT_0 init{MAPI_INIT_VERSION, 0};
    if (FAILED(MAPIInitialize(&init))) return MAPI_E_FAILURE;
    ULONG rc = MAPI_E_LOGON_FAILURE;
    IMAPISession* session = nullptr;
    if (SUCCEEDED(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_USE_DEFAULT | MAPI_NEW_SESSION | MAPI_UNICODE, &session))) {
        rc = MAPI_E_FAILURE;
        IMsgStore* store = nullptr;
        LPMAPITABLE table = nullptr;
        if (SUCCEEDED(session->GetMsgStoresTable(0, &table))) {
            SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DEFAULT_STORE}};
            LPSRowSet rows = nullptr;
            if (SUCCEEDED(HrQueryAllRows(table, LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows))) {
                for (ULONG i = 0; i < rows->cRows && !store; ++i) {
                    const SPropValue* v = rows->aRow[i].lpProps;
                    if (v[1].ulPropTag == PR_DEFAULT_STORE && v[1].Value.b)
                        session->OpenMsgStore(0, v[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(v[0].Value.bin.lpb),
                                              nullptr, MDB_NO_DIALOG | MAPI_BEST_ACCESS, &store);
                }
                FreeProws(rows);
            }
            table->Release();
        }
        if (store) {
            LPSPropValue outboxId = nullptr;
            IMAPIFolder* outbox = nullptr;
            ULONG type = 0;
            if (SUCCEEDED(HrGetOneProp(store, PR_IPM_OUTBOX_ENTRYID, &outboxId)) &&
                SUCCEEDED(store->OpenEntry(outboxId->Value.bin.cb, reinterpret_cast<LPENTRYID>(outboxId->Value.bin.lpb),
                                           &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type,
                                           reinterpret_cast<LPUNKNOWN*>(&outbox)))) {
                rc = Store(outbox, lpMessage);
                outbox->Release();
            }
            MAPIFreeBuffer(outboxId);
            store->Release();
        }
        session->Logoff(0, 0, 0);
        session->Release();
    }
    MAPIUninitialize();
    return rc;
}
