// A folder link's registry key as XML: every value type written byte for byte, read back into
// another folder's link, and files that point anywhere else (another root, the administrator
// options, two links) or hold a bad number refused whole. Saved hives, copies, and exports
// that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "ledgerlane/regkeytools.h"
#include "ledgerlane/regxml.h"
#include "ledgerlane/xmlwriter.h"
#include "process/userenv.h"
#include "registry/regdata.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"

namespace {

using orv::MessageBoxSink;
namespace fs = std::filesystem;

const wchar_t kLinks[] = L"SOFTWARE\\Velmora\\Orvantis\\Folders\\";

std::string RegXmlRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RegXmlWrite(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RegXmlLines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

class RegistryXmlTest : public orvtest::LedgerlaneAppTest {
protected:
    static void Set(LPCWSTR link, LPCWSTR name, DWORD type, const void* data, std::size_t bytes) {
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, CString(kLinks) + link, name, type, data,
                                                   static_cast<DWORD>(bytes)));
    }
    static void SetText(LPCWSTR link, LPCWSTR name, const std::wstring& text, DWORD type = REG_SZ) {
        Set(link, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    static std::vector<orv::RegValue> Values(const CString& link) {
        HKEY key = nullptr;
        std::vector<orv::RegValue> values;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, CString(kLinks) + link, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return values;
        orv::RegReadValues(key, values);
        ::RegCloseKey(key);
        return values;
    }
    static bool Exists(const CString& path) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        ::RegCloseKey(key);
        return true;
    }
    // A link with a value of every type, a subkey with a value and an empty subkey.
    static void MakeEveryType(LPCWSTR link) {
        SetText(link, L"", L"");
        const BYTE bin[] = {0x0a, 0x1b, 0xff};
        Set(link, L"Bin", REG_BINARY, bin, sizeof bin);
        const BYTE big[] = {0, 0, 0, 42};
        Set(link, L"Big", REG_DWORD_BIG_ENDIAN, big, sizeof big);
        const DWORD dword = 42, minus = 0xFFFFFFFFu;
        Set(link, L"Dword", REG_DWORD, &dword, 4);
        Set(link, L"Minus", REG_DWORD, &minus, 4);
        SetText(link, L"Expand", L"%HOME%\\x", REG_EXPAND_SZ);
        const wchar_t multi[] = L"a\0b\0";
        Set(link, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
        SetText(link, L"None", L"n", REG_NONE);
        const unsigned long long qword = 0x0102030405060708ull;
        Set(link, L"Qword", REG_QWORD, &qword, 8);
        SetText(link, L"Text", L"tab\tcr\rlf\n\"q\" & <x> 'a' \u00e4\u20ac");
        SetText(link, L"zLink", L"lnk", REG_LINK);
        SetText(link, L"Full", L"f", 9);
        const wchar_t unterminated[] = {L'o', L'k'};  // no NUL: read no further than the data
        Set(link, L"Open", REG_SZ, unterminated, sizeof unterminated);
        SetText(CString(link) + L"\\Attachments", L"Table", L"att");
        HKEY empty = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyW(HKEY_CURRENT_USER, CString(kLinks) + link + L"\\Empty", &empty));
        ::RegCloseKey(empty);
    }
    void SetUp() override {
        orvtest::LedgerlaneAppTest::SetUp();
        fs::create_directories(Files());
    }
    fs::path Files() const { return m_home.path() / "files"; }
    fs::path File(const char* name) const { return Files() / name; }
    CString WFile(const char* name) const { return CString(orv::Utf8ToWide(File(name).string()).c_str()); }
    std::wstring Shown(std::size_t i = 0) const {
        return i < MessageBoxSink::ShownCount() ? MessageBoxSink::Shown()[i].text : std::wstring();
    }

    orvtest::ScopedHome m_home{"regxml"};
};

TEST_F(RegistryXmlTest, LinkKeyExportsByteForByte) {
    MakeEveryType(L"00AA11");
    ASSERT_TRUE(ExportRegistryKey(144, L"00AA11", WFile("link.xml")));
    EXPECT_EQ(0u, MessageBoxSink::ShownCount());
    const std::string expected = RegXmlLines({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        " <registry>",
        "  <k name=\"HKEY_CURRENT_USER\">",
        "   <k name=\"SOFTWARE\">",
        "    <k name=\"Velmora\">",
        "     <k name=\"Orvantis\">",
        "      <k name=\"Folders\">",
        "       <k name=\"00AA11\">",
        "        <v name=\"(Default)\" value=\"\" type=\"REG_SZ\"/>",
        "        <v name=\"Big\" value=\"0x0000002a (42)\" type=\"REG_DWORD\" typecode=\"5\" data=\"00 00 00 2a\"/>",
        "        <v name=\"Bin\" value=\"0a 1b ff\" type=\"REG_BINARY\"/>",
        "        <v name=\"Dword\" value=\"0x0000002a (42)\" type=\"REG_DWORD\"/>",
        "        <v name=\"Expand\" value=\"%HOME%\\x\" type=\"REG_EXPAND_SZ\"/>",
        "        <v name=\"Full\" value=\"f\" type=\"\" typecode=\"9\" data=\"66 00 00 00 00 00 00 00\"/>",
        "        <v name=\"Minus\" value=\"0xffffffff (-1)\" type=\"REG_DWORD\"/>",
        "        <v name=\"Multi\" value=\"a&#13;&#10;b&#13;&#10;\" type=\"REG_MULTI_SZ\"/>",
        "        <v name=\"None\" value=\"n\" typecode=\"0\" data=\"6e 00 00 00 00 00 00 00\"/>",
        "        <v name=\"Open\" value=\"ok\" type=\"REG_SZ\" typecode=\"1\" data=\"6f 00 00 00 6b 00 00 00\"/>",
        "        <v name=\"Qword\" value=\"0x0102030405060708\" type=\"REG_QWORD\"/>",
        "        <v name=\"Text\" value=\"tab&#09;cr&#13;lf&#10;&quot;q&quot; &amp; &lt;x> 'a' \xc3\xa4\xe2\x82\xac\" "
        "type=\"REG_SZ\"/>",
        "        <v name=\"zLink\" value=\"lnk\" type=\"REG_SZ\" typecode=\"6\" "
        "data=\"6c 00 00 00 6e 00 00 00 6b 00 00 00 00 00 00 00\"/>",
        "        <k name=\"Attachments\">",
        "         <v name=\"Table\" value=\"att\" type=\"REG_SZ\"/>",
        "        </k>",
        "        <k name=\"Empty\"/>",
        "       </k>",
        "      </k>",
        "     </k>",
        "    </k>",
        "   </k>",
        "  </k>",
        " </registry>",
    });
    EXPECT_EQ(expected, RegXmlRead(File("link.xml")));
}

TEST_F(RegistryXmlTest, ImportIntoAnotherLinkBringsEveryValueBack) {
    MakeEveryType(L"00AA11");
    SetText(L"00BB22", L"Kept", L"own");  // a value the file does not hold stays
    SetText(L"00BB22", L"Text", L"old");
    ASSERT_TRUE(ExportRegistryKey(144, L"00AA11", WFile("link.xml")));
    ASSERT_TRUE(ImportRegistryKey(144, L"00BB22", WFile("link.xml")));
    EXPECT_EQ(0u, MessageBoxSink::ShownCount()) << Shown();
    const auto source = Values(L"00AA11");
    const auto target = Values(L"00BB22");
    auto find = [&](const std::vector<orv::RegValue>& values, const std::wstring& name) -> const orv::RegValue* {
        for (const auto& v : values)
            if (v.name == name) return &v;
        return nullptr;
    };
    ASSERT_TRUE(find(target, L"Kept"));
    // Every value of every type as it was: a REG_NONE, a REG_LINK, a big-endian number and
    // a text without its terminator included.
    for (const auto& from : source) {
        const orv::RegValue* got = find(target, from.name);
        ASSERT_TRUE(got) << orv::WideToUtf8(from.name);
        EXPECT_EQ(from.type, got->type) << orv::WideToUtf8(from.name);
        EXPECT_EQ(from.data, got->data) << orv::WideToUtf8(from.name);
    }
    EXPECT_EQ(source.size() + 1, target.size());
    EXPECT_TRUE(Exists(CString(kLinks) + L"00BB22\\Attachments"));
    EXPECT_FALSE(Exists(CString(kLinks) + L"00BB22\\Empty"));  // keys only on the way to a value
}

// Values the text forms alone would change: each comes back with its type and bytes, also
// after a second round trip (a list of strings does not grow).
TEST_F(RegistryXmlTest, EveryValueSurvivesTwoRoundTrips) {
    auto wide = [](std::initializer_list<wchar_t> chars) {
        std::vector<BYTE> bytes(chars.size() * sizeof(wchar_t));
        std::memcpy(bytes.data(), std::data(chars), bytes.size());
        return bytes;
    };
    const struct {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } values[] = {
        {L"", REG_SZ, {}},  // the unnamed value without data
        {L"(default)", REG_SZ, wide({L'n', 0})},  // named so, beside the unnamed value
        {L"List", REG_MULTI_SZ, wide({L'a', 0, L'b', 0, 0})},
        {L"Lines", REG_MULTI_SZ, wide({L'a', L'\n', L'b', 0, L'c', L'\r', 0, L'\r', L'\n', 0, 0})},
        {L"EmptyList", REG_MULTI_SZ, wide({0, 0})},
        {L"OneNul", REG_MULTI_SZ, wide({0})},
        {L"Unended", REG_MULTI_SZ, wide({L'a', 0, L'b'})},
        {L"Inner", REG_SZ, wide({L'a', 0, L'b', 0})},
        {L"Control", REG_SZ, wide({L'a', 1, L'b', 0})},
        {L"NoBytes", REG_BINARY, {}},
        {L"Odd", REG_EXPAND_SZ, {0x61, 0, 0}},
        {L"Huge", 0xFFFFFFFFu, {1, 2}},
        {L"NoNumber", REG_DWORD_BIG_ENDIAN, {}},
    };
    for (const auto& v : values) Set(L"00AA11", v.name, v.type, v.data.data(), v.data.size());
    SetText(L"00AA11\\Sub", L"", L"");
    ASSERT_TRUE(ExportRegistryKey(144, L"00AA11", WFile("one.xml")));
    ASSERT_TRUE(ImportRegistryKey(144, L"00BB22", WFile("one.xml")));
    ASSERT_TRUE(ExportRegistryKey(144, L"00BB22", WFile("two.xml")));
    ASSERT_TRUE(ImportRegistryKey(144, L"00CC33", WFile("two.xml")));
    EXPECT_EQ(0u, MessageBoxSink::ShownCount()) << Shown();
    std::string first = RegXmlRead(File("one.xml")), second = RegXmlRead(File("two.xml"));
    first.replace(first.find("00AA11"), 6, "00BB22");
    EXPECT_EQ(first, second);
    for (const wchar_t* link : {L"00BB22", L"00CC33"}) {
        const auto got = Values(link);
        ASSERT_EQ(std::size(values), got.size()) << orv::WideToUtf8(link);
        for (const auto& v : values) {
            const auto it = std::find_if(got.begin(), got.end(), [&](const orv::RegValue& g) { return g.name == v.name; });
            ASSERT_NE(got.end(), it) << orv::WideToUtf8(v.name);
            EXPECT_EQ(v.type, it->type) << orv::WideToUtf8(v.name);
            EXPECT_EQ(v.data, it->data) << orv::WideToUtf8(v.name);
        }
        ASSERT_EQ(1u, Values(CString(link) + L"\\Sub").size());
    }
    // Another writer's export: "(Default)" is the unnamed value, a list's last line break ends
    // its last string.
    RegXmlWrite(File("other.xml"),
                RegXmlLines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<registry><k name=\"HKEY_CURRENT_USER\">"
                             "<k name=\"SOFTWARE\"><k name=\"Velmora\"><k name=\"Orvantis\"><k name=\"Folders\">"
                             "<k name=\"0011\"><v name=\"(DEFAULT)\" value=\"d\" type=\"REG_SZ\"/>"
                             "<v name=\"M\" value=\"a&#13;&#10;b&#13;&#10;\" type=\"REG_MULTI_SZ\"/>"
                             "<v name=\"N\" value=\"a&#13;&#10;b\" type=\"REG_MULTI_SZ\"/>"
                             "</k></k></k></k></k></k></registry>"}));
    ASSERT_TRUE(ImportRegistryKey(144, L"00DD44", WFile("other.xml")));
    const auto other = Values(L"00DD44");
    ASSERT_EQ(3u, other.size());
    EXPECT_EQ(L"", other[0].name);
    EXPECT_EQ(wide({L'a', 0, L'b', 0, 0}), other[1].data);
    EXPECT_EQ(wide({L'a', 0, L'b', 0, 0}), other[2].data);
    // A bad type number or byte list is refused whole.
    for (const char* bad : {"typecode=\"x1\" data=\"00\"", "typecode=\"4294967296\"", "data=\"0g\""}) {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
        RegXmlWrite(File("bad.xml"),
                    std::string("<registry><k name=\"HKEY_CURRENT_USER\"><k name=\"SOFTWARE\"><k name=\"Velmora\">"
                                "<k name=\"Orvantis\"><k name=\"Folders\"><k name=\"0011\"><v name=\"A\" value=\"\" ") +
                        bad + "/></k></k></k></k></k></k></registry>");
        EXPECT_FALSE(ImportRegistryKey(144, L"00EE55", WFile("bad.xml"))) << bad;
        EXPECT_TRUE(Values(L"00EE55").empty()) << bad;
        EXPECT_NE(std::wstring::npos, Shown().find(L"does not hold a valid")) << bad;
    }
}

