#include "base/restext.h"

#include "base/textconv.h"

namespace orv {

bool TokenizeResourceLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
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

bool ParseResourceNumber(const std::string& word, long long& value) {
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


bool ParseResourceId(const std::string& word, bool allowMinusOne, int& id) {
    long long v = 0;
    if (!ParseResourceNumber(word, v)) return false;
    if (v == -1 && allowMinusOne) {
        id = -1;
        return true;
    }
    if (v < 0 || v > 0xFFFF) return false;
    id = static_cast<int>(v);
    return true;
}

std::wstring ResourceText(const std::string& word) { return Utf8ToWide(std::string_view(word).substr(1)); }

}  // namespace orv
