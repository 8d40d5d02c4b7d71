#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/collections.h"
#include "base/file.h"

namespace {

using Bytes = std::vector<BYTE>;

// An archived entry of three texts (the shape of a key-file entry), versionable.
class CTestEntry : public CObject {
    DECLARE_SERIAL(CTestEntry)
public:
    CString m_a, m_b, m_c;
    UINT m_schemaSeen = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_a << m_b << m_c;
        } else {
            m_schemaSeen = ar.GetObjectSchema();
            ar >> m_a >> m_b >> m_c;
        }
    }
};
IMPLEMENT_SERIAL(CTestEntry, CObject, 1 | VERSIONABLE_SCHEMA)

// A node that refers to other objects (back references), schema 2, not versionable.
class CTestNode : public CObject {
    DECLARE_SERIAL(CTestNode)
public:
    LONG m_value = 0;
    CObject* m_pOther = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << m_value << m_pOther;
        else ar >> m_value >> m_pOther;
    }
};
IMPLEMENT_SERIAL(CTestNode, CObject, 2)

// Dynamic, not serialisable.
class CTestDynamic : public CObject {
    DECLARE_DYNCREATE(CTestDynamic)
};
IMPLEMENT_DYNCREATE(CTestDynamic, CObject)

Bytes Store(const std::function<void(CArchive&)>& write, int bufSize = 4096) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, bufSize);
    write(ar);
    ar.Close();
    const BYTE* p = file.GetBufferPtr();
    return Bytes(p, p + file.GetLength());
}

// Loads from a private copy of exactly these bytes (sanitizers see any read past them).
void Load(const Bytes& data, const std::function<void(CArchive&)>& read, int bufSize = 4096) {
    std::vector<BYTE> copy(data);
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    read(ar);
    ar.Close();
}

// The cause of the CArchiveException that reading throws, or -1 when it throws none.
int LoadCause(const Bytes& data, const std::function<void(CArchive&)>& read) {
    try {
        Load(data, read);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    return -1;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Units(const std::wstring& ascii) {
    Bytes out;
    for (wchar_t c : ascii) {
        out.push_back(static_cast<BYTE>(c));
        out.push_back(0);
    }
    return out;
}

Bytes Ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

}  // namespace

// ---------------------------------------------------------------- texts

TEST(CArchiveText, WideTextsHaveTheFrameworkLengthPrefix) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    const std::vector<Case> cases = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {3, {0xFF, 0xFE, 0xFF, 0x03}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        std::wstring text(c.length, L'x');
        if (!text.empty()) text.back() = L'y';
        const Bytes expected = Cat({c.prefix, Units(text)});
        const Bytes got = Store([&](CArchive& ar) { ar << CString(text.c_str()); }, 4096);
        ASSERT_EQ(got, expected) << "length " << c.length;
        CString back(L"old");
        Load(got, [&](CArchive& ar) { ar >> back; }, 512);
        EXPECT_EQ(back.GetLength(), static_cast<int>(c.length));
        EXPECT_EQ(back.str(), text);
    }
}

