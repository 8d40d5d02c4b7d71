// The key cache and its key file: byte layout against fixtures, the open / read / write /
// close rules, writes that keep what another cache wrote, the journal of changes (damaged
// tails, folding, read-only caches), a writer killed mid-write or before it wrote, and
// several processes writing one file.
#include "framework/outlook/keycache.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/file.h"
#include "framework/core/core_test_util.h"
#include "framework/core/foldersection.h"
#include "framework/core/ovapp.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

#include "keys_test_util.h"

namespace {

using keytest::Bytes;
using keytest::Key;
using keytest::Keys;
using keytest::KeysOf;
using keytest::ReadAll;
using keytest::Texts;
using keytest::TextsOf;
namespace fs = std::filesystem;

const wchar_t kCheck[] = L"(Check file setting: Assign Table->Options->Advanced)";

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A text as written: wide marker, length, UTF-16LE (BMP characters only here).
Bytes Wide(const std::wstring& text) {
    Bytes out = {0xFF, 0xFE, 0xFF};
    const size_t n = text.size();
    if (n < 0xFF) {
        out.push_back(static_cast<BYTE>(n));
    } else {
        out.push_back(0xFF);
        out.push_back(static_cast<BYTE>(n & 0xFF));
        out.push_back(static_cast<BYTE>(n >> 8));
    }
    for (wchar_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    }
    return out;
}

// A narrow text as another tool writes it: length byte, bytes.
Bytes Narrow(const std::string& bytes) {
    Bytes out = {static_cast<BYTE>(bytes.size())};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes Entry(const std::wstring& id, const std::wstring& names, const std::wstring& values, const std::wstring& subject) {
    return Cat({Wide(id), Wide(names), Wide(values), Wide(subject)});
}

// The example of the layout: one entry abc / abc / abc / "".
const Bytes kExampleMain = {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00,
                            0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0xFF, 0xFE,
                            0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0xFF, 0xFE, 0xFF, 0x00};
const Bytes kEmpty = {0x00, 0x00};

// A key file's seal, beside it: "OVKS", the identity (16 bytes), the checksum of the key
// file's bytes and of the bytes it replaced (32 bytes each).
constexpr size_t kSealSize = 4 + 16 + 32 + 32;
fs::path SealPath(const fs::path& file) { return fs::path(file.string() + "S"); }
// The identity the seal beside the file keeps (empty without a seal of the layout).
Bytes SealIdentity(const fs::path& file) {
    const Bytes seal = keytest::ReadAll(SealPath(file));
    if (seal.size() != kSealSize || Bytes(seal.begin(), seal.begin() + 4) != Bytes{'O', 'V', 'K', 'S'}) return {};
    return Bytes(seal.begin() + 4, seal.begin() + 20);
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Set(CMapEntry2KeyCache& cache, const wchar_t* id, const wchar_t* names, const wchar_t* values,
         const wchar_t* subject = L"") {
    CPrimKeyCache entry(names, values, subject);
    cache.SetAt(id, entry);
}

class KeyCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"KeyCacheTest");
        m_dir = std::make_unique<orvtest::TempDir>("keys");
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    fs::path Path(const std::string& name) const { return m_dir->path() / name; }
    static CString Str(const fs::path& p) { return CString(p.wstring().c_str()); }
    static fs::path Companion(const fs::path& p) { return fs::path(p.string() + "T"); }
    static fs::path Journal(const fs::path& p) { return fs::path(p.string() + "J"); }
    // A folder link whose keys are in the given file (type 1) or on the items.
    CString Link(int storeType, const fs::path& file) {
        const CString section = GetFolderSection(L"00112233");
        m_app->WriteProfileInt(section, L"PrimKeyStoreType", storeType);
        m_app->WriteProfileString(section, L"PrimKeyFile", file.empty() ? L"" : file.wstring().c_str());
        return section;
    }
    // A cache attached to the file by name and read (the way other modules attach).
    static std::unique_ptr<CMapEntry2KeyCache> Loaded(const fs::path& file, BOOL readOnly = FALSE) {
        auto cache = std::make_unique<CMapEntry2KeyCache>();
        cache->SetKeyFileName(Str(file));
        EXPECT_TRUE(cache->Read(readOnly)) << CStringA(cache->GetErrorText()).GetString();
        return cache;
    }

    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<orvtest::TempDir> m_dir;
};

// ---------------------------------------------------------------- layout

TEST_F(KeyCacheTest, WrittenFilesMatchTheLayout) {
    const fs::path file = Path("Contacts.ov");
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    Set(cache, L"abc", L"abc", L"abc");
    cache.m_textMap.SetAt(L"abc", L"2026-01-02 10:00:00,17");
    ASSERT_TRUE(cache.Write()) << CStringA(cache.GetErrorText()).GetString();
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_EQ(ReadAll(Path("Contacts.ovT")), Cat({{0x01, 0x00}, Wide(L"abc"), Wide(L"2026-01-02 10:00:00,17")}));
    cache.SetKeyFileName(L"");

    // An empty cache is two files of two bytes, nothing after them.
    const fs::path empty = Path("Empty.ov");
    CMapEntry2KeyCache none;
    none.SetKeyFileName(Str(empty));
    ASSERT_TRUE(none.Write());
    EXPECT_EQ(ReadAll(empty), kEmpty);
    EXPECT_EQ(ReadAll(Companion(empty)), kEmpty);
    none.SetKeyFileName(L"");
    // Each file made anew has an identity of its own, kept in its seal.
    EXPECT_EQ(SealIdentity(file).size(), 16u);
    EXPECT_NE(SealIdentity(file), Bytes(16, 0));
    EXPECT_EQ(SealIdentity(empty).size(), 16u);
    EXPECT_NE(SealIdentity(empty), SealIdentity(file));
}

// The maps grow with their entries: tens of thousands of keys, added one by one and read back
// from the files, keep chains of about one entry, and every look-up finds its own entry while
// the tables grow under it (some keys removed on the way).
TEST_F(KeyCacheTest, LookupsStayRightWhileTheMapsGrowWithTheirEntries) {
    const fs::path file = Path("Large.ov");
    constexpr int kKeys = 30000;
    auto id = [](int i) { return CString(std::to_wstring(i * 7919).c_str()); };
    auto check = [&](CMapEntry2KeyCache& cache, int count) {
        EXPECT_EQ(cache.GetCount(), count - (count + 2) / 3);
        EXPECT_GE(static_cast<INT_PTR>(cache.GetHashTableSize()), cache.GetCount());
        EXPECT_GE(static_cast<INT_PTR>(cache.m_textMap.GetHashTableSize()), cache.m_textMap.GetCount());
        for (int i = 0; i < count; ++i) {
            CPrimKeyCache entry;
            CString text;
            const bool kept = i % 3 != 0;
            ASSERT_EQ(cache.Lookup(id(i), entry) != FALSE, kept) << i;
            ASSERT_EQ(cache.m_textMap.Lookup(id(i), text) != FALSE, kept) << i;
            if (!kept) continue;
            ASSERT_EQ(entry.m_strKeyValues, CString(std::to_wstring(i).c_str())) << i;
            ASSERT_EQ(text, id(i) + L",t") << i;
        }
        INT_PTR walked = 0;
        for (const auto* p = cache.PGetFirstAssoc(); p != nullptr; p = cache.PGetNextAssoc(p)) ++walked;
        EXPECT_EQ(walked, cache.GetCount());
    };
    CMapEntry2KeyCache cache;
    for (int i = 0; i < kKeys; ++i) {
        Set(cache, id(i), L"ID", std::to_wstring(i).c_str());
        cache.SetText(id(i), id(i) + L",t");
        if (i % 3 == 0) {
            cache.RemoveEntry(id(i));
            cache.RemoveText(id(i));
        }
        if (i == kKeys / 2) { ASSERT_NO_FATAL_FAILURE(check(cache, i + 1)); }
    }
    ASSERT_NO_FATAL_FAILURE(check(cache, kKeys));
    cache.SetKeyFileName(Str(file));
    ASSERT_TRUE(cache.Write()) << CStringA(cache.GetErrorText()).GetString();
    cache.SetKeyFileName(L"");
    auto loaded = Loaded(file);
    ASSERT_NO_FATAL_FAILURE(check(*loaded, kKeys));
    loaded->SetKeyFileName(L"");
}

TEST_F(KeyCacheTest, LengthsAndCountsUseTheirEscapes) {
    const fs::path file = Path("Long.ov");
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    const std::wstring t254(254, L'x'), t255(255, L'y');
    Set(cache, t254.c_str(), t255.c_str(), L"v");
    ASSERT_TRUE(cache.Write());
    const Bytes got = ReadAll(file);
    // 254 units: one length byte 0xFE; 255 units: 0xFF and the word 0x00FF.
    EXPECT_EQ(Bytes(got.begin() + 2, got.begin() + 6), (Bytes{0xFF, 0xFE, 0xFF, 0xFE}));
    const size_t second = 2 + 4 + 2 * 254;
    EXPECT_EQ(Bytes(got.begin() + second, got.begin() + second + 6), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(got, Cat({{0x01, 0x00}, Entry(t254, t255, L"v", L"")}));
    cache.SetKeyFileName(L"");

    // 0xFFFF entries: the word 0xFFFF, then the count as a DWORD.
    const fs::path many = Path("Many.ov");
    CMapEntry2KeyCache big;
    big.SetKeyFileName(Str(many));
    for (int i = 0; i < 0xFFFF; ++i) Set(big, std::to_wstring(i).c_str(), L"ID", L"1");
    ASSERT_TRUE(big.Write());
    const Bytes head = ReadAll(many);
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    big.SetKeyFileName(L"");
    EXPECT_EQ(Loaded(many)->GetCount(), 0xFFFF);
}

struct ReadCase {
    const char* name;
    Bytes main;
    bool companion;  // write the companion bytes below
    Bytes text;
    bool ok;
    Keys keys;
    Texts texts;
    const wchar_t* error;  // the text the error starts with after the read prefix
};

class KeyFileReadCases : public KeyCacheTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(KeyFileReadCases, ReadIntoTheExpectedKeys) {
    const ReadCase& c = GetParam();
    const fs::path file = Path("Case.ov");
    WriteAll(file, c.main);
    if (c.companion) WriteAll(Companion(file), c.text);
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    const BOOL ok = cache.Read(TRUE);
    EXPECT_EQ(ok != FALSE, c.ok) << CStringA(cache.GetErrorText()).GetString();
    if (c.ok) {
        EXPECT_EQ(KeysOf(cache), c.keys);
        EXPECT_EQ(TextsOf(cache), c.texts);
        EXPECT_TRUE(cache.GetErrorText().IsEmpty());
    } else {
        CString expected = CString(L"Can't Read File(KeyCache::Read):") + c.error;
        expected.Replace(L"<file>", Str(file));
        EXPECT_EQ(cache.GetErrorText().Left(expected.GetLength()), expected);
    }
    EXPECT_FALSE(cache.IsChanged());
    cache.SetKeyFileName(L"");
}

const Key kAbc{L"abc", L"abc", L""};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, KeyFileReadCases,
    ::testing::Values(
        ReadCase{"Example", kExampleMain, false, {}, true, {{L"abc", kAbc}}, {}, L""},
        ReadCase{"ExampleWithCompanion", kExampleMain, true, Cat({{0x01, 0x00}, Wide(L"abc"), Wide(L"a,b")}), true,
                 {{L"abc", kAbc}}, {{L"abc", L"a,b"}}, L""},
        ReadCase{"EmptyPair", kEmpty, true, kEmpty, true, {}, {}, L""},
        ReadCase{"NarrowTexts", Cat({{0x01, 0x00}, Narrow("0A1B"), Narrow("ID\tNR"), Narrow("7\t8"), Narrow("Meeting")}),
                 true, Cat({{0x01, 0x00}, Narrow("0A1B"), Narrow("x,y")}), true,
                 {{L"0A1B", Key{L"ID\tNR", L"7\t8", L"Meeting"}}}, {{L"0A1B", L"x,y"}}, L""},
        ReadCase{"NarrowTextOfTheAnsiCodePage", Cat({{0x01, 0x00}, Narrow("id"), Narrow("N"), Narrow("V"), Narrow("Caf\xC3\xA9")}),
                 false, {}, true, {{L"id", Key{L"N", L"V", L"Caf\u00e9"}}}, {}, L""},
        ReadCase{"NarrowBytesThatDoNotConvert", Cat({{0x01, 0x00}, Narrow("id"), Narrow("N"), Narrow("V"), Narrow("Caf\xE9")}),
                 false, {}, false, {}, {}, L"The data of <file> has an unexpected format."},
        ReadCase{"LaterDuplicateWins", Cat({{0x02, 0x00}, Entry(L"A1", L"ID", L"1", L"old"), Entry(L"A1", L"ID", L"2", L"new")}),
                 false, {}, true, {{L"A1", Key{L"ID", L"2", L"new"}}}, {}, L""},
        ReadCase{"LongCountForm", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}, Entry(L"abc", L"abc", L"abc", L"")}), false, {},
                 true, {{L"abc", kAbc}}, {}, L""},
        ReadCase{"EmptyMainFile", {}, false, {}, false, {}, {}, L"Unexpected end of data while reading <file>."},
        ReadCase{"EndsInsideAnEntry", Bytes(kExampleMain.begin(), kExampleMain.end() - 3), false, {}, false, {}, {},
                 L"Unexpected end of data while reading <file>."},
        ReadCase{"LyingTextLength", Cat({{0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 'a', 0}}), false, {}, false, {}, {},
                 L"Unexpected end of data"},
        ReadCase{"EmptyCompanionFailsTheRead", kExampleMain, true, {}, false, {}, {}, L"Unexpected end of data while reading <file>T."},
        // A stale companion: pairs of items no longer in the key file and none for others.
        ReadCase{"StaleCompanion", Cat({{0x02, 0x00}, Entry(L"A1", L"ID", L"1", L""), Entry(L"B2", L"ID", L"2", L"")}), true,
                 Cat({{0x02, 0x00}, Wide(L"A1"), Wide(L"t,1"), Wide(L"GONE"), Wide(L"t,9")}), true,
                 {{L"A1", Key{L"ID", L"1", L""}}, {L"B2", Key{L"ID", L"2", L""}}}, {{L"A1", L"t,1"}, {L"GONE", L"t,9"}}, L""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(KeyCacheTest, NarrowTextIsWrittenBackWide) {
    const fs::path file = Path("Narrow.ov");
    WriteAll(file, Cat({{0x01, 0x00}, Narrow("abc"), Narrow("abc"), Narrow("abc"), Narrow("")}));
    auto cache = Loaded(file);
    Set(*cache, L"def", L"ID", L"4");
    ASSERT_TRUE(cache->Close());
    auto back = Loaded(file);
    EXPECT_EQ(KeysOf(*back), (Keys{{L"abc", kAbc}, {L"def", Key{L"ID", L"4", L""}}}));
    back->RemoveKey(L"def");
    ASSERT_TRUE(back->Close());
    EXPECT_EQ(ReadAll(file), kExampleMain);
}

// ---------------------------------------------------------------- open and close

TEST_F(KeyCacheTest, OpenOnALinkWithoutKeyFileAttachesNothing) {
    const fs::path file = Path("Damaged.ov");
    WriteAll(file, {0x05});
    for (int type : {-1, 0, 2}) {
        const CString section = type < 0 ? GetFolderSection(L"0099") : Link(type, file);
        CMapEntry2KeyCache cache;
        BOOL opened = TRUE;
        CString error;
        EXPECT_TRUE(cache.OpenKeyFile(section, FALSE, opened, error)) << type;
        EXPECT_FALSE(opened);
        EXPECT_TRUE(cache.GetKeyFileName().IsEmpty());
        EXPECT_TRUE(error.IsEmpty());
    }
    // Skipping the type check goes on to the file.
    CMapEntry2KeyCache cache;
    BOOL opened = TRUE;
    CString error;
    EXPECT_FALSE(cache.OpenKeyFile(Link(0, file), FALSE, opened, error, TRUE));
    EXPECT_FALSE(opened);
    EXPECT_EQ(error.Left(32), L"Can't Read File(KeyCache::Read):");
    EXPECT_EQ(error.Right(static_cast<int>(wcslen(kCheck))), kCheck);
    EXPECT_TRUE(cache.GetKeyFileName().IsEmpty());
}

TEST_F(KeyCacheTest, OpenFailuresLeaveTheCacheDetached) {
    struct Case {
        fs::path file;
        CString error;
    };
    const fs::path noDir = Path("missing") / "Keys.ov";
    std::vector<Case> cases = {
        {fs::path(), CString(L"Primary Key file name missing.") + kCheck},
        {noDir, CString(L"Error write Primary Key file ") + kCheck + L": " + Str(noDir) + L" : Can't Write File(KeyCache::Write):"},
    };
    for (const Case& c : cases) {
        CMapEntry2KeyCache cache;
        BOOL opened = TRUE;
        CString error;
        EXPECT_FALSE(cache.OpenKeyFile(Link(1, c.file), FALSE, opened, error));
        EXPECT_FALSE(opened);
        EXPECT_EQ(error.Left(c.error.GetLength()), c.error);
        EXPECT_TRUE(cache.GetKeyFileName().IsEmpty());
    }
    EXPECT_FALSE(fs::exists(noDir.parent_path()));
}

TEST_F(KeyCacheTest, OpenCreatesAMissingFileAndLoadsIt) {
    const fs::path file = Path("New.ov");
    CMapEntry2KeyCache cache;
    BOOL opened = FALSE;
    CString error;
    ASSERT_TRUE(cache.OpenKeyFile(Link(1, file), FALSE, opened, error)) << CStringA(error).GetString();
    EXPECT_TRUE(opened);
    EXPECT_EQ(cache.GetKeyFileName(), Str(file));
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(ReadAll(file), kEmpty);
    EXPECT_EQ(ReadAll(Companion(file)), kEmpty);

    Set(cache, L"abc", L"abc", L"abc");
    EXPECT_TRUE(cache.IsChanged());
    ASSERT_TRUE(cache.Close());
    EXPECT_TRUE(cache.GetKeyFileName().IsEmpty());
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_EQ(ReadAll(Companion(file)), kEmpty);
}

TEST_F(KeyCacheTest, ReadOnlyOpensShareTheFileAndNeverWriteIt) {
    const fs::path file = Path("Shared.ov");
    WriteAll(file, kExampleMain);
    {
        // Another open that lets nobody else in refuses the read-write open only.
        CFile holder(Str(file), CFile::modeRead | CFile::shareExclusive);
        CMapEntry2KeyCache writable;
        writable.SetKeyFileName(Str(file));
        EXPECT_FALSE(writable.Read(FALSE));
        EXPECT_NE(writable.GetErrorText().Find(L"sharing violation"), -1) << CStringA(writable.GetErrorText()).GetString();
        writable.SetKeyFileName(L"");

        CMapEntry2KeyCache reader;
        BOOL opened = FALSE;
        CString error;
        ASSERT_TRUE(reader.OpenKeyFile(Link(1, file), TRUE, opened, error)) << CStringA(error).GetString();
        EXPECT_TRUE(reader.IsReadOnly());
        EXPECT_EQ(KeysOf(reader), (Keys{{L"abc", kAbc}}));
    }
    // A read-only cache changed in memory is not written back, not even by its destructor.
    {
        CMapEntry2KeyCache reader;
        BOOL opened = FALSE;
        CString error;
        ASSERT_TRUE(reader.OpenKeyFile(Link(1, file), TRUE, opened, error));
        Set(reader, L"new", L"ID", L"1");
        reader.RemoveKey(L"abc");
    }
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_FALSE(fs::exists(Companion(file)));
}

TEST_F(KeyCacheTest, AnUnchangedCacheIsNotWrittenBackAndClosingTwiceWritesOnce) {
    const fs::path file = Path("Busy.ov");
    WriteAll(file, kExampleMain);
    auto first = Loaded(file);
    auto second = Loaded(file);
    Set(*second, L"def", L"ID", L"2");
    second->m_textMap.SetAt(L"def", L"x,y");
    ASSERT_TRUE(second->Close());
    const Bytes written = ReadAll(file);
    // The first cache changed nothing: closing it keeps what the second wrote.
    EXPECT_FALSE(first->IsChanged());
    EXPECT_TRUE(first->Close());
    EXPECT_EQ(ReadAll(file), written);
    first.reset();
    EXPECT_EQ(ReadAll(file), written);

    // A changed cache writes at its first close only.
    auto third = Loaded(file);
    Set(*third, L"ghi", L"ID", L"3");
    ASSERT_TRUE(third->Close());
    WriteAll(file, kExampleMain);
    EXPECT_TRUE(third->Close());
    third.reset();
    EXPECT_EQ(ReadAll(file), kExampleMain);
}

TEST_F(KeyCacheTest, AWriteKeepsWhatAnotherCacheWroteMeanwhile) {
    const fs::path file = Path("Two.ov");
    {
        CMapEntry2KeyCache seed;
        seed.SetKeyFileName(Str(file));
        for (const wchar_t* id : {L"A", L"B", L"C", L"D"}) {
            Set(seed, id, L"ID", id);
            seed.m_textMap.SetAt(id, CString(id) + L",0");
        }
        ASSERT_TRUE(seed.Close());
    }
    auto one = Loaded(file);
    auto two = Loaded(file);
    // The second adds E, changes B, removes C and C's text, and writes first.
    Set(*two, L"E", L"ID", L"E2");
    Set(*two, L"B", L"ID", L"B2");
    two->RemoveKey(L"C");
    two->m_textMap.RemoveKey(L"C");
    two->m_textMap.SetAt(L"E", L"E,2");
    ASSERT_TRUE(two->Write());
    // The first, still holding the old content, adds F, changes D and removes A; B and C
    // are untouched there, so the second's changes of them stay.
    Set(*one, L"F", L"ID", L"F1");
    Set(*one, L"D", L"ID", L"D1");
    one->RemoveKey(L"A");
    one->m_textMap.SetAt(L"D", L"D,1");
    ASSERT_TRUE(one->Close());
    // The same entry changed by both: the later write wins.
    Set(*two, L"D", L"ID", L"D2");
    ASSERT_TRUE(two->Close());

    auto back = Loaded(file, TRUE);
    EXPECT_EQ(KeysOf(*back), (Keys{{L"B", Key{L"ID", L"B2", L""}},
                                   {L"D", Key{L"ID", L"D2", L""}},
                                   {L"E", Key{L"ID", L"E2", L""}},
                                   {L"F", Key{L"ID", L"F1", L""}}}));
    EXPECT_EQ(TextsOf(*back), (Texts{{L"A", L"A,0"}, {L"B", L"B,0"}, {L"D", L"D,1"}, {L"E", L"E,2"}}));
}

TEST_F(KeyCacheTest, AFileDeletedMeanwhileGetsTheWholeCache) {
    const fs::path file = Path("Gone.ov");
    WriteAll(file, kExampleMain);
    auto cache = Loaded(file);
    Set(*cache, L"def", L"ID", L"2");
    fs::remove(file);
    ASSERT_TRUE(cache->Close());
    EXPECT_EQ(KeysOf(*Loaded(file)), (Keys{{L"abc", kAbc}, {L"def", Key{L"ID", L"2", L""}}}));
}

TEST_F(KeyCacheTest, ACompanionThatCannotBeWrittenFailsTheWrite) {
    const fs::path file = Path("Blocked.ov");
    WriteAll(file, kExampleMain);
    WriteAll(Companion(file), kEmpty);
    auto cache = Loaded(file);
    Set(*cache, L"def", L"ID", L"2");
    cache->m_textMap.SetAt(L"def", L"1,2");
    // The companion's place is taken by a directory.
    fs::remove(Companion(file));
    fs::create_directory(Companion(file));
    EXPECT_FALSE(cache->Write());
    EXPECT_EQ(cache->GetErrorText().Left(34), L"Can't Write File(KeyCache::Write):");
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_TRUE(cache->IsChanged());
    // Once it can be written, the next write brings both files up to date.
    fs::remove(Companion(file));
    ASSERT_TRUE(cache->Close());
    auto back = Loaded(file);
    EXPECT_EQ(back->GetCount(), 2);
    EXPECT_EQ(TextsOf(*back), (Texts{{L"def", L"1,2"}}));
}

TEST_F(KeyCacheTest, AFileDamagedOnDiskIsNotOverwritten) {
    const fs::path file = Path("Damaged.ov");
    WriteAll(file, kExampleMain);
    auto cache = Loaded(file);
    Set(*cache, L"def", L"ID", L"2");
    WriteAll(file, {0x03, 0x00});
    EXPECT_FALSE(cache->Write());
    EXPECT_EQ(cache->GetErrorText().Left(34), L"Can't Write File(KeyCache::Write):");
    EXPECT_EQ(ReadAll(file), (Bytes{0x03, 0x00}));
    cache->SetKeyFileName(L"");
}

// A key file damaged on disk (16 bytes flipped inside its texts, so that it still parses) is
// neither read nor written over: a read, an open and a write fail with the seal's text and
// leave every file as it is, as they do for a file put in its place. Without its seal (a file
// of an older build, of another tool) the same bytes are read as they are.
TEST_F(KeyCacheTest, AKeyFileItsSealDoesNotNameIsNeitherReadNorWrittenOver) {
    const fs::path file = Path("Sealed.ov");
    {
        CMapEntry2KeyCache cache;
        cache.SetKeyFileName(Str(file));
        for (const wchar_t* id : {L"00AA11BB22CC33DD44EE55FF", L"0011223344556677", L"8899AABBCCDDEEFF"})
            Set(cache, id, L"ID", id, L"A subject long enough to hold the damage");
        ASSERT_TRUE(cache.Close()) << CStringA(cache.GetErrorText()).GetString();
    }
    const Bytes sound = ReadAll(file);
    const Bytes seal = ReadAll(SealPath(file));
    ASSERT_EQ(seal.size(), kSealSize);
    // The last subject's text: "A subject ..." as UTF-16LE; 16 of its bytes flipped to other
    // letters keep the file parseable.
    Bytes damaged = sound;
    const size_t at = damaged.size() - 2 * 30;
    for (size_t i = at; i < at + 16; i += 2) damaged[i] ^= 0x01;
    const Bytes other = Cat({{0x01, 0x00}, Entry(L"00AA11BB22CC33DD44EE55FF", L"ID", L"99", L"")});
    const CString sealName = Str(SealPath(file));
    for (const Bytes& put : {damaged, other}) {
        SCOPED_TRACE(put == damaged ? "damaged" : "another file");
        WriteAll(file, put);
        {
            CMapEntry2KeyCache raw;
            raw.SetKeyFileName(Str(file));
            fs::rename(SealPath(file), Path("aside"));
            ASSERT_TRUE(raw.Read(TRUE)) << "without its seal the file reads as it is";
            raw.SetKeyFileName(L"");
            fs::rename(Path("aside"), SealPath(file));
        }
        CMapEntry2KeyCache reader;
        reader.SetKeyFileName(Str(file));
        EXPECT_FALSE(reader.Read(FALSE));
        const CString expected = L"Can't Read File(KeyCache::Read):The key file " + Str(file) +
                                 L" does not match the check kept beside it in " + sealName;
        EXPECT_EQ(reader.GetErrorText().Left(expected.GetLength()), expected)
            << CStringA(reader.GetErrorText()).GetString();
        EXPECT_EQ(reader.GetCount(), 0);
        reader.SetKeyFileName(L"");

        CMapEntry2KeyCache opened;
        BOOL isOpen = TRUE;
        CString error;
        EXPECT_FALSE(opened.OpenKeyFile(Link(1, file), FALSE, isOpen, error));
        EXPECT_FALSE(isOpen);
        EXPECT_NE(error.Find(L"does not match the check kept beside it"), -1) << CStringA(error).GetString();
        EXPECT_EQ(error.Right(static_cast<int>(wcslen(kCheck))), kCheck);

        CMapEntry2KeyCache writer;
        writer.SetKeyFileName(Str(file));
        Set(writer, L"new", L"ID", L"7");
        EXPECT_FALSE(writer.Write());
        EXPECT_EQ(writer.GetErrorText().Left(34), L"Can't Write File(KeyCache::Write):");
        writer.SetKeyFileName(L"");
        EXPECT_EQ(ReadAll(file), put);
        EXPECT_EQ(ReadAll(SealPath(file)), seal);
    }
    // The sound file put back reads again.
    WriteAll(file, sound);
    EXPECT_EQ(Loaded(file, TRUE)->GetCount(), 3);
}

// The seal goes into place just before its key file and names the file it replaces too: a
// writer killed between the two leaves the old key file beside the new seal, and it reads.
// A file older than that is refused.
TEST_F(KeyCacheTest, ASealAlsoNamesTheKeyFileItsWriteReplaced) {
    const fs::path file = Path("Replaced.ov");
    std::vector<Bytes> versions;
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(Str(file));
    for (const wchar_t* value : {L"1", L"2", L"3"}) {
        Set(cache, L"abc", L"ID", value);
        ASSERT_TRUE(cache.Write()) << CStringA(cache.GetErrorText()).GetString();
        versions.push_back(ReadAll(file));
    }
    cache.SetKeyFileName(L"");
    WriteAll(file, versions[1]);
    EXPECT_EQ(KeysOf(*Loaded(file, TRUE)), (Keys{{L"abc", Key{L"ID", L"2", L""}}}));
    WriteAll(file, versions[0]);
    CMapEntry2KeyCache older;
    older.SetKeyFileName(Str(file));
    EXPECT_FALSE(older.Read(TRUE));
    older.SetKeyFileName(L"");
    // A write over the file the seal names keeps the identity and names both.
    WriteAll(file, versions[1]);
    const Bytes identity = SealIdentity(file);
    auto writer = Loaded(file);
    Set(*writer, L"def", L"ID", L"4");
    ASSERT_TRUE(writer->Close());
    EXPECT_EQ(SealIdentity(file), identity);
    const Bytes written = ReadAll(file);
    WriteAll(file, versions[1]);
    EXPECT_EQ(Loaded(file, TRUE)->GetCount(), 1);
    WriteAll(file, written);
    EXPECT_EQ(Loaded(file, TRUE)->GetCount(), 2);
}

// A key file of an older build carries its identity after its map: it reads (with the
// journal of that identity), and its next write gives the file its exact layout and the
// identity to the seal, so that the journal a run left beside it still applies.
TEST_F(KeyCacheTest, AKeyFileWithTheIdentityAfterItsMapStillReadsAndIsWrittenWithoutIt) {
    const fs::path file = Path("Older.ov");
    const Bytes identity = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes older = Cat({kExampleMain, {'O', 'V', 'K', 'I'}, identity});
    // Two runs on the older file, both killed before they wrote: their journal records.
    Bytes first, second;
    for (Bytes* record : {&first, &second}) {
        WriteAll(file, older);
        fs::remove(Journal(file));
        auto run = Loaded(file, FALSE);
        ASSERT_TRUE(record == &first ? run->SetEntry(L"A", CPrimKeyCache(L"ID", L"1", L"a"))
                                     : run->SetEntry(L"B", CPrimKeyCache(L"ID", L"2", L"b")));
        *record = ReadAll(Journal(file));
        run->SetKeyFileName(L"");
    }
    WriteAll(file, older);
    WriteAll(Journal(file), first);
    const Key a{L"ID", L"1", L"a"}, b{L"ID", L"2", L"b"};
    EXPECT_EQ(KeysOf(*Loaded(file, TRUE)), (Keys{{L"abc", kAbc}, {L"A", a}}));
    EXPECT_FALSE(fs::exists(SealPath(file)));
    // A writer's open folds the journal: the layout without the identity, which goes to the
    // seal.
    EXPECT_EQ(KeysOf(*Loaded(file)), (Keys{{L"abc", kAbc}, {L"A", a}}));
    EXPECT_EQ(ReadAll(file).size(), 2 + Entry(L"abc", L"abc", L"abc", L"").size() + Entry(L"A", L"ID", L"1", L"a").size());
    EXPECT_EQ(SealIdentity(file), identity);
    // The other run's record still belongs to the file.
    WriteAll(Journal(file), second);
    EXPECT_EQ(KeysOf(*Loaded(file, TRUE)), (Keys{{L"abc", kAbc}, {L"A", a}, {L"B", b}}));
}

// ---------------------------------------------------------------- journal

TEST_F(KeyCacheTest, AJournalRecordMatchesTheLayout) {
    const fs::path file = Path("Layout.ov");
    WriteAll(file, kEmpty);
    auto cache = Loaded(file);
    ASSERT_TRUE(cache->SetEntry(L"A", CPrimKeyCache(L"ID", L"1", L"a")));
    // "OVKR", payload length 43, check, the file's identity (none: zeros), kind 1, then A / ID
    // / 1 / a as unit counts and UTF-16LE.
    EXPECT_EQ(ReadAll(Journal(file)),
              (Bytes{0x4F, 0x56, 0x4B, 0x52, 0x2B, 0x00, 0x00, 0x00, 0x4D, 0xA4, 0x68, 0x0F, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x01, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00, 0x02, 0x00, 0x00, 0x00, 0x49, 0x00, 0x44,
                     0x00, 0x01, 0x00, 0x00, 0x00, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61, 0x00}));
    cache->SetKeyFileName(L"");
}

TEST_F(KeyCacheTest, JournaledChangesWriteTheSameFilesAsDirectOnes) {
    const fs::path journaled = Path("Journaled.ov");
    const fs::path direct = Path("Direct.ov");
    for (const fs::path& f : {journaled, direct}) {
        WriteAll(f, kExampleMain);
        WriteAll(Companion(f), Cat({{0x01, 0x00}, Wide(L"abc"), Wide(L"1,2")}));
    }
    auto one = Loaded(journaled);
    EXPECT_TRUE(one->SetEntry(L"def", CPrimKeyCache(L"ID", L"2", L"Subject")));
    EXPECT_TRUE(one->SetText(L"def", L"3,4"));
    EXPECT_TRUE(one->RemoveEntry(L"abc"));
    EXPECT_TRUE(one->RemoveText(L"abc"));
    EXPECT_TRUE(one->RemoveEntry(L"none"));  // nothing to remove, nothing appended
    EXPECT_TRUE(one->IsChanged());
    EXPECT_TRUE(fs::exists(Journal(journaled)));
    EXPECT_EQ(ReadAll(journaled), kExampleMain);

    auto two = Loaded(direct);
    Set(*two, L"def", L"ID", L"2", L"Subject");
    two->m_textMap.SetAt(L"def", L"3,4");
    two->RemoveKey(L"abc");
    two->m_textMap.RemoveKey(L"abc");
    EXPECT_FALSE(fs::exists(Journal(direct)));

    // The write folds the journal: same files, no journal, nothing left to write.
    ASSERT_TRUE(one->Write()) << CStringA(one->GetErrorText()).GetString();
    ASSERT_TRUE(two->Write());
    EXPECT_FALSE(fs::exists(Journal(journaled)));
    EXPECT_FALSE(one->IsChanged());
    EXPECT_EQ(ReadAll(journaled), ReadAll(direct));
    EXPECT_EQ(ReadAll(Companion(journaled)), ReadAll(Companion(direct)));
    EXPECT_EQ(ReadAll(journaled), Cat({{0x01, 0x00}, Entry(L"def", L"ID", L"2", L"Subject")}));
}

TEST_F(KeyCacheTest, ReadOnlyAndDetachedCachesWriteNoJournal) {
    const fs::path file = Path("Reader.ov");
    WriteAll(file, kExampleMain);
    auto reader = Loaded(file, TRUE);
    CMapEntry2KeyCache detached;
    for (CMapEntry2KeyCache* cache : {reader.get(), &detached}) {
        EXPECT_TRUE(cache->SetEntry(L"def", CPrimKeyCache(L"ID", L"2", L"")));
        EXPECT_TRUE(cache->SetText(L"def", L"1,2"));
        EXPECT_TRUE(cache->RemoveEntry(L"abc"));
        EXPECT_EQ(KeysOf(*cache), (Keys{{L"def", Key{L"ID", L"2", L""}}}));
    }
    EXPECT_TRUE(reader->Close());
    EXPECT_FALSE(fs::exists(Journal(file)));
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_FALSE(fs::exists(Companion(file)));
}

// A journal as a killed process or damage leaves it: the records that check are applied in
// their order, bytes that are no whole record are skipped; a writer's open folds what was
// applied into the files and removes the journal.
TEST_F(KeyCacheTest, ADamagedOrCutJournalGivesEveryRecordThatChecks) {
    const fs::path file = Path("Torn.ov");
    WriteAll(file, kExampleMain);
    // Four records: set A, set B, text of A, remove abc.
    std::vector<Bytes> records;
    {
        auto cache = Loaded(file);
        const std::function<void()> changes[] = {
            [&] { cache->SetEntry(L"A", CPrimKeyCache(L"ID", L"1", L"a")); },
            [&] { cache->SetEntry(L"B", CPrimKeyCache(L"ID", L"2", L"b\u00e9")); },
            [&] { cache->SetText(L"A", L"x,y"); },
            [&] { cache->RemoveEntry(L"abc"); },
        };
        size_t before = 0;
        for (const auto& change : changes) {
            change();
            const Bytes all = ReadAll(Journal(file));
            ASSERT_GT(all.size(), before);
            records.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            before = all.size();
        }
        cache->SetKeyFileName(L"");  // dropped without writing
    }
    const auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    Bytes damaged = records[1];
    damaged[damaged.size() - 2] ^= 0x01;
    const Key a{L"ID", L"1", L"a"}, b{L"ID", L"2", L"b\u00e9"};
    struct Case {
        const char* name;
        Bytes journal;
        Keys keys;
        Texts texts;
    } cases[] = {
        {"whole", Cat({records[0], records[1], records[2], records[3]}), {{L"A", a}, {L"B", b}}, {{L"A", L"x,y"}}},
        {"last record cut by a byte", Cat({records[0], records[1], records[2], cut(records[3], 1)}),
         {{L"abc", kAbc}, {L"A", a}, {L"B", b}}, {{L"A", L"x,y"}}},
        {"last record cut in its header", Cat({records[0], records[1], records[2], cut(records[3], records[3].size() - 6)}),
         {{L"abc", kAbc}, {L"A", a}, {L"B", b}}, {{L"A", L"x,y"}}},
        {"zeros after the records", Cat({records[0], records[1], records[2], records[3], Bytes(20, 0)}),
         {{L"A", a}, {L"B", b}}, {{L"A", L"x,y"}}},
        {"a damaged record", Cat({records[0], damaged, records[2], records[3]}), {{L"A", a}}, {{L"A", L"x,y"}}},
        {"a cut record followed by later appends", Cat({records[0], cut(records[1], 3), records[2], records[3]}),
         {{L"A", a}}, {{L"A", L"x,y"}}},
        {"nothing that checks", Bytes{0x4F, 0x56, 0x4B, 0x52, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5},
         {{L"abc", kAbc}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(file, kExampleMain);
        fs::remove(Companion(file));
        WriteAll(Journal(file), c.journal);
        auto reader = Loaded(file, TRUE);
        EXPECT_EQ(KeysOf(*reader), c.keys);
        EXPECT_EQ(TextsOf(*reader), c.texts);
        EXPECT_FALSE(reader->IsChanged());
        reader->SetKeyFileName(L"");
        EXPECT_EQ(ReadAll(Journal(file)), c.journal);

        auto writer = Loaded(file);
        EXPECT_FALSE(writer->IsChanged());
        writer->SetKeyFileName(L"");
        EXPECT_FALSE(fs::exists(Journal(file)));
        auto back = Loaded(file, TRUE);
        EXPECT_EQ(KeysOf(*back), c.keys);
        EXPECT_EQ(TextsOf(*back), c.texts);
        back->SetKeyFileName(L"");
    }
}

// A journal left by a killed run belongs to its key file: a key file made anew under the same
// name (a new link, a file deleted and made again) takes none of its keys, while the file it
// was written beside still does.
TEST_F(KeyCacheTest, AJournalGivesItsKeysOnlyToTheKeyFileItWasWrittenBeside) {
    const fs::path file = Path("Again.ov");
    BOOL opened = FALSE;
    CString error;
    Bytes journal;
    {
        CMapEntry2KeyCache killed;  // made the file, changed it, never wrote it
        ASSERT_TRUE(killed.OpenKeyFileByName(Str(file), FALSE, opened, error)) << CStringA(error).GetString();
        ASSERT_TRUE(killed.SetEntry(L"OLD", CPrimKeyCache(L"ID", L"1", L"old")));
        ASSERT_TRUE(killed.SetText(L"OLD", L"1,2"));
        journal = ReadAll(Journal(file));
        killed.SetKeyFileName(L"");
    }
    const Bytes keyFile = ReadAll(file);
    const Bytes keySeal = ReadAll(SealPath(file));
    // The same file: its run's keys come back (and a writer's open folds them).
    EXPECT_EQ(KeysOf(*Loaded(file, TRUE)), (Keys{{L"OLD", Key{L"ID", L"1", L"old"}}}));

    // The file deleted and made again by the next open, with the old journal beside it.
    fs::remove(file);
    fs::remove(Companion(file));
    CMapEntry2KeyCache fresh;
    ASSERT_TRUE(fresh.OpenKeyFileByName(Str(file), FALSE, opened, error)) << CStringA(error).GetString();
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_EQ(fresh.m_textMap.GetCount(), 0);
    fresh.SetKeyFileName(L"");
    EXPECT_TRUE(KeysOf(*Loaded(file, TRUE)).empty());

    // A new key file whose journal another run of an older file of the name left.
    for (BOOL readOnly : {TRUE, FALSE}) {
        fs::remove(file);
        fs::remove(Companion(file));
        CMapEntry2KeyCache made;
        made.SetKeyFileName(Str(file));
        ASSERT_TRUE(made.Write());
        made.SetKeyFileName(L"");
        WriteAll(Journal(file), journal);
        auto reader = Loaded(file, readOnly);
        EXPECT_TRUE(KeysOf(*reader).empty()) << readOnly;
        EXPECT_TRUE(TextsOf(*reader).empty()) << readOnly;
        reader->SetKeyFileName(L"");
    }

    // The old file put back with its seal and its journal: the keys are there again.
    WriteAll(file, keyFile);
    WriteAll(SealPath(file), keySeal);
    fs::remove(Companion(file));
    WriteAll(Journal(file), journal);
    EXPECT_EQ(KeysOf(*Loaded(file)), (Keys{{L"OLD", Key{L"ID", L"1", L"old"}}}));
    EXPECT_FALSE(fs::exists(Journal(file)));
    EXPECT_EQ(TextsOf(*Loaded(file, TRUE)), (Texts{{L"OLD", L"1,2"}}));
}

// False headers (each claiming the rest of the journal as its record) cost a scan one pass
// over the journal, not a pass per header; the records around them still count.
TEST_F(KeyCacheTest, AJournalScanWorksOnceOverTheBytesWhateverHeadersTheyHold) {
    const fs::path file = Path("Crafted.ov");
    WriteAll(file, kExampleMain);
    Bytes first, last;
    {
        auto cache = Loaded(file);
        ASSERT_TRUE(cache->SetEntry(L"A", CPrimKeyCache(L"ID", L"1", L"a")));
        first = ReadAll(Journal(file));
        ASSERT_TRUE(cache->SetEntry(L"B", CPrimKeyCache(L"ID", L"2", L"b")));
        const Bytes both = ReadAll(Journal(file));
        last.assign(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end());
        cache->SetKeyFileName(L"");
    }
    constexpr size_t kHeaders = 5000;
    constexpr size_t kBlock = 16;
    const size_t crafted = kHeaders * kBlock;
    Bytes journal = first;
    for (size_t i = 0; i < kHeaders; ++i) {
        // "OVKR", a length reaching the journal's end, a wrong check, a kind and padding.
        const size_t length = crafted - i * kBlock - 12 + last.size();
        Bytes header = {0x4F, 0x56, 0x4B, 0x52};
        for (int b = 0; b < 4; ++b) header.push_back(static_cast<BYTE>((length >> (8 * b)) & 0xFF));
        header.insert(header.end(), {0x12, 0x34, 0x56, 0x78, 0x01, 0, 0, 0});
        journal.insert(journal.end(), header.begin(), header.end());
    }
    journal.insert(journal.end(), last.begin(), last.end());
    WriteAll(Journal(file), journal);

    auto reader = Loaded(file, TRUE);
    EXPECT_EQ(KeysOf(*reader), (Keys{{L"abc", kAbc}, {L"A", Key{L"ID", L"1", L"a"}}, {L"B", Key{L"ID", L"2", L"b"}}}));
    // Hashing every claimed record would be about kHeaders * crafted / 2 bytes.
    EXPECT_LE(reader->GetJournalScanWork(), 2 * journal.size());
    EXPECT_GE(reader->GetJournalScanWork(), journal.size());
    reader->SetKeyFileName(L"");
}

TEST_F(KeyCacheTest, AJournalThatCannotBeWrittenFailsTheChangeNotTheMap) {
    const fs::path file = Path("NoJournal.ov");
    WriteAll(file, kExampleMain);
    auto cache = Loaded(file);
    fs::create_directory(Journal(file));
    EXPECT_FALSE(cache->SetEntry(L"def", CPrimKeyCache(L"ID", L"2", L"")));
    EXPECT_EQ(cache->GetErrorText().Left(36), L"Can't Write File(KeyCache::Journal):");
    EXPECT_FALSE(cache->SetText(L"def", L"1,2"));
    EXPECT_TRUE(cache->IsChanged());
    // A journal that is no file fails the write too; once it is gone the write has it all.
    EXPECT_FALSE(cache->Write());
    fs::remove(Journal(file));
    ASSERT_TRUE(cache->Close());
    auto back = Loaded(file, TRUE);
    EXPECT_EQ(KeysOf(*back), (Keys{{L"abc", kAbc}, {L"def", Key{L"ID", L"2", L""}}}));
    EXPECT_EQ(TextsOf(*back), (Texts{{L"def", L"1,2"}}));
}

// ---------------------------------------------------------------- processes

// The entries "P<n>" and "Q<n>" (n below count) two helper processes added, each with its id
// as the key value; with a text suffix, each with the text id + suffix too.
void ExpectHelpersEntries(const CMapEntry2KeyCache& cache, int count, const wchar_t* textSuffix = nullptr) {
    for (int i = 0; i < count; ++i)
        for (const wchar_t* prefix : {L"P", L"Q"}) {
            const std::wstring id = prefix + std::to_wstring(i);
            const auto* p = cache.PLookup(id.c_str());
            ASSERT_NE(p, nullptr) << CStringA(id.c_str()).GetString();
            EXPECT_EQ(p->value.m_strKeyValues.str(), id);
            if (!textSuffix) continue;
            const auto* text = cache.m_textMap.PLookup(id.c_str());
            ASSERT_NE(text, nullptr) << CStringA(id.c_str()).GetString();
            EXPECT_EQ(text->value.str(), id + textSuffix);
        }
}

class KeyFileProcessTest : public KeyCacheTest {
protected:
    HANDLE Event(const std::wstring& name) {
        HANDLE h = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }
    void TearDown() override {
        for (HANDLE h : m_handles) CloseHandle(h);
        KeyCacheTest::TearDown();
    }
    std::vector<HANDLE> m_handles;
};

TEST_F(KeyFileProcessTest, AWriterKilledMidWriteLeavesEachFileOldOrNew) {
    const fs::path file = Path("Killed.ov");
    constexpr int kEntries = 3000;
    std::mt19937 random(20261214);
    int midWrite = 0;
    for (int round = 0; round < 6; ++round) {
        const std::wstring readyName = L"KeyFileReady" + std::to_wstring(round);
        HANDLE ready = Event(readyName);
        orvtest::ChildProcess writer("orv_keyfile_helper",
                                     {"loop", file.string(), std::to_string(kEntries), CStringA(readyName.c_str()).GetString()});
        ASSERT_TRUE(writer.Started());
        ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
        // The writer rewrites both files all the time; the kill lands somewhere in a write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 40000);
        while (std::chrono::steady_clock::now() < deadline) {
        }
        writer.Kill();
        // A temporary file left behind shows a kill in the middle of a write.
        for (const auto& f : fs::directory_iterator(m_dir->path()))
            if (f.path().filename().string().find(".tmp") != std::string::npos) {
                ++midWrite;
                fs::remove(f.path());
            }

        auto cache = Loaded(file, TRUE);
        ASSERT_TRUE(cache->GetErrorText().IsEmpty()) << round;
        ASSERT_EQ(cache->GetCount(), kEntries);
        ASSERT_EQ(cache->m_textMap.GetCount(), kEntries);
        // Each file holds one whole write; the companion is written first, so it is the
        // same write or the next one.
        const std::wstring mainGeneration = cache->PLookup(L"E0")->value.m_strKeyValues.str();
        const std::wstring textGeneration = cache->m_textMap.PLookup(L"E0")->value.str();
        for (auto* p = cache->PGetFirstAssoc(); p != nullptr; p = cache->PGetNextAssoc(p))
            ASSERT_EQ(p->value.m_strKeyValues.str(), mainGeneration);
        for (auto* p = cache->m_textMap.PGetFirstAssoc(); p != nullptr; p = cache->m_textMap.PGetNextAssoc(p))
            ASSERT_EQ(p->value.str(), textGeneration);
        const long m = std::stol(mainGeneration);
        const std::wstring g = textGeneration.substr(0, textGeneration.find(L','));
        const long t = std::stol(g);
        EXPECT_TRUE(t == m || t == m + 1) << m << " " << t;
        cache->SetKeyFileName(L"");
    }
    RecordProperty("KilledWithinAWrite", midWrite);
}

TEST_F(KeyFileProcessTest, AWriterKilledBeforeItWroteLeavesItsChangesToTheNextOpen) {
    const fs::path file = Path("Held.ov");
    WriteAll(file, kExampleMain);
    const Bytes companion = Cat({{0x01, 0x00}, Wide(L"abc"), Wide(L"1,2")});
    WriteAll(Companion(file), companion);
    HANDLE ready = Event(L"KeyFileHeld");
    constexpr int kCount = 25;
    orvtest::ChildProcess writer("orv_keyfile_helper", {"hold", file.string(), "H", std::to_string(kCount), "KeyFileHeld"});
    ASSERT_TRUE(writer.Started());
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    writer.Kill();
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_EQ(ReadAll(Companion(file)), companion);
    ASSERT_TRUE(fs::exists(Journal(file)));

    Keys keys;
    Texts texts;
    for (int i = 0; i < kCount; ++i) {
        const std::wstring id = L"H" + std::to_wstring(i);
        keys[id] = Key{L"ID", id, L"s"};
        texts[id] = id + L",t";
    }
    // A reader finds the killed writer's changes and leaves the files and the journal alone.
    auto reader = Loaded(file, TRUE);
    EXPECT_EQ(KeysOf(*reader), keys);
    EXPECT_EQ(TextsOf(*reader), texts);
    EXPECT_TRUE(reader->Close());
    EXPECT_EQ(ReadAll(file), kExampleMain);
    EXPECT_TRUE(fs::exists(Journal(file)));
    // A writer's open folds them into the files.
    auto next = Loaded(file);
    EXPECT_EQ(KeysOf(*next), keys);
    EXPECT_FALSE(next->IsChanged());
    EXPECT_TRUE(next->Close());
    EXPECT_FALSE(fs::exists(Journal(file)));
    fs::remove(Journal(file));
    auto back = Loaded(file, TRUE);
    EXPECT_EQ(KeysOf(*back), keys);
    EXPECT_EQ(TextsOf(*back), texts);
}

// Two processes append and fold while this one holds a cache; both end without writing their
// last changes; this cache's write folds them with its own.
TEST_F(KeyFileProcessTest, ProcessesAppendingAndFoldingOneJournalLoseNothing) {
    const fs::path file = Path("Journals.ov");
    WriteAll(file, kExampleMain);
    auto mine = Loaded(file);
    HANDLE go = Event(L"KeyJournalGo");
    constexpr int kCount = 60;
    orvtest::ChildProcess first("orv_keyfile_helper",
                                {"journal", file.string(), "P", std::to_string(kCount), "7", "KeyJournalGo"});
    orvtest::ChildProcess second("orv_keyfile_helper",
                                 {"journal", file.string(), "Q", std::to_string(kCount), "11", "KeyJournalGo"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(SetEvent(go));
    for (int i = 0; i < 20; ++i) {
        const std::wstring id = L"M" + std::to_wstring(i);
        ASSERT_TRUE(mine->SetEntry(id.c_str(), CPrimKeyCache(L"ID", id.c_str(), L"s")));
        if (i % 5 == 4) { ASSERT_TRUE(mine->Write()) << CStringA(mine->GetErrorText()).GetString(); }
    }
    EXPECT_EQ(first.Wait(60000), 0);
    EXPECT_EQ(second.Wait(60000), 0);
    ASSERT_TRUE(fs::exists(Journal(file)));  // the children's last changes
    ASSERT_TRUE(mine->SetEntry(L"last", CPrimKeyCache(L"ID", L"L", L"")));
    ASSERT_TRUE(mine->Close()) << CStringA(mine->GetErrorText()).GetString();
    EXPECT_FALSE(fs::exists(Journal(file)));

    auto back = Loaded(file, TRUE);
    EXPECT_EQ(back->GetCount(), 2 * kCount + 20 + 2);
    EXPECT_EQ(back->m_textMap.GetCount(), 2 * kCount);
    ExpectHelpersEntries(*back, kCount, L",t");
    for (int i = 0; i < 20; ++i) EXPECT_NE(back->PLookup((L"M" + std::to_wstring(i)).c_str()), nullptr) << i;
    EXPECT_NE(back->PLookup(L"abc"), nullptr);
    EXPECT_NE(back->PLookup(L"last"), nullptr);
}

TEST_F(KeyFileProcessTest, ProcessesWritingOneFileKeepEachOthersKeys) {
    const fs::path file = Path("Shared.ov");
    WriteAll(file, kExampleMain);
    // This process holds a cache too, read before the others write.
    auto mine = Loaded(file);
    HANDLE go = Event(L"KeyFileGo");
    constexpr int kCount = 40;
    orvtest::ChildProcess first("orv_keyfile_helper", {"add", file.string(), "P", std::to_string(kCount), "KeyFileGo"});
    orvtest::ChildProcess second("orv_keyfile_helper", {"add", file.string(), "Q", std::to_string(kCount), "KeyFileGo"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(SetEvent(go));
    EXPECT_EQ(first.Wait(60000), 0);
    EXPECT_EQ(second.Wait(60000), 0);
    Set(*mine, L"mine", L"ID", L"M");
    ASSERT_TRUE(mine->Close());

    auto back = Loaded(file, TRUE);
    EXPECT_EQ(back->GetCount(), 2 * kCount + 2);
    EXPECT_EQ(back->m_textMap.GetCount(), 2 * kCount);
    ExpectHelpersEntries(*back, kCount);
    EXPECT_NE(back->PLookup(L"abc"), nullptr);
    EXPECT_NE(back->PLookup(L"mine"), nullptr);
}

}  // namespace