// The values' order: the one that exchanging neighbours until none is out of order gives
// (an entry named "(Default)" never moving back), reached in one sort, for many values.
TEST_F(RegistryXmlTest, ValuesKeepTheirExportOrder) {
    std::vector<std::wstring> names{L"", L"(DEFAULT)"};
    const wchar_t* firsts[] = {L"!", L"'", L"(", L"(A", L"(e", L"a", L"B", L"z", L"_", L"0", L" "};
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::wstring name = firsts[(seed >> 16) % std::size(firsts)];
        name += std::to_wstring(i);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>((seed >> 8) % (names.size() + 1)), name);
    }
    for (const auto& name : names) SetText(L"00AA11", name.c_str(), L"x");
    // The reference: neighbours exchanged one pass after another.
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    auto compare = [&](const std::wstring& a, const std::wstring& b) {
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (lower(a[i]) != lower(b[i])) return static_cast<int>(lower(a[i])) - static_cast<int>(lower(b[i]));
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    };
    std::vector<std::wstring> order;
    for (const auto& name : names) order.push_back(name.empty() ? L"(Default)" : name);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            if (CString(order[i].c_str()).CompareNoCase(L"(Default)") == 0) continue;
            if (compare(order[i], order[i + 1]) > 0) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
    }
    ASSERT_TRUE(ExportRegistryKey(144, L"00AA11", WFile("order.xml")));
    const std::string file = RegXmlRead(File("order.xml"));
    std::vector<std::wstring> exported;
    for (std::size_t at = file.find("<v name=\""); at != std::string::npos; at = file.find("<v name=\"", at + 1)) {
        const std::size_t from = at + 9;
        exported.push_back(orv::Utf8ToWide(file.substr(from, file.find('"', from) - from)));
    }
    EXPECT_EQ(order, exported);
}