TEST(CArchiveText, NonAsciiAndNonBmpTextsAreUtf16) {
    const Bytes got = Store([](CArchive& ar) { ar << CString(L"\u00e9\u20ac\U0001F600"); });
    EXPECT_EQ(got, (Bytes{0xFF, 0xFE, 0xFF, 0x04, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
    CString back;
    Load(got, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, L"\u00e9\u20ac\U0001F600");
}

TEST(CArchiveText, NarrowTextsAreReadAsUtf8AndWrittenWithoutMarker) {
    // A narrow text: length byte, then the bytes.
    CString wide;
    Load({0x03, 'a', 0xC3, 0xA9}, [&](CArchive& ar) { ar >> wide; });
    EXPECT_EQ(wide, L"a\u00e9");
    // A narrow text of 300 bytes: 0xFF, then a WORD length.
    Bytes longNarrow = {0xFF, 0x2C, 0x01};
    longNarrow.insert(longNarrow.end(), 300, 'n');
    Load(longNarrow, [&](CArchive& ar) { ar >> wide; });
    EXPECT_EQ(wide.str(), std::wstring(300, L'n'));
    EXPECT_EQ(Store([](CArchive& ar) { ar << CStringA("hi"); }), (Bytes{0x02, 'h', 'i'}));
    CStringA narrow;
    Load({0xFF, 0xFE, 0xFF, 0x01, 0xE9, 0x00}, [&](CArchive& ar) { ar >> narrow; });
    EXPECT_EQ(narrow, CStringA("\xC3\xA9"));
}

TEST(CArchiveText, NarrowBytesThatDoNotConvertAreAFormatError) {
    auto readText = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    // A lone continuation byte, a truncated sequence, an over-long form, a byte never used.
    for (const Bytes& data : {Bytes{0x01, 0x80}, Bytes{0x02, 'a', 0xC3}, Bytes{0x02, 0xC0, 0xAF}, Bytes{0x01, 0xFE}})
        EXPECT_EQ(LoadCause(data, readText), CArchiveException::genericException) << data.size();
    // Into a narrow string the bytes pass unchanged.
    CStringA narrow;
    Load({0x01, 0x80}, [&](CArchive& ar) { ar >> narrow; });
    EXPECT_EQ(narrow, CStringA("\x80"));
    CArchiveException e(CArchiveException::genericException, L"keys.ov");
    EXPECT_EQ(e.GetErrorMessageText(), L"The data of keys.ov has an unexpected format.");
}

TEST(CArchiveText, KeyFileEntryExample) {
    // One entry whose entry ID, key names and key values are "abc" and whose subject is
    // empty: count, four texts.
    const Bytes abc = {0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
    const Bytes expected = Cat({{0x01, 0x00}, abc, abc, abc, {0xFF, 0xFE, 0xFF, 0x00}});
    // Written through a map of entry objects held by value (the entry writes its own texts,
    // no class tag).
    CMap<CString, LPCTSTR, CTestEntry, CTestEntry&> map(1024);
    CTestEntry& entry = map[L"abc"];
    entry.m_a = L"abc";
    entry.m_b = L"abc";
    const Bytes got = Store([&](CArchive& ar) { map.Serialize(ar); });
    EXPECT_EQ(got, expected);

    CMap<CString, LPCTSTR, CTestEntry, CTestEntry&> back;
    Load(got, [&](CArchive& ar) { back.Serialize(ar); });
    const auto* pair = back.PLookup(L"abc");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->value.m_b, L"abc");
    EXPECT_TRUE(pair->value.m_c.IsEmpty());
}

// ---------------------------------------------------------------- numbers and counts

TEST(CArchiveValues, NumbersAreLittleEndianWithTheFrameworkSizes) {
    const Bytes got = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x01) << static_cast<WORD>(0x0203) << static_cast<LONG>(-2)
           << static_cast<DWORD>(0x04050607u) << static_cast<short>(-1) << true << static_cast<BOOL>(TRUE)
           << 1.0f << 2.0 << static_cast<LONGLONG>(-3) << static_cast<ULONGLONG>(0x0102030405060708ull) << L'Z';
    });
    const Bytes expected = {0x01, 0x03, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x06, 0x05, 0x04, 0xFF, 0xFF, 0x01,
                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x40,
                            0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                            0x02, 0x01, 0x5A, 0x00};
    EXPECT_EQ(got, expected);
    BYTE b = 0;
    WORD w = 0;
    LONG l = 0;
    DWORD d = 0;
    short s = 0;
    bool flag = false;
    BOOL big = FALSE;
    float f = 0;
    double db = 0;
    LONGLONG ll = 0;
    ULONGLONG ull = 0;
    wchar_t ch = 0;
    Load(got, [&](CArchive& ar) { ar >> b >> w >> l >> d >> s >> flag >> big >> f >> db >> ll >> ull >> ch; });
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(s, -1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(big, TRUE);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(db, 2.0);
    EXPECT_EQ(ll, -3);
    EXPECT_EQ(ull, 0x0102030405060708ull);
    EXPECT_EQ(ch, L'Z');
}

TEST(CArchiveValues, CountsUseTheEscapedForms) {
    struct Case {
        DWORD_PTR count;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
        {0xFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {0x100000000ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        DWORD_PTR back = 0;
        Load(c.bytes, [&](CArchive& ar) { back = ar.ReadCount(); });
        EXPECT_EQ(back, c.count);
    }
}

// ---------------------------------------------------------------- objects

TEST(CArchiveObjects, ObjectsAreWrittenByClassNameWithBackReferences) {
    CTestEntry e1, e2;
    e1.m_a = L"a";
    e2.m_b = L"b";
    const Bytes got = Store([&](CArchive& ar) {
        ar << &e1 << &e2 << &e1 << static_cast<CObject*>(nullptr);
    });
    const Bytes empty = {0xFF, 0xFE, 0xFF, 0x00};
    const Bytes a = {0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00};
    const Bytes b = {0xFF, 0xFE, 0xFF, 0x01, 'b', 0x00};
    const Bytes expected = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CTestEntry"), a, empty, empty,
                                {0x01, 0x80}, empty, b, empty,  // class index 1, object index 3
                                {0x02, 0x00},                   // object index 2 again
                                {0x00, 0x00}});                 // null
    EXPECT_EQ(got, expected);

    CTestEntry *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    CObject* pNull = &e1;
    Load(got, [&](CArchive& ar) { ar >> p1 >> p2 >> p3 >> pNull; });
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p1, p3);
    EXPECT_EQ(pNull, nullptr);
    EXPECT_EQ(p1->m_a, L"a");
    EXPECT_EQ(p2->m_b, L"b");
    EXPECT_EQ(p1->m_schemaSeen, 1u);
    delete p1;
    delete p2;
}

