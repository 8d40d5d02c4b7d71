// The ribbon of the connection object: its document (resource "XML" 252), images (resources
// "PNG" by number) and callbacks.
//
// - GetCustomUI: no document while the Outlook version is below 2010 (or unknown) unless the
//   ribbon id holds "FORCE:"; none with "BlockToolbarLoad" 1 or for ribbon ids without
//   "Explorer"; with "BlockToolbarBitmapLoad" 1 every size="large" is taken out.
// - RibbonClicked posts the command of the control's id ("ID" removed, leading digits) to the
//   event manager (OnBarClick: a click while one is waiting is dropped). IsRibbonButtonEnabled
//   asks the event manager's command check.
// - "Show progress" is entry 3 of "Options" (textreaders.h); CheckOptionsChanged redraws the
//   check box when "Options" changed elsewhere.
// - Callbacks never fail towards Outlook: errors are swallowed and S_OK answered.
#include "afx/winapp.h"
#include "base/binres.h"
#include "base/codepage.h"
#include "com/picture.h"
#include "framework/outlook/olversion.h"
#include "hookwell/eventmanager.h"
#include "hookwell/olcalls.h"
#include "hookwell/tetherlink.h"
#include "hookwell/textreaders.h"
#include "win/gdi.h"
#include "win/pngimage.h"

namespace hookwell {

namespace {

constexpr WORD kRibbonXmlId = 252;
constexpr int kRibbonLevel = 4;

// A switch of "Settings" that is -1 until written: a missing value is written as 0.
int ReadSettingsSwitch(LPCWSTR name) {
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    const int value = app->GetProfileInt(L"Settings", name, -1);
    if (value != -1) return value;
    app->WriteProfileInt(L"Settings", name, 0);
    return 0;
}

// The ribbon document from the module's resources (empty when it cannot be read).
CString LoadRibbonXml() {
    HMODULE module = AfxGetInstanceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(kRibbonXmlId), L"XML");
    if (!found) return CString();
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(loaded ? ::LockResource(loaded) : nullptr);
    const DWORD size = ::SizeofResource(module, found);
    if (!bytes || size == 0) return CString();
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (length <= 0) return CString();
    CString xml;
    LPWSTR buffer = xml.GetBuffer(length);
    const int converted = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), buffer, length);
    xml.ReleaseBuffer(converted == length ? length : 0);
    return xml;
}

// The Id of the IRibbonControl behind a callback's argument (FALSE when it has none).
BOOL ControlId(IDispatch* control, CString& id) {
    IRibbonControl* typed = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&typed))) || !typed)
        return FALSE;
    BSTR text = nullptr;
    const HRESULT hr = typed->get_Id(&text);
    typed->Release();
    id = text ? text : L"";
    SysFreeString(text);
    return SUCCEEDED(hr);
}

}  // namespace

STDMETHODIMP CTetherlink::GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) {
    if (RibbonXml) *RibbonXml = nullptr;
    const CString ribbonId = RibbonID ? RibbonID : L"";
    if (ribbonId.Find(L"FORCE:") < 0 && GetOutlookVersionLevel() < kRibbonLevel) return S_OK;
    if (ReadSettingsSwitch(L"BlockToolbarLoad") == 1) return S_OK;
    if (RibbonXml && ribbonId.Find(L"Explorer") >= 0) {
        CString xml = LoadRibbonXml();
        if (ReadSettingsSwitch(L"BlockToolbarBitmapLoad") == 1) xml.Replace(L"size=\"large\"", L"");
        *RibbonXml = SysAllocString(xml);
    }
    return S_OK;
}

STDMETHODIMP CTetherlink::RibbonInit(IDispatch* ribbonControl) {
    if (GetOutlookVersionLevel() < kRibbonLevel) return S_OK;
    IRibbonUI* ribbon = nullptr;
    if (ribbonControl) ribbonControl->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(&ribbon));
    if (m_ribbonUI) m_ribbonUI->Release();
    m_ribbonUI = ribbon;
    return S_OK;
}