// A subkey whose name is longer than 255 characters (in a hive written by another program)
// cannot be opened by name: the export fails and says so, rather than report success with
// that key and every key listed after it left out.
TEST_F(RegistryXmlTest, ExportFailsRatherThanLeaveOutASubkey) {
    SetText(L"00AA11", L"Table", L"t");
    SetText(L"00AA11\\a", L"V", L"1");
    SetText(L"00AA11\\zz", L"V", L"2");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open((std::string(std::getenv("ORVANTIS_HOME")) + "/hkcu.db").c_str(), &db));
        const std::string sql = "INSERT INTO keys(parent, name, fold) SELECT parent, '" + std::string(300, 'm') +
                                "', '" + std::string(300, 'M') + "' FROM keys WHERE fold='A';";
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    RegXmlWrite(File("long.xml"), "old content");
    MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(ExportRegistryKey(144, L"00AA11", WFile("long.xml")));
    EXPECT_EQ("old content", RegXmlRead(File("long.xml")));
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, Shown().find(L"Registry Key 00AA11 error:\n"));
}

TEST_F(RegistryXmlTest, ForeignOrBrokenFilesWriteNothingAndSayWhy) {
    const std::string head = RegXmlLines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", " <registry>"});
    auto link = [](const char* id, const char* inner) {
        return std::string("<k name=\"HKEY_CURRENT_USER\"><k name=\"SOFTWARE\"><k name=\"Velmora\"><k name=\"Orvantis\">"
                           "<k name=\"Folders\"><k name=\"") +
               id + "\">" + inner + "</k></k></k></k></k></k>";
    };
    const std::string good = "<v name=\"A\" value=\"1\" type=\"REG_SZ\"/>";
    const struct {
        const char* what;
        std::string body;
        const wchar_t* because;
    } cases[] = {
        {"another root",
         "<k name=\"HKEY_LOCAL_MACHINE\"><k name=\"SOFTWARE\"><v name=\"Run\" value=\"x\"/></k></k>", L"HKEY_LOCAL_MACHINE"},
        {"administrator options",
         "<k name=\"HKEY_CURRENT_USER\"><k name=\"SOFTWARE\"><k name=\"Velmora\"><k name=\"Orvantis\"><k name=\"Settings\">"
         "<k name=\"AdminOptions\"><v name=\"BlockMessageBox\" value=\"0x00000001 (1)\" type=\"REG_DWORD\"/>"
         "</k></k></k></k></k></k>",
         L"Settings"},
        {"two links", link("00CC33", good.c_str()) + link("00DD44", good.c_str()), L"00DD44"},
        {"a value in Folders",
         "<k name=\"HKEY_CURRENT_USER\"><k name=\"SOFTWARE\"><k name=\"Velmora\"><k name=\"Orvantis\"><k name=\"Folders\">"
         "<v name=\"A\" value=\"1\"/></k></k></k></k></k>",
         L"outside"},
        {"a bad number", link("00CC33", (good + "<v name=\"N\" value=\"0x00zz0001 (1)\" type=\"REG_DWORD\"/>").c_str()),
         L"0x00zz0001"},
        {"a short number", link("00CC33", (good + "<v name=\"N\" value=\"0x1\" type=\"REG_QWORD\"/>").c_str()),
         L"REG_QWORD"},
        {"a bad hex list", link("00CC33", (good + "<v name=\"B\" value=\"0a 1\" type=\"REG_BINARY\"/>").c_str()),
         L"REG_BINARY"},
        {"not XML", link("00CC33", (good + "<v name=\"B\"").c_str()), L"line"},
        {"a DTD", "<!DOCTYPE registry [<!ENTITY e \"x\">]>", L"Document type"},
        {"an unknown element", link("00CC33", (good + "<script/>").c_str()), L"script"},
        {"a key in the chain under a path", link("00CC33", "<k name=\"a\\b\"><v name=\"A\" value=\"1\"/></k>"), L"a\\b"},
    };
    for (const auto& c : cases) {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
        const std::string file = std::string(c.what).find("DTD") != std::string::npos
                                     ? "<?xml version=\"1.0\"?>\r\n" + c.body + "<registry/>"
                                     : head + c.body + " </registry>\r\n";
        RegXmlWrite(File("bad.xml"), file);
        EXPECT_FALSE(ImportRegistryKey(144, L"00EE55", WFile("bad.xml"))) << c.what;
        EXPECT_FALSE(Exists(CString(kLinks) + L"00EE55")) << c.what;
        EXPECT_EQ(0u, m_app->GetProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 7)) << c.what;
        ASSERT_EQ(1u, MessageBoxSink::ShownCount()) << c.what;
        EXPECT_NE(std::wstring::npos, Shown().find(c.because)) << c.what << ": " << orv::WideToUtf8(Shown());
        EXPECT_NE(std::wstring::npos, Shown().find(L"(Import)")) << c.what;
        EXPECT_EQ(std::wstring::npos, Shown().find(L"(Export)")) << c.what;
    }
    // A value the registry refuses after others were accepted: none of them is written.
    RegXmlWrite(File("late.xml"), head + link("00CC33", (good + "<v name=\"" + std::string(17000, 'n') +
                                                          "\" value=\"x\"/>").c_str()) + " </registry>\r\n");
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(ImportRegistryKey(144, L"00EE55", WFile("late.xml")));
    EXPECT_TRUE(Values(L"00EE55").empty());
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, Shown().find(L"Registry Key 00EE55 error:\n"));
    // A named pipe given as the file is refused at once, not waited on.
    ASSERT_EQ(0, ::mkfifo(File("pipe.xml").c_str(), 0600));
    EXPECT_FALSE(ImportRegistryKey(144, L"00EE55", WFile("pipe.xml")));
    EXPECT_TRUE(Values(L"00EE55").empty());
}