TEST(CArchiveObjects, VersionableClassReadsAnotherSchemaAndOthersRefuseIt) {
    const Bytes entry = Cat({{0xFF, 0xFF, 0x07, 0x00, 0x0A, 0x00}, Ascii("CTestEntry"), {0xFF, 0xFE, 0xFF, 0x00},
                             {0xFF, 0xFE, 0xFF, 0x00}, {0xFF, 0xFE, 0xFF, 0x00}});
    CObject* p = nullptr;
    Load(entry, [&](CArchive& ar) { ar >> p; });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<CTestEntry*>(p)->m_schemaSeen, 7u);
    delete p;

    const Bytes node = Cat({{0xFF, 0xFF, 0x03, 0x00, 0x09, 0x00}, Ascii("CTestNode"), {1, 0, 0, 0, 0, 0}});
    EXPECT_EQ(LoadCause(node, [](CArchive& ar) { CObject* q; ar >> q; }), CArchiveException::badSchema);
}

TEST(CArchiveObjects, CyclicReferencesAndRequestedClass) {
    auto* a = new CTestNode;
    auto* b = new CTestNode;
    a->m_value = 1;
    b->m_value = 2;
    a->m_pOther = b;
    b->m_pOther = a;
    const Bytes got = Store([&](CArchive& ar) { ar << a; });
    delete a;
    delete b;
    CTestNode* x = nullptr;
    Load(got, [&](CArchive& ar) { ar >> x; });
    ASSERT_NE(x, nullptr);
    auto* y = static_cast<CTestNode*>(x->m_pOther);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->m_value, 2);
    EXPECT_EQ(y->m_pOther, x);
    delete x;
    delete y;
    // Reading a CTestNode where a CTestEntry is asked for.
    EXPECT_EQ(LoadCause(got, [](CArchive& ar) { CTestEntry* e; ar >> e; }), CArchiveException::badClass);
}

