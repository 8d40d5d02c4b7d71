#include "framework/views/reportexec.h"

#include <memory>

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/superpersistent.h"
#include "framework/views/reportdef.h"
#include "ui/msgbox.h"

IMPLEMENT_DYNAMIC(CReportExecutor, CObject)
IMPLEMENT_DYNAMIC(CReportSelectDlg, CDialogView)

namespace {

const wchar_t kRunnerMessage[] =
    L"ReportExecutor.\nName:%REPNAME\nFile:%REPFILE\nPreView param:%PRE\nExport naar Word:%EXP\nNiet geimplementeerd";

// The report modes of the view commands: 2 preview, 3 and 4 the two exports.
constexpr int kModePreview = 2;
constexpr int kModeExportFirst = 3;
constexpr int kModeExportSecond = 4;

CReportDefinition* ReportOf(CSuperPersistentObject* object, int id) {
    return object ? dynamic_cast<CReportDefinition*>(object->GetReportDefinition(static_cast<WORD>(id))) : nullptr;
}

}  // namespace

// ---- the runner ----------------------------------------------------------------------------------

CString CReportExecutor::FormatMessage(const CReportDefinition& report, int mode) {
    CString text = kRunnerMessage;
    text.Replace(L"%REPNAME", report.GetCaption());
    text.Replace(L"%REPFILE", report.GetReportFile());
    text.Replace(L"%PRE", mode == kModePreview ? L"TRUE" : L"FALSE");
    text.Replace(L"%EXP", mode == kModeExportFirst || mode == kModeExportSecond ? L"TRUE" : L"FALSE");
    return text;
}

BOOL CReportExecutor::Execute(CSuperPersistentObject* object, CReportDefinition* report, CWnd*, int mode,
                              void* extra) {
    std::unique_ptr<CReportExecutor> self(this);
    CReportDefinition* chosen = SelectReport(object, report, extra);
    if (!object || !chosen) return FALSE;
    const CString text = FormatMessage(*chosen, mode);
    if (CSuperApp* app = GetSuperApp())
        app->ShowMessage(text, MB_OK, 0);
    return TRUE;
}

CReportDefinition* CReportExecutor::SelectReport(CSuperPersistentObject* object, CReportDefinition* report,
                                                 void* extra) {
    if (!object) return report;
    if (!report) report = ReportOf(object, object->GetDefaultReportId());
    if (!report) return nullptr;
    CObjectFactory* factory = GetAppObjectFactory();
    std::unique_ptr<CReportSelectDlg> dialog(factory ? factory->CreateReportSelectDialog(IDD_REPORT_SELECT, nullptr)
                                                     : nullptr);
    if (!dialog) return report;
    return dialog->SelectReport(object, report, extra);
}

// ---- the choice dialog ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CReportSelectDlg, CDialogView)
ON_LBN_DBLCLK(IDC_REPORT_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

CReportSelectDlg::CReportSelectDlg(UINT templateId, CWnd* parent) : CDialogView(templateId, parent) {}

CReportDefinition* CReportSelectDlg::SelectReport(CSuperPersistentObject* object, CReportDefinition* report, void*) {
    if (!object || !report) return report;
    m_object = object;
    m_report = report;
    CUIntArray alternatives;
    report->GetReportIds(alternatives);
    if (alternatives.GetSize() == 0) return report;
    const INT_PTR answer = DoModal();
    if (answer == -1) return report;  // no dialog to ask with: the offered report runs
    if (answer != IDOK) return nullptr;
    CReportDefinition* chosen = ReportOf(object, m_chosenId);
    if (chosen && chosen != report) {
        chosen->m_firstRecord.RemoveAll();
        POSITION pos = report->m_firstRecord.GetStartPosition();
        while (pos) {
            WORD id = 0;
            CString value;
            report->m_firstRecord.GetNextAssoc(pos, id, value);
            chosen->m_firstRecord.SetAt(id, value);
        }
    }
    return chosen;
}

BOOL CReportSelectDlg::OnInitDialog() {
    CDialogView::OnInitDialog();
    LoadDialogIcon();
    if (!m_list.m_hWnd) m_list.SubclassDlgItem(IDC_REPORT_LIST, this);
    if (m_report) {
        m_list.AddItem(m_report->GetCaption(), static_cast<DWORD_PTR>(m_report->GetId()));
        CUIntArray alternatives;
        m_report->GetReportIds(alternatives);
        for (INT_PTR i = 0; i < alternatives.GetSize(); ++i)
            if (CReportDefinition* other = ReportOf(m_object, static_cast<int>(alternatives[i])))
                m_list.AddItem(other->GetCaption(), static_cast<DWORD_PTR>(other->GetId()));
        m_list.SelectString(-1, m_report->GetCaption());
    }
    return TRUE;
}

void CReportSelectDlg::OnOK() {
    const int selected = m_list.m_hWnd ? m_list.GetCurSel() : LB_ERR;
    if (selected < 0) {
        OnCancel();
        return;
    }
    DWORD_PTR data = 0;
    m_list.GetItemData(selected, &data);
    m_chosenId = static_cast<int>(data);
    EndDialog(IDOK);
}

void CReportSelectDlg::OnListDoubleClick() { OnOK(); }