TEST_F(RegistryXmlTest, ExportThatCannotBeWrittenKeepsTheOldFile) {
    MakeEveryType(L"00AA11");
    RegXmlWrite(File("old.xml"), "old content");
    ASSERT_EQ(0, ::chmod(Files().c_str(), 0500));  // no new file beside the old one
    const bool root = ::geteuid() == 0;
    const BOOL exported = ExportRegistryKey(144, L"00AA11", WFile("old.xml"));
    ASSERT_EQ(0, ::chmod(Files().c_str(), 0700));
    if (!root) {  // (root writes anywhere)
        EXPECT_FALSE(exported);
        EXPECT_EQ("old content", RegXmlRead(File("old.xml")));
        ASSERT_EQ(1u, MessageBoxSink::ShownCount());
        EXPECT_EQ(L"Registry Key 00AA11 (Try to run Outlook as Administrator)  error:\nAccess is denied.\r\n", Shown());
    }
    RegXmlWrite(File("old.xml"), "old content");
    // A value name XML cannot carry: no export that could not be read back.
    SetText(L"00AB12", L"Con\x01trol", L"ab");
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(ExportRegistryKey(144, L"00AB12", WFile("old.xml")));
    EXPECT_EQ("old content", RegXmlRead(File("old.xml")));
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Registry Key 00AB12 error:\nThe data is invalid.\r\n", Shown());
    // A target that cannot be replaced (a folder with files in it): nothing replaces it, no
    // new file is left beside it.
    fs::create_directories(File("folder.xml") / "inside");
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(ExportRegistryKey(144, L"00AA11", WFile("folder.xml")));
    EXPECT_TRUE(fs::is_directory(File("folder.xml") / "inside"));
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, Shown().find(L"Registry Key 00AA11"));
    EXPECT_NE(std::wstring::npos, Shown().find(L"error:\n"));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(Files())) entries += entry.path().filename() != "old.xml";
    EXPECT_EQ(1u, entries);  // the folder alone
    // A missing directory: the error without the hint; no link key: the registry's error.
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(ExportRegistryKey(144, L"00AA11", WFile("missing/x.xml")));
    EXPECT_FALSE(ExportRegistryKey(144, L"00FF66", WFile("old.xml")));
    EXPECT_EQ(2u, MessageBoxSink::ShownCount());
    EXPECT_EQ("old content", RegXmlRead(File("old.xml")));
    // A writer that cannot open its file passes the failure on and never replaces the target.
    XmlWriter writer;
    writer.fileName = WFile("missing/y.xml");
    EXPECT_FALSE(XmlElement(L"registry").WriteStart(writer));
    EXPECT_NE(0u, writer.GetError());
    EXPECT_FALSE(writer.Commit());
}