TEST(CArchiveObjects, BigIndicesUseTheLongTags) {
    // 0x7FFF objects fill the short index range (class 1, objects 2..0x8000).
    std::vector<CTestNode> nodes(0x7FFF);
    CTestEntry entry;
    const Bytes got = Store([&](CArchive& ar) {
        for (auto& n : nodes) ar << &n;
        ar << &nodes.back();  // index 0x8000: long object tag
        ar << &entry;         // a new class at index 0x8001, the object 0x8002
        ar << &entry;         // long object tag
        CTestEntry other;
        ar << &other;  // the class again: long class tag
    });
    // Tail: 7FFF + DWORD 0x8000 | new class | 7FFF + DWORD 0x8002 | 7FFF + DWORD 0x80008001 ...
    const size_t nodeBytes = 6 + 9 + 4 + 2;  // first node: class record + value + null other
    const size_t otherNodes = (0x7FFF - 1) * (2 + 4 + 2);
    size_t at = nodeBytes + otherNodes;
    ASSERT_GT(got.size(), at + 6);
    EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + 6), (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));
    at += 6;
    EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + 2), (Bytes{0xFF, 0xFF}));
    at += 6 + 10 + 12;
    EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + 6), (Bytes{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x00}));
    at += 6;
    EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + 6), (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}));

    std::vector<CObject*> read;
    Load(got, [&](CArchive& ar) {
        for (int i = 0; i < 0x7FFF + 4; ++i) {
            CObject* p = nullptr;
            ar >> p;
            read.push_back(p);
        }
    });
    EXPECT_EQ(read[0x7FFF], read[0x7FFE]);
    EXPECT_EQ(read[0x8001], read[0x8000]);
    EXPECT_TRUE(read[0x8002]->IsKindOf(RUNTIME_CLASS(CTestEntry)));
    for (size_t i = 0; i < read.size(); ++i)
        if (i != 0x7FFF && i != 0x8001) delete read[i];
}

// ---------------------------------------------------------------- bad data

TEST(CArchiveBadData, EveryTruncationRaisesEndOfFile) {
    CTestEntry entry;
    entry.m_a = CString(L'q', 300);
    entry.m_c = L"\U0001F600";
    CStringArray texts;
    texts.Add(L"one");
    texts.Add(CString(L'z', 70000));
    const Bytes good = Store([&](CArchive& ar) {
        ar << &entry << &entry;
        texts.Serialize(ar);
        ar.WriteCount(0x12345);
    });
    auto read = [](CArchive& ar) {
        CObject *p = nullptr, *q = nullptr;
        CStringArray back;
        try {
            ar >> p >> q;
            back.Serialize(ar);
            ar.ReadCount();
        } catch (...) {
            delete p;
            throw;
        }
        delete p;
    };
    ASSERT_EQ(LoadCause(good, read), -1);
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < good.size(); cut += (cut < 700 ? 1 : 997)) cuts.push_back(cut);
    cuts.push_back(good.size() - 1);
    for (size_t cut : cuts) {
        const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(LoadCause(part, read), CArchiveException::endOfFile) << "cut at " << cut;
    }
}

TEST(CArchiveBadData, LyingLengthsAndCountsFailWithoutHugeAllocations) {
    auto readText = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    // DWORD length 0x7FFFFFFE, only 4 units present.
    EXPECT_EQ(LoadCause({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0}, readText),
              CArchiveException::endOfFile);
    // 64-bit length beyond any string.
    EXPECT_EQ(LoadCause({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x10, 0, 0, 0}, readText),
              CArchiveException::genericException);
    // An array that claims 0xFFFFFFFE strings.
    EXPECT_EQ(LoadCause({0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 'x'},
                        [](CArchive& ar) {
                            CStringArray a;
                            a.Serialize(ar);
                        }),
              CArchiveException::endOfFile);
    // A map that claims 0xFFFFFFFE entries.
    EXPECT_EQ(LoadCause({0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 'x', 0x01, 'y'},
                        [](CArchive& ar) {
                            CMapStringToString m;
                            m.Serialize(ar);
                        }),
              CArchiveException::endOfFile);
}

