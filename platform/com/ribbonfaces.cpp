// The typed faces of the ribbon's interfaces on proxies (com/typedproxy.h): code in another
// process than the host (the relay) calls IRibbonControl and IRibbonUI early-bound, as an
// add-in does in the host. Registered when the library loads, so every process has them.
#include "com/typedproxy.h"
#include "host/officeaddin.h"

namespace orv::com {
namespace {

class RibbonUIFace final : public TypedFace<IRibbonUI> {
public:
    using TypedFace::TypedFace;
    STDMETHODIMP Invalidate() override { return Method(L"Invalidate"); }
    STDMETHODIMP InvalidateControl(BSTR id) override { return Method(L"InvalidateControl", Text(id)); }
};

class RibbonControlFace final : public TypedFace<IRibbonControl> {
public:
    using TypedFace::TypedFace;
    STDMETHODIMP get_Id(BSTR* id) override { return GetText(L"Id", id); }
    STDMETHODIMP get_Context(IDispatch** window) override { return GetObject(L"Context", window); }
    STDMETHODIMP get_Tag(BSTR* tag) override { return GetText(L"Tag", tag); }
};

[[maybe_unused]] const bool g_ribbonFacesRegistered = [] {
    RegisterTypedProxy<RibbonUIFace>(IID_IRibbonUI);
    RegisterTypedProxy<RibbonControlFace>(IID_IRibbonControl);
    return true;
}();

}  // namespace
}  // namespace orv::com
