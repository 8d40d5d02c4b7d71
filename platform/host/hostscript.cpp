#include "host/hostscript.h"

#include <cwctype>

#include "base/textconv.h"
#include "ui/msgbox.h"

namespace orv::host {

namespace {

// The words of a line; false with a reason for an unclosed quote.
bool SplitWords(const std::wstring& line, std::vector<std::wstring>& words, std::wstring& reason) {
    size_t i = 0;
    while (i < line.size()) {
        if (std::iswspace(line[i])) {
            ++i;
            continue;
        }
        std::wstring word;
        if (line[i] == L'"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == L'"') {
                    if (i + 1 < line.size() && line[i + 1] == L'"') {
                        word += L'"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) {
                reason = L"a quoted word is not closed";
                return false;
            }
            if (i < line.size() && !std::iswspace(line[i])) {
                reason = L"a quoted word runs into the next";
                return false;
            }
        } else {
            while (i < line.size() && !std::iswspace(line[i])) word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool IsNumber(const std::wstring& w, long max) {
    if (w.empty() || w.size() > 9) return false;
    for (wchar_t c : w)
        if (c < L'0' || c > L'9') return false;
    return std::stol(w) <= max;
}

// A program version as the application reports it: one to four numbers of at most five digits
// separated by ".", as "16.0.0.0".
bool IsVersion(const std::wstring& w) {
    size_t parts = 0, at = 0;
    for (;;) {
        const size_t dot = w.find(L'.', at);
        const std::wstring part = w.substr(at, dot == std::wstring::npos ? std::wstring::npos : dot - at);
        if (part.size() > 5 || !IsNumber(part, 99999) || ++parts > 4) return false;
        if (dot == std::wstring::npos) return true;
        at = dot + 1;
    }
}

// Checks a step's words; the reason when they do not fit its verb.
std::wstring CheckStep(const ScriptStep& s) {
    const auto& w = s.words;
    const size_t n = w.size();
    const std::wstring& v = s.verb;
    if (v == L"start") {
        if (n != 1 && n != 2) return L"start takes a profile and an optional version";
        if (n == 2 && !IsVersion(w[1]))
            return L"the version \"" + w[1] + L"\" is not one to four numbers separated by \".\" (as 16.0.0.0)";
        return L"";
    }
    if (v == L"folder") return n == 1 ? L"" : L"folder takes one folder name";
    if (v == L"select") return n >= 1 ? L"" : L"select takes at least one subject";
    if (v == L"explorer") {
        if (n == 1 && w[0] == L"open") return L"";
        if (n == 2 && (w[0] == L"activate" || w[0] == L"close") && IsNumber(w[1], 1000) && w[1] != L"0") return L"";
        return L"explorer takes open, or activate or close with an explorer number";
    }
    if (v == L"click") return n == 2 ? L"" : L"click takes an add-in and a control id";
    if (v == L"check") return n == 3 && (w[2] == L"on" || w[2] == L"off") ? L"" : L"check takes an add-in, a control id and on or off";
    if (v == L"addin") return n == 2 && (w[0] == L"connect" || w[0] == L"disconnect") ? L"" : L"addin takes connect or disconnect and an add-in";
    if (v == L"answer") {
        if (n == 0) return L"answer takes at least one button";
        for (const auto& b : w)
            if (!ScriptAnswerId(b)) return L"unknown button \"" + b + L"\"";
        return L"";
    }
    if (v == L"show") return n == 0 ? L"" : L"show takes nothing";
    if (v == L"wait") {
        const bool fits = IsNumber(w.empty() ? L"" : w.back(), 3600000) &&
                          ((n == 3 && (w[0] == L"box" || w[0] == L"idle" || w[0] == L"gone")) || (n == 4 && w[0] == L"log"));
        return fits ? L"" : L"wait takes box, idle or gone with a word, or log with a directory and a text, then milliseconds";
    }
    if (v == L"quit") return n == 0 || (n == 1 && w[0] == L"fast") ? L"" : L"quit takes nothing or fast";
    return L"unknown step \"" + v + L"\"";
}

}  // namespace

int ScriptAnswerId(const std::wstring& name) {
    static const std::pair<const wchar_t*, int> names[] = {{L"ok", IDOK},       {L"cancel", IDCANCEL}, {L"abort", IDABORT},
                                                           {L"retry", IDRETRY}, {L"ignore", IDIGNORE}, {L"yes", IDYES},
                                                           {L"no", IDNO}};
    for (auto& [n, id] : names)
        if (name == n) return id;
    return 0;
}

bool ReadScript(const std::string& text, std::vector<ScriptStep>& steps, ScriptError& error) {
    steps.clear();
    error = ScriptError{};
    if (text.size() > kMaxScriptBytes) {
        error.reason = L"the script is larger than 1 MiB";
        return false;
    }
    bool invalid = false;
    const std::wstring wide = orv::Utf8ToWide(text, &invalid);
    if (invalid) {
        error.reason = L"the script is not UTF-8 text";
        return false;
    }
    int line = 0;
    size_t pos = 0;
    while (pos <= wide.size()) {
        size_t end = wide.find(L'\n', pos);
        if (end == std::wstring::npos) end = wide.size();
        std::wstring row = wide.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (!row.empty() && row.back() == L'\r') row.pop_back();
        if (row.size() > kMaxScriptLine) {
            error = {line, L"the line is longer than 4096 characters"};
            return false;
        }
        for (wchar_t c : row)
            if (c < 0x20 && c != L'\t') {
                error = {line, L"the line holds a control character"};
                return false;
            }
        std::vector<std::wstring> words;
        std::wstring reason;
        if (!SplitWords(row, words, reason)) {
            error = {line, reason};
            return false;
        }
        if (words.empty() || words[0][0] == L'#') continue;
        if (steps.size() == kMaxScriptSteps) {
            error = {line, L"the script has more than 10000 steps"};
            return false;
        }
        ScriptStep step{line, words[0], std::vector<std::wstring>(words.begin() + 1, words.end())};
        reason = CheckStep(step);
        if (!reason.empty()) {
            error = {line, reason};
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

}  // namespace orv::host