TEST(CArchiveBadData, BadTagsAndClassesRaiseTheRightCause) {
    auto readObject = [](CArchive& ar) {
        CObject* p = nullptr;
        ar >> p;
        delete p;
    };
    const Bytes emptyEntry = {0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x00};
    struct Case {
        const char* what;
        Bytes data;
        int cause;
        int objects = 1;  // objects read
    };
    const std::vector<Case> cases = {
        {"unknown class", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00}, Ascii("CNobody")}), CArchiveException::badClass},
        {"class name too long", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}, Bytes(64, 'A')}), CArchiveException::badClass},
        {"name with NUL", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Ascii("CTestEntry"), {0}}), CArchiveException::badClass},
        {"not serialisable", Cat({{0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x00}, Ascii("CTestDynamic")}), CArchiveException::badClass},
        {"class index never read", {0x01, 0x80}, CArchiveException::badIndex},
        {"class index 0", {0x00, 0x80}, CArchiveException::badIndex},
        {"object index never read", {0x05, 0x00}, CArchiveException::badIndex},
        {"long object index never read", {0xFF, 0x7F, 0x00, 0x90, 0x00, 0x00}, CArchiveException::badIndex},
        {"object index naming a class",
         Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CTestEntry"), emptyEntry, {0x01, 0x00}}),
         CArchiveException::badIndex, 2},
        {"class index naming an object",
         Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CTestEntry"), emptyEntry, {0x02, 0x80}}),
         CArchiveException::badIndex, 2},
    };
    for (const Case& c : cases) {
        auto read = [&](CArchive& ar) {
            for (int i = 0; i < c.objects; ++i) readObject(ar);
        };
        EXPECT_EQ(LoadCause(c.data, read), c.cause) << c.what;
    }
}

