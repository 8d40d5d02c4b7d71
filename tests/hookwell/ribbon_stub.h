// The ribbon of a test: an IRibbonUI that records the controls it is asked to redraw.
#pragma once

#include <string>
#include <vector>

#include "hookwell/dispatch_stub.h"
#include "host/officeaddin.h"

namespace hookwelltest {

class RibbonUIStub : public DispatchStub<IRibbonUI, IDispatch> {
public:
    STDMETHODIMP Invalidate() override { return S_OK; }
    STDMETHODIMP InvalidateControl(BSTR id) override {
        invalidated.push_back(id ? id : L"");
        return S_OK;
    }
    std::vector<std::wstring> invalidated;
};

}  // namespace hookwelltest
