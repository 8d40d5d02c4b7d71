// The Outlook layer's services (see olservices.h).
#include "framework/outlook/olservices.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "com/comruntime.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapiitems.h"
#include "outlook/outlook.h"

namespace orv::outlook {
namespace {

constexpr DISPID kDispGetNamespace = 0x110;    // Application.GetNamespace
constexpr DISPID kDispGetFolderFromID = 0x2108;  // _NameSpace.GetFolderFromID

// The "MAPI" namespace of the running Outlook (one reference for the caller), or null.
IDispatch* RunningNamespace() {
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(CLSID_OutlookApplication, nullptr, &running)) || !running) return nullptr;
    IDispatch* app = nullptr;
    const HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
    running->Release();
    if (FAILED(hr) || !app) return nullptr;
    COleDispatcher application(app);
    IDispatch* ns = nullptr;
    application.Invoke(kDispGetNamespace, DISPATCH_METHOD, VT_DISPATCH, &ns, VTS_BSTR, L"MAPI");
    return ns;
}

IMsgStore* OpenFolderStore(const CString& folderEntryId) {
    IDispatch* ns = RunningNamespace();
    if (!ns) return OpenStoreOfFolderByProfile(folderEntryId);
    COleDispatcher nameSpace(ns);
    IDispatch* folder = nullptr;
    nameSpace.Invoke(kDispGetFolderFromID, DISPATCH_METHOD, VT_DISPATCH, &folder, VTS_BSTR,
                     folderEntryId.GetString());
    if (!folder) AfxThrowOleException(E_POINTER);
    COleDispatcher folderHolder(folder);
    CMAPIItems items(folder, FALSE);
    return items.GetStore();
}

CString ReadAddressEntrySmtp(const CString& entryId) {
    IDispatch* ns = nullptr;
    try {
        ns = RunningNamespace();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    if (!ns) return CString();
    COleDispatcher nameSpace(ns);
    return GetAddressEntrySmtpFromID(ns, entryId);
}

}  // namespace

void RegisterOutlookServices() {
    SetFolderStoreOpener(OpenFolderStore);
    SetAddressEntrySmtpReader(ReadAddressEntrySmtp);
}

}  // namespace orv::outlook