TEST(CArchiveBadData, WrongDirectionIsRefused) {
    CMemFile file;
    CArchive store(&file, CArchive::store);
    BYTE b = 0;
    try {
        store >> b;
        FAIL() << "read from a storing archive";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
    store.Abort();
    BYTE one = 1;
    CMemFile in(&one, 1);
    CArchive load(&in, CArchive::load);
    try {
        load << b;
        FAIL() << "write to a loading archive";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
        e->Delete();
    }
}

// ---------------------------------------------------------------- buffering and containers

TEST(CArchiveBuffer, SmallBufferAndCloseGivesUnreadBytesBack) {
    const Bytes got = Store([](CArchive& ar) {
        for (int i = 0; i < 1000; ++i) ar << static_cast<DWORD>(i);
        ar << CString(L'x', 5000);
    }, 128);
    EXPECT_EQ(got.size(), 4000u + 6 + 10000);
    Bytes copy(got);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    {
        CArchive ar(&file, CArchive::load, 128);
        DWORD v = 0;
        ar >> v >> v;
        EXPECT_EQ(v, 1u);
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 8u);  // not the 128 bytes the buffer took
}

TEST(CArchiveContainers, ContainersRoundTrip) {
    CStringArray strings;
    strings.Add(L"x");
    strings.Add(L"\U0001F600");
    CWordArray words;
    words.Add(1);
    words.Add(0xFFFF);
    CStringList list;
    list.AddTail(L"l1");
    list.AddTail(L"l2");
    CMapStringToString map;
    map[L"k"] = L"v";
    map[L"ab"] = L"w";
    CObArray objects;
    auto* entry = new CTestEntry;
    entry->m_a = L"e";
    objects.Add(entry);
    objects.Add(entry);
    const Bytes got = Store([&](CArchive& ar) {
        ar << &strings << &words << &list << &map;
        objects.Serialize(ar);
    });
    delete entry;
    // The map writes its entries in iteration order: "ab" (bucket 1) before "k" (bucket 5).
    const Bytes mapBytes = Cat({{0x02, 0x00}, {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}, {0xFF, 0xFE, 0xFF, 0x01, 'w', 0},
                                {0xFF, 0xFE, 0xFF, 0x01, 'k', 0}, {0xFF, 0xFE, 0xFF, 0x01, 'v', 0}});
    EXPECT_NE(std::search(got.begin(), got.end(), mapBytes.begin(), mapBytes.end()), got.end());

    CStringArray* s2 = nullptr;
    CWordArray* w2 = nullptr;
    CStringList* l2 = nullptr;
    CMapStringToString* m2 = nullptr;
    CObArray o2;
    Load(got, [&](CArchive& ar) {
        ar >> s2 >> w2 >> l2 >> m2;
        o2.Serialize(ar);
    });
    ASSERT_TRUE(s2 && w2 && l2 && m2);
    EXPECT_EQ(s2->GetSize(), 2);
    EXPECT_EQ((*s2)[1], L"\U0001F600");
    EXPECT_EQ((*w2)[1], 0xFFFF);
    EXPECT_EQ(l2->GetTail(), L"l2");
    CString v;
    EXPECT_TRUE(m2->Lookup(L"ab", v));
    EXPECT_EQ(v, L"w");
    ASSERT_EQ(o2.GetSize(), 2);
    EXPECT_EQ(o2[0], o2[1]);
    EXPECT_EQ(static_cast<CTestEntry*>(o2[0])->m_a, L"e");
    delete s2;
    delete w2;
    delete l2;
    delete m2;
    delete o2[0];
}

// ---------------------------------------------------------------- ownership and nesting of objects read

namespace {

// An entry that counts its live instances, so a test sees what a failed read leaves behind.
class CCountedEntry : public CObject {
    DECLARE_SERIAL(CCountedEntry)
public:
    static int s_live;
    CCountedEntry() { ++s_live; }
    ~CCountedEntry() override { --s_live; }
    LONG m_value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << m_value;
        else ar >> m_value;
    }
};
int CCountedEntry::s_live = 0;
IMPLEMENT_SERIAL(CCountedEntry, CObject, 1)

// The archive form of `depth` object arrays each holding the next, the innermost one empty.
Bytes NestedArrays(int depth) {
    Bytes out = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00}, Ascii("CObArray")});
    for (int i = 0; i < depth; ++i) {
        if (i > 0) out.insert(out.end(), {0x01, 0x80});  // the class read first (index 1)
        out.insert(out.end(), {static_cast<BYTE>(i + 1 < depth ? 1 : 0), 0x00});
    }
    return out;
}

void DeleteNestedArrays(CObject* pOb) {
    while (auto* pArray = dynamic_cast<CObArray*>(pOb)) {
        pOb = pArray->GetSize() ? pArray->GetAt(0) : nullptr;
        delete pArray;
    }
}

}  // namespace

TEST(CArchiveObjects, NestingIsBoundedWithoutExhaustingTheStack) {
    CObject* pOb = nullptr;
    Load(NestedArrays(CArchive::kMaxObjectDepth), [&](CArchive& ar) { ar >> pOb; });
    ASSERT_NE(pOb, nullptr);
    DeleteNestedArrays(pOb);
    for (int depth : {CArchive::kMaxObjectDepth + 1, 20000})
        EXPECT_EQ(LoadCause(NestedArrays(depth), [](CArchive& ar) {
                      CObject* p = nullptr;
                      ar >> p;
                      DeleteNestedArrays(p);
                  }),
                  CArchiveException::genericException)
            << depth;
}

