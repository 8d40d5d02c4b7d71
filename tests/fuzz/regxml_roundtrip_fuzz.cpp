// A folder link's registry key exported as XML and imported into another link: values of any
// type and bytes (the unnamed one, one named "(Default)", lists holding line breaks, texts
// without terminator...) in the link's key and two subkeys, made from the input. The export
// either is refused because a name holds a character XML cannot carry, or it succeeds and the
// import gives every value back with its type and bytes; the second link's export is the
// first's but for the entry id (keys without values are not made again, so only when every
// value could be set).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ledgerlane/regxml.h"
#include "ledgerlane/xmlwriter.h"
#include "registry/regdata.h"
#include "registry/winreg.h"

namespace {

const wchar_t kFolders[] = L"SOFTWARE\\Velmora\\Orvantis\\Folders";

std::vector<orv::RegValue> ReadBack(const std::wstring& path) {
    std::vector<orv::RegValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    if (orv::RegReadValues(key, values) != ERROR_SUCCESS) std::abort();
    RegCloseKey(key);
    return values;
}

// The export of one link into `file`: the registry's or writer's error, or 0.
LONG Export(const std::wstring& link, const std::string& file) {
    XmlWriter writer;
    writer.fileName = CString(orv::Utf8ToWide(file).c_str());
    const XmlElement registry(L"registry");
    LONG err = registry.WriteStart(writer) ? ERROR_SUCCESS : static_cast<LONG>(writer.GetError());
    if (err == ERROR_SUCCESS)
        err = ExportRegistryToXml(writer, (L"HKEY_CURRENT_USER\\" + std::wstring(kFolders) + L"\\" + link).c_str());
    if (err == ERROR_SUCCESS && !registry.WriteEnd(writer)) err = static_cast<LONG>(writer.GetError());
    if (err == ERROR_SUCCESS && !writer.Commit()) err = static_cast<LONG>(writer.GetError());
    if (err != ERROR_SUCCESS) writer.Abort();
    return err;
}

std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CarriedByXml(const std::wstring& name) {
    for (wchar_t c : name)
        if (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static const wchar_t* const kNames[] = {L"", L"(Default)", L"(default)", L"A", L"a b", L"x\ty", L"l\r\nf",
                                            L"<&\"'>", L"\u00e4\u20ac", L"c\x01", L"!", L"(A", L"zz"};
    static const DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BIG_ENDIAN,
                                   REG_LINK, REG_MULTI_SZ, 8, 9, 10, REG_QWORD, 12, 0xFFFFFFFFu};
    static const wchar_t* const kKeys[] = {L"", L"\\Sub", L"\\Sub\\Deeper"};
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE");
    orvfuzz::Input in{data, size};
    bool carried = true, allSet = true;
    while (!in.Empty()) {
        const std::wstring name = kNames[in.Byte() % std::size(kNames)];
        const DWORD type = kTypes[in.Byte() % std::size(kTypes)];
        const std::wstring key = std::wstring(kFolders) + L"\\00AA" + kKeys[in.Byte() % std::size(kKeys)];
        std::size_t length = in.Byte() % 48;
        if (type == REG_DWORD) length = 4;
        if (type == REG_QWORD) length = 8;
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(in.Byte());
        if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, bytes.data(),
                            static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS)
            carried = carried && CarriedByXml(name);
        else
            allSet = false;  // its key may stay empty, and an empty key is not made again
    }
    const std::string home = std::getenv("ORVANTIS_HOME");
    const LONG exported = Export(L"00AA", home + "/one.xml");
    if (exported != ERROR_SUCCESS) {
        if (exported == ERROR_INVALID_DATA && !carried) return 0;  // a name XML cannot carry
        if (exported == ERROR_FILE_NOT_FOUND && ReadBack(std::wstring(kFolders) + L"\\00AA").empty()) return 0;
        std::abort();
    }
    CString reason;
    if (ImportRegistryFromXml(CString(orv::Utf8ToWide(home + "/one.xml").c_str()), kFolders, L"00BB", reason) !=
        ERROR_SUCCESS)
        std::abort();
    for (const wchar_t* sub : kKeys) {
        const auto from = ReadBack(std::wstring(kFolders) + L"\\00AA" + sub);
        const auto to = ReadBack(std::wstring(kFolders) + L"\\00BB" + sub);
        if (from.size() != to.size()) std::abort();
        for (std::size_t i = 0; i < from.size(); ++i) {
            bool found = false;
            for (const auto& v : to)
                if (v.name == from[i].name) found = v.type == from[i].type && v.data == from[i].data;
            if (!found) std::abort();
        }
    }
    if (!allSet) return 0;
    if (Export(L"00BB", home + "/two.xml") != ERROR_SUCCESS) std::abort();
    std::string first = Bytes(home + "/one.xml");
    const std::size_t id = first.find("\"00AA\"");
    if (id == std::string::npos) std::abort();
    first.replace(id, 6, "\"00BB\"");
    if (first != Bytes(home + "/two.xml")) std::abort();
    return 0;
}
