#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "framework/views/restorelocal.h"
#include "framework/views/selectdirectorydlg.h"
#include "framework/views/stringarrayex.h"
#include "ui/pickers.h"

namespace {

CStringArrayEx Items(std::initializer_list<const wchar_t*> items) {
    CStringArrayEx list;
    for (const wchar_t* item : items) list.Add(item);
    return list;
}

std::vector<std::wstring> Texts(const CStringArray& list) {
    std::vector<std::wstring> texts;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) texts.emplace_back(list.GetAt(i).GetString());
    return texts;
}

// Comma lists as the settings hold them: empty items kept, joined back unchanged, numbers read
// as the C library reads them.
TEST(StringArrayEx, SplitsKeepingEmptyItemsJoinsBackAndReadsNumbers) {
    struct Case {
        const wchar_t* text;
        INT_PTR count;
        int third;  // GetAtInt(2)
    };
    const Case cases[] = {
        {L"0,,,1", 4, 0}, {L"1,2, 45x,", 4, 45}, {L",,-7", 3, -7}, {L"a,b,c", 3, 0}, {L"no separator", 1, 0},
    };
    for (const Case& c : cases) {
        CStringArrayEx list;
        EXPECT_TRUE(list.Split(c.text, L",")) << c.text;
        EXPECT_EQ(list.GetSize(), c.count) << c.text;
        EXPECT_EQ(list.GetAtInt(2), c.third) << c.text;
        EXPECT_EQ(list.GetAtInt(99), 0);
        EXPECT_EQ(list.Join(L","), CString(c.text));
    }
    CStringArrayEx list = Items({L"12b"});
    EXPECT_EQ(list.GetAtInt(0), 12);
    EXPECT_THROW(list.GetAtInt(-1), CInvalidArgException*);
}

// A null source or separator leaves the array; an empty source empties it and answers FALSE.
TEST(StringArrayEx, SplitRefusesNullAndEmptySources) {
    CStringArrayEx list = Items({L"kept"});
    EXPECT_FALSE(list.Split(nullptr, L","));
    EXPECT_FALSE(list.Split(L"a,b", nullptr));
    EXPECT_EQ(Texts(list), std::vector<std::wstring>{L"kept"});
    EXPECT_FALSE(list.Split(L"", L","));
    EXPECT_EQ(list.GetSize(), 0);
    // An id without a text in the string table is an empty source.
    EXPECT_FALSE(list.Split(MAKEINTRESOURCEW(64999), L","));
    EXPECT_TRUE(list.Split(L"a\tb\t", L"\t"));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a", L"b", L""}));
}

TEST(StringArrayEx, JoinKeepsEveryItemInItsPlace) {
    struct Case {
        CStringArrayEx items;
        const wchar_t* separator;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {Items({}), L",", L""},
        {Items({L"", L"b"}), L",", L",b"},
        {Items({L"a", L"", L"c"}), L",", L"a,,c"},
        {Items({L"a", L"b"}), L"\t", L"a\tb"},
        {Items({L"a", L"b"}), nullptr, L""},
    };
    for (const Case& c : cases) {
        CString text = L"previous";
        c.items.Join(text, c.separator);
        EXPECT_EQ(text, CString(c.expected));
    }
}

TEST(StringArrayEx, ReorderPassSwapsWithTheFirstLaterItemNotLess) {
    struct Case {
        CStringArrayEx items;
        std::vector<std::wstring> expected;
    } cases[] = {
        {Items({L"b", L"a", L"c"}), {L"c", L"b", L"a"}},
        {Items({L"a", L"b", L"c"}), {L"b", L"c", L"a"}},
        {Items({L"c", L"b", L"a"}), {L"c", L"b", L"a"}},
        {Items({L"B", L"a"}), {L"a", L"B"}},  // ordinal: lower case after upper case
        {Items({L"x"}), {L"x"}},
        {Items({}), {}},
    };
    for (Case& c : cases) {
        c.items.ReorderPass();
        EXPECT_EQ(Texts(c.items), c.expected);
    }
}

TEST(StringArrayEx, MapCopyTakesOverTheWholeSource) {
    CMapStringToString source;
    source.SetAt(L"Contacts", L"OV_CONTACTS");
    source.SetAt(L"Tasks", L"");
    CMapStringToStringEx map;
    map.SetAt(L"Old", L"gone");
    map.SetAt(L"Tasks", L"OV_TASKS");
    EXPECT_EQ(&map.Copy(source), &map);
    EXPECT_EQ(map.GetCount(), 2);
    CString value;
    EXPECT_FALSE(map.Lookup(L"Old", value));
    ASSERT_TRUE(map.Lookup(L"Tasks", value));
    EXPECT_EQ(value, CString());
    ASSERT_TRUE(map.Lookup(L"Contacts", value));
    EXPECT_EQ(value, CString(L"OV_CONTACTS"));
    map.Copy(map);
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(RestoreLocal, PutsTheNumericLocaleBackWhenItChanged) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    {
        CRestoreLocal keep;
        if (!std::setlocale(LC_NUMERIC, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
        std::setlocale(LC_NUMERIC, before == "C" ? "C.UTF-8" : "C");
        ASSERT_NE(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
    }
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
}

class SelectDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        orv::PickerSink::Reset();
        orv::PickerSink::SetEcho(false);
        m_folder = std::filesystem::temp_directory_path() / ("orv-select-dir-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "chosen");
    }
    void TearDown() override {
        orv::PickerSink::Reset();
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path m_folder;
};

// The browser starts at the initial folder, shows the chosen one as its status and answers its
// path; a cancel or a folder without a path answers IDCANCEL with no path.
TEST_F(SelectDirectoryTest, AnswersTheChosenFolderAndCancelsWithoutOne) {
    const std::wstring chosen = (m_folder / "chosen").wstring();
    CSelectDirectoryDlg dlg(L"Key file folder", m_folder.wstring().c_str(), BIF_RETURNONLYFSDIRS);
    orv::PickerSink::ScriptAnswers({chosen, std::nullopt, std::wstring()});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(std::wstring(dlg.m_strPath.GetString()), chosen);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.m_strPath.IsEmpty());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.m_strPath.IsEmpty());

    auto shown = orv::PickerSink::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, orv::PickerKind::Folder);
    EXPECT_EQ(shown[0].title, L"Key file folder");
    EXPECT_EQ(shown[0].initialDir, m_folder.wstring());
    EXPECT_EQ(shown[0].statusText, chosen);
    EXPECT_EQ(shown[0].flags, static_cast<DWORD>(BIF_RETURNONLYFSDIRS | 0x54));
}

// A local folder has no universal name: the path stays as it was chosen.
TEST_F(SelectDirectoryTest, UniversalPathOfALocalFolderIsTheFolderItself) {
    const std::wstring chosen = (m_folder / "chosen").wstring();
    CSelectDirectoryDlg dlg;
    orv::PickerSink::ScriptAnswers({chosen});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    CString path = L"previous";
    dlg.GetUniversalPath(path);
    EXPECT_EQ(std::wstring(path.GetString()), chosen);
}

}  // namespace
