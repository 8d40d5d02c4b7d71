// The ribbon of the connection object: its document, images and callbacks.
#include "afx/winapp.h"
#include "hookwell/dispcalls.h"
#include "hookwell/olcalls.h"
#include "hookwell/tetherlink.h"

namespace hookwell {

void CTetherlink::InvalidateControl(LPCWSTR id) {
    if (!m_ribbonUI) return;
    IRibbonUI* ribbon = nullptr;
    if (FAILED(m_ribbonUI->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(&ribbon))) || !ribbon) return;
    BSTR text = SysAllocString(id);
    ribbon->InvalidateControl(text);  // a failure changes nothing
    SysFreeString(text);
    ribbon->Release();
}

void CTetherlink::CheckOptionsChanged() {
    if (!m_ribbonUI || m_optionsCache.IsEmpty()) return;
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const CString options = app->GetProfileString(L"Settings", L"Options", L"");
    if (options == m_optionsCache) return;
    m_optionsCache = options;
    InvalidateControl(L"Showprogress");
}

}  // namespace hookwell
