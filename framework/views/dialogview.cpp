#include "framework/views/dialogview.h"

IMPLEMENT_DYNAMIC(CDialogView, CDialog)

CDialogView::CDialogView(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CDialogView::OnInitDialog() { return CDialog::OnInitDialog(); }
