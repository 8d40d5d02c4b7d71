// Report and child list definitions.
//
// CReportDefinition (a CViewDefinition): a report file that a view offers to print or
// preview; needs-current-row flag (0), two further texts, two linked record maps (field id to
// text), report parameter (0) and report option (1), all kept and copied. Its field
// selections leave the caller's array untouched. GetReportPath(out): empty for an empty
// report file; otherwise the application's report directory (with a "\" put after it when
// it lacks one) followed by the report file's name: the part after its last "\" unless that
// "\" ends the text (then the whole text). "C:\Old\Sales.rpt" with "D:\Reports" gives
// "D:\Reports\Sales.rpt", with no directory "Sales.rpt".
//
// CChildListViewDefinition: ties a record form to a list of child records: child object id
// and list definition id (the pair names it), mandatory flag (0: the form may be saved
// without child rows) and follow-read-only flag (1). Clone asks the object factory for one
// with the same ids and copies the flags.
#pragma once

#include "framework/core/records.h"
#include "framework/views/viewdef.h"

class CReportDefinition : public CViewDefinition {
    DECLARE_DYNAMIC(CReportDefinition)
public:
    CReportDefinition() = default;

    BOOL GetPlainFieldDefinitions(CObArray&) const override { return FALSE; }
    BOOL GetPlainFieldIds(CUIntArray&) const override { return FALSE; }
    BOOL GetForeignFieldDefinitions(CObArray&) const override { return FALSE; }
    BOOL GetForeignFieldIds(CUIntArray&) const override { return FALSE; }
    BOOL GetFieldDefinitions(CObArray&) const override { return FALSE; }
    BOOL GetFieldIds(CUIntArray&) const override { return FALSE; }
    CViewDefinition* Clone() const override;
    using CViewDefinition::CopyFrom;

    virtual void SetReportFile(LPCTSTR file) { m_reportFile = file ? file : L""; }
    virtual CString GetReportFile() const { return m_reportFile; }
    virtual CString& GetReportPath(CString& out) const;
    virtual void SetReportOption(int option) { m_reportOption = option; }
    virtual int GetReportOption() const { return m_reportOption; }
    virtual void SetNeedsCurrentRow(int flag) { m_needsCurrentRow = flag; }
    virtual int NeedsCurrentRow() const { return m_needsCurrentRow; }
    // Null when the field definitions could not be copied (see CViewDefinition::CopyFrom).
    virtual CReportDefinition* CopyFrom(const CReportDefinition& other);

    CString m_firstText;
    CString m_secondText;
    CMapWordToString m_firstRecord;
    CMapWordToString m_secondRecord;
    int m_reportParameter = 0;

protected:
    CString m_reportFile;
    int m_needsCurrentRow = 0;
    int m_reportOption = 1;
};

class CChildListViewDefinition : public CObject {
    DECLARE_DYNAMIC(CChildListViewDefinition)
public:
    CChildListViewDefinition(int childObjectId, int listDefinitionId)
        : m_childObjectId(childObjectId), m_listDefinitionId(listDefinitionId) {}
    CChildListViewDefinition(const CChildListViewDefinition&) = delete;
    CChildListViewDefinition& operator=(const CChildListViewDefinition&) = delete;

    virtual CChildListViewDefinition* Clone() const;
    virtual CChildListViewDefinition* CopyFrom(const CChildListViewDefinition& other);

    int GetChildObjectId() const { return m_childObjectId; }
    int GetListDefinitionId() const { return m_listDefinitionId; }
    void SetMandatory(int flag) { m_mandatory = flag; }
    int GetMandatory() const { return m_mandatory; }
    void SetFollowReadOnly(int flag) { m_followReadOnly = flag; }
    int GetFollowReadOnly() const { return m_followReadOnly; }
    BOOL IsSameList(int childObjectId, int listDefinitionId) const {
        return m_childObjectId == childObjectId && m_listDefinitionId == listDefinitionId;
    }

protected:
    int m_childObjectId;
    int m_listDefinitionId;
    int m_mandatory = 0;
    int m_followReadOnly = 1;
};
