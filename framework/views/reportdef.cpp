#include "framework/views/reportdef.h"

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"

IMPLEMENT_DYNAMIC(CReportDefinition, CViewDefinition)
IMPLEMENT_DYNAMIC(CChildListViewDefinition, CObject)

CViewDefinition* CReportDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    CReportDefinition* copy = factory ? factory->CreateReportDefinition() : nullptr;
    if (copy && !copy->CopyFrom(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

CString& CReportDefinition::GetReportPath(CString& out) const {
    out = m_reportFile;
    if (out.IsEmpty()) return out;
    CSuperApp* app = GetSuperApp();
    CString directory = app ? app->GetReportDirectory() : CString();
    if (!directory.IsEmpty() && directory.Right(1) != L"\\") directory += L"\\";
    CString name = m_reportFile;
    const int last = name.ReverseFind(L'\\');
    if (last >= 0 && last < name.GetLength() - 1) name = name.Mid(last + 1);
    out = directory + name;
    return out;
}

CReportDefinition* CReportDefinition::CopyFrom(const CReportDefinition& other) {
    if (&other == this) return this;
    if (!CViewDefinition::CopyFrom(other)) return nullptr;
    SetReportFile(other.m_reportFile);
    SetNeedsCurrentRow(other.m_needsCurrentRow);
    m_firstText = other.m_firstText;
    m_secondText = other.m_secondText;
    m_firstRecord.Copy(other.m_firstRecord);
    m_secondRecord.Copy(other.m_secondRecord);
    SetReportOption(other.m_reportOption);
    m_reportParameter = other.m_reportParameter;
    return this;
}

CChildListViewDefinition* CChildListViewDefinition::Clone() const {
    CObjectFactory* factory = GetAppObjectFactory();
    CChildListViewDefinition* copy =
        factory ? factory->CreateChildListViewDefinition(m_childObjectId, m_listDefinitionId) : nullptr;
    if (copy) copy->CopyFrom(*this);
    return copy;
}

CChildListViewDefinition* CChildListViewDefinition::CopyFrom(const CChildListViewDefinition& other) {
    m_childObjectId = other.m_childObjectId;
    m_listDefinitionId = other.m_listDefinitionId;
    m_mandatory = other.m_mandatory;
    m_followReadOnly = other.m_followReadOnly;
    return this;
}
