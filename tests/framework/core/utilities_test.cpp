// Utility functions: digit grouping, string arrays across VARIANTs, processes by name,
// texts and duplicate removal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "com/safearray.h"
#include "framework/core/utilities.h"
#include "framework/views/fielddef.h"
#include "process/process.h"
#include "process/program.h"
#include "registry/winini.h"
#include "sync/syncapi.h"
#include "sync/thread.h"

namespace {

class Owned : public CObject {};

TEST(Utilities, InsertThousandsSeparatorsTable) {
    struct Case {
        const wchar_t* number;
        const wchar_t* grouping;
        const wchar_t* expected;
    } cases[] = {
        {L"1234567.5", L"3;0", L"1,234,567.5"},
        {L"1234567890", L"3;0", L"1,234,567,890"},  // a final 0 repeats the last size
        {L"1234567890", L"3", L"1,234,567,890"},    // so does the end of the list
        {L"123456789", L"3;2;0", L"12,34,56,789"},
        {L"123456789", L"3;2", L"12,34,56,789"},
        {L"-1234.50", L"3", L"-1,234.50"},
        {L"999", L"3;0", L"999"},
        {L"1000", L"3;0", L"1,000"},
        {L"", L"3;0", L""},
        {L"1234567", L"", L"1,234,567"},    // no entry: 3
        {L"1234567", L"0", L"1,234,567"},   // below 1: 3
        {L"-123456", L"4;0", L"-12,3456"},
        {L"12345.6789", L"3;0", L"12,345.6789"},  // the fraction stays ungrouped
    };
    for (const auto& c : cases) {
        CString out = L"stale";
        InsertThousandsSeparators(out, c.number, L'.', L',', c.grouping);
        EXPECT_EQ(CString(c.expected), out) << CStringA(c.number).GetString() << " with " << CStringA(c.grouping).GetString();
    }
}

TEST(Utilities, StringArraysTravelThroughVariantsWithEmbeddedNuls) {
    CStringArray in;
    in.Add(CString(L"a\0b", 3));
    in.Add(L"");
    in.Add(L"Ünïcode");
    VARIANT v;
    ::VariantInit(&v);
    StringArrayToVariant(in, &v);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    CStringArray out;
    out.Add(L"kept");
    ASSERT_TRUE(VariantToStringArray(&v, out));
    ASSERT_EQ(out.GetSize(), 4);
    EXPECT_EQ(out[0], CString(L"kept"));
    EXPECT_EQ(out[1].GetLength(), 3);
    EXPECT_EQ(out[1], CString(L"a\0b", 3));
    EXPECT_EQ(out[2], CString(L""));
    EXPECT_EQ(out[3], CString(L"Ünïcode"));
    CStringArray again;
    EXPECT_TRUE(SafeArrayToStringArray(&v, again));
    EXPECT_EQ(again.GetSize(), 3);
    ::VariantClear(&v);

    // An empty array leaves the VARIANT empty: accepted by one reader, refused by the other.
    CStringArray none;
    StringArrayToVariant(none, &v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_TRUE(SafeArrayToStringArray(&v, out));
    EXPECT_FALSE(VariantToStringArray(&v, out));
    EXPECT_FALSE(VariantToStringArray(nullptr, out));
    EXPECT_EQ(out.GetSize(), 4);

    // A two-dimensional array of BSTR is refused by both.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = ::SafeArrayCreate(VT_BSTR, 2, bounds);
    ASSERT_NE(v.parray, nullptr);
    EXPECT_FALSE(VariantToStringArray(&v, out));
    EXPECT_FALSE(SafeArrayToStringArray(&v, out));
    ::VariantClear(&v);
}

TEST(Utilities, FindProcessByNameFindsThisProcessIgnoringCase) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    CString base(std::filesystem::path(self).filename().wstring().c_str());
    CString upper = base;
    upper.MakeUpper();
    CProcessInfo info;
    ASSERT_TRUE(FindProcessByName(upper, &info));
    EXPECT_NE(info.GetHandle(), nullptr);
    EXPECT_EQ(info.GetBaseName().CompareNoCase(base), 0);
    // Other copies of this program may run at the same time (and be found first): the
    // found one has this name; this process's own holder gives this process's full path.
    EXPECT_EQ(CString(std::filesystem::path(std::wstring(info.GetModulePath().GetString())).filename().wstring().c_str()),
              base);
    CProcessInfo own;
    own.Attach(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ::GetCurrentProcessId()), CString());
    EXPECT_EQ(own.GetBaseName(), base);
    EXPECT_EQ(own.GetModulePath(), CString(std::filesystem::path(self).wstring().c_str()));
    EXPECT_TRUE(FindProcessByName(base, nullptr));
    EXPECT_FALSE(FindProcessByName(L"no-such-program-here.exe", &info));
}

