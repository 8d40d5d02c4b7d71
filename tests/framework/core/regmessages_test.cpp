// The registered window messages of the framework: one id per name, fixed at load.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/cstring.h"
#include "framework/core/regmessages.h"
#include "win/message.h"

namespace {

TEST(RegisteredMessages, ThirtyOneNamesEachWithItsOwnIdFromLoad) {
    auto messages = orv::core::RegisteredMessages();
    ASSERT_EQ(messages.size(), 31u);
    std::set<std::wstring> names;
    std::set<UINT> ids;
    for (const auto& m : messages) {
        names.insert(m.name);
        ids.insert(*m.id);
        EXPECT_GE(*m.id, 0xC000u) << CStringA(m.name).GetString();
        EXPECT_LE(*m.id, 0xFFFFu) << CStringA(m.name).GetString();
        // Registering the name again gives the id it got at load.
        EXPECT_EQ(::RegisterWindowMessageW(m.name), *m.id) << CStringA(m.name).GetString();
    }
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(ids.size(), 31u);
    EXPECT_EQ(WM_GRIDSELCHANGE, ::RegisterWindowMessageW(L"WM_GRIDSELCHANGE"));
    EXPECT_EQ(TaskbarCreated, ::RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_NE(WM_GRIDCHAR, 0u);  // registered although nothing handles it
}

}  // namespace
