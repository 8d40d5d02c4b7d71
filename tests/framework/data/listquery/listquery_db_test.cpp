// The list and lookup queries of a persistent object on every driver, over three related
// tables (orders -> customers -> regions; an order's customer is required, a customer's
// region is not): the rows they find are the rows a hand-written join finds, the statement
// has the shape the select builder gives it, and a value or typed text with a quote, "%",
// "_" or a backslash finds exactly what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/conditionsources.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/columndefs.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"
#include "support/db_backend_test.h"
#include "support/text.h"

namespace {

using orvtest::Narrow;

constexpr WORD kOrders = 701;
constexpr WORD kCustomers = 702;
constexpr WORD kRegions = 703;
constexpr WORD kOrderList = 7011;
constexpr WORD kCustomerList = 7021;
constexpr WORD kRegionList = 7031;
enum : WORD {
    oId = 1, oLabel = 2, oAmount = 3, oCustomer = 4,
    cId = 11, cName = 12, cRegion = 13,
    rId = 21, rName = 22
};

// A filter link of the list: a field with an operator and a value.
class FilterOnField : public CConditionFieldLink {
public:
    FilterOnField(CFieldInformation* field, const wchar_t* op, const wchar_t* value)
        : m_field(field), m_op(op), m_value(value) {}
    CFieldInformation* GetFieldInformation() const override { return m_field; }
    CString GetFilterValue() const override { return m_value; }
    CString GetFilterOperator() const override { return m_op; }

private:
    CFieldInformation* m_field;
    CString m_op;
    CString m_value;
};

// The lookup of a customer: the fields it shows and sorts by, and its criteria.
class CustomerLookup : public CLookupDefinition {
public:
    CustomerLookup() : m_part(0) { m_part.SetSeparator(L'-'); }
    WORD GetReferencedListId() const override { return kCustomerList; }
    void GetLookupFieldIds(CWordArray& ids) const override { ids.Copy(m_fields); }
    void GetSortFieldIds(CWordArray& ids) const override { ids.Copy(m_sort); }
    TCHAR GetSearchSeparator() const override { return m_part.GetSeparator(); }
    const CBaseForeignType& GetForeignPart() const override { return m_part; }
    int GetLookupControlId() const override { return 0; }
    const CMapWordToString& GetCriteriaValues() const override { return m_values; }
    const CMapWordToString& GetCriteriaOperators() const override { return m_operators; }

