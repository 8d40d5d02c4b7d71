// A stand-in program (a browser, an opener) that records how it was started: each run leaves
// the file "run.<pid>" in its folder holding the number of arguments and then each argument,
// NUL-terminated. Runs waits for the runs to finish, with a generous bound.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace orvtest {

class RecordingProgram {
public:
    explicit RecordingProgram(const std::string& name = "browser") : m_path(m_dir.path() / name) {
        std::ofstream(m_path) << "#!/bin/sh\n"
                                 "out=\"$(dirname \"$0\")/run.$$\"\n"
                                 "printf '%s\\0' \"$#\" > \"$out.tmp\"\n"
                                 "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
    }

    const std::filesystem::path& path() const { return m_path; }
    const std::filesystem::path& folder() const { return m_dir.path(); }

    // The argument lists of the runs, once `count` runs have finished.
    std::vector<std::vector<std::string>> Runs(std::size_t count) const {
        std::vector<std::vector<std::string>> runs;
        for (int i = 0; i < 6000; ++i) {
            runs.clear();
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("run.", 0) != 0 || name.find(".tmp") != std::string::npos) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                std::vector<std::string> fields;
                for (std::string field; std::getline(in, field, '\0');) fields.push_back(field);
                if (!fields.empty() && fields[0] == std::to_string(fields.size() - 1)) fields.erase(fields.begin());
                runs.push_back(fields);
            }
            if (runs.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return runs;
    }

    // Forgets the runs recorded so far.
    void ClearRuns() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            if (entry.path().filename().string().rfind("run.", 0) == 0) std::filesystem::remove(entry.path());
    }

private:
    TempDir m_dir{"recording"};
    std::filesystem::path m_path;
};

}  // namespace orvtest
