// The string-id constants of source folders (IDS_... = n, #define IDS_... n, #define IDP_...
// n), for the tests that check a module's string table holds every text its code loads.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/test_env.h"

namespace orvtest {

// id -> "file: constant" of every string-id constant in the folders below the source tree.
inline std::map<unsigned, std::string> CollectTextIds(std::initializer_list<const char*> folders) {
    namespace fs = std::filesystem;
    const std::regex enumerator(R"(\b(IDS_[A-Z0-9_]+)\s*=\s*([0-9]+)\b)");
    const std::regex define(R"(#define\s+(IDS_[A-Z0-9_]+|IDP_[A-Z0-9_]+)\s+([0-9]+)u?\b)");
    std::map<unsigned, std::string> ids;
    for (const char* folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
            std::ifstream in(path);
            std::stringstream content;
            content << in.rdbuf();
            const std::string text = content.str();
            for (const std::regex* pattern : {&enumerator, &define}) {
                for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it) {
                    const unsigned id = static_cast<unsigned>(std::stoul((*it)[2].str()));
                    ids.emplace(id, path.filename().string() + ": " + (*it)[1].str());
                }
            }
        }
    }
    return ids;
}

}  // namespace orvtest
