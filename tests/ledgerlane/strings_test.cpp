// Ledgerlane's string table holds every text the framework and the module load by a fixed id:
// the id constants of the sources (IDS_... = n, #define IDS_... n) are collected and each one
// must load through the application object. A question such as the concurrent-change one
// must never show the "can't load" text of a missing entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "framework/data/persistent.h"
#include "support/test_env.h"
#include "support/text_ids.h"

namespace {

namespace fs = std::filesystem;
using orv::MessageBoxSink;
using orvtest::LedgerlaneAppTest;

// Ids the table leaves out on purpose: text 3007 does not exist, so a "still executing"
// status keeps the message it has.
const std::set<unsigned> kAbsentByDesign = {3007};

TEST_F(LedgerlaneAppTest, EveryTextIdOfTheSourcesIsInTheTable) {
    const std::map<unsigned, std::string> ids = orvtest::CollectTextIds({"framework", "ledgerlane"});
    // The scan must see the constants it is meant to check (a pattern that finds nothing
    // would pass every table).
    for (unsigned known : {3001u, 3014u, 3015u, 3020u, 3022u, 3114u, 57350u, 61842u, 62685u, 62711u})
        EXPECT_TRUE(ids.count(known)) << known;
    for (const auto& [id, where] : ids) {
        CString text;
        const BOOL loaded = m_app->LoadMessageText(text, id);
        if (kAbsentByDesign.count(id)) {
            EXPECT_FALSE(loaded) << id << " (" << where << ") is meant to be absent";
            continue;
        }
        EXPECT_TRUE(loaded && !text.IsEmpty()) << "no text " << id << " (" << where << ")";
    }
}

TEST_F(LedgerlaneAppTest, ConcurrentChangeQuestionAndNoRowsText) {
    CString text;
    ASSERT_TRUE(m_app->LoadMessageText(text, 3014));
    EXPECT_EQ(text, CString(L"No rows affected. Table data unchanged."));

    MessageBoxSink::ScriptAnswers({IDYES});
    EXPECT_EQ(m_app->AskYesNoById(IDS_CONCURRENT_CHANGE), IDYES);
    const auto shown = MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              L"Data has been changed by another user.\nDo you want to save your changes? (Changes made by other "
              L"user will be lost)");
}

}  // namespace