void CTetherlink::InvalidateControl(LPCWSTR id) {
    if (!m_ribbonUI) return;
    IRibbonUI* ribbon = nullptr;
    if (FAILED(m_ribbonUI->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(&ribbon))) || !ribbon) return;
    BSTR text = SysAllocString(id);
    ribbon->InvalidateControl(text);  // a failure changes nothing
    SysFreeString(text);
    ribbon->Release();
}

void CTetherlink::InvalidateSyncButtons() {
    if (!m_ribbonUI) return;
    for (LPCWSTR id : {L"ID33014", L"ID33010", L"ID33019", L"ID33006"}) InvalidateControl(id);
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

STDMETHODIMP CTetherlink::RibbonClicked(IDispatch* ribbonControl) {
    HRESULT result = S_OK;
    ol::TryOutlook([&] {
        CString id;
        if (ControlId(ribbonControl, id)) result = OnBarClick(CommandOfControlId(id));
    });
    return result;
}

STDMETHODIMP CTetherlink::IsRibbonButtonEnabled(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) {
    if (!isEnabled) return S_OK;
    if (!m_eventManager) {
        *isEnabled = VARIANT_FALSE;
        return S_OK;
    }
    ol::TryOutlook([&] {
        CString id;
        ControlId(ribbonControl, id);
        *isEnabled = m_eventManager->IsCommandEnabled(static_cast<UINT>(CommandOfControlId(id))) ? VARIANT_TRUE
                                                                                                 : VARIANT_FALSE;
    });
    return S_OK;
}

STDMETHODIMP CTetherlink::UpdateRibbonCheckBox(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) {
    if (!isChecked) return S_OK;
    ol::TryOutlook([&] {
        CString id;
        if (!ControlId(ribbonControl, id) || id != L"Showprogress") return;
        CWinApp* app = AfxGetApp();
        m_optionsCache = app ? app->GetProfileString(L"Settings", L"Options", L"") : CString();
        *isChecked = ShowProgressOption(m_optionsCache) ? VARIANT_TRUE : VARIANT_FALSE;
    });
    return S_OK;
}

STDMETHODIMP CTetherlink::RibbonCheckBoxClicked(IDispatch* ribbonControl, VARIANT_BOOL isChecked) {
    ol::TryOutlook([&] {
        CString id;
        if (!ControlId(ribbonControl, id) || id != L"Showprogress") return;
        CWinApp* app = AfxGetApp();
        if (!app) return;
        const CString options = app->GetProfileString(L"Settings", L"Options", L"");
        app->WriteProfileString(L"Settings", L"Options", WithShowProgressOption(options, isChecked == VARIANT_TRUE));
    });
    return S_OK;
}

STDMETHODIMP CTetherlink::IsMarketingVisible(IDispatch*, VARIANT_BOOL* isVisible) {
    if (isVisible) *isVisible = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CTetherlink::LoadRImage(BSTR bstrImageID, IPictureDisp** ppImage) {
    if (ppImage) *ppImage = nullptr;
    if (ReadSettingsSwitch(L"BlockToolbarBitmapLoad") == 1 || !bstrImageID || !ppImage) return S_OK;
    const WORD id = static_cast<WORD>(CommandOfControlId(bstrImageID));
    HBITMAP bitmap = orv::LoadPngBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id));
    if (!bitmap) return S_OK;
    PICTDESC picture{};
    picture.cbSizeofstruct = sizeof(PICTDESC);
    picture.picType = PICTYPE_BITMAP;
    picture.bmp.hbitmap = bitmap;
    if (FAILED(OleCreatePictureIndirect(&picture, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(ppImage)))) {
        *ppImage = nullptr;
        DeleteObject(bitmap);
    }
    return S_OK;
}

}  // namespace hookwell
