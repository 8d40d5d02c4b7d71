// Structured storage in memory: lock bytes on global memory, storages written into them,
// kept as bytes and reopened, copies between storages, and bytes that are no storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapi/storage.h"
#include "platform/mapi/mapi_fixture.h"

namespace {
using mapitest::Ptr;

constexpr DWORD kCreate = STGM_SIMPLE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kRead = STGM_SIMPLE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kStream = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr CLSID kClass = orv::GuidFromText("00020906-0000-0000-C000-000000000046");

std::vector<BYTE> BlockBytes(HGLOBAL h) {
    std::vector<BYTE> out(GlobalSize(h));
    if (!out.empty()) std::memcpy(out.data(), GlobalLock(h), out.size());
    GlobalUnlock(h);
    return out;
}

HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

void PutStream(IStorage* stg, const wchar_t* name, const std::string& text) {
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, stg->CreateStream(name, kStream, 0, 0, s.put()));
    ULONG written = 0;
    ASSERT_EQ(S_OK, s->Write(text.data(), static_cast<ULONG>(text.size()), &written));
    ASSERT_EQ(text.size(), written);
}

std::string GetStream(IStorage* stg, const wchar_t* name) {
    Ptr<IStream> s;
    if (stg->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE, 0, s.put()) != S_OK) return "<missing>";
    STATSTG st;
    EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    std::string out(static_cast<size_t>(st.cbSize.QuadPart), '\0');
    ULONG read = 0;
    EXPECT_EQ(S_OK, s->Read(out.data(), static_cast<ULONG>(out.size()), &read));
    out.resize(read);
    return out;
}

// A storage with streams, a sub-storage two levels deep and a class id.
void Fill(IStorage* stg) {
    ASSERT_EQ(S_OK, stg->SetClass(kClass));
    PutStream(stg, L"\x01" L"CompObj", std::string("\0\1binary\xff", 9));
    PutStream(stg, L"Contents", "root text");
    PutStream(stg, L"empty", "");
    Ptr<IStorage> sub;
    ASSERT_EQ(S_OK, stg->CreateStorage(L"__substg1.0_3701000D", kStream, 0, 0, sub.put()));
    PutStream(sub.get(), L"Data", std::string(70000, 'x'));
    Ptr<IStorage> deeper;
    ASSERT_EQ(S_OK, sub->CreateStorage(L"inner", kStream, 0, 0, deeper.put()));
    PutStream(deeper.get(), L"leaf", "leaf text");
}

void Check(IStorage* stg) {
    STATSTG st;
    ASSERT_EQ(S_OK, stg->Stat(&st, STATFLAG_NONAME));
    EXPECT_EQ(DWORD(STGTY_STORAGE), st.type);
    EXPECT_TRUE(st.clsid == kClass);
    EXPECT_EQ(std::string("\0\1binary\xff", 9), GetStream(stg, L"\x01" L"CompObj"));
    EXPECT_EQ("root text", GetStream(stg, L"CONTENTS"));  // names compare without case
    EXPECT_EQ("", GetStream(stg, L"empty"));
    Ptr<IStorage> sub;
    ASSERT_EQ(S_OK, stg->OpenStorage(L"__substg1.0_3701000D", nullptr, kRead, nullptr, 0, sub.put()));
    EXPECT_EQ(std::string(70000, 'x'), GetStream(sub.get(), L"Data"));
    Ptr<IStorage> deeper;
    ASSERT_EQ(S_OK, sub->OpenStorage(L"inner", nullptr, kRead, nullptr, 0, deeper.put()));
    EXPECT_EQ("leaf text", GetStream(deeper.get(), L"leaf"));
}