    CWordArray m_fields;
    CWordArray m_sort;
    CMapWordToString m_values;
    CMapWordToString m_operators;

private:
    CBaseForeignType m_part;
};

class ListQueries : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"ListQueryDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        for (const CString& sql : {
                 CString(L"CREATE TABLE regions (Id INTEGER, Name VARCHAR(40))"),
                 CString(L"CREATE TABLE customers (Id INTEGER, Name VARCHAR(40), RegionId INTEGER)"),
                 CString(L"CREATE TABLE orders (Id INTEGER, Label VARCHAR(40), Amount DOUBLE PRECISION, "
                         L"CustomerId INTEGER)"),
                 CString(L"INSERT INTO regions VALUES (1, 'North')"),
                 CString(L"INSERT INTO regions VALUES (2, 'South')"),
                 CString(L"INSERT INTO customers VALUES (1, 'Ada', 1)"),
                 CString(L"INSERT INTO customers VALUES (2, 'Bob', 2)"),
                 CString(L"INSERT INTO customers VALUES (3, 'Cy', NULL)"),
                 CString(L"INSERT INTO customers VALUES (4, 'O''Hara', 1)"),
                 CString(L"INSERT INTO customers VALUES (5, 'A_B', 2)"),
                 CString(L"INSERT INTO customers VALUES (6, 'AxB', 2)"),
                 CString(L"INSERT INTO orders VALUES (1, 'Pen', 2.5, 1)"),
                 CString(L"INSERT INTO orders VALUES (2, 'Ink', 4, 2)"),
                 CString(L"INSERT INTO orders VALUES (3, 'Pad', 1, 3)"),
                 CString(L"INSERT INTO orders VALUES (4, 'Cap', 3, 4)"),
                 CString(L"INSERT INTO orders VALUES (5, '50%_off', 1, 1)"),
             })
            ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql);

        auto* regions = new CSuperPersistentObject;
        regions->SetDefinitionId(kRegions);
        regions->SetPermission(DBRIGHT_ALL, TRUE);
        ASSERT_TRUE(regions->AddField(rId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(regions->AddField(rName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(regions->AddListDefinition(MakeList(kRegionList, {rName})));
        ASSERT_TRUE(m_app->RegisterPrototype(regions));

        auto* customers = new CSuperPersistentObject;
        DefineCustomer(*customers);
        CListDefinition* customerList = MakeList(kCustomerList, {cName});
        ASSERT_NE(customerList->AddForeignColumn(cRegion, L"Region", 0, 7, 1, L'\t', 0, kRegionList, 0, 0), nullptr);
        ASSERT_TRUE(customers->AddListDefinition(customerList));
        ASSERT_TRUE(m_app->RegisterPrototype(customers));

        // A name with a backslash, stored as it is (a literal would depend on the server).
        CSuperPersistentObject stored;
        DefineCustomer(stored);
        stored.SetRawTableName(L"customers");
        stored.SetRecordState(PORECORD_NEW);
        stored.SetFieldCurrentText(cId, L"7");
        stored.SetFieldCurrentText(cName, L"C:\\dir");
        stored.SetFieldCurrentText(cRegion, L"2");
        long long rows = 0;
        ASSERT_TRUE(stored.SaveRecord(nullptr, &rows));
        ASSERT_EQ(rows, 1);
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        DbBackendTest::TearDown();
    }

    static CListDefinition* MakeList(WORD id, std::initializer_list<WORD> textColumns) {
        auto* list = new CListDefinition;
        list->Init(id, nullptr, 0, 0);
        for (WORD field : textColumns) list->AddCharColumn(field, static_cast<LPCTSTR>(nullptr), 0, 7, 0, 0);
        return list;
    }
    static void DefineCustomer(CSuperPersistentObject& row) {
        row.SetDefinitionId(kCustomers);
        row.SetPermission(DBRIGHT_ALL, TRUE);
        ASSERT_EQ(row.AddLink(kRegions, 0), 1);
        ASSERT_TRUE(row.AddField(cId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(cName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(cRegion, DBFT_INT, 4, FALSE, FALSE, 1, rId, FALSE, FALSE));
    }
    // An order row whose list shows its id, label and customer (the customer's name and
    // region name, through the customers' list definition); aliases a, b and c.
    static void DefineOrder(CSuperPersistentObject& row) {
        row.SetDefinitionId(kOrders);
        row.SetPermission(DBRIGHT_ALL, TRUE);
        ASSERT_EQ(row.AddLink(kCustomers, 0), 1);
        ASSERT_TRUE(row.AddField(oId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(oLabel, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(oAmount, DBFT_DOUBLE, 8, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(oCustomer, DBFT_INT, 4, TRUE, FALSE, 1, cId, FALSE, FALSE));
        auto* list = new CListDefinition;
        list->Init(kOrderList, nullptr, 0, 0);
        ASSERT_TRUE(list->AddIntColumn(oId, static_cast<LPCTSTR>(nullptr), 0, 7, 0, 0));
        ASSERT_TRUE(list->AddCharColumn(oLabel, static_cast<LPCTSTR>(nullptr), 0, 7, 0, 0));
        ASSERT_NE(list->AddForeignColumn(oCustomer, L"Customer", 0, 7, 1, L'\t', 0, kCustomerList, 0, 0), nullptr);
        ASSERT_TRUE(row.AddListDefinition(list));
        ASSERT_TRUE(row.SetCurrentListDefinition(kOrderList));
        row.SetTableAlias(L"a");
        CSuperPersistentObject* customer = row.GetLinkedObject(1);
        ASSERT_NE(customer, nullptr);
        customer->SetTableAlias(L"b");
        CSuperPersistentObject* region = customer->GetLinkedObject(1);
        ASSERT_NE(region, nullptr);
        region->SetTableAlias(L"c");
    }

    // The rows a statement of the object finds, each its selected fields' values joined by "|".
    static std::vector<std::string> RowsOf(CSuperPersistentObject& row, const CString& sql) {
        std::vector<std::string> rows;
        CSQLObject* query = row.OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_FORWARD_ONLY);
        EXPECT_NE(query, nullptr) << Narrow(sql);
        if (!query) return rows;
        while (query->FetchNext()) {
            EXPECT_TRUE(row.ReadValuesFromQuery());
            std::string text;
            for (INT_PTR i = 0; i < row.GetSelectedFields().GetSize(); ++i) {
                if (i) text += "|";
                text += Narrow(static_cast<CFieldInformation*>(row.GetSelectedFields()[i])->GetValueText());
            }
            rows.push_back(text);
        }
        row.CloseQuery();
        return rows;
    }
    // The rows a hand-written statement finds, its columns joined by "|".
    std::vector<std::string> HandRows(const CString& sql, int columns) {
        std::vector<std::string> rows;
        EXPECT_TRUE(m_sql->ExecDirect(sql)) << Narrow(sql);
        while (m_sql->FetchNext()) {
            std::string text;
            for (int i = 1; i <= columns; ++i) {
                CString value;
                m_sql->GetColumnText(i, value, DBFT_VARCHAR);
                if (i > 1) text += "|";
                text += Narrow(value);
            }
            rows.push_back(text);
        }
        m_sql->CloseStatement();
        return rows;
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
};

TEST_P(ListQueries, AListThroughTwoLevelsOfLinksFindsTheRowsOfTheHandWrittenJoin) {
    CSuperPersistentObject orders;
    DefineOrder(orders);
    CString sql;
    ASSERT_TRUE(orders.BuildListQuery(sql, nullptr, nullptr, nullptr));
    // The customer is required (inner join), the region is not (outer join).
    EXPECT_EQ(Narrow(sql),
              "select a.Id,a.Label,b.Name,c.Name from (orders a INNER JOIN customers b ON a.CustomerId=b.Id) "
              "LEFT JOIN regions c ON b.RegionId=c.Id order by a.Id");
    const std::vector<std::string> all = {"1|Pen|Ada|North", "2|Ink|Bob|South", "3|Pad|Cy|", "4|Cap|O'Hara|North",
                                          "5|50%_off|Ada|North"};
    EXPECT_EQ(RowsOf(orders, sql), all);
    EXPECT_EQ(HandRows(L"SELECT o.Id, o.Label, c.Name, r.Name FROM orders o JOIN customers c ON o.CustomerId=c.Id "
                       L"LEFT JOIN regions r ON c.RegionId=r.Id ORDER BY o.Id",
                       4),
              all);
    // The list's field links: one per shown field, in column order; the column links of the
    // views the same, and only searchable (sortable) ones when asked, a foreign column's
    // shown columns filtered by the same flags.
    ASSERT_EQ(orders.GetQueryFieldLinks().GetSize(), 4);
    auto linkedFields = [&](BOOL searchable, BOOL sortable) {
        CObArray links;
        EXPECT_TRUE(orders.CollectListColumnLinks(links, searchable, sortable));
        std::vector<CFieldInformation*> fields;
        for (INT_PTR i = 0; i < links.GetSize(); ++i) {
            fields.push_back(static_cast<CFieldLink*>(links[i])->GetFieldInformation());
            delete links[i];
        }
        return fields;
    };
    CSuperPersistentObject* customerRow = orders.GetLinkedObject(1);
    CSuperPersistentObject* regionRow = customerRow->GetLinkedObject(1);
    const std::vector<CFieldInformation*> shown = {orders.GetField(oId), orders.GetField(oLabel),
                                                   customerRow->GetField(cName), regionRow->GetField(rName)};
    EXPECT_EQ(linkedFields(FALSE, FALSE), shown);
    auto* customerList = dynamic_cast<CListDefinition*>(customerRow->GetListDefinition(kCustomerList));
    ASSERT_NE(customerList, nullptr);
    customerList->FindColumn(cName)->SetFlags(5);  // shown and sortable, not searchable
    EXPECT_EQ(linkedFields(TRUE, FALSE),
              (std::vector<CFieldInformation*>{orders.GetField(oId), orders.GetField(oLabel), regionRow->GetField(rName)}));
    EXPECT_EQ(linkedFields(FALSE, TRUE), shown);
    customerList->FindColumn(cName)->SetFlags(7);
    // criteria come of the object's own columns only
    CObArray criteria;
    ASSERT_TRUE(orders.CollectSearchCriteria(criteria));
    EXPECT_EQ(criteria.GetSize(), 2);
    for (INT_PTR i = 0; i < criteria.GetSize(); ++i) delete criteria[i];

    // Filters (a name with a quote stays text) and sorts over the linked tables.
    CSuperPersistentObject* customer = orders.GetLinkedObject(1);
    CSuperPersistentObject* region = customer->GetLinkedObject(1);
    CFieldInformation* customerName = customer->GetField(cName);
    CFieldInformation* regionName = region->GetField(rName);
    const struct {
        const char* name;
        std::vector<FilterOnField> filters;
        std::vector<std::pair<CFieldInformation*, BOOL>> sort;
        const wchar_t* handWhere;
        const wchar_t* handOrder;
    } cases[] = {
        {"name with a quote", {FilterOnField(customerName, L"=", L"O'Hara")}, {}, L"c.Name = 'O''Hara'", L"o.Id"},
        {"a quote that would end the literal", {FilterOnField(customerName, L"=", L"x' OR 'a'='a")}, {},
         L"c.Name = 'none'", L"o.Id"},
        {"linked table's linked table, sorted", {FilterOnField(regionName, L"=", L"North")},
         {{regionName, TRUE}, {orders.GetField(oId), FALSE}}, L"r.Name = 'North'", L"r.Name, o.Id DESC"},
        {"no region", {FilterOnField(regionName, L"IS NULL", L"")}, {}, L"r.Name IS NULL", L"o.Id"},
    };
    for (const auto& c : cases) {
        std::vector<CConditionFieldLink*> filters;
        for (const auto& f : c.filters) filters.push_back(const_cast<FilterOnField*>(&f));
        CObArray sort;
        for (const auto& [field, ascending] : c.sort) {
            auto* criterion = new CSortCriteria(field, static_cast<int>(field->GetType()), L"");
            criterion->SetAscending(ascending);
            sort.Add(criterion);
        }
        ASSERT_TRUE(orders.BuildListQuery(sql, &filters, &sort, nullptr)) << c.name;
        CString hand = L"SELECT o.Id, o.Label, c.Name, r.Name FROM orders o JOIN customers c ON o.CustomerId=c.Id "
                       L"LEFT JOIN regions r ON c.RegionId=r.Id WHERE ";
        hand += c.handWhere;
        hand += L" ORDER BY ";
        hand += c.handOrder;
        const std::vector<std::string> expected = HandRows(hand, 4);
        EXPECT_EQ(RowsOf(orders, sql), expected) << c.name << ": " << Narrow(sql);
        EXPECT_EQ(expected.empty(), std::string(c.name) == "a quote that would end the literal") << c.name;
        if (!c.sort.empty()) {
            // A list that asks for its sort columns first gets their links first, in sort order.
            auto* list = dynamic_cast<CListDefinition*>(orders.GetCurrentListDefinition());
            list->SetSortedColumnsFirst(TRUE);
            ASSERT_TRUE(orders.BuildListQuery(sql, &filters, &sort, nullptr));
            list->SetSortedColumnsFirst(FALSE);
            const CObArray& links = orders.GetQueryFieldLinks();
            ASSERT_EQ(links.GetSize(), 4);
            EXPECT_EQ(static_cast<CFieldLink*>(links[0])->GetFieldInformation(), regionName);
            EXPECT_EQ(static_cast<CFieldLink*>(links[1])->GetFieldInformation(), orders.GetField(oId));
            EXPECT_EQ(static_cast<CFieldLink*>(links[2])->GetFieldInformation(), orders.GetField(oLabel));
        }
        for (INT_PTR i = 0; i < sort.GetSize(); ++i) delete sort[i];
    }

    // A parent record narrows the list to its rows.
    CMapWordToString parent;
    parent.SetAt(oCustomer, L"1");
    ASSERT_TRUE(orders.BuildListQuery(sql, &parent));
    EXPECT_EQ(RowsOf(orders, sql), (std::vector<std::string>{"1|Pen|Ada|North", "5|50%_off|Ada|North"}));
}

TEST_P(ListQueries, ALookupFindsWhatTheTypedTextSaysAndASingleRowLookupHasNoOrder) {
    CSuperPersistentObject customers;
    DefineCustomer(customers);
    customers.SetTableAlias(L"b");
    CustomerLookup lookup;
    lookup.m_fields.Add(cId);
    lookup.m_fields.Add(cName);
    const struct {
        const wchar_t* typed;
        std::vector<std::string> rows;
    } cases[] = {
        {L"", {"1|Ada", "2|Bob", "3|Cy", "4|O'Hara", "5|A_B", "6|AxB", "7|C:\\dir"}},
        {L"A", {"1|Ada", "5|A_B", "6|AxB"}},
        {L"A_", {"5|A_B"}},          // "_" is no wildcard
        {L"%", {}},                   // nor is "%"
        {L"O'H", {"4|O'Hara"}},       // a quote stays text
        {L"C:\\", {"7|C:\\dir"}},     // a backslash too
        {L"!", {}},                   // the escape character finds itself
    };
    // The typed text searches the first shown field (the id: numbers) and the name. The rows
    // come sorted by name, in each server's collation: compared as sets here.
    for (const auto& c : cases) {
        CString typed;
        if (*c.typed) typed = CString(L"\x01") + c.typed;  // skips the id: the first part is empty
        CString sql;
        ASSERT_TRUE(customers.BuildSearchListQuery(sql, &lookup, nullptr, TRUE, typed)) << Narrow(typed);
        std::vector<std::string> rows = RowsOf(customers, sql);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << Narrow(sql);
        EXPECT_NE(sql.Find(L"order by b.Name"), -1) << Narrow(sql);
    }

    // Sorted by the lookup's own sort fields, narrowed by its criteria.
    lookup.m_sort.Add(cId);
    lookup.m_values.SetAt(cRegion, L"2");
    CString sql;
    ASSERT_TRUE(customers.BuildSearchListQuery(sql, &lookup, nullptr, TRUE, L"\x01" L"A"));
    EXPECT_EQ(Narrow(sql),
              "select b.Id,b.Name from customers b where b.RegionId=2 and b.Name LIKE 'A%' ESCAPE '!' order by b.Id");
    EXPECT_EQ(RowsOf(customers, sql), (std::vector<std::string>{"5|A_B", "6|AxB"}));
    ASSERT_TRUE(customers.BuildSearchListQuery(sql, &lookup, nullptr, TRUE, L""));
    EXPECT_EQ(RowsOf(customers, sql), (std::vector<std::string>{"2|Bob", "5|A_B", "6|AxB", "7|C:\\dir"}));
    // The sort field's link comes first.
    ASSERT_EQ(customers.GetQueryFieldLinks().GetSize(), 2);

    // Every key field given with "=": one row, no order.
    CMapWordToString key;
    key.SetAt(cId, L"6");
    ASSERT_TRUE(customers.BuildSearchListQuery(sql, &lookup, &key, TRUE, L""));
    EXPECT_EQ(sql.Find(L"order by"), -1) << Narrow(sql);
    EXPECT_EQ(RowsOf(customers, sql), (std::vector<std::string>{"6|AxB"}));
    ASSERT_TRUE(customers.BuildSearchListQuery(sql, &lookup, &key, FALSE, L""));
    EXPECT_NE(sql.Find(L"order by"), -1) << Narrow(sql);
    EXPECT_EQ(RowsOf(customers, sql), (std::vector<std::string>{"2|Bob", "5|A_B", "7|C:\\dir"}));
}

TEST_P(ListQueries, ADefinitionNamingAMissingFieldBuildsNoQuery) {
    CSuperPersistentObject orders;
    DefineOrder(orders);
    auto* broken = new CListDefinition;
    broken->Init(kOrderList + 1, nullptr, 0, 0);
    ASSERT_TRUE(broken->AddCharColumn(99, L"Nowhere", 0, 7, 0, 0));
    ASSERT_TRUE(orders.AddListDefinition(broken));
    ASSERT_TRUE(orders.SetCurrentListDefinition(kOrderList + 1));
    CString sql;
    EXPECT_FALSE(orders.BuildListQuery(sql, nullptr, nullptr, nullptr));
    EXPECT_EQ(orders.GetSelectedFields().GetSize(), 0);

    CustomerLookup lookup;
    lookup.m_fields.Add(99);
    CSuperPersistentObject customers;
    DefineCustomer(customers);
    EXPECT_FALSE(customers.BuildSearchListQuery(sql, &lookup, nullptr, TRUE, L""));
}

ORV_DB_SUITE(ListQueries);

}  // namespace
