// The tree filled from a persistent object's list on every driver: the rows become items under
// the insert parent, each with its row's list text as column 0 and an owned record of its
// values, and a first batch grows as a person presses End.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/treectrl.h"
#include "framework/controls/treelistctrl.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "stored_rows_util.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "tree_list_dialog.h"
#include "ui/msgbox.h"

namespace treedbtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr WORD kFolderRowsObject = 702;
enum : WORD { kFolderId = 1, kFolderName = 2 };
constexpr int kFolderTreeId = 1320;

// With `failAfter` set, the fetch after that many rows runs into a real driver error.
class CFolderRows : public controltest::CFailingRows {
public:
    explicit CFolderRows(int failAfter = -1) : CFailingRows(failAfter) {
        SetDefinitionId(kFolderRowsObject);
        AddField(kFolderId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        AddField(kFolderName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        SetRawTableName(L"treerows");
        SetPermission(DBRIGHT_ALL, TRUE);
        SetListFieldLinks({new controltest::CStoredFieldColumn(*this, kFolderName)});
    }
};

class TreeFill : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"TreeFillDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        ASSERT_TRUE(m_sql->ExecDirect(L"CREATE TABLE treerows (Id INTEGER, Name VARCHAR(40))", FALSE));
        ASSERT_TRUE(m_sql->ExecDirect(controltest::NumberedRowsInsert(backend(), L"treerows", 60), FALSE));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orvtest::MakeTreeListDialog(m_dialog, m_list, kFolderTreeId);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
        DbBackendTest::TearDown();
    }
    std::string Text(int index) {
        CString text;
        m_list.GetTree().GetItemText(index, text);
        return Narrow(text);
    }
    std::string StoredName(int index) {
        CMapWordToString* record = m_list.GetTree().GetItemRecord(index);
        CString value;
        if (!record || !record->Lookup(kFolderName, value)) return "<none>";
        return Narrow(value);
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    CDialog m_dialog;
    CTreeListCtrl m_list;
};

TEST_P(TreeFill, TheRowsBecomeItemsUnderTheInsertParentHoldingTheirValues) {
    CTreeCtrlEx& tree = m_list.GetTree();
    HTREEITEM store = tree.InsertItemHandle(L"Mailbox", 0);
    tree.m_insertParent = store;
    CFolderRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(tree.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, FALSE));
    EXPECT_EQ(61, tree.GetCount());
    tree.m_levelParent = store;
    EXPECT_EQ("row 1", Text(0));
    EXPECT_EQ("row 60", Text(59));
    EXPECT_EQ("row 60", StoredName(59));
    CMapWordToString* record = tree.GetItemRecord(0);
    ASSERT_NE(record, nullptr);
    CString id;
    ASSERT_TRUE(record->Lookup(kFolderId, id));
    EXPECT_EQ("1", Narrow(id));
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_P(TreeFill, AFirstBatchGrowsAsAPersonPressesDownAndEnd) {
    CTreeCtrlEx& tree = m_list.GetTree();
    CFolderRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(tree.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 20, TRUE));
    EXPECT_EQ(20, tree.GetCount());
    ASSERT_TRUE(tree.SetCurSel(0));
    tree.SetFocus();
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(22, tree.GetCount());
    EXPECT_EQ(1, tree.GetCurSel());
    WindowDriver::Press(VK_END);
    EXPECT_EQ(60, tree.GetCount());
    EXPECT_FALSE(tree.IsAttached());
    EXPECT_EQ("row 60", Text(59));
    EXPECT_EQ("row 60", StoredName(59));
}

TEST_P(TreeFill, ABatchThatFailsUnderAnItemIsTakenBackWhole) {
    CTreeCtrlEx& tree = m_list.GetTree();
    HTREEITEM store = tree.InsertItemHandle(L"Mailbox", 0);
    tree.m_insertParent = store;
    CFolderRows rows(25);
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(tree.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 20, FALSE));
    EXPECT_EQ(21, tree.GetCount());
    EXPECT_FALSE(tree.FetchRows(10));  // fails after five more rows
    EXPECT_EQ(21, tree.GetCount());
    EXPECT_EQ(nullptr, tree.m_levelParent);  // the level the owner set stays
    EXPECT_FALSE(orv::MessageBoxSink::Shown().empty());  // the failure was reported
}

ORV_DB_SUITE(TreeFill);

}  // namespace treedbtest