TEST(Storage, WrittenKeptAsBytesAndReopenedReadsTheSame) {
    Ptr<ILockBytes> lb;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, FALSE, lb.put()));
    HGLOBAL owned = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromILockBytes(lb.get(), &owned));
    {
        Ptr<IStorage> stg;
        ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.get(), kCreate, 0, stg.put()));
        Fill(stg.get());
        ASSERT_EQ(S_OK, stg->Commit(STGC_OVERWRITE));
    }
    std::vector<BYTE> bytes = BlockBytes(owned);
    lb.reset();
    GlobalFree(owned);
    ASSERT_GT(bytes.size(), 70000u);

    // The caller's own block, opened read-only and not freed by the lock bytes.
    HGLOBAL kept = BlockOf(bytes);
    {
        Ptr<ILockBytes> lb2;
        ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(kept, FALSE, lb2.put()));
        EXPECT_EQ(S_OK, StgIsStorageILockBytes(lb2.get()));
        Ptr<IStorage> stg;
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(lb2.get(), nullptr, kRead, nullptr, 0, stg.put()));
        Check(stg.get());
        Ptr<IStream> s;
        EXPECT_EQ(STG_E_ACCESSDENIED, stg->CreateStream(L"more", kStream, 0, 0, s.put()));
        EXPECT_EQ(STG_E_ACCESSDENIED, stg->DestroyElement(L"Contents"));
    }
    EXPECT_EQ(bytes, BlockBytes(kept));

    // Opened for writing and committed without change: the very same bytes (a stable image).
    {
        Ptr<ILockBytes> lb3;
        ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(kept, TRUE, lb3.put()));
        Ptr<IStorage> stg;
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(lb3.get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr,
                                                   0, stg.put()));
        ASSERT_EQ(S_OK, stg->Commit(0));
        EXPECT_EQ(bytes, BlockBytes(kept));
    }  // the lock bytes own `kept` now and free it
}

TEST(Storage, DirectModeWritesTheImageWhenTheLastObjectGoes) {
    Ptr<ILockBytes> lb;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, lb.put()));
    Ptr<IStream> late;
    {
        Ptr<IStorage> stg;
        ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.get(), kCreate, 0, stg.put()));
        ASSERT_EQ(S_OK, stg->CreateStream(L"late", kStream, 0, 0, late.put()));
    }
    // The stream still holds the image open; what it writes lands when it goes.
    ASSERT_EQ(S_OK, late->Write("abc", 3, nullptr));
    late.reset();
    Ptr<IStorage> again;
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(lb.get(), nullptr, kRead, nullptr, 0, again.put()));
    EXPECT_EQ("abc", GetStream(again.get(), L"late"));
}

TEST(Storage, MemoryFreedByItsOwnerBeforeTheStorageGoesIsNeverWritten) {
    // The order in which the item module closes a storage it owns the memory of: free the
    // block, release the lock bytes, then the storage (which still has changes to write).
    Ptr<ILockBytes> lb;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, FALSE, lb.put()));
    Ptr<IStorage> stg;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.get(), kCreate, 0, stg.put()));
    PutStream(stg.get(), L"pending", std::string(1000, 'p'));
    HGLOBAL h = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromILockBytes(lb.get(), &h));
    GlobalUnlock(h);
    ASSERT_EQ(nullptr, GlobalFree(h));
    HGLOBAL later = GlobalAlloc(GHND, 4);  // a new block never takes the freed handle
    EXPECT_NE(h, later);
    lb.reset();
    EXPECT_EQ(STG_E_INVALIDHANDLE, stg->Commit(STGC_OVERWRITE));
    stg.reset();
    EXPECT_EQ(4u, GlobalSize(later));
    auto* p = static_cast<BYTE*>(GlobalLock(later));
    EXPECT_EQ(0, p[0] | p[1] | p[2] | p[3]);
    GlobalUnlock(later);
    GlobalFree(later);
}

