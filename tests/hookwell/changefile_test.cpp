// The change file (a queue of Outlook changes saved to disk and read back), and the queue's
// merge and its dropping of the changes of deleted items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hookwell/changequeues.h"
#include "support/scoped_clock.h"
#include "support/test_env.h"

namespace hookwelltest {
namespace {

using Bytes = std::vector<unsigned char>;
using hookwell::CSinkEventData;
using hookwell::CSinkEventDataArray;

void ChangeFileAppend(Bytes& out, std::initializer_list<unsigned> bytes) {
    for (unsigned b : bytes) out.push_back(static_cast<unsigned char>(b));
}

// A text in the wide form: the mark, the length form for its length, UTF-16LE units.
void ChangeFileWide(Bytes& out, const std::wstring& text) {
    ChangeFileAppend(out, {0xFF, 0xFE, 0xFF});
    const size_t n = text.size();
    if (n < 0xFF) {
        ChangeFileAppend(out, {static_cast<unsigned>(n)});
    } else {
        ChangeFileAppend(out, {0xFF, static_cast<unsigned>(n & 0xFF), static_cast<unsigned>(n >> 8)});
    }
    for (wchar_t c : text) ChangeFileAppend(out, {static_cast<unsigned>(c & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF)});
}

// A text without the mark: its length (below 255) and its bytes.
void ChangeFileNarrow(Bytes& out, const std::string& bytes) {
    ChangeFileAppend(out, {static_cast<unsigned>(bytes.size())});
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void ChangeFileKind(Bytes& out, int kind) {
    const auto k = static_cast<unsigned>(kind);
    ChangeFileAppend(out, {k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF, k >> 24});
}

Bytes ChangeFileRecord(const std::wstring& item, int kind, const std::wstring& names = L"",
                       const std::wstring& values = L"", const std::wstring& subject = L"") {
    Bytes out;
    ChangeFileWide(out, item);
    ChangeFileWide(out, L"F1");
    ChangeFileWide(out, L"S1");
    ChangeFileKind(out, kind);
    ChangeFileWide(out, names);
    ChangeFileWide(out, values);
    ChangeFileWide(out, subject);
    return out;
}

Bytes ChangeFileOf(std::initializer_list<Bytes> records, Bytes count = {}) {
    Bytes out = count;
    if (out.empty()) ChangeFileAppend(out, {static_cast<unsigned>(records.size()), 0});
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

CSinkEventData ChangeFileEvent(const std::wstring& item, int kind, const std::wstring& names = L"",
                               const std::wstring& values = L"", const std::wstring& subject = L"",
                               const std::wstring& folder = L"F1") {
    CSinkEventData e;
    e.entryId = item.c_str();
    e.folderEntryId = folder.c_str();
    e.folderStoreId = L"S1";
    e.eventType = kind;
    e.key = CPrimKeyCache(names.c_str(), values.c_str(), subject.c_str());
    return e;
}

void ChangeFileWrite(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ChangeFileRead(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields 1 to 5 of every record, one text per record.
std::vector<std::wstring> ChangeFileFields(const CSinkEventDataArray& queue) {
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < queue.GetSize(); ++i) {
        CString item, folder, store;
        int kind = 0;
        CPrimKeyCache key;
        queue[i].GetData(item, folder, store, kind, key);
        out.push_back(std::wstring(item) + L"|" + folder.GetString() + L"|" + store.GetString() + L"|" +
                      std::to_wstring(kind) + L"|" + key.m_strKeyNames.GetString() + L"|" +
                      key.m_strKeyValues.GetString() + L"|" + key.m_strSubject.GetString());
    }
    return out;
}

std::vector<std::wstring> ChangeFileItems(const CSinkEventDataArray& queue) {
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < queue.GetSize(); ++i)
        items.push_back(std::wstring(queue[i].entryId) + L":" + std::to_wstring(queue[i].eventType));
    return items;
}

TEST(ChangeFileTest, FixturesReadBackAndAreWrittenByteForByte) {
    const std::wstring t254(254, L'a'), t255(255, L'b');
    struct Case {
        const char* name;
        std::vector<CSinkEventData> records;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}, {0, 0}},
        {"one change with its keys",
         {ChangeFileEvent(L"0A1B", 4, L"ID", L"7", L"Caf\u00e9")},
         ChangeFileOf({ChangeFileRecord(L"0A1B", 4, L"ID", L"7", L"Caf\u00e9")})},
        {"254 characters in the 1-byte length form", {ChangeFileEvent(t254, 3)},
         ChangeFileOf({ChangeFileRecord(t254, 3)})},
        {"255 characters in the 3-byte length form", {ChangeFileEvent(t255, 5, L"", L"", t255)},
         ChangeFileOf({ChangeFileRecord(t255, 5, L"", L"", t255)})},
    };
    orvtest::TempDir dir("changefile");
    for (const Case& c : cases) {
        const auto path = dir.path() / "written.dat";
        CSinkEventDataArray queue;
        for (const auto& e : c.records) queue.Add(e);
        CString error;
        ASSERT_TRUE(queue.Save(CString(path.wstring().c_str()), error)) << c.name << " " << std::wstring(error.GetString());
        EXPECT_EQ(c.bytes, ChangeFileRead(path)) << c.name;

        const auto fixture = dir.path() / "fixture.dat";
        ChangeFileWrite(fixture, c.bytes);
        CSinkEventDataArray back;
        back.Add(ChangeFileEvent(L"left over", 5));
        ASSERT_TRUE(back.Load(CString(fixture.wstring().c_str()), error)) << c.name;
        EXPECT_EQ(ChangeFileFields(queue), ChangeFileFields(back)) << c.name;
    }
}

TEST(ChangeFileTest, TextWithoutTheWideMarkIsReadInTheSystemCodePage) {
    Bytes bytes = {1, 0};
    ChangeFileNarrow(bytes, "0A1B");
    ChangeFileNarrow(bytes, "F1");
    ChangeFileWide(bytes, L"S1");
    ChangeFileKind(bytes, 3);
    ChangeFileNarrow(bytes, "ID");
    ChangeFileNarrow(bytes, "7");
    ChangeFileNarrow(bytes, "Caf\xc3\xa9");
    orvtest::TempDir dir("changefile");
    ChangeFileWrite(dir.path() / "narrow.dat", bytes);
    CSinkEventDataArray queue;
    CString error;
    ASSERT_TRUE(queue.Load(CString((dir.path() / "narrow.dat").wstring().c_str()), error));
    EXPECT_EQ(std::vector<std::wstring>{L"0A1B|F1|S1|3|ID|7|Caf\u00e9"}, ChangeFileFields(queue));
}

TEST(ChangeFileTest, SaveThenLoadKeepsTheFieldsStampedWithTheLoadTime) {
    orvtest::TempDir dir("changefile");
    const CString path((dir.path() / "queue.dat").wstring().c_str());
    orvtest::ScopedClock clock(2026, 3, 1, 10, 0, 0);
    CSinkEventDataArray queue;
    EXPECT_EQ(0, queue.AddEvent(L"E1", L"F1", L"S1", 3, CPrimKeyCache(L"ID", L"1", L"one")));
    EXPECT_EQ(1, queue.AddEvent(L"E2", L"F2", L"S2", 4, CPrimKeyCache()));
    const ULONGLONG made = queue[0].time;
    CString error;
    ASSERT_TRUE(queue.Save(path, error));
    orvtest::ScopedClock::Set(2026, 3, 1, 11, 0, 0);
    CSinkEventDataArray back;
    ASSERT_TRUE(back.Load(path, error));
    EXPECT_EQ(ChangeFileFields(queue), ChangeFileFields(back));
    EXPECT_EQ(std::vector<std::wstring>({L"E1|F1|S1|3|ID|1|one", L"E2|F2|S2|4|||"}), ChangeFileFields(back));
    for (INT_PTR i = 0; i < back.GetSize(); ++i) {
        EXPECT_GE(back[i].time, made + 3600 * 1000ull);
        EXPECT_LT(back[i].time, made + 3660 * 1000ull);
    }
}

TEST(ChangeFileTest, MissingOrDamagedFileIsRefusedWithItsTextAndTheQueueUnchanged) {
    Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0};
    Bytes lyingText = {1, 0, 0xFF, 0xFE, 0xFF, 200, 'A', 0};
    Bytes badNarrow = {1, 0, 2, 0xC3, 0x28};
    const Bytes one = ChangeFileRecord(L"E1", 3);
    struct Case {
        const char* name;
        Bytes bytes;  // empty: no file
    };
    const Case cases[] = {
        {"missing file", {}},
        {"truncated record", Bytes(one.begin(), one.begin() + 12)},
        {"count larger than the records", ChangeFileOf({one}, {2, 0})},
        {"huge count", ChangeFileOf({one}, hugeCount)},
        {"text length larger than the data", lyingText},
        {"narrow text not valid in the code page", badNarrow},
        {"bytes after the last record", [&] {
             Bytes b = ChangeFileOf({one});
             b.push_back(0);
             return b;
         }()},
        {"a type that is no change", ChangeFileOf({ChangeFileRecord(L"E1", 77)})},
        {"one byte", {1}},
    };
    orvtest::TempDir dir("changefile");
    for (const Case& c : cases) {
        const auto path = dir.path() / "bad.dat";
        std::filesystem::remove(path);
        if (!c.bytes.empty()) ChangeFileWrite(path, c.bytes);
        CSinkEventDataArray queue;
        queue.Add(ChangeFileEvent(L"kept", 5, L"ID", L"9"));
        CString error;
        EXPECT_FALSE(queue.Load(CString(path.wstring().c_str()), error)) << c.name;
        EXPECT_FALSE(error.IsEmpty()) << c.name;
        EXPECT_EQ(std::vector<std::wstring>{L"kept|F1|S1|5|ID|9|"}, ChangeFileFields(queue)) << c.name;
    }
}

TEST(ChangeFileTest, SaveIntoAMissingFolderFailsWithTheFileError) {
    orvtest::TempDir dir("changefile");
    CSinkEventDataArray queue;
    queue.Add(ChangeFileEvent(L"E1", 3));
    CString error;
    EXPECT_FALSE(queue.Save(CString((dir.path() / "no" / "such.dat").wstring().c_str()), error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST(ChangeQueueTest, MergeAtFrontTakesOnlyChangesNotQueuedYet) {
    struct Case {
        const char* name;
        std::vector<CSinkEventData> queued, other;
        std::vector<std::wstring> merged;
    };
    const Case cases[] = {
        {"all queued already", {ChangeFileEvent(L"a", 5), ChangeFileEvent(L"b", 3)},
         {ChangeFileEvent(L"b", 3), ChangeFileEvent(L"a", 5)}, {L"a:5", L"b:3"}},
        {"differs only in kind", {ChangeFileEvent(L"a", 5)}, {ChangeFileEvent(L"a", 4)}, {L"a:4", L"a:5"}},
        {"new ones in front in their order", {ChangeFileEvent(L"z", 5)},
         {ChangeFileEvent(L"x", 3), ChangeFileEvent(L"z", 5), ChangeFileEvent(L"y", 5)},
         {L"x:3", L"y:5", L"z:5"}},
        {"another folder is another change", {ChangeFileEvent(L"a", 5)},
         {ChangeFileEvent(L"a", 5, L"", L"", L"", L"F2")}, {L"a:5", L"a:5"}},
    };
    for (const Case& c : cases) {
        CSinkEventDataArray queue, other;
        for (const auto& e : c.queued) queue.Add(e);
        for (const auto& e : c.other) other.Add(e);
        queue.MergeAtFront(other);
        EXPECT_EQ(c.merged, ChangeFileItems(queue)) << c.name;
        EXPECT_EQ(static_cast<INT_PTR>(c.other.size()), other.GetSize()) << c.name;
    }
}

TEST(ChangeQueueTest, ADeleteDropsTheEarlierChangeOfItsItemInTheSameFolderOnly) {
    struct Case {
        const char* name;
        std::vector<CSinkEventData> queued;
        std::vector<std::wstring> left;
        BOOL otherFolder;  // a change of the item in another folder was met
        bool deleteQueued;
    };
    const Case cases[] = {
        {"same folder", {ChangeFileEvent(L"a", 5), ChangeFileEvent(L"a", 4)}, {L"a:4"}, FALSE, true},
        {"another folder", {ChangeFileEvent(L"a", 5, L"", L"", L"", L"F2"), ChangeFileEvent(L"a", 4)},
         {L"a:5", L"a:4"}, TRUE, true},
        {"no delete", {ChangeFileEvent(L"a", 5), ChangeFileEvent(L"b", 3)}, {L"a:5", L"b:3"}, FALSE, false},
        {"back in the folder after its delete",
         {ChangeFileEvent(L"a", 5), ChangeFileEvent(L"a", 4), ChangeFileEvent(L"a", 3)}, {L"a:4", L"a:3"}, FALSE,
         true},
        {"the last delete covers the return before it",
         {ChangeFileEvent(L"a", 4), ChangeFileEvent(L"a", 3), ChangeFileEvent(L"b", 5), ChangeFileEvent(L"a", 4)},
         {L"a:4", L"b:5", L"a:4"}, FALSE, true},
    };
    for (const Case& c : cases) {
        CSinkEventDataArray queue;
        for (const auto& e : c.queued) queue.Add(e);
        CSinkEventData first;
        EXPECT_EQ(c.otherFolder, queue.RemoveEventsOfDeletedItems(first)) << c.name;
        EXPECT_EQ(c.left, ChangeFileItems(queue)) << c.name;
        if (c.deleteQueued) {
            EXPECT_EQ(L"a", std::wstring(first.entryId)) << c.name;
            EXPECT_EQ(4, first.eventType) << c.name;
        } else {
            EXPECT_EQ(0, first.eventType) << c.name;
        }
    }
}

}  // namespace
}  // namespace hookwelltest
