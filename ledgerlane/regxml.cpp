#include "ledgerlane/regxml.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/xmlreader.h"
#include "ledgerlane/xmlwriter.h"
#include "registry/regdata.h"

namespace {

const wchar_t kDefaultName[] = L"(Default)";
// Beside "name", "value" and "type" of a value: its type's number and its bytes (as a
// REG_BINARY text; empty: no bytes) where the import would not make them of the text, and
// "named" for a value whose own name is "(Default)".
const wchar_t kTypeCode[] = L"typecode";
const wchar_t kData[] = L"data";
const wchar_t kNamed[] = L"named";
constexpr int kMaxExportDepth = 256;

struct RootName {
    const wchar_t* name;
    HKEY key;
};
const RootName kRoots[] = {{L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                           {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                           {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                           {L"HKEY_USERS", HKEY_USERS},
                           {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};

HKEY RootFromName(const CString& name) {
    for (const RootName& root : kRoots)
        if (name.CompareNoCase(root.name) == 0) return root.key;
    return nullptr;
}

// The type's name as exported; nullptr: no "type" attribute.
const wchar_t* TypeName(DWORD type) {
    switch (type) {
        case REG_NONE: return nullptr;
        case REG_SZ: case REG_LINK: return L"REG_SZ";
        case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
        case REG_BINARY: return L"REG_BINARY";
        case REG_DWORD: case REG_DWORD_BIG_ENDIAN: return L"REG_DWORD";
        case REG_MULTI_SZ: return L"REG_MULTI_SZ";
        case 8: return L"REG_RESOURCE_LIST";
        case 10: return L"REG_RESOURCE_REQUIREMENTS_LIST";
        case REG_QWORD: return L"REG_QWORD";
        default: return L"";
    }
}

// The data's characters up to the first NUL, never past the data's end.
CString DataText(const BYTE* data, std::size_t size) {
    const std::size_t chars = size / sizeof(wchar_t);
    std::wstring text(chars, L'\0');
    if (chars) std::memcpy(text.data(), data, chars * sizeof(wchar_t));
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return CString(text.c_str(), static_cast<int>(text.size()));
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

BOOL HexByte(const CString& text, int at, BYTE& out) {
    const int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return FALSE;
    out = static_cast<BYTE>(high * 16 + low);
    return TRUE;
}

// "0x" and 2 * bytes hex digits, most significant first; stored least significant first.
BOOL ParseNumber(const CString& text, int bytes, std::vector<BYTE>& data) {
    data.assign(static_cast<std::size_t>(bytes), 0);
    if (text.IsEmpty()) return TRUE;
    if (text.GetLength() < 2 + 2 * bytes || text[0] != L'0' || (text[1] != L'x' && text[1] != L'X')) return FALSE;
    for (int i = 0; i < bytes; ++i)
        if (!HexByte(text, 2 + 2 * i, data[static_cast<std::size_t>(bytes - 1 - i)])) return FALSE;
    return TRUE;
}

int LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Names compared regardless of the letters' case (A to Z as a to z); < 0, 0 or > 0.
int CompareNames(const CString& a, const CString& b) {
    const int n = std::min(a.GetLength(), b.GetLength());
    for (int i = 0; i < n; ++i) {
        const int d = LowerAscii(a[i]) - LowerAscii(b[i]);
        if (d) return d;
    }
    return a.GetLength() - b.GetLength();
}

// XML 1.0 carries TAB, LF, CR and the characters from U+0020 on, but no surrogate halves and
// neither U+FFFE nor U+FFFF, escaped or not: a text holding one of the others could be written
// but never read back.
bool XmlCanCarry(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned long>(text[i]);
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) return false;
    }
    return true;
}

struct ValueEntry {
    CString name, text;
    DWORD type;
    bool unnamed;
    bool isDefault;  // named "(Default)" in any letter case: it stays in its place when sorted
    int group = 0;
    const orv::RegValue* value;
};

bool NamedDefault(const CString& name) { return name.CompareNoCase(kDefaultName) == 0; }

// The values' order in the export: by name regardless of letter case, except that an entry
// named "(Default)" never moves behind an entry that stood before it, and no name sorting
// before "(Default)" moves across it either way (the order in which neighbours would be
// exchanged until none is out of order, reached by one sort).
void SortEntries(std::vector<ValueEntry>& list) {
    int defaults = 0;
    for (ValueEntry& entry : list) {
        if (entry.isDefault) entry.group = 2 * defaults++ + 1;
        else entry.group = CompareNames(entry.name, kDefaultName) < 0 ? 2 * defaults : -1;
    }
    for (ValueEntry& entry : list)
        if (entry.group < 0) entry.group = 2 * defaults;
    std::stable_sort(list.begin(), list.end(), [](const ValueEntry& a, const ValueEntry& b) {
        if (a.group != b.group) return a.group < b.group;
        return CompareNames(a.name, b.name) < 0;
    });
}

// What the import makes of a value's type name and text.
bool ReadsBack(DWORD type, const CString& text, const std::vector<BYTE>& data) {
    const wchar_t* name = TypeName(type);
    if (RegistryTypeFromName(name ? name : L"") != type) return false;
    std::vector<BYTE> back;
    return ParseRegistryValue(text, type, back) && back == data;
}

LONG WriteKeyToXml(XmlWriter& writer, const CString& name, HKEY key, int depth) {
    if (depth > kMaxExportDepth) return ERROR_INVALID_DATA;
    std::vector<orv::RegValue> values;
    LONG err = orv::RegReadValues(key, values);
    if (err != ERROR_SUCCESS) return err;
    DWORD subkeys = 0, longestSubkey = 0;
    err = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    if (err != ERROR_SUCCESS) return err;
    std::vector<ValueEntry> list;
    list.reserve(values.size());
    for (const orv::RegValue& value : values) {
        const bool unnamed = value.name.empty();
        const CString entryName =
            unnamed ? CString(kDefaultName) : CString(value.name.c_str(), static_cast<int>(value.name.size()));
        list.push_back({entryName, FormatRegistryValue(value.type, value.data.data(), value.data.size()), value.type,
                        unnamed, NamedDefault(entryName), 0, &value});
    }
    SortEntries(list);
    if (!XmlCanCarry(name)) return ERROR_INVALID_DATA;
    for (const ValueEntry& entry : list)
        if (!XmlCanCarry(entry.name)) return ERROR_INVALID_DATA;  // never half a set-up
    const bool hasContent = subkeys > 0 || !values.empty();
    if (!name.IsEmpty()) {
        XmlElement k(L"k");
        k.SetAttribute(L"name", XmlEscape(name));
        if (!(hasContent ? k.WriteStart(writer) : k.WriteEmpty(writer))) return static_cast<LONG>(writer.GetError());
    }
    for (const ValueEntry& entry : list) {
        // The text shows the value; where the import would not make the same type and bytes of
        // it, the type's number and the bytes follow.
        const bool carried = XmlCanCarry(entry.text);
        const bool exact = carried && ReadsBack(entry.type, entry.text, entry.value->data);
        XmlElement v(L"v");
        v.SetAttribute(L"name", XmlEscape(entry.name));
        v.SetAttribute(L"value", carried ? XmlEscape(entry.text) : CString());
        if (entry.type != REG_NONE) v.SetAttribute(L"type", TypeName(entry.type));
        if (!exact) {
            CString code;
            code.Format(L"%lu", static_cast<unsigned long>(entry.type));
            v.SetAttribute(kTypeCode, code);
            v.SetAttribute(kData, FormatRegistryValue(REG_BINARY, entry.value->data.data(), entry.value->data.size()));
        }
        if (!entry.unnamed && entry.isDefault) v.SetAttribute(kNamed, L"1");
        if (!v.WriteEmpty(writer)) return static_cast<LONG>(writer.GetError());
    }
    std::vector<wchar_t> subName(static_cast<std::size_t>(longestSubkey) + 1);
    for (DWORD index = 0;; ++index) {
        DWORD chars = static_cast<DWORD>(subName.size());
        err = ::RegEnumKeyExW(key, index, subName.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err != ERROR_SUCCESS) return err;  // a key left out would be a link taken apart
        HKEY sub = nullptr;
        err = ::RegOpenKeyExW(key, subName.data(), 0, KEY_READ, &sub);
        if (err == ERROR_FILE_NOT_FOUND) continue;  // deleted since it was listed
        if (err != ERROR_SUCCESS) return err;
        err = WriteKeyToXml(writer, CString(subName.data(), static_cast<int>(chars)), sub, depth + 1);
        ::RegCloseKey(sub);
        if (err != ERROR_SUCCESS) return err;
    }
    if (!name.IsEmpty() && hasContent && !XmlElement(L"k").WriteEnd(writer))
        return static_cast<LONG>(writer.GetError());
    return ERROR_SUCCESS;
}

CString Attribute(const orv::XmlEvent& event, const wchar_t* name, bool* found = nullptr) {
    for (const auto& attribute : event.attributes) {
        if (attribute.first == name) {
            if (found) *found = true;
            return CString(attribute.second.c_str(), static_cast<int>(attribute.second.size()));
        }
    }
    if (found) *found = false;
    return CString();
}

CString LineText(const orv::XmlEvent& event) {
    CString text;
    text.Format(L" (line %u)", static_cast<unsigned>(event.line));
    return text;
}

struct ImportRecord {
    std::vector<CString> subkeys;  // below the link's key
    CString name, value, type, typeCode, data;
    bool hasTypeCode = false, hasData = false, named = false;
    std::size_t line;
};

// A type's number as the export writes it: decimal digits of a 32-bit number.
bool ParseTypeCode(const CString& text, DWORD& type) {
    if (text.IsEmpty() || text.GetLength() > 10) return false;
    unsigned long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    }
    if (value > 0xFFFFFFFFull) return false;
    type = static_cast<DWORD>(value);
    return true;
}

}  // namespace

CString XmlEscape(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (const wchar_t c = text[i]) {
            case L'\t': out += L"&#09;"; break;
            case L'\n': out += L"&#10;"; break;
            case L'\r': out += L"&#13;"; break;
            case L'"': out += L"&quot;"; break;
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            default: out += c; break;
        }
    }
    return out;
}

CString FormatRegistryValue(DWORD type, const BYTE* data, std::size_t size) {
    CString text;
    BYTE b[8] = {};
    switch (type) {
        case REG_BINARY:
        case 8:
        case 10:
            for (std::size_t i = 0; i < size; ++i) {
                CString pair;
                pair.Format(i ? L" %02x" : L"%02x", data[i]);
                text += pair;
            }
            return text;
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN: {
            if (size) std::memcpy(b, data, std::min<std::size_t>(size, 4));  // no data: no address to copy from
            const bool big = type == REG_DWORD_BIG_ENDIAN;
            const BYTE* shown = b;
            BYTE reversed[4] = {b[3], b[2], b[1], b[0]};
            if (!big) shown = reversed;  // most significant first
            const auto value = static_cast<DWORD>(shown[0]) << 24 | static_cast<DWORD>(shown[1]) << 16 |
                               static_cast<DWORD>(shown[2]) << 8 | shown[3];
            text.Format(L"0x%02x%02x%02x%02x (%d)", shown[0], shown[1], shown[2], shown[3], static_cast<int>(value));
            return text;
        }
        case REG_QWORD:
            if (size) std::memcpy(b, data, std::min<std::size_t>(size, 8));
            text.Format(L"0x%02x%02x%02x%02x%02x%02x%02x%02x", b[7], b[6], b[5], b[4], b[3], b[2], b[1], b[0]);
            return text;
        case REG_MULTI_SZ: {
            const std::size_t chars = size / sizeof(wchar_t);
            for (std::size_t i = 0; i + 1 < chars; ++i) {
                wchar_t c;
                std::memcpy(&c, data + i * sizeof(wchar_t), sizeof c);
                if (c == L'\0') text += L"\r\n";
                else text += c;
            }
            return text;
        }
        default:
            return DataText(data, size);
    }
}

DWORD RegistryTypeFromName(const CString& name) {
    const struct {
        const wchar_t* name;
        DWORD type;
    } types[] = {{L"REG_BINARY", REG_BINARY}, {L"REG_DWORD", REG_DWORD},       {L"REG_SZ", REG_SZ},
                 {L"REG_EXPAND_SZ", REG_EXPAND_SZ}, {L"REG_MULTI_SZ", REG_MULTI_SZ}, {L"REG_QWORD", REG_QWORD},
                 {L"REG_RESOURCE_LIST", 8}, {L"REG_RESOURCE_REQUIREMENTS_LIST", 10}};
    for (const auto& t : types)
        if (name.CompareNoCase(t.name) == 0) return t.type;
    return REG_SZ;
}

BOOL ParseRegistryValue(const CString& text, DWORD type, std::vector<BYTE>& data) {
    data.clear();
    switch (type) {
        case REG_BINARY:
        case 8:
        case 10: {
            if (text.IsEmpty()) {
                data.assign(1, 0);
                return TRUE;
            }
            if (text.GetLength() % 3 != 2) return FALSE;  // pairs with one separator between them
            data.resize(static_cast<std::size_t>((text.GetLength() + 1) / 3));
            for (std::size_t i = 0; i < data.size(); ++i)
                if (!HexByte(text, static_cast<int>(3 * i), data[i])) return FALSE;
            return TRUE;
        }
        case REG_DWORD: return ParseNumber(text, 4, data);
        case REG_QWORD: return ParseNumber(text, 8, data);
        case REG_MULTI_SZ: {
            std::wstring chars;
            for (int i = 0; i < text.GetLength(); ++i) {
                if (text[i] == L'\r') continue;
                chars += text[i] == L'\n' ? L'\0' : text[i];
            }
            // The last line break ends the last string; the list's terminator follows it.
            if (chars.empty()) chars.assign(1, L'\0');
            else chars.append(chars.back() == L'\0' ? 1 : 2, L'\0');
            data.resize(chars.size() * sizeof(wchar_t));
            std::memcpy(data.data(), chars.data(), data.size());
            return TRUE;
        }
        default: {
            data.resize((static_cast<std::size_t>(text.GetLength()) + 1) * sizeof(wchar_t), 0);
            std::memcpy(data.data(), text.GetString(), static_cast<std::size_t>(text.GetLength()) * sizeof(wchar_t));
            return TRUE;
        }
    }
}

LONG ExportRegistryToXml(XmlWriter& writer, LPCTSTR fullPathArg) {
    const CString fullPath = fullPathArg ? fullPathArg : L"";
    if (fullPath.IsEmpty()) return ERROR_PATH_NOT_FOUND;
    const int slash = fullPath.Find(L'\\');
    const HKEY root = RootFromName(slash < 0 ? fullPath : fullPath.Left(slash));
    if (!root) return ERROR_INVALID_FUNCTION;
    HKEY key = nullptr;
    LONG err = ::RegOpenKeyExW(root, slash < 0 ? CString() : fullPath.Mid(slash + 1), 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) return err;
    CStringArray parts;
    for (int start = 0;;) {
        const int end = fullPath.Find(L'\\', start);
        parts.Add(end < 0 ? fullPath.Mid(start) : fullPath.Mid(start, end - start));
        if (end < 0) break;
        start = end + 1;
    }
    for (INT_PTR i = 0; i < parts.GetSize() && err == ERROR_SUCCESS; ++i) {
        XmlElement k(L"k");
        k.SetAttribute(L"name", XmlEscape(parts[i]));
        if (!k.WriteStart(writer)) err = static_cast<LONG>(writer.GetError());
    }
    if (err == ERROR_SUCCESS) err = WriteKeyToXml(writer, CString(), key, 0);
    for (INT_PTR i = 0; i < parts.GetSize() && err == ERROR_SUCCESS; ++i)
        if (!XmlElement(L"k").WriteEnd(writer)) err = static_cast<LONG>(writer.GetError());
    ::RegCloseKey(key);
    return err;
}

LONG ImportRegistryFromXml(LPCTSTR fileName, LPCTSTR parentPathArg, LPCTSTR newNameArg, CString& reason) {
    reason.Empty();
    const CString parentPath = parentPathArg ? parentPathArg : L"";
    const CString newName = newNameArg ? newNameArg : L"";
    if (parentPath.IsEmpty() || newName.IsEmpty() || newName.Find(L'\\') >= 0) {
        reason = L"No folder link to import into.";
        return ERROR_INVALID_PARAMETER;
    }
    // The chain every key of the file must follow: the root, the parent's parts, one entry id.
    std::vector<CString> chain{L"HKEY_CURRENT_USER"};
    for (int start = 0; start <= parentPath.GetLength();) {
        int end = parentPath.Find(L'\\', start);
        if (end < 0) end = parentPath.GetLength();
        if (end > start) chain.push_back(parentPath.Mid(start, end - start));
        start = end + 1;
    }
    orv::XmlPullReader reader;
    LONG err = reader.Open(fileName);
    if (err != ERROR_SUCCESS) {
        reason = CString(reader.Error().c_str());
        return err;
    }
    std::vector<CString> elements;  // the open elements
    std::vector<CString> path;      // the names of the open "k" elements
    CString entryID;
    std::vector<ImportRecord> records;
    bool seen = false;
    orv::XmlEvent event;
    while (reader.Next(event)) {
        const CString name(event.name.c_str());
        if (event.kind == orv::XmlEvent::Kind::EndElement) {
            if (!elements.empty()) elements.pop_back();
            if (name == L"k" && !path.empty()) path.pop_back();
            continue;
        }
        const CString parent = elements.empty() ? CString() : elements.back();
        elements.push_back(name);
        if (name == L"registry") {
            if (!parent.IsEmpty()) {
                reason = L"A \"registry\" element stands inside another element" + LineText(event);
                return ERROR_INVALID_DATA;
            }
            seen = true;
            continue;
        }
        if (!seen) {
            reason = L"The file holds no registry export: its first element is not \"registry\"" + LineText(event);
            return ERROR_BAD_FORMAT;
        }
        if (name == L"k") {
            bool found = false;
            const CString keyName = Attribute(event, L"name", &found);
            if (parent != L"registry" && parent != L"k") {
                reason = L"A key stands inside a value" + LineText(event);
                return ERROR_INVALID_DATA;
            }
            const std::size_t at = path.size();
            bool fits = found && !keyName.IsEmpty() && keyName.Find(L'\\') < 0;
            if (fits && at < chain.size()) fits = keyName.CompareNoCase(chain[at]) == 0;
            if (fits && at == chain.size()) {
                if (entryID.IsEmpty()) entryID = keyName;
                else fits = keyName.CompareNoCase(entryID) == 0;
            }
            if (!fits) {
                reason = L"The key \"" + keyName + L"\" is not part of one folder link below HKEY_CURRENT_USER\\" +
                         parentPath + LineText(event);
                return ERROR_INVALID_DATA;
            }
            path.push_back(keyName);
            continue;
        }
        if (name == L"v") {
            if (parent != L"k" || path.size() <= chain.size()) {
                reason = L"A value stands outside the folder link's key" + LineText(event);
                return ERROR_INVALID_DATA;
            }
            ImportRecord record;
            record.subkeys.assign(path.begin() + static_cast<std::ptrdiff_t>(chain.size()) + 1, path.end());
            record.name = Attribute(event, L"name");
            record.value = Attribute(event, L"value");
            record.type = Attribute(event, L"type");
            record.typeCode = Attribute(event, kTypeCode, &record.hasTypeCode);
            record.data = Attribute(event, kData, &record.hasData);
            record.named = Attribute(event, kNamed) == L"1";
            record.line = event.line;
            records.push_back(std::move(record));
            continue;
        }
        reason = L"Unknown element \"" + name + L"\"" + LineText(event);
        return ERROR_INVALID_DATA;
    }
    if (!seen) {
        reason = L"The file holds no registry export.";
        return ERROR_BAD_FORMAT;
    }
    std::vector<orv::RegValueWrite> writes;
    for (const ImportRecord& record : records) {
        orv::RegValueWrite write;
        CString subKey = parentPath + L"\\" + newName;
        for (const CString& part : record.subkeys) subKey += L"\\" + part;
        write.subKey.assign(subKey.GetString(), static_cast<std::size_t>(subKey.GetLength()));
        if (record.named || record.name.CompareNoCase(kDefaultName) != 0)
            write.name.assign(record.name.GetString(), static_cast<std::size_t>(record.name.GetLength()));
        write.type = RegistryTypeFromName(record.type);
        // Its bytes: those of "data" where it stands (empty: none), else those of the text.
        const bool parsed = record.hasData
                                ? record.data.IsEmpty() || ParseRegistryValue(record.data, REG_BINARY, write.data)
                                : ParseRegistryValue(record.value, write.type, write.data);
        const bool typed = !record.hasTypeCode || ParseTypeCode(record.typeCode, write.type);
        if (!parsed || !typed) {
            CString line;
            line.Format(L" (line %u)", static_cast<unsigned>(record.line));
            const wchar_t* what = !typed ? kTypeCode : record.hasData ? kData : L"value";
            const CString& text = !typed ? record.typeCode : record.hasData ? record.data : record.value;
            reason = L"The value \"" + record.name + L"\" does not hold a valid " +
                     (parsed ? CString(L"type number") : record.hasData ? CString(L"byte list") : record.type) +
                     L" in \"" + what + L"\": \"" + text.Left(64) + L"\"" + line;
            return ERROR_INVALID_DATA;
        }
        writes.push_back(std::move(write));
    }
    if (writes.empty()) return ERROR_SUCCESS;
    return orv::RegWriteValues(HKEY_CURRENT_USER, writes);
}