TEST(Storage, NamesModesAndMissingElementsGiveTheStorageErrors) {
    Ptr<ILockBytes> lb;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, lb.put()));
    Ptr<IStorage> stg;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.get(), kCreate, 0, stg.put()));
    PutStream(stg.get(), L"s", "1");
    Ptr<IStorage> sub;
    ASSERT_EQ(S_OK, stg->CreateStorage(L"d", kStream, 0, 0, sub.put()));

    struct Case {
        const wchar_t* name;
        DWORD mode;
        bool storage;
        bool create;
        HRESULT expected;
    } cases[] = {
        {L"", kStream, false, true, STG_E_INVALIDNAME},
        {L"a/b", kStream, false, true, STG_E_INVALIDNAME},
        {L"a\\b", kStream, true, true, STG_E_INVALIDNAME},
        {L"a:b", kStream, false, false, STG_E_INVALIDNAME},
        {L"bang!", kStream, false, true, STG_E_INVALIDNAME},
        {L"0123456789012345678901234567890123", kStream, false, true, STG_E_INVALIDNAME},
        {nullptr, kStream, false, true, STG_E_INVALIDNAME},
        {L"S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, false, true, STG_E_FILEALREADYEXISTS},
        {L"D", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, true, true, STG_E_FILEALREADYEXISTS},
        {L"new", STGM_SHARE_EXCLUSIVE, false, true, STG_E_INVALIDFLAG},
        {L"missing", kRead, false, false, STG_E_FILENOTFOUND},
        {L"d", kRead, false, false, STG_E_FILENOTFOUND},  // a storage is no stream
        {L"s", kRead, true, false, STG_E_FILENOTFOUND},   // and a stream no storage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::wcslen(c.name)) : "null");
        IUnknown* out = reinterpret_cast<IUnknown*>(1);
        HRESULT hr = c.storage ? (c.create ? stg->CreateStorage(c.name, c.mode, 0, 0, reinterpret_cast<IStorage**>(&out))
                                           : stg->OpenStorage(c.name, nullptr, c.mode, nullptr, 0,
                                                              reinterpret_cast<IStorage**>(&out)))
                               : (c.create ? stg->CreateStream(c.name, c.mode, 0, 0, reinterpret_cast<IStream**>(&out))
                                           : stg->OpenStream(c.name, nullptr, c.mode, 0,
                                                             reinterpret_cast<IStream**>(&out)));
        EXPECT_EQ(c.expected, hr);
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(STG_E_FILENOTFOUND, stg->DestroyElement(L"missing"));
    EXPECT_EQ(S_OK, stg->DestroyElement(L"S"));
    EXPECT_EQ("<missing>", GetStream(stg.get(), L"s"));
    // STGM_CREATE replaces an element of the name, whatever it was.
    PutStream(stg.get(), L"d", "was a storage");
    EXPECT_EQ("was a storage", GetStream(stg.get(), L"d"));

    // Existing lock bytes are kept unless the storage is created with STGM_CREATE.
    Ptr<IStorage> other;
    EXPECT_EQ(STG_E_FILEALREADYEXISTS,
              StgCreateDocfileOnILockBytes(lb.get(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, other.put()));
    EXPECT_EQ(STG_E_INVALIDPOINTER, StgCreateDocfileOnILockBytes(nullptr, kCreate, 0, other.put()));
    HGLOBAL h = nullptr;
    EXPECT_EQ(E_INVALIDARG, GetHGlobalFromILockBytes(nullptr, &h));
    int local = 0;
    Ptr<ILockBytes> bad;
    EXPECT_EQ(E_INVALIDARG, CreateILockBytesOnHGlobal(static_cast<HGLOBAL>(&local), FALSE, bad.put()));
}

TEST(Storage, BytesThatAreNoStorageAreRefusedAtEveryLength) {
    // A good image, then every shortened or damaged form of it.
    std::vector<BYTE> image;
    {
        Ptr<ILockBytes> lb;
        ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, FALSE, lb.put()));
        {
            Ptr<IStorage> stg;
            ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.get(), kCreate, 0, stg.put()));
            PutStream(stg.get(), L"a", "alpha");
            Ptr<IStorage> sub;
            ASSERT_EQ(S_OK, stg->CreateStorage(L"b", kStream, 0, 0, sub.put()));
            PutStream(sub.get(), L"c", "gamma");
        }
        HGLOBAL h = nullptr;
        GetHGlobalFromILockBytes(lb.get(), &h);
        image = BlockBytes(h);
        lb.reset();
        GlobalFree(h);
    }
    auto open = [](const std::vector<BYTE>& bytes) {
        ILockBytes* raw = orv::CreateMemoryLockBytes(bytes);
        IStorage* stg = reinterpret_cast<IStorage*>(1);
        HRESULT hr = StgOpenStorageOnILockBytes(raw, nullptr, kRead, nullptr, 0, &stg);
        EXPECT_EQ(FAILED(hr), stg == nullptr);
        if (stg) stg->Release();
        raw->Release();
        return hr;
    };
    ASSERT_EQ(S_OK, open(image));
    for (size_t n = 0; n < image.size(); ++n) {
        std::vector<BYTE> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        HRESULT hr = open(cut);
        EXPECT_TRUE(hr == STG_E_INVALIDHEADER || hr == STG_E_DOCFILECORRUPT) << n;
    }
    std::vector<BYTE> longer = image;
    longer.push_back(0);
    EXPECT_EQ(STG_E_DOCFILECORRUPT, open(longer));
    std::vector<BYTE> huge = image;
    huge[8 + 16] = 0xFF;  // element count far beyond the bytes
    EXPECT_EQ(STG_E_DOCFILECORRUPT, open(huge));
    std::vector<BYTE> text = {'{', '\\', 'r', 't', 'f', '1', '}', ' ', ' ', ' '};
    EXPECT_EQ(STG_E_INVALIDHEADER, open(text));
    ILockBytes* raw = orv::CreateMemoryLockBytes(text);
    EXPECT_EQ(S_FALSE, StgIsStorageILockBytes(raw));
    raw->Release();
}

