// The file dialog of the framework: the picker's answer taken through the sink, and a child
// template whose controls a person sets while the picker is open and the dialog reads when
// its window goes.
#include <gtest/gtest.h>

#include <string>

#include "afx/afxwin.h"
#include "afx/filedlg.h"
#include "support/quiet_sinks.h"
#include "support/test_env.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

using orvtest::WindowDriver;

namespace {

class CExportLikeDlg : public CFileDialog {
public:
    CExportLikeDlg()
        : CFileDialog(FALSE, L"txt", L"rows", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE,
                      L"Text files (*.txt)|*.txt|All files (*.*)|*.*||") {
        m_ofn.lpTemplateName = MAKEINTRESOURCEW(9200);
    }
    int openAfterwards = -1;
    CString separator;
    bool initialised = false;

protected:
    BOOL OnInitDialog() override {
        initialised = true;
        SendDlgItemMessage(34057, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L";"));
        ::CheckDlgButton(m_hWnd, 34060, BST_UNCHECKED);
        return CFileDialog::OnInitDialog();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DESTROY) {
            openAfterwards = static_cast<int>(::IsDlgButtonChecked(m_hWnd, 34060));
            GetDlgItem(34057)->GetWindowText(separator);
        }
        return CFileDialog::WindowProc(message, wParam, lParam);
    }
};

class FileDialogTest : public ::testing::Test {
protected:
    orvtest::QuietSinks sinks;
    orvtest::TempDir dir{"filedlg"};
};

TEST_F(FileDialogTest, ChildTemplateIsSetWhileThePickerIsOpenAndReadWhenItGoes) {
    const std::wstring target = dir.path().wstring() + L"/export";
    orv::PickerSink::SetHandler([&](const orv::PickerRecord& r) -> orv::PickerSink::Answer {
        EXPECT_EQ(r.kind, orv::PickerKind::Save);
        EXPECT_EQ(r.fileName, L"rows");
        EXPECT_EQ(r.filters.size(), 2u);
        HWND child = r.window;
        EXPECT_TRUE(IsWindow(child));
        WindowDriver::Check(WindowDriver::Find(child, 34060), BST_CHECKED);
        SetWindowTextW(WindowDriver::Find(child, 34057), L"|");
        return target;
    });
    CExportLikeDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_EQ(dlg.openAfterwards, BST_CHECKED);
    EXPECT_EQ(dlg.separator, CString(L"|"));
    EXPECT_EQ(dlg.GetPathName(), CString((target + L".txt").c_str()));
    EXPECT_EQ(dlg.GetFileName(), CString(L"export.txt"));
    EXPECT_EQ(dlg.GetFileExt(), CString(L"txt"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(L"export"));
    EXPECT_EQ(dlg.GetFolderPath(), CString(dir.path().wstring().c_str()));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(FileDialogTest, WithoutAnAnswerTheDialogIsCancelledAndItsTemplateStillReadOnce) {
    CExportLikeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.openAfterwards, BST_UNCHECKED);
    EXPECT_TRUE(orv::PickerSink::Shown().at(0).unattended);
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    orv::PickerSink::ScriptAnswers({dir.path().wstring() + L"/missing.csv"});
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
}

}  // namespace
