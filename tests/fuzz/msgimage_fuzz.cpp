// A message kept in a storage image, as an attachment row's binary column holds an embedded
// message: the image opened as a storage, the message opened on it, its properties,
// recipients and attachments read, and the message compared by content with itself and
// copied into a new message in memory.
#include <vector>

#include "mapi/imessage.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/storage.h"
#include "fuzz_support.h"

namespace {

void ReadTable(IMAPITable* table) {
    LPSRowSet rows = nullptr;
    if (SUCCEEDED(HrQueryAllRows(table, nullptr, nullptr, nullptr, 0, &rows))) FreeProws(rows);
}

void ReadMessage(IMessage* message, int depth) {
    ULONG count = 0;
    LPSPropValue props = nullptr;
    if (SUCCEEDED(message->GetProps(nullptr, MAPI_UNICODE, &count, &props))) MAPIFreeBuffer(props);
    IMAPITable* table = nullptr;
    if (SUCCEEDED(message->GetRecipientTable(MAPI_UNICODE, &table))) {
        ReadTable(table);
        table->Release();
    }
    if (FAILED(message->GetAttachmentTable(MAPI_UNICODE, &table))) return;
    LPSRowSet rows = nullptr;
    SizedSPropTagArray(1, columns) = {1, {PR_ATTACH_NUM}};
    if (SUCCEEDED(HrQueryAllRows(table, reinterpret_cast<LPSPropTagArray>(&columns), nullptr, nullptr, 0, &rows))) {
        for (ULONG i = 0; i < rows->cRows && i < 8; ++i) {
            IAttach* attach = nullptr;
            if (FAILED(message->OpenAttach(static_cast<ULONG>(rows->aRow[i].lpProps[0].Value.l), nullptr, 0, &attach)))
                continue;
            IMessage* embedded = nullptr;
            if (depth < 3 &&
                SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0,
                                               reinterpret_cast<LPUNKNOWN*>(&embedded)))) {
                ReadMessage(embedded, depth + 1);
                embedded->Release();
            }
            attach->Release();
        }
        FreeProws(rows);
    }
    table->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ILockBytes* bytes = orv::CreateMemoryLockBytes(std::vector<BYTE>(data, data + size));
    IStorage* storage = nullptr;
    LPMSGSESS session = nullptr;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)) &&
        SUCCEEDED(OpenIMsgSession(MAPIGetDefaultMalloc(), 0, &session))) {
        IMessage* message = nullptr;
        if (SUCCEEDED(OpenIMsgOnIStg(session, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                                     MAPIGetDefaultMalloc(), nullptr, storage, nullptr, 0, 0, &message))) {
            ReadMessage(message, 0);
            if (!orv::mapi::SameMessageContent(message, message)) __builtin_trap();
            ILockBytes* copyBytes = orv::CreateMemoryLockBytes({});
            IStorage* copyStorage = nullptr;
            IMessage* copy = nullptr;
            if (SUCCEEDED(StgCreateDocfileOnILockBytes(copyBytes, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE,
                                                       0, &copyStorage)) &&
                SUCCEEDED(OpenIMsgOnIStg(session, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                                         MAPIGetDefaultMalloc(), nullptr, copyStorage, nullptr, 0, 0, &copy))) {
                if (SUCCEEDED(message->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, copy, 0, nullptr)) &&
                    SUCCEEDED(copy->SaveChanges(0)) && !orv::mapi::SameMessageContent(message, copy))
                    __builtin_trap();
                copy->Release();
            }
            if (copyStorage) copyStorage->Release();
            copyBytes->Release();
            message->Release();
        }
    }
    CloseIMsgSession(session);
    if (storage) storage->Release();
    bytes->Release();
    return 0;
}
