#include "tasks/taskfile.h"

#include <cstdint>

#include "base/textconv.h"

namespace orv::tasks {

namespace {

constexpr std::string_view kFirstLine = "OTASK1";
constexpr std::string_view kLastLine = "end";

std::string Escaped(const std::wstring& text) {
    const std::string utf8 = orv::WideToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

bool Unescaped(std::string_view value, std::wstring& text, std::string& why) {
    std::string utf8;
    utf8.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            utf8 += value[i];
            continue;
        }
        if (++i == value.size()) {
            why = "a backslash ends the value";
            return false;
        }
        switch (value[i]) {
            case '\\': utf8 += '\\'; break;
            case 'n': utf8 += '\n'; break;
            case 'r': utf8 += '\r'; break;
            default: why = "unknown escape \\" + std::string(1, value[i]); return false;
        }
    }
    bool invalid = false;
    text = orv::Utf8ToWide(utf8, &invalid);
    if (invalid) {
        why = "the value is not valid UTF-8";
        return false;
    }
    return true;
}

bool Number(std::string_view value, DWORD& number, std::string& why) {
    if (value.empty() || value.size() > 10) {
        why = "not a number from 0 to 4294967295";
        return false;
    }
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            why = "not a number from 0 to 4294967295";
            return false;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFu) {
        why = "not a number from 0 to 4294967295";
        return false;
    }
    number = static_cast<DWORD>(n);
    return true;
}

}  // namespace

std::string SerializeTaskFile(const TaskRecord& record) {
    std::string out(kFirstLine);
    out += "\napplication " + Escaped(record.application);
    out += "\nparameters " + Escaped(record.parameters);
    out += "\nworkdir " + Escaped(record.workingDirectory);
    out += "\ncomment " + Escaped(record.comment);
    if (record.hasAccount) out += "\naccount " + Escaped(record.account);
    out += "\nflags " + std::to_string(record.flags);
    out += "\nmaxruntime " + std::to_string(record.maxRunTime);
    out += "\n";
    out += kLastLine;
    out += "\n";
    return out;
}

bool ParseTaskFile(std::string_view bytes, TaskRecord& record, std::string& error) {
    record = TaskRecord{};
    error.clear();
    TaskRecord read;
    unsigned seen = 0;  // one bit per key
    std::size_t at = 0;
    for (unsigned line = 1;; ++line) {
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (at == bytes.size()) return fail("the file is cut short (no \"end\" line)");
        const std::size_t eol = bytes.find('\n', at);
        if (eol == std::string_view::npos) return fail("the file is cut short (the line has no end)");
        const std::string_view text = bytes.substr(at, eol - at);
        at = eol + 1;
        if (line == 1) {
            if (text != kFirstLine) return fail("not a task file (the first line is not \"OTASK1\")");
            continue;
        }
        if (text == kLastLine) {
            if (at != bytes.size()) return fail("bytes follow the \"end\" line");
            record = std::move(read);
            return true;
        }
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) return fail("a setting without a value");
        const std::string_view key = text.substr(0, space), value = text.substr(space + 1);
        static constexpr std::string_view kKeys[] = {"application", "parameters", "workdir", "comment",
                                                     "account",     "flags",      "maxruntime"};
        unsigned index = 0;
        while (index < std::size(kKeys) && kKeys[index] != key) ++index;
        if (index == std::size(kKeys)) return fail("unknown setting \"" + std::string(key.substr(0, 40)) + "\"");
        if (seen & (1u << index)) return fail("the setting \"" + std::string(key) + "\" is given twice");
        seen |= 1u << index;
        std::string why;
        bool ok = true;
        switch (index) {
            case 0: ok = Unescaped(value, read.application, why); break;
            case 1: ok = Unescaped(value, read.parameters, why); break;
            case 2: ok = Unescaped(value, read.workingDirectory, why); break;
            case 3: ok = Unescaped(value, read.comment, why); break;
            case 4:
                ok = Unescaped(value, read.account, why);
                read.hasAccount = true;
                break;
            case 5: ok = Number(value, read.flags, why); break;
            default: ok = Number(value, read.maxRunTime, why); break;
        }
        if (!ok) return fail(std::string(key) + ": " + why);
    }
}

}  // namespace orv::tasks
