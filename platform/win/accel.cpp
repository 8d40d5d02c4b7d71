// Accelerator tables (win/accel.h).
#include "win/accel.h"

#include <array>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/restext.h"
#include "base/winerror.h"
#include "win/keystate.h"
#include "win/window.h"

namespace {

struct AccelTable {
    std::vector<ACCEL> entries;
};

std::mutex g_accelLock;
std::map<HACCEL, std::unique_ptr<AccelTable>>& Tables() {
    static auto* tables = new std::map<HACCEL, std::unique_ptr<AccelTable>>();
    return *tables;
}

std::vector<ACCEL> EntriesOf(HACCEL table) {
    std::lock_guard<std::mutex> lk(g_accelLock);
    auto it = Tables().find(table);
    return it == Tables().end() ? std::vector<ACCEL>{} : it->second->entries;
}

bool Down(int vk) { return GetKeyState(vk) < 0; }

bool AltOf(const MSG& msg) { return Down(VK_MENU) || (msg.lParam & (LPARAM{1} << 29)) != 0; }

}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
    if (!entries || count < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto table = std::make_unique<AccelTable>();
    table->entries.assign(entries, entries + count);
    HACCEL handle = table.get();
    std::lock_guard<std::mutex> lk(g_accelLock);
    Tables().emplace(handle, std::move(table));
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> lk(g_accelLock);
    return Tables().erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count) {
    std::vector<ACCEL> all = EntriesOf(table);
    if (!entries) return static_cast<int>(all.size());
    int copied = 0;
    for (; copied < count && copied < static_cast<int>(all.size()); ++copied) entries[copied] = all[static_cast<std::size_t>(copied)];
    return copied;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL table, MSG* msg) {
    if (!msg || !hWnd || !IsWindow(hWnd)) return 0;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    const bool alt = AltOf(*msg);
    for (const ACCEL& entry : EntriesOf(table)) {
        const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
        if (virtualKey != keyDown || entry.key != static_cast<WORD>(msg->wParam)) continue;
        if (((entry.fVirt & FALT) != 0) != alt) continue;
        if (virtualKey && (((entry.fVirt & FSHIFT) != 0) != Down(VK_SHIFT) ||
                           ((entry.fVirt & FCONTROL) != 0) != Down(VK_CONTROL)))
            continue;
        if (!IsWindowEnabled(hWnd)) return 0;
        SendMessageW(hWnd, WM_COMMAND, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(entry.cmd, 1))), 0);
        return 1;
    }
    return 0;
}

