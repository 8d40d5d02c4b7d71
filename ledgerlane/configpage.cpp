#include "ledgerlane/configpage.h"

#include "com/comerror.h"
#include "ledgerlane/latebound.h"

IMPLEMENT_DYNAMIC(CSuperPropPage, CPropertyPageView)
IMPLEMENT_DYNAMIC(CSizingPage, CSuperPropPage)

CSuperPropPage::CSuperPropPage(UINT templateId, UINT captionId) : CPropertyPageView(templateId, captionId) {}

CSuperPropPage::~CSuperPropPage() {
    if (m_session) m_session->Release();
    if (m_folders) m_folders->Release();
}

void CSuperPropPage::SetFolder(IDispatch* folders) {
    if (!folders) _com_issue_error(E_POINTER);
    if (folders != m_folders) {
        folders->AddRef();
        if (m_folders) m_folders->Release();
        m_folders = folders;
    }
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = GetDispatchProperty(m_folders, L"Session", &result);
    if (SUCCEEDED(hr) && (result.vt != VT_DISPATCH || !result.pdispVal)) hr = DISP_E_TYPEMISMATCH;
    if (FAILED(hr)) {
        VariantClear(&result);
        _com_issue_error(hr);
    }
    if (m_session) m_session->Release();
    m_session = result.pdispVal;  // the reference of the result is kept
}

CSizingPage::CSizingPage(UINT templateId, UINT captionId) : CSuperPropPage(templateId, captionId) {}

CSizingPage::~CSizingPage() = default;

BOOL CSizingPage::OnInitDialog() {
    CSuperPropPage::OnInitDialog();
    CreateResizer();
    return TRUE;
}

BOOL CSizingPage::CreateResizer() {
    return AddResizeControls(m_sizing.Make(this, CSizingSupport::kMinimumPercent));
}

BOOL CSizingPage::AddResizeControls(CResizeObject*) { return TRUE; }

LRESULT CSizingPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result =
        m_sizing.Handle(message, lParam, [&] { return CSuperPropPage::WindowProc(message, wParam, lParam); });
    // The first page takes every other made page onto its rectangle.
    CPropertySheet* sheet = message == WM_SIZE ? GetSheet() : nullptr;
    if (sheet && GetPageIndex() == 0) {
        for (int i = 1; i < sheet->GetPageCount(); ++i) {
            CPropertyPage* other = sheet->GetPage(i);
            if (other && other->GetSafeHwnd()) CPropertyPageView::MoveOntoRect(other->GetSafeHwnd(), m_hWnd);
        }
    }
    return result;
}