TEST(CArchiveObjects, AFailedReadDeletesEveryObjectItMade) {
    auto entry = [](LONG v) {
        auto* p = new CCountedEntry;
        p->m_value = v;
        return p;
    };
    CObArray array;
    CObList list;
    CMapStringToOb map;
    CMapWordToOb words;
    for (LONG i = 0; i < 3; ++i) {
        array.Add(entry(i));
        list.AddTail(entry(i));
        map[CString(std::to_wstring(i).c_str())] = entry(i);
        words[static_cast<WORD>(i)] = entry(i);
    }
    CObArray outer;  // an array holding the other containers
    outer.Add(&list);
    outer.Add(&map);
    outer.Add(&words);
    const Bytes all = Store([&](CArchive& ar) { ar << &array << &outer; });
    for (CObject* p : {array[0], array[1], array[2]}) delete p;
    while (!list.IsEmpty()) delete list.RemoveHead();
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString k;
        CObject* p;
        map.GetNextAssoc(pos, k, p);
        delete p;
    }
    for (POSITION pos = words.GetStartPosition(); pos;) {
        WORD k;
        CObject* p;
        words.GetNextAssoc(pos, k, p);
        delete p;
    }
    ASSERT_EQ(CCountedEntry::s_live, 0);

    // Every truncation fails and leaves no object alive (objects handed out belong to the caller).
    for (size_t cut = 0; cut < all.size(); ++cut) {
        const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_NE(LoadCause(part, [&](CArchive& ar) {
                      CObject* p = nullptr;
                      ar >> p;
                      std::unique_ptr<CObArray> first(static_cast<CObArray*>(p));
                      for (INT_PTR i = 0; i < first->GetSize(); ++i) delete first->GetAt(i);
                      ar >> p;  // the containers: never complete
                  }),
                  -1)
            << cut;
        EXPECT_EQ(CCountedEntry::s_live, 0) << cut;
    }

    // A list or map that a failed read goes into keeps what it held.
    CObList oneList;
    oneList.AddTail(entry(7));
    CMapStringToOb oneMap;
    oneMap[L"k"] = entry(8);
    const Bytes listBytes = Store([&](CArchive& ar) { oneList.Serialize(ar); });
    const Bytes mapBytes = Store([&](CArchive& ar) { oneMap.Serialize(ar); });
    delete oneList.RemoveHead();
    delete oneMap[L"k"];
    for (const Bytes* data : {&listBytes, &mapBytes}) {
        const Bytes part(data->begin(), data->end() - 1);
        CObList intoList;
        intoList.AddTail(static_cast<CObject*>(nullptr));
        CMapStringToOb intoMap;
        intoMap[L"kept"] = nullptr;
        EXPECT_EQ(LoadCause(part, [&](CArchive& ar) {
                      if (data == &listBytes) intoList.Serialize(ar);
                      else intoMap.Serialize(ar);
                  }),
                  CArchiveException::endOfFile);
        EXPECT_EQ(intoList.GetCount(), 1);
        EXPECT_EQ(intoMap.GetCount(), 1);
        EXPECT_EQ(CCountedEntry::s_live, 0);
    }
}

TEST(CArchiveObjects, ARepeatedKeyOfAnObjectMapIsRefused) {
    CCountedEntry e1, e2;
    const Bytes entryClass = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0D, 0x00}, Ascii("CCountedEntry")});
    // CMapStringToOb written by hand: two entries under the key "a".
    const Bytes data = Cat({{0x02, 0x00}, {0x01, 'a'}, entryClass, {1, 0, 0, 0}, {0x01, 'a'}, {0x01, 0x80}, {2, 0, 0, 0}});
    ASSERT_EQ(CCountedEntry::s_live, 2);
    CMapStringToOb map;
    EXPECT_EQ(LoadCause(data, [&](CArchive& ar) { map.Serialize(ar); }), CArchiveException::badIndex);
    EXPECT_EQ(CCountedEntry::s_live, 2);  // the first entry read is deleted again
    EXPECT_TRUE(map.IsEmpty());

    // In a map of texts the later value replaces the earlier one.
    const Bytes texts = Cat({{0x02, 0x00}, {0x01, 'a', 0x01, 'x'}, {0x01, 'a', 0x01, 'y'}});
    CMapStringToString strings;
    Load(texts, [&](CArchive& ar) { strings.Serialize(ar); });
    EXPECT_EQ(strings.GetCount(), 1);
    CString v;
    EXPECT_TRUE(strings.Lookup(L"a", v));
    EXPECT_EQ(v, L"y");
}