BOOL TranslateMDISysAccel(HWND hWndClient, MSG* msg) {
    if (!msg || !hWndClient || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    if (!Down(VK_CONTROL) || AltOf(*msg)) return FALSE;
    WPARAM command = 0;
    if (msg->wParam == VK_F4) command = SC_CLOSE;
    else if (msg->wParam == VK_F6) command = Down(VK_SHIFT) ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (!command) return FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageW(hWndClient, WM_MDIGETACTIVE, 0, 0));
    if (!active || !IsWindow(active) || !IsWindowEnabled(active)) return FALSE;
    SendMessageW(active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Accelerator tables as module resources.

namespace {

// The virtual keys an accelerators.txt may name.
std::pair<const char*, WORD> const kKeyNames[] = {
    {"VK_BACK", VK_BACK},     {"VK_TAB", VK_TAB},       {"VK_CLEAR", VK_CLEAR},     {"VK_RETURN", VK_RETURN},
    {"VK_PAUSE", VK_PAUSE},   {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE},     {"VK_PRIOR", VK_PRIOR},
    {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},       {"VK_HOME", VK_HOME},       {"VK_LEFT", VK_LEFT},
    {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},   {"VK_DOWN", VK_DOWN},       {"VK_INSERT", VK_INSERT},
    {"VK_DELETE", VK_DELETE}, {"VK_HELP", VK_HELP},     {"VK_APPS", 0x5D},          {"VK_MULTIPLY", VK_MULTIPLY},
    {"VK_ADD", VK_ADD},       {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_DECIMAL", VK_DECIMAL}, {"VK_DIVIDE", VK_DIVIDE},
};

// A VK_ name: true with its key; VK_F1..VK_F24 and VK_NUMPAD0..VK_NUMPAD9 by number.
bool KeyByName(const std::string& word, WORD& key) {
    for (const auto& [name, vk] : kKeyNames)
        if (word == name) {
            key = vk;
            return true;
        }
    auto numbered = [&](const std::string& prefix, int first, int count, WORD base) {
        if (word.size() <= prefix.size() || word.compare(0, prefix.size(), prefix) != 0) return false;
        const std::string digits = word.substr(prefix.size());
        if (digits.size() > 2 || (digits[0] == '0' && digits.size() > 1)) return false;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n < first || n >= first + count) return false;
        key = static_cast<WORD>(base + (n - first));
        return true;
    };
    return numbered("VK_F", 1, 24, VK_F1) || numbered("VK_NUMPAD", 0, 10, VK_NUMPAD0);
}

// The key word of a `key` statement; `named` tells a VK_ name (virtkey implied).
bool ParseKey(const std::string& word, bool virtKey, bool& named, WORD& key, std::string& why) {
    named = false;
    if (word[0] == '"') {
        std::wstring text = orv::ResourceText(word);
        if (text.size() != 1 || static_cast<unsigned long>(text[0]) > 0xFFFF)
            return orv::RejectStatement(why, "a quoted key is one character");
        wchar_t ch = text[0];
        if (virtKey) {
            ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
            if (!((ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9')))
                return orv::RejectStatement(why, "a quoted virtual key is a letter or a digit");
        }
        key = static_cast<WORD>(ch);
        return true;
    }
    if (word.compare(0, 3, "VK_") == 0) {
        if (!KeyByName(word, key)) return orv::RejectStatement(why, "unknown key '" + word + "'");
        named = true;
        return true;
    }
    long long number = 0;
    if (!orv::ParseResourceNumber(word, number) || number < 1 || number > (virtKey ? 0xFF : 0xFFFF))
        return orv::RejectStatement(why, "bad key '" + word + "'");
    key = static_cast<WORD>(number);
    return true;
}

bool ParseKeyStatement(const std::vector<std::string>& words, ACCEL& entry, std::string& why) {
    if (words.size() < 3) return orv::RejectStatement(why, "expected: key <key> <command> [ctrl] [shift] [alt] [virtkey]");
    static const std::array<std::pair<const char*, BYTE>, 5> kFlags{
        {{"ctrl", FCONTROL}, {"shift", FSHIFT}, {"alt", FALT}, {"virtkey", FVIRTKEY}, {"noinvert", FNOINVERT}}};
    BYTE flags = 0;
    for (std::size_t i = 3; i < words.size(); ++i) {
        BYTE flag = 0;
        for (const auto& [name, bit] : kFlags)
            if (words[i] == name) flag = bit;
        if (!flag) return orv::RejectStatement(why, "unknown flag '" + words[i] + "'");
        if (flags & flag) return orv::RejectStatement(why, "flag '" + words[i] + "' given twice");
        flags |= flag;
    }
    bool named = false;
    WORD key = 0;
    if (!ParseKey(words[1], (flags & FVIRTKEY) != 0, named, key, why)) return false;
    if (named) flags |= FVIRTKEY;
    if ((flags & (FCONTROL | FSHIFT)) && !(flags & FVIRTKEY))
        return orv::RejectStatement(why, "ctrl and shift need a virtual key (a VK_ name or virtkey)");
    int command = 0;
    if (!orv::ParseResourceId(words[2], false, command)) return orv::RejectStatement(why, "bad command id '" + words[2] + "'");
    entry = ACCEL{flags, key, static_cast<WORD>(command)};
    return true;
}

}  // namespace

namespace orv {

bool ParseAcceleratorTables(std::string_view text, std::map<UINT, std::vector<ACCEL>>& tables, std::string& error) {
    tables.clear();
    std::map<UINT, std::vector<ACCEL>> result;
    bool open = false;
    UINT currentId = 0;
    std::vector<ACCEL> current;
    auto statement = [&](const std::vector<std::string>& words, std::string& why) {
        const std::string& keyword = words[0];
        if (keyword == "accelerators") {
            int id = 0;
            if (open) return RejectStatement(why, "accelerators inside accelerators (missing 'end')");
            if (words.size() != 2 || !ParseResourceId(words[1], false, id))
                return RejectStatement(why, "expected: accelerators <id>");
            if (result.count(static_cast<UINT>(id)))
                return RejectStatement(why, "accelerators " + std::to_string(id) + " given twice");
            open = true;
            currentId = static_cast<UINT>(id);
            current.clear();
        } else if (keyword == "key") {
            if (!open) return RejectStatement(why, "key outside accelerators");
            ACCEL entry{};
            if (!ParseKeyStatement(words, entry, why)) return false;
            current.push_back(entry);
        } else if (keyword == "end") {
            if (!open || words.size() != 1) return RejectStatement(why, "'end' without accelerators");
            if (current.empty()) return RejectStatement(why, "accelerators " + std::to_string(currentId) + " has no keys");
            result.emplace(currentId, std::move(current));
            current.clear();
            open = false;
        } else {
            return RejectStatement(why, "unknown statement '" + keyword + "'");
        }
        return true;
    };
    auto finish = [&](std::string& why) {
        return !open || RejectStatement(why, "accelerators " + std::to_string(currentId) + " has no 'end'");
    };
    if (!ForEachResourceStatement(text, error, statement, finish)) return false;
    tables = std::move(result);
    return true;
}

}  // namespace orv

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
    using Table = std::map<UINT, std::vector<ACCEL>>;
    const Table* tables =
        IS_INTRESOURCE(name)
            ? orv::LoadResourceTable<Table>(module, "accelerators.txt", "accelerators", orv::ParseAcceleratorTables)
            : nullptr;
    auto it = tables ? tables->find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) : Table::const_iterator{};
    if (!tables || it == tables->end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateAcceleratorTableW(it->second.data(), static_cast<int>(it->second.size()));
}
