// Shared reading of the statement-style resource files of a module (dialogs.txt, menus.txt,
// accelerators.txt):
// UTF-8 text, one statement per line, words separated by blanks, texts in double quotes
// with the escapes \" \\ \n \t.
//
// - TokenizeResourceLine splits a line into words; a quoted text becomes one word that
//   keeps its leading '"' as a mark (ResourceText gives the text itself). An unknown escape
//   or a missing closing quote is an error.
// - ParseResourceNumber reads a decimal or 0x hexadecimal number (a leading '-' allowed)
//   up to 0xFFFFFFFF; ParseResourceId an id 0..65535 (and -1 when allowed).
// - ForEachResourceStatement(text, error, statement, finish) walks the statements: a UTF-8
//   byte-order mark at the start is skipped; each line with words that is not a comment
//   (first word starting with '#') goes to statement(words, why); after the last line
//   finish(why) is asked. A tokenizing fault or a false answer (with `why` set, e.g. by
//   RejectStatement) ends the walk with error "line N: why" (N: the line, or the last line
//   for finish) and false.
// - LoadResourceTable(module, file, kind, parse) reads the module's resource file once per
//   process and keeps what `parse(text, table, error)` made of it. A missing or rejected
//   file leaves an empty table and one message naming the file (and the line) on standard
//   error. Thread-safe; the table lives as long as the process.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/resources.h"
#include "base/wintypes.h"

namespace orv {

ORV_PLATFORM_API bool TokenizeResourceLine(std::string_view line, std::vector<std::string>& words, std::string& error);
ORV_PLATFORM_API bool ParseResourceNumber(const std::string& word, long long& value);
ORV_PLATFORM_API bool ParseResourceId(const std::string& word, bool allowMinusOne, int& id);
// The text of a quoted word (without its mark), as UTF-16/32 wide text.
ORV_PLATFORM_API std::wstring ResourceText(const std::string& word);

inline bool RejectStatement(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

template <typename Statement, typename Finish>
bool ForEachResourceStatement(std::string_view text, std::string& error, Statement statement, Finish finish) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    std::string why;
    auto fail = [&] {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        std::vector<std::string> words;
        if (!TokenizeResourceLine(line, words, why)) return fail();
        if (words.empty() || words[0][0] == '#') continue;
        if (!statement(static_cast<const std::vector<std::string>&>(words), why)) return fail();
    }
    if (!finish(why)) return fail();
    return true;
}

template <typename Table, typename Parse>
const Table* LoadResourceTable(HINSTANCE module, std::string_view fileName, const char* kind, Parse parse) {
    static std::mutex lock;
    static auto* cache = new std::map<std::filesystem::path, Table>();
    std::filesystem::path file = ModuleResourceFile(module, fileName);
    if (file.empty()) return nullptr;
    std::lock_guard<std::mutex> lk(lock);
    auto it = cache->find(file);
    if (it == cache->end()) {
        Table table;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "orvantis: no %s: cannot read %s\n", kind, file.string().c_str());
        } else {
            std::ostringstream content;
            content << in.rdbuf();
            std::string error;
            if (!parse(content.str(), table, error))
                std::fprintf(stderr, "orvantis: %s %s rejected: %s\n", kind, file.string().c_str(), error.c_str());
        }
        it = cache->emplace(file, std::move(table)).first;
    }
    return &it->second;
}

}  // namespace orv