// An image written by hand: the root with no class id and the given streams (name, bytes).
std::vector<BYTE> ImageOf(const std::vector<std::pair<std::u16string, std::string>>& streams) {
    std::vector<BYTE> out = {'O', 'R', 'V', 'S', 'T', 'G', '0', '1'};
    out.resize(out.size() + 16, 0);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    u32(static_cast<std::uint32_t>(streams.size()));
    for (const auto& [name, bytes] : streams) {
        out.push_back(2);
        u32(static_cast<std::uint32_t>(name.size()));
        for (char16_t c : name) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        u32(static_cast<std::uint32_t>(bytes.size()));
        u32(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

TEST(Storage, ElementNamesHoldingNulAreACorruptImage) {
    auto open = [](const std::vector<BYTE>& bytes, IStorage** stg) {
        ILockBytes* raw = orv::CreateMemoryLockBytes(bytes);
        HRESULT hr = StgOpenStorageOnILockBytes(raw, nullptr, kRead, nullptr, 0, stg);
        raw->Release();
        return hr;
    };
    // The same image with plain names opens (the hand-made form is right).
    Ptr<IStorage> good;
    ASSERT_EQ(S_OK, open(ImageOf({{u"ax", "one"}, {u"ay", "two"}}), good.put()));
    EXPECT_EQ("one", GetStream(good.get(), L"ax"));
    EXPECT_EQ("two", GetStream(good.get(), L"ay"));
    // Names that differ only after a NUL would be one name to every caller: refused, as is
    // a name that is a NUL alone or ends with one.
    for (const auto& streams : std::vector<std::vector<std::pair<std::u16string, std::string>>>{
             {{std::u16string(u"a\0x", 3), "one"}, {std::u16string(u"a\0y", 3), "two"}},
             {{std::u16string(u"\0", 1), "one"}},
             {{std::u16string(u"a\0", 2), "one"}}}) {
        IStorage* stg = reinterpret_cast<IStorage*>(1);
        EXPECT_EQ(STG_E_DOCFILECORRUPT, open(ImageOf(streams), &stg));
        EXPECT_EQ(nullptr, stg);
        if (stg) stg->Release();
    }
}

TEST(Storage, CopyToCopiesMergesAndLeavesOutWhatIsExcluded) {
    Ptr<ILockBytes> srcBytes, dstBytes;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, srcBytes.put()));
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, dstBytes.put()));
    Ptr<IStorage> src, dst;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(srcBytes.get(), kCreate, 0, src.put()));
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(dstBytes.get(), kCreate, 0, dst.put()));
    Fill(src.get());

    // The destination already has a stream of a copied name and a storage to merge into.
    PutStream(dst.get(), L"Contents", "old text");
    PutStream(dst.get(), L"own", "kept");
    {
        Ptr<IStorage> sub;
        ASSERT_EQ(S_OK, dst->CreateStorage(L"__substg1.0_3701000D", kStream, 0, 0, sub.put()));
        PutStream(sub.get(), L"extra", "merged");
    }
    ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, nullptr, dst.get()));
    Check(dst.get());
    EXPECT_EQ("kept", GetStream(dst.get(), L"own"));
    {
        Ptr<IStorage> sub;
        ASSERT_EQ(S_OK, dst->OpenStorage(L"__substg1.0_3701000D", nullptr, kRead, nullptr, 0, sub.put()));
        EXPECT_EQ("merged", GetStream(sub.get(), L"extra"));
    }

    // Exclusions: by name and by kind.
    Ptr<ILockBytes> b2;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, b2.put()));
    Ptr<IStorage> partial;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(b2.get(), kCreate, 0, partial.put()));
    wchar_t contents[] = L"contents";
    LPOLESTR names[] = {contents, nullptr};
    IID noStorages = IID_IStorage;
    ASSERT_EQ(S_OK, src->CopyTo(1, &noStorages, names, partial.get()));
    EXPECT_EQ("<missing>", GetStream(partial.get(), L"Contents"));
    EXPECT_EQ("", GetStream(partial.get(), L"empty"));
    Ptr<IStorage> none;
    EXPECT_EQ(STG_E_FILENOTFOUND,
              partial->OpenStorage(L"__substg1.0_3701000D", nullptr, kRead, nullptr, 0, none.put()));

    // A stream of a storage copies the rest of itself into another stream.
    {
        Ptr<IStream> from;
        ASSERT_EQ(S_OK, src->OpenStream(L"Contents", nullptr, kRead, 0, from.put()));
        LARGE_INTEGER skip;
        skip.QuadPart = 5;
        ASSERT_EQ(S_OK, from->Seek(skip, STREAM_SEEK_SET, nullptr));
        Ptr<IStream> to;
        *to.put() = orv::CreateMemoryStream({});
        ULARGE_INTEGER all, read, written;
        all.QuadPart = ~0ull;
        ASSERT_EQ(S_OK, from->CopyTo(to.get(), all, &read, &written));
        EXPECT_EQ(4u, read.QuadPart);
        EXPECT_EQ(4u, written.QuadPart);
        STATSTG st;
        ASSERT_EQ(S_OK, to->Stat(&st, STATFLAG_NONAME));
        EXPECT_EQ(4u, st.cbSize.QuadPart);
        EXPECT_EQ(STG_E_ACCESSDENIED, from->Write("x", 1, nullptr));
    }

    // Into itself or a storage inside it: refused.
    Ptr<IStorage> inside;
    ASSERT_EQ(S_OK, src->OpenStorage(L"__substg1.0_3701000D", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr,
                                     0, inside.put()));
    EXPECT_EQ(STG_E_ACCESSDENIED, src->CopyTo(0, nullptr, nullptr, src.get()));
    EXPECT_EQ(STG_E_ACCESSDENIED, src->CopyTo(0, nullptr, nullptr, inside.get()));
    EXPECT_EQ(STG_E_INVALIDPOINTER, src->CopyTo(0, nullptr, nullptr, nullptr));
}

}  // namespace
