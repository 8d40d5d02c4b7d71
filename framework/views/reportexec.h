// The report runner of the views and its choice dialog. A report trigger of a view, or a
// record form's report command, hands a persistent object and a report definition
// (reportdef.h) to a runner the object factory makes (CreateReportExecutor).
//
// CReportExecutor:
// - Execute(object, report, parent, mode, extra): the report SelectReport gives; with an
//   object and a report the message "ReportExecutor.\nName:%REPNAME\nFile:%REPFILE\n
//   PreView param:%PRE\nExport naar Word:%EXP\nNiet geimplementeerd" is shown (OK button):
//   the report's caption, its file, "TRUE"/"FALSE" for preview (mode 2) and for export
//   (modes 3 and 4); TRUE. FALSE without an object or a report (also after a cancelled
//   choice). Nothing is printed, previewed or exported. The runner deletes itself before it
//   returns, in every case (it must be made with new).
// - SelectReport(object, report, extra): without an object the report; without a report the
//   object's default report (GetDefaultReportId), none: null. Then the choice dialog of the
//   factory (template 3030, no parent): its answer; without one the report.
//
// CReportSelectDlg (template 3030; list box 3042 of report names, each with its id):
// - SelectReport(object, report, extra): null object or report gives the report; a report
//   without alternatives (its report ids) gives itself without a dialog. Otherwise the dialog
//   runs modally: it lists the offered report, then each alternative the object has a report
//   definition of, and selects the offered one. OK (or a double-click on a name) takes the
//   selected report, which (when it is not the offered one) takes over the offered report's
//   key values (its first linked record map); Cancel, or OK without a selection, gives null.
//   A dialog that cannot be shown (no template) gives the offered report.
#pragma once

#include "base/object.h"
#include "framework/controls/listboxctrl.h"
#include "framework/views/dialogview.h"

class CReportDefinition;
class CSuperPersistentObject;
class CWnd;

// The report choice dialog's template and list.
constexpr UINT IDD_REPORT_SELECT = 3030;
constexpr UINT IDC_REPORT_LIST = 3042;

class CReportExecutor : public CObject {
    DECLARE_DYNAMIC(CReportExecutor)
public:
    CReportExecutor() = default;
    ~CReportExecutor() override = default;

    virtual BOOL Execute(CSuperPersistentObject* object, CReportDefinition* report, CWnd* parent, int mode,
                         void* extra);
    virtual CReportDefinition* SelectReport(CSuperPersistentObject* object, CReportDefinition* report, void* extra);

    // The runner's message for a report and a mode.
    static CString FormatMessage(const CReportDefinition& report, int mode);
};

class CReportSelectDlg : public CDialogView {
    DECLARE_DYNAMIC(CReportSelectDlg)
public:
    CReportSelectDlg(UINT templateId, CWnd* parent);
    ~CReportSelectDlg() override = default;

    virtual CReportDefinition* SelectReport(CSuperPersistentObject* object, CReportDefinition* report, void* extra);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int GetChosenReportId() const { return m_chosenId; }

protected:
    void OnListDoubleClick();

    CListBoxCtrl m_list;
    CSuperPersistentObject* m_object = nullptr;
    CReportDefinition* m_report = nullptr;
    int m_chosenId = 0;

    DECLARE_MESSAGE_MAP()
};
