// The object model's filter texts (Items.Restrict): any text either parses into a store
// restriction or is refused with an error; a restriction that parses is also applied to the
// folder's items (Count of the restricted collection).
#include <cstdlib>
#include <string>

#include "com/automation.h"
#include "com/variant.h"
#include "fuzz_support.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"

namespace {

// One late-bound call by member name; S_OK with the result in `out` (cleared by the caller).
HRESULT Call(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* args, UINT count, VARIANT& out) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS params{args, nullptr, count, 0};
    VariantInit(&out);
    EXCEPINFO info{};
    hr = object->Invoke(id, IID_NULL, 0, flags, &params, &out, &info, nullptr);
    ClearExcepInfo(&info);
    return hr;
}

IDispatch* Object(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* args = nullptr, UINT count = 0) {
    VARIANT out;
    if (FAILED(Call(object, member, flags, args, count, out))) return nullptr;
    if (out.vt == VT_DISPATCH) return out.pdispVal;
    VariantClear(&out);
    return nullptr;
}

// The contacts folder's items of an in-memory profile with two contacts, made once.
IDispatch* ContactItems() {
    static IDispatch* items = [] {
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_NO_COINIT};
        if (FAILED(MAPIInitialize(&init))) std::abort();
        if (FAILED(orv::mapi::test::CreateMemoryProfile("olfilter-fuzz"))) std::abort();
        IDispatch* app = nullptr;
        if (FAILED(orv::outlook::CreateApplication("olfilter-fuzz", &app)) || !app) std::abort();
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(L"MAPI");
        IDispatch* ns = Object(app, L"GetNamespace", DISPATCH_METHOD, &arg, 1);
        VariantClear(&arg);
        if (!ns) std::abort();
        arg.vt = VT_I4;
        arg.lVal = orv::outlook::olFolderContacts;
        IDispatch* folder = Object(ns, L"GetDefaultFolder", DISPATCH_METHOD, &arg, 1);
        if (!folder) std::abort();
        for (const wchar_t* name : {L"Ada Byron", L"Alan Turing"}) {
            VARIANT value;
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocString(name);
            IDispatch* item = nullptr;
            if (FAILED(orv::outlook::test::AddItem(folder, orv::outlook::olContactItem, {{L"Subject", value}}, &item)))
                std::abort();
            VariantClear(&value);
            if (item) item->Release();
        }
        IDispatch* all = Object(folder, L"Items", DISPATCH_PROPERTYGET);
        if (!all) std::abort();
        folder->Release();
        ns->Release();
        // The application stays with the items for the whole run.
        return all;
    }();
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDispatch* items = ContactItems();
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(orvfuzz::WideText(data, size).c_str());
    IDispatch* restricted = Object(items, L"Restrict", DISPATCH_METHOD, &arg, 1);
    VariantClear(&arg);
    if (restricted) {
        VARIANT count;
        if (SUCCEEDED(Call(restricted, L"Count", DISPATCH_PROPERTYGET, nullptr, 0, count)) &&
            (count.vt != VT_I4 || count.lVal < 0 || count.lVal > 2))
            std::abort();
        VariantClear(&count);
        restricted->Release();
    }
    return 0;
}
