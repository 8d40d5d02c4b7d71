// The login profile of the application object (its named connections and database rights
// readers run on every driver: connections_db_test.cpp).
#include <gtest/gtest.h>

#include "framework/core/ovapp.h"
#include "support/text.h"

namespace {

using orvtest::Narrow;

TEST(LoginProfile, UserAndDataSourceButNeverAPassword) {
    COVApp app(L"LoginProfileTest");
    CString user, source;
    EXPECT_FALSE(app.ReadLoginProfile(nullptr, user, &source));
    EXPECT_FALSE(app.WriteLoginProfile(nullptr, L"bob", L"Sales"));
    ASSERT_TRUE(app.ReadLoginProfile(L"Fresh", user, &source));
    EXPECT_TRUE(user.IsEmpty());
    EXPECT_TRUE(source.IsEmpty());
    ASSERT_TRUE(app.WriteLoginProfile(L"D_CONNECT", L"bob", L"Sales"));
    ASSERT_TRUE(app.WriteLoginProfile(L"D_CONNECT", L"alice", nullptr));  // the data source stays
    ASSERT_TRUE(app.ReadLoginProfile(L"D_CONNECT", user, &source));
    EXPECT_EQ(Narrow(user), "alice");
    EXPECT_EQ(Narrow(source), "Sales");
    user.Empty();
    ASSERT_TRUE(app.ReadLoginProfile(L"D_CONNECT", user, nullptr));
    EXPECT_EQ(Narrow(user), "alice");
    app.ExitInstance();
}

}  // namespace
