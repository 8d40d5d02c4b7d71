// The application's default connection ("D_CONNECT") on a fresh SQLite3 file database, for
// tests of objects that reach their rows through the application's named connection.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/core/superapp.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"

namespace orvtest {

// Makes DSN `dsnName` on a new SQLite3 database, connects to it and registers the
// connection with the application as "D_CONNECT".
inline ::testing::AssertionResult RegisterSqliteConnection(CSuperApp& app, const std::string& dsnName) {
    AddSqliteDsn(dsnName);
    auto* connection = new CODBCObject();
    CString error;
    if (!connection->ConnectDataSource(CString(std::wstring(dsnName.begin(), dsnName.end()).c_str()), L"", L"",
                                       nullptr, 5, FALSE, &error, FALSE)) {
        delete connection;
        std::string text;
        for (int i = 0; i < error.GetLength(); ++i) text += static_cast<char>(error[i]);
        return ::testing::AssertionFailure() << "connect failed: " << text;
    }
    if (!app.RegisterConnection(L"D_CONNECT", connection)) {
        delete connection;
        return ::testing::AssertionFailure() << "not registered";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orvtest
