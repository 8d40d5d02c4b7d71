// A folder link's registry key as XML: every value type written byte for byte, read back into
// another folder's link, and files that point anywhere else (another root, the administrator
// options, two links) or hold a bad number refused whole. Saved hives, copies, and exports
// that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
        "        <v name=\"Big\" value=\"0x0000002a (42)\" type=\"REG_DWORD\"/>",
        "        <v name=\"Bin\" value=\"0a 1b ff\" type=\"REG_BINARY\"/>",
        "        <v name=\"Dword\" value=\"0x0000002a (42)\" type=\"REG_DWORD\"/>",
        "        <v name=\"Expand\" value=\"%HOME%\\x\" type=\"REG_EXPAND_SZ\"/>",
        "        <v name=\"Full\" value=\"f\" type=\"\"/>",
        "        <v name=\"Minus\" value=\"0xffffffff (-1)\" type=\"REG_DWORD\"/>",
        "        <v name=\"Multi\" value=\"a&#13;&#10;b&#13;&#10;\" type=\"REG_MULTI_SZ\"/>",
        "        <v name=\"None\" value=\"n\"/>",
        "        <v name=\"Open\" value=\"ok\" type=\"REG_SZ\"/>",
        "        <v name=\"Qword\" value=\"0x0102030405060708\" type=\"REG_QWORD\"/>",
        "        <v name=\"Text\" value=\"tab&#09;cr&#13;lf&#10;&quot;q&quot; &amp; &lt;x> 'a' \xc3\xa4\xe2\x82\xac\" "
        "type=\"REG_SZ\"/>",
        "        <v name=\"zLink\" value=\"lnk\" type=\"REG_SZ\"/>",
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
    auto text = [](const std::wstring& s) {
        std::vector<BYTE> bytes((s.size() + 1) * sizeof(wchar_t), 0);
        std::memcpy(bytes.data(), s.data(), s.size() * sizeof(wchar_t));
        return bytes;
    };
    const struct {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;  // empty: as the source
    } expected[] = {
        {L"", REG_SZ, {}},
        {L"Bin", REG_BINARY, {}},
        {L"Big", REG_DWORD, {42, 0, 0, 0}},
        {L"Dword", REG_DWORD, {}},
        {L"Minus", REG_DWORD, {}},
        {L"Expand", REG_EXPAND_SZ, {}},
        {L"Multi", REG_MULTI_SZ, text(std::wstring(L"a\0b\0\0", 5))},
        {L"None", REG_SZ, text(L"n")},
        {L"Qword", REG_QWORD, {}},
        {L"Text", REG_SZ, {}},
        {L"zLink", REG_SZ, {}},
        {L"Full", REG_SZ, {}},
        {L"Open", REG_SZ, text(L"ok")},
    };
    for (const auto& e : expected) {
        const orv::RegValue* got = find(target, e.name);
        const orv::RegValue* from = find(source, e.name);
        ASSERT_TRUE(got && from) << e.name;
        EXPECT_EQ(e.type, got->type) << e.name;
        EXPECT_EQ(e.data.empty() ? from->data : e.data, got->data) << e.name;
    }
    EXPECT_TRUE(Exists(CString(kLinks) + L"00BB22\\Attachments"));
    EXPECT_FALSE(Exists(CString(kLinks) + L"00BB22\\Empty"));  // keys only on the way to a value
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
    // A value XML cannot carry: no export that could not be read back.
    SetText(L"00AB12", L"Control", L"a\x01" L"b");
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
