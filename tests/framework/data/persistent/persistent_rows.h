// The order rows the persistent object tests work with (SQLite3 and PostgreSQL).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/core/records.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"
#include "support/text.h"

namespace persisttest {

using orvtest::Narrow;

constexpr WORD kOrders = 601;
constexpr WORD kCustomers = 602;
enum : WORD { kId = 1, kName = 2, kAmount = 3, kVersion = 4, kCustomer = 5, kNotes = 6, kPhoto = 7 };

// Orders: Id (key), Name, Amount, CustomerId (foreign key to Customers.Id through link 1).
inline void DefineOrder(CSuperPersistentObject& row, bool withVersion = false) {
    row.SetDefinitionId(kOrders);
    ASSERT_EQ(row.AddLink(kCustomers, 0), 1);
    ASSERT_TRUE(row.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kAmount, DBFT_DOUBLE, 8, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kCustomer, DBFT_INT, 4, FALSE, FALSE, 1, kId, FALSE, FALSE));
    if (withVersion) {
        ASSERT_TRUE(row.AddField(kVersion, DBFT_TIMESTAMP, 8, FALSE, FALSE, 0, 0, FALSE, FALSE));
    }
}

inline CMapWordToString Key(const wchar_t* id) {
    CMapWordToString key;
    key.SetAt(kId, id);
    return key;
}

}  // namespace persisttest
