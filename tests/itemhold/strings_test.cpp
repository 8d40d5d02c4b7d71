// Itemhold's string table holds every text the shared framework and the module load by a
// fixed id (the id constants of the sources, IDS_... = n and #define IDS_... n), with the same
// wording as Ledgerlane's table where both have the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "base/textconv.h"
#include "support/test_env.h"
#include "support/text_ids.h"

namespace {

namespace fs = std::filesystem;
using orvtest::ItemholdAppTest;

// Ids the table leaves out on purpose: 3007 does not exist (a "still executing" status keeps
// the message it has); the break question and the mail texts belong to operations the module
// does not have (no user break, no Simple MAPI mail).
const std::set<unsigned> kAbsentByDesign = {3007, 57350, 61840, 61841, 61842};
// Texts of the configuration side (key storage conversion and removal, opening a linked
// folder from the configuration sheet), which only Ledgerlane shows.
const std::set<unsigned> kConfigurationOnly = {156, 157, 22055, 22056, 22057, 22058, 22059, 22061, 22062, 22063};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The entries of a module's string table file: id -> text as written.
std::map<unsigned, std::string> ReadTable(const fs::path& path) {
    std::map<unsigned, std::string> table;
    std::istringstream lines(ReadAll(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        table[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    return table;
}

TEST_F(ItemholdAppTest, EveryTextIdOfTheSourcesIsInTheTable) {
    const std::map<unsigned, std::string> ids = orvtest::CollectTextIds({"framework", "itemhold"});
    // The scan must see the constants it is meant to check.
    for (unsigned known : {3001u, 3014u, 3015u, 3020u, 3021u, 3114u, 57344u, 62685u, 62711u})
        EXPECT_TRUE(ids.count(known)) << known;
    for (const auto& [id, where] : ids) {
        CString text;
        const BOOL loaded = m_app->LoadMessageText(text, id);
        if (kConfigurationOnly.count(id)) continue;
        if (kAbsentByDesign.count(id)) {
            EXPECT_FALSE(loaded) << id << " (" << where << ") is meant to be absent";
            continue;
        }
        EXPECT_TRUE(loaded && !text.IsEmpty()) << "no text " << id << " (" << where << ")";
    }
}

TEST(ItemholdStrings, FrameworkTextsAreWordedAsInLedgerlane) {
    const auto item = ReadTable(orvtest::SourceDir() / "itemhold/resources/strings.txt");
    const auto ledgerlane = ReadTable(orvtest::SourceDir() / "ledgerlane/resources/strings.txt");
    // Only the texts the framework asks for are shared; each module's own ids may say other things.
    const std::map<unsigned, std::string> frameworkIds = orvtest::CollectTextIds({"framework"});
    int compared = 0;
    for (const auto& [id, text] : item) {
        if (!frameworkIds.count(id)) continue;
        auto other = ledgerlane.find(id);
        if (other == ledgerlane.end()) continue;
        EXPECT_EQ(text, other->second) << id;
        ++compared;
    }
    EXPECT_GE(compared, 20);
    // The framework's texts 3000-3114 of Ledgerlane are all here.
    for (const auto& [id, text] : ledgerlane) {
        if (id < 3000 || id > 3114) continue;
        EXPECT_TRUE(item.count(id)) << id;
    }
}

}  // namespace
