// Statements a database test runs beside the module on the module's own named connection:
// one that must succeed, and the first column of the first row of a query as text.
#pragma once

#include <gtest/gtest.h>

#include "base/cstring.h"
#include "base/textconv.h"
#include "framework/data/sqlobject.h"

namespace orvtest {

inline void RunSql(CSQLObject* sql, const CString& text) {
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->ExecDirect(text, FALSE)) << orv::WideToUtf8(text.GetString());
    sql->CloseStatement();
}

inline CString ScalarSql(CSQLObject* sql, const CString& text) {
    EXPECT_TRUE(sql->ExecDirect(text)) << orv::WideToUtf8(text.GetString());
    CString value;
    if (sql->FetchNext()) sql->GetColumnText(1, value, DBFT_VARCHAR);
    while (sql->FetchNext()) {
    }
    sql->CloseStatement();
    return value;
}

}  // namespace orvtest
