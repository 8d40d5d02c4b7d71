// Search and sort criteria: operator tables from the string table or the built-in list.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "support/text.h"

using orvtest::Narrow;

namespace {


std::map<std::string, std::string> Table(const CSearchCriteria& criteria) {
    std::map<std::string, std::string> table;
    CString caption, op;
    const CMapStringToString& map = criteria.GetOperatorTable();
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, caption, op);
        table[Narrow(caption)] = Narrow(op);
    }
    return table;
}

// An application whose string table may lack the operator string.
class CriteriaApp : public COVApp {
public:
    CriteriaApp() : COVApp(L"CriteriaTest") {}
    BOOL LoadMessageText(CString& text, UINT id) override {
        if (id == IDS_SEARCH_OPERATORS && !withOperators) return FALSE;
        return COVApp::LoadMessageText(text, id);
    }
    bool withOperators = true;
};

class Criteria : public ::testing::Test {
protected:
    void TearDown() override { m_app.ExitInstance(); }
    std::unique_ptr<CSearchCriteria> Make(int type, BOOL required) {
        return std::unique_ptr<CSearchCriteria>(
            m_app.GetObjectFactory()->CreateSearchCriteria(&m_field, type, required, L"caption"));
    }
    CriteriaApp m_app;
    CODBCFieldInformation m_field;
};

using OperatorTable = std::map<std::string, std::string>;

TEST_F(Criteria, OperatorTablesByTypeRequiredFlagAndSource) {
    const OperatorTable all = {
        {"Equal", "="},           {"Not equal", "<>"},         {"Greater", ">"},
        {"Smaller", "<"},         {"Like(%=wildcard)", "like"}, {"Equal or greater", ">="},
        {"Equal or smaller", "<="}, {"Not Like (%=wildcard)", "not like"}, {"Null", "IS NULL"},
        {"Not null", "IS NOT NULL"}};
    const OperatorTable compared = {{"Equal", "="},   {"Not equal", "<>"},        {"Greater", ">"},
                                    {"Smaller", "<"}, {"Equal or greater", ">="}, {"Equal or smaller", "<="},
                                    {"Null", "IS NULL"}, {"Not null", "IS NOT NULL"}};
    OperatorTable comparedRequired = compared;
    comparedRequired.erase("Null");
    comparedRequired.erase("Not null");
    const OperatorTable builtIn = {{">", ">"},   {"<", "<"},   {"<>", "<>"},       {"=", "="},
                                   {"<=", "<="}, {">=", ">="}, {"LIKE", "LIKE"},   {"IS NULL", "IS NULL"},
                                   {"IS NOT NULL", "IS NOT NULL"}};
    OperatorTable builtInNumber = builtIn;
    builtInNumber.erase("LIKE");
    OperatorTable builtInTextRequired = builtIn;
    builtInTextRequired.erase("IS NULL");
    builtInTextRequired.erase("IS NOT NULL");

    struct Case {
        bool withOperators;
        int type;
        BOOL required;
        const OperatorTable* table;
        const char* caption;
        const char* op;
    } cases[] = {
        {true, DBFT_VARCHAR, FALSE, &all, "Like(%=wildcard)", "like"},
        {true, DBFT_BLOBVARCHAR, FALSE, &all, "Like(%=wildcard)", "like"},
        {true, DBFT_INT, FALSE, &compared, "Equal", "="},
        {true, DBFT_DATE, TRUE, &comparedRequired, "Equal", "="},
        {true, DBFT_TIMESTAMP, TRUE, &comparedRequired, "Equal", "="},
        {false, DBFT_VARCHAR, FALSE, &builtIn, "LIKE", "LIKE"},
        {false, DBFT_CHAR, TRUE, &builtInTextRequired, "LIKE", "LIKE"},
        {false, DBFT_DOUBLE, FALSE, &builtInNumber, "=", "="},
    };
    for (const auto& c : cases) {
        m_app.withOperators = c.withOperators;
        auto criteria = Make(c.type, c.required);
        ASSERT_NE(criteria, nullptr);
        std::string label = "type " + std::to_string(c.type) + (c.withOperators ? " string 3020" : " built-in");
        EXPECT_EQ(Table(*criteria), *c.table) << label;
        EXPECT_EQ(Narrow(criteria->GetOperatorCaption()), c.caption) << label;
        EXPECT_EQ(Narrow(criteria->GetOperator()), c.op) << label;
        EXPECT_TRUE(criteria->GetOperatorText().IsEmpty());
        EXPECT_EQ(criteria->GetField(), &m_field);
        EXPECT_EQ(Narrow(criteria->GetText()), "caption");
    }
}

TEST_F(Criteria, SetOperatorFindsTheSqlOperatorInAnyCase) {
    m_app.withOperators = false;
    auto criteria = Make(DBFT_VARCHAR, FALSE);
    EXPECT_TRUE(criteria->SetOperator(L"like"));
    EXPECT_EQ(Narrow(criteria->GetOperatorCaption()), "LIKE");
    EXPECT_FALSE(criteria->SetOperator(L"DIFFERENCE"));
    EXPECT_EQ(Narrow(criteria->GetOperatorCaption()), "LIKE");  // unchanged
    EXPECT_TRUE(criteria->SetOperator(L"is not null"));
    EXPECT_EQ(Narrow(criteria->GetOperator()), "IS NOT NULL");

    // SetOperatorText stores what it is given, and falls back to the type's default
    EXPECT_TRUE(criteria->SetOperatorText(L"<>"));
    EXPECT_EQ(Narrow(criteria->GetOperatorText()), "<>");
    EXPECT_EQ(Narrow(criteria->GetOperator()), "<>");
    EXPECT_TRUE(criteria->SetOperatorText(nullptr));
    EXPECT_EQ(Narrow(criteria->GetOperator()), "<>");
    EXPECT_TRUE(criteria->SetOperatorText(L""));
    EXPECT_EQ(Narrow(criteria->GetOperator()), "LIKE");
    EXPECT_FALSE(criteria->SetOperatorText(L"DIFFERENCE"));

    criteria->SetValue(L"Sm");
    EXPECT_EQ(Narrow(criteria->GetValue()), "Sm");
}

TEST_F(Criteria, TheSelectedOperatorBuildsTheFieldCondition) {
    m_field.SetAttributes(0, 0, DBFT_VARCHAR, 20, FALSE, FALSE, 0, 0, 0);
    m_field.SetName(L"Name");
    auto criteria = Make(DBFT_VARCHAR, FALSE);
    criteria->SetValue(L"Sm");
    m_field.SetNewValue(criteria->GetValue());
    CString out;
    ASSERT_TRUE(m_field.GetCondition(out, L"T0", criteria->GetOperator(), FALSE));
    EXPECT_EQ(Narrow(out), "T0.Name like 'Sm%'");
}

TEST_F(Criteria, SortCriteriaAndTextsById) {
    std::unique_ptr<CSortCriteria> sort(m_app.GetObjectFactory()->CreateSortCriteria(&m_field, DBFT_INT, 501));
    ASSERT_NE(sort, nullptr);
    EXPECT_TRUE(sort->IsAscending());
    EXPECT_EQ(Narrow(sort->GetText()), "Name");  // loaded from the string table
    EXPECT_EQ(sort->GetFieldType(), DBFT_INT);
    CTrigger trigger;
    EXPECT_TRUE(trigger.IsKindOf(RUNTIME_CLASS(CTrigger)));
}

}  // namespace
