// Records applied to the fields of a link: set as stored or current values, or compared with
// them, found by the link field's own id or by the id of the field it shows down a chain of
// links (orders -> customers -> regions).
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "support/text.h"

namespace {

using orvtest::Narrow;

constexpr WORD kOrderRows = 611;
constexpr WORD kCustomerRows = 612;
constexpr WORD kRegionRows = 613;
// orders: 1 key, 5 customer (link 1 -> customers.11), 6 customer's region (link 2 ->
// customers.13, itself a link to regions.21); customers: 11 key, 13 region; regions: 21 key.
enum : WORD { fOrder = 1, fCustomer = 5, fRegionOfCustomer = 6, fCustomerKey = 11, fRegion = 13, fRegionKey = 21 };

class LinkRecords : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"LinkRecordTest");
        auto* regions = new CSuperPersistentObject;
        regions->SetDefinitionId(kRegionRows);
        ASSERT_TRUE(regions->AddField(fRegionKey, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_app->RegisterPrototype(regions));
        auto* customers = new CSuperPersistentObject;
        customers->SetDefinitionId(kCustomerRows);
        ASSERT_EQ(customers->AddLink(kRegionRows, 0), 1);
        ASSERT_TRUE(customers->AddField(fCustomerKey, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(customers->AddField(fRegion, DBFT_INT, 4, FALSE, FALSE, 1, fRegionKey, FALSE, FALSE));
        ASSERT_TRUE(m_app->RegisterPrototype(customers));
        m_orders.SetDefinitionId(kOrderRows);
        ASSERT_EQ(m_orders.AddLink(kCustomerRows, 0), 1);
        ASSERT_EQ(m_orders.AddLink(kCustomerRows, 0), 2);
        ASSERT_TRUE(m_orders.AddField(fOrder, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_orders.AddField(fCustomer, DBFT_INT, 4, FALSE, FALSE, 1, fCustomerKey, FALSE, FALSE));
        ASSERT_TRUE(m_orders.AddField(fRegionOfCustomer, DBFT_INT, 4, FALSE, FALSE, 2, fRegion, FALSE, FALSE));
    }
    void TearDown() override {
        m_orders.ResetAll();
        m_app->ExitInstance();
    }
    std::string Stored(WORD id) { return Narrow(CString(m_orders.GetField(id)->GetValueText())); }
    std::string Current(WORD id) { return Narrow(CString(m_orders.GetField(id)->GetNewValueText())); }

    std::unique_ptr<COVApp> m_app;
    CSuperPersistentObject m_orders;
};

CMapWordToString Record(WORD id, const wchar_t* value) {
    CMapWordToString record;
    record.SetAt(id, value);
    return record;
}

TEST_F(LinkRecords, ValuesGoToTheLinkFieldFoundByItsIdOrByTheFieldItShows) {
    // set by the field's own id, and by the id of the field it shows (two links down)
    ASSERT_TRUE(m_orders.ApplyLinkRecord(1, Record(fCustomer, L"7"), 0));
    ASSERT_TRUE(m_orders.ApplyLinkRecord(2, Record(fRegionKey, L"R1"), 0));
    ASSERT_TRUE(m_orders.ApplyLinkRecord(1, Record(fCustomerKey, L"8"), 1));
    EXPECT_EQ(Stored(fCustomer), "7");
    EXPECT_EQ(Stored(fRegionOfCustomer), "R1");
    EXPECT_EQ(Current(fCustomer), "8");
    EXPECT_EQ(Current(fOrder), "");  // no other field is touched

    const struct {
        const char* name;
        WORD link;
        WORD field;
        const wchar_t* value;
        int mode;
        WORD objectId;
        BOOL result;
    } cases[] = {
        {"stored value by own id", 1, fCustomer, L"7", 2, 0, TRUE},
        {"stored value differs", 1, fCustomer, L"9", 2, 0, FALSE},
        {"current value by shown id", 1, fCustomerKey, L"8", 3, 0, TRUE},
        {"current value differs", 1, fCustomerKey, L"7", 3, 0, FALSE},
        {"shown field of the named object", 1, fCustomerKey, L"7", 2, kCustomerRows, TRUE},
        {"shown field of another object", 1, fCustomerKey, L"7", 2, kRegionRows, FALSE},
        {"two links down", 2, fRegionKey, L"R1", 2, 0, TRUE},
        {"a field the link does not have", 1, fOrder, L"1", 2, 0, FALSE},
        {"an empty value never matches", 2, fRegionKey, L"", 3, 0, FALSE},
        {"unknown mode", 1, fCustomer, L"7", 4, 0, FALSE},
        {"link 0", 0, fCustomer, L"7", 2, 0, FALSE},
        {"a link without fields", 3, fCustomer, L"7", 2, 0, FALSE},
    };
    for (const auto& c : cases) {
        int key = -1;
        EXPECT_EQ(m_orders.ApplyLinkRecord(c.link, Record(c.field, c.value), c.mode, c.objectId, &key), c.result)
            << c.name;
        if (c.result) {
            EXPECT_EQ(key, 0) << c.name;  // the link field is no key field
        }
    }

    // An empty record clears every field of the link first.
    ASSERT_TRUE(m_orders.ApplyLinkRecord(1, CMapWordToString(), 0));
    EXPECT_EQ(Stored(fCustomer), "");
    EXPECT_EQ(Stored(fRegionOfCustomer), "R1");
}

}  // namespace
