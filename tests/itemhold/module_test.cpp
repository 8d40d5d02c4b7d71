// The item module as a library: it loads and answers its COM entry points.
#include <gtest/gtest.h>

#include "com/comtypes.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace {

std::string ModulePath() { return (orvtest::BinDir() / ITEMHOLD_MODULE_FILE).string(); }

TEST(ItemholdModule, LoadsAndMayBeUnloaded) {
    EXPECT_EQ(orvtest::CallModuleEntry(ModulePath(), "DllCanUnloadNow"), S_OK);
}

}  // namespace