TEST(Utilities, TextsTrimsAndSeparators) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } trims[] = {{L"name  ", L"name"}, {L"   ", L"   "}, {L"name\t", L"name\t"}, {L"", L""}, {L" a b ", L" a b"}};
    for (const auto& c : trims) {
        CString t = c.in;
        EXPECT_EQ(TrimTrailingSpaces(t), CString(c.out));
    }

    CString temp;
    GetTempDirectory(temp);
    ASSERT_GE(temp.GetLength(), 2);
    EXPECT_EQ(temp[temp.GetLength() - 1], L'/');
    EXPECT_TRUE(std::filesystem::is_directory(std::wstring(temp.GetString())));

    ASSERT_TRUE(orv::SetRegionalSetting(L"sDecimal", L","));
    EXPECT_EQ(GetDecimalSeparator(), L',');
    ASSERT_TRUE(orv::SetRegionalSetting(L"sDecimal", L"."));
    EXPECT_EQ(GetDecimalSeparator(), L'.');
}

TEST(Utilities, DuplicatesAndOwningContainers) {
    CStringArray items;
    for (const wchar_t* s : {L"a", L"b", L"a", L"c", L"b", L"A"}) items.Add(s);
    RemoveDuplicateStrings(items);
    ASSERT_EQ(items.GetSize(), 4);
    EXPECT_EQ(items[0], CString(L"a"));
    EXPECT_EQ(items[1], CString(L"b"));
    EXPECT_EQ(items[2], CString(L"c"));
    EXPECT_EQ(items[3], CString(L"A"));

    int x = 0, y = 0;
    CPtrArray pointers;
    for (void* p : {static_cast<void*>(&x), static_cast<void*>(&y), static_cast<void*>(&x), static_cast<void*>(nullptr),
                    static_cast<void*>(nullptr)})
        pointers.Add(p);
    RemoveDuplicatePointers(pointers);
    ASSERT_EQ(pointers.GetSize(), 3);
    EXPECT_EQ(pointers[0], &x);
    EXPECT_EQ(pointers[2], nullptr);

    CObArray objects;  // the sanitizer build checks that all are freed
    objects.Add(new Owned());
    objects.Add(nullptr);
    objects.Add(new Owned());
    DeleteObjectArray(objects);
    EXPECT_EQ(objects.GetSize(), 0);
    CMapWordToOb map;
    map.SetAt(1, new Owned());
    map.SetAt(2, nullptr);
    DeleteObjectMap(map);
    EXPECT_EQ(map.GetSize(), 0);
}

TEST(Utilities, BuildFieldNameListPutsEachCaptionOnALineOfItsOwn) {
    CEntryFieldDefinition name(501, 0), city(502, 0);
    name.SetCaption(L"Name");
    name.SetControlId(1201);
    city.SetCaption(L"City");
    CObArray fields;
    fields.Add(nullptr);
    fields.Add(&name);
    fields.Add(&city);
    CString list(L"left over");
    int controlId = -1;
    BuildFieldNameList(list, fields, &controlId);
    EXPECT_EQ(list, CString(L"\nName,\nCity"));
    EXPECT_EQ(controlId, 1201);
    BuildFieldNameList(list, fields, nullptr);
    EXPECT_EQ(list, CString(L"\nName,\nCity"));

    CObArray none;
    none.Add(nullptr);
    BuildFieldNameList(list, none, &controlId);
    EXPECT_EQ(list, CString());
    EXPECT_EQ(controlId, 1201);
}

}  // namespace

TEST(Utilities, ProcessInfoIsRunningUntilTheProcessEndsAndErrsWithoutAProcess) {
    CProcessInfo none;
    BOOL error = FALSE;
    EXPECT_FALSE(none.IsRunning(&error));
    EXPECT_TRUE(error) << "no handle";
    DWORD pid = 0;
    // It ends with 259, the code that otherwise means "still running".
    ASSERT_TRUE(orv::StartProgram("sh", {"-c", "sleep 0.3; exit 259"}, pid));
    CProcessInfo info;
    info.Attach(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid), CString());
    ASSERT_NE(info.GetHandle(), nullptr);
    EXPECT_TRUE(info.IsRunning(&error));
    EXPECT_FALSE(error);
    ASSERT_EQ(::WaitForSingleObject(info.GetHandle(), 20000), WAIT_OBJECT_0);
    EXPECT_FALSE(info.IsRunning(&error));
    EXPECT_FALSE(error) << "ended, whatever its code";
    info.Close();
    EXPECT_EQ(info.GetHandle(), nullptr);
    EXPECT_FALSE(info.IsRunning(&error));
    EXPECT_TRUE(error);
}