TEST_F(RegistryXmlTest, SavedHiveReplacesTheLinkKey) {
    SetText(L"00AA11", L"Table", L"from hive");
    SetText(L"00AA11\\Attachments", L"Table", L"att");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, CString(kLinks) + L"00AA11", 0, KEY_READ, &key));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSaveKeyW(key, WFile("link.REG"), nullptr));
    ::RegCloseKey(key);
    SetText(L"00BB22", L"Old", L"replaced");
    ASSERT_TRUE(ImportRegistryKey(144, L"00BB22", WFile("link.REG")));
    const auto values = Values(L"00BB22");
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(L"Table", values[0].name);
    EXPECT_TRUE(Exists(CString(kLinks) + L"00BB22\\Attachments"));

    // A text file named ".reg" fails in the restore, with the restore's error.
    RegXmlWrite(File("x.reg"), "REGEDIT4\r\n");
    EXPECT_FALSE(ImportRegistryKey(144, L"00BB22", WFile("x.reg")));
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Registry Key 00BB22 error:\nThe registry is corrupted.\r\n", Shown());
    EXPECT_EQ(1u, Values(L"00BB22").size());

    // The restore privilege withheld: the hint, the key as it was.
    ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, orv::PrivilegeState::NotHeld));
    EXPECT_FALSE(ImportRegistryKey(144, L"00CC33", WFile("link.REG")));
    ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, orv::PrivilegeState::On));
    ASSERT_EQ(2u, MessageBoxSink::ShownCount());
    EXPECT_EQ(L"Registry Key 00CC33 (Try to run Outlook as Administrator)  error:\nA required privilege is not held by "
              L"the client.\r\n",
              Shown(1));
    EXPECT_TRUE(Values(L"00CC33").empty());
    // Held but off: switched on for the restore and off again after it; found on: left on.
    ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, orv::PrivilegeState::HeldOff));
    EXPECT_TRUE(ImportRegistryKey(144, L"00CC33", WFile("link.REG")));
    EXPECT_EQ(orv::PrivilegeState::HeldOff, orv::GetPrivilegeState(SE_RESTORE_NAME));
    ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, orv::PrivilegeState::On));
    EXPECT_TRUE(ImportRegistryKey(144, L"00CC33", WFile("link.REG")));
    EXPECT_EQ(orv::PrivilegeState::On, orv::GetPrivilegeState(SE_RESTORE_NAME));
    EXPECT_EQ(orv::PrivilegeState::On, orv::GetPrivilegeState(SE_BACKUP_NAME));
    // A file named ".reg.xml" is read as XML.
    ASSERT_TRUE(ExportRegistryKey(144, L"00AA11", WFile("x.reg.xml")));
    EXPECT_TRUE(ImportRegistryKey(144, L"00DD44", WFile("x.reg.xml")));
    EXPECT_EQ(1u, Values(L"00DD44").size());
}

TEST_F(RegistryXmlTest, CopyKeepsTheDestinationsOwnValues) {
    SetText(L"00AA11", L"Table", L"source");
    SetText(L"00AA11\\Attachments", L"Table", L"att");
    SetText(L"00BB22", L"Table", L"dest");
    SetText(L"00BB22", L"Own", L"kept");
    ASSERT_TRUE(CopyRegistryKey(144, L"00AA11", L"00BB22"));
    const auto values = Values(L"00BB22");
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ(L"Table", values[0].name);
    EXPECT_EQ(L"source", std::wstring(reinterpret_cast<const wchar_t*>(values[0].data.data())));
    EXPECT_EQ(L"Own", values[1].name);
    EXPECT_TRUE(Exists(CString(kLinks) + L"00BB22\\Attachments"));
    EXPECT_FALSE(CopyRegistryKey(144, L"00FF66", L"00BB22"));
    ASSERT_EQ(1u, MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, Shown().find(L"Registry Key 00FF66 error:\n"));
    EXPECT_FALSE(CopyRegistryKey(144, L"", L"00BB22"));
    EXPECT_FALSE(Exists(CString(kLinks) + L"00BB22\\00AA11"));
}

}  // namespace
