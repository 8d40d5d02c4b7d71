// Storage images: StgOpenStorageOnILockBytes over arbitrary bytes, then every element
// reached through the API: streams read, storages opened, the whole storage copied into a
// new one and that one reopened.
#include <string>
#include <vector>

#include "mapi/storage.h"
#include "fuzz_support.h"

namespace {

const wchar_t* const kNames[] = {L"a", L"b", L"A", L"stream", L"storage", L"__substg1.0_0037001F",
                                 L"__properties_version1.0", L"__recip_version1.0_#00000000"};

void Walk(IStorage* storage, int depth) {
    STATSTG stat{};
    if (SUCCEEDED(storage->Stat(&stat, STATFLAG_DEFAULT))) CoTaskMemFree(stat.pwcsName);
    for (const wchar_t* name : kNames) {
        IStream* stream = nullptr;
        if (SUCCEEDED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
            BYTE buf[512];
            ULONG got = 0;
            while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got == sizeof buf) {}
            stream->Release();
        }
        IStorage* sub = nullptr;
        if (depth < 4 && SUCCEEDED(storage->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
            Walk(sub, depth + 1);
            sub->Release();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ILockBytes* bytes = orv::CreateMemoryLockBytes(std::vector<BYTE>(data, data + size));
    StgIsStorageILockBytes(bytes);
    IStorage* storage = nullptr;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
        Walk(storage, 0);
        ILockBytes* copyBytes = orv::CreateMemoryLockBytes({});
        IStorage* copy = nullptr;
        if (SUCCEEDED(StgCreateDocfileOnILockBytes(copyBytes, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0,
                                                   &copy))) {
            storage->CopyTo(0, nullptr, nullptr, copy);
            copy->Commit(0);
            copy->Release();
            IStorage* again = nullptr;
            if (SUCCEEDED(StgOpenStorageOnILockBytes(copyBytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                                     &again)))
                again->Release();
        }
        copyBytes->Release();
        storage->Release();
    }
    bytes->Release();
    return 0;
}
