// The texts the object model reads from its callers: filter texts (Items.Restrict) and entry-id
// texts (GetItemFromID, GetFolderFromID, with and without a store id). Any filter text either
// parses into a store restriction or is refused with an error; a restriction that parses is also
// applied to the folder's items (Count of the restricted collection). Any entry-id text either
// opens an object or is refused with an error.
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

struct Model {
    IDispatch* ns = nullptr;     // the MAPI namespace
    IDispatch* items = nullptr;  // the contacts folder's items
};

// The namespace and the contacts folder's items of an in-memory profile with two contacts, made
// once; the application stays with them for the whole run.
const Model& TheModel() {
    static Model model = [] {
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
        return Model{ns, all};
    }();
    return model;
}

// Opens `text` as an entry id through `member`, alone and with the text as store id too.
void OpenEntry(IDispatch* ns, const wchar_t* member, const std::wstring& text) {
    for (UINT count : {1u, 2u}) {
        VARIANT args[2];
        for (VARIANT& a : args) {
            a.vt = VT_BSTR;
            a.bstrVal = SysAllocString(text.c_str());
        }
        if (IDispatch* found = Object(ns, member, DISPATCH_METHOD, args, count)) found->Release();
        for (VARIANT& a : args) VariantClear(&a);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Model& model = TheModel();
    IDispatch* items = model.items;
    const std::wstring text = orvfuzz::WideText(data, size);
    OpenEntry(model.ns, L"GetItemFromID", text);
    OpenEntry(model.ns, L"GetFolderFromID", text);
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text.c_str());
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
