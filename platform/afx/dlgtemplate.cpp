#include "afx/dlgtemplate.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "base/resources.h"
#include "base/textconv.h"
#include "win/window.h"

namespace orv::afx {

namespace {

const std::unordered_map<std::string, DWORD>& StyleNames() {
    static const std::unordered_map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", WS_POPUPWINDOW},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SETFONT", DS_SETFONT}, {"DS_CENTER", DS_CENTER},
        {"DS_CONTROL", DS_CONTROL},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY}, {"ES_NUMBER", ES_NUMBER},
        {"SS_LEFT", SS_LEFT}, {"SS_ICON", SS_ICON},
    };
    return names;
}

// Splits a line into words; quoted texts become one word (marked by a leading '"').
bool Tokenize(std::string_view line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            std::string text = "\"";
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) break;
                    char e = line[i++];
                    switch (e) {
                    case '"': text += '"'; break;
                    case '\\': text += '\\'; break;
                    case 'n': text += '\n'; break;
                    case 't': text += '\t'; break;
                    default:
                        error = std::string("unknown escape \\") + e;
                        return false;
                    }
                    continue;
                }
                text += d;
            }
            if (!closed) {
                error = "text without closing quote";
                return false;
            }
            words.push_back(std::move(text));
            continue;
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return true;
}

bool ParseNumber(const std::string& word, long long& value) {
    if (word.empty()) return false;
    std::size_t pos = 0;
    bool negative = false;
    if (word[0] == '-') {
        negative = true;
        pos = 1;
    }
    int base = 10;
    if (word.size() > pos + 2 && word[pos] == '0' && (word[pos + 1] == 'x' || word[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= word.size()) return false;
    long long v = 0;
    for (; pos < word.size(); ++pos) {
        char c = word[pos];
        int d = (c >= '0' && c <= '9') ? c - '0'
                : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                        : -1;
        if (d < 0) return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFll) return false;
    }
    value = negative ? -v : v;
    return true;
}

bool ParseFlags(const std::string& word, DWORD& flags, std::string& error) {
    flags = 0;
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t bar = word.find('|', start);
        std::string part = word.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        long long number = 0;
        auto it = StyleNames().find(part);
        if (it != StyleNames().end()) {
            flags |= it->second;
        } else if (ParseNumber(part, number) && number >= 0) {
            flags |= static_cast<DWORD>(number);
        } else {
            error = "unknown style '" + part + "'";
            return false;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

bool ParseId(const std::string& word, bool allowMinusOne, int& id) {
    long long v = 0;
    if (!ParseNumber(word, v)) return false;
    if (v == -1 && allowMinusOne) {
        id = -1;
        return true;
    }
    if (v < 0 || v > 0xFFFF) return false;
    id = static_cast<int>(v);
    return true;
}

// Reads the optional "style X" / "exstyle Y" pairs from words[from..].
bool ParseStyles(const std::vector<std::string>& words, std::size_t from, DWORD& style, bool& hasStyle,
                 DWORD& exStyle, std::string& error) {
    for (std::size_t i = from; i < words.size(); i += 2) {
        if (i + 1 >= words.size() || (words[i] != "style" && words[i] != "exstyle")) {
            error = "expected 'style <flags>' or 'exstyle <flags>'";
            return false;
        }
        DWORD flags = 0;
        if (!ParseFlags(words[i + 1], flags, error)) return false;
        if (words[i] == "style") {
            style = flags;
            hasStyle = true;
        } else {
            exStyle = flags;
        }
    }
    return true;
}

std::wstring TextOf(const std::string& word) { return Utf8ToWide(std::string_view(word).substr(1)); }

}  // namespace

bool ParseDialogTemplates(std::string_view text, std::map<UINT, DialogTemplate>& dialogs, std::string& error) {
    dialogs.clear();
    std::map<UINT, DialogTemplate> result;
    DialogTemplate* open = nullptr;
    DialogTemplate current;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        dialogs.clear();
        return false;
    };
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        std::vector<std::string> words;
        std::string why;
        if (!Tokenize(line, words, why)) return fail(why);
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& keyword = words[0];
        if (keyword == "dialog") {
            if (open) return fail("dialog inside a dialog (missing 'end')");
            int id = 0;
            if (words.size() < 3 || !ParseId(words[1], false, id) || words[2][0] != '"')
                return fail("expected: dialog <id> \"<caption>\"");
            current = DialogTemplate{};
            current.id = static_cast<UINT>(id);
            current.caption = TextOf(words[2]);
            bool hasStyle = false;
            if (!ParseStyles(words, 3, current.style, hasStyle, current.exStyle, why)) return fail(why);
            if (!hasStyle) current.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            if (result.count(current.id)) return fail("dialog " + std::to_string(id) + " given twice");
            open = &current;
        } else if (keyword == "control") {
            if (!open) return fail("control outside a dialog");
            DialogControl control;
            if (words.size() < 4 || words[1][0] == '"' || !ParseId(words[2], true, control.id) || words[3][0] != '"')
                return fail("expected: control <class> <id> \"<text>\"");
            control.className = Utf8ToWide(words[1]);
            control.text = TextOf(words[3]);
            bool hasStyle = false;
            if (!ParseStyles(words, 4, control.style, hasStyle, control.exStyle, why)) return fail(why);
            control.style |= WS_CHILD | WS_VISIBLE;
            open->controls.push_back(std::move(control));
        } else if (keyword == "end") {
            if (!open || words.size() != 1) return fail("'end' without a dialog");
            result.emplace(open->id, std::move(*open));
            open = nullptr;
        } else {
            return fail("unknown statement '" + keyword + "'");
        }
    }
    if (open) {
        return fail("dialog " + std::to_string(current.id) + " has no 'end'");
    }
    dialogs = std::move(result);
    return true;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
    static std::mutex lock;
    static auto* cache = new std::map<std::filesystem::path, std::map<UINT, DialogTemplate>>();
    std::filesystem::path file = ModuleResourceFile(module, "dialogs.txt");
    if (file.empty()) return nullptr;
    std::lock_guard<std::mutex> lk(lock);
    auto it = cache->find(file);
    if (it == cache->end()) {
        std::map<UINT, DialogTemplate> dialogs;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "orvantis: no dialog templates: cannot read %s\n", file.string().c_str());
        } else {
            std::ostringstream content;
            content << in.rdbuf();
            std::string error;
            if (!ParseDialogTemplates(content.str(), dialogs, error))
                std::fprintf(stderr, "orvantis: dialog templates %s rejected: %s\n", file.string().c_str(),
                             error.c_str());
        }
        it = cache->emplace(file, std::move(dialogs)).first;
    }
    auto d = it->second.find(id);
    return d == it->second.end() ? nullptr : &d->second;
}

}  // namespace orv::afx
