// The dialog templates of every module's resources (<module>/resources/dialogs.txt below the
// source folder), for tests that look at all of them. A file that does not parse is a test
// failure naming it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "afx/dlgtemplate.h"
#include "support/test_env.h"

namespace orvtest {

struct ModuleDialog {
    std::string module;  // the module's folder name
    std::filesystem::path file;
    orv::afx::DialogTemplate dialogTemplate;
};

inline std::vector<ModuleDialog> ModuleDialogTemplates() {
    std::vector<ModuleDialog> out;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir())) {
        std::filesystem::path file = entry.path() / "resources" / "dialogs.txt";
        if (!std::filesystem::is_regular_file(file)) continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::map<UINT, orv::afx::DialogTemplate> dialogs;
        std::string error;
        if (!orv::afx::ParseDialogTemplates(text.str(), dialogs, error)) {
            ADD_FAILURE() << file << ": " << error;
            continue;
        }
        for (auto& [id, dialogTemplate] : dialogs)
            out.push_back({entry.path().filename().string(), file, std::move(dialogTemplate)});
    }
    return out;
}

}  // namespace orvtest
