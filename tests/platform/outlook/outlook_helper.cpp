// Helper process of the object-model tests. Usage:
//   orv_outlook_helper read <profile> <item-entryid-hex> <out-file> <field>...
//       writes "<field>=<value>" lines of the item, read through this process's object model.
//   orv_outlook_helper add-contact <profile> <out-file> <last-name> <email>
//       creates and saves a contact in the default contacts folder and writes its entry id.
//   orv_outlook_helper set <profile> <item-entryid-hex> <field> <text>
//       sets a text field of the item and saves it.
// Exit 0 on success, 2 on any failure.
#include <cstdio>
#include <fstream>
#include <string>

#include "outlook/outlook.h"

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

HRESULT Invoke(IDispatch* obj, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (FAILED(obj->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) return DISP_E_UNKNOWNNAME;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{args, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count, flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    if (result) VariantInit(result);
    return obj->Invoke(id, IID_NULL, 0, flags, &dp, result, nullptr, nullptr);
}

IDispatch* Namespace(const std::string& profile, IDispatch** app) {
    if (FAILED(orv::outlook::CreateApplication(profile, app))) return nullptr;
    VARIANT arg, ns;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(L"MAPI");
    HRESULT hr = Invoke(*app, L"GetNamespace", DISPATCH_METHOD, &arg, 1, &ns);
    SysFreeString(arg.bstrVal);
    return SUCCEEDED(hr) && ns.vt == VT_DISPATCH ? ns.pdispVal : nullptr;
}

int Read(int argc, char** argv) {
    IDispatch* app = nullptr;
    IDispatch* ns = Namespace(argv[2], &app);
    if (!ns) return 2;
    VARIANT arg, item;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(Wide(argv[3]).c_str());
    HRESULT hr = Invoke(ns, L"GetItemFromID", DISPATCH_METHOD, &arg, 1, &item);
    SysFreeString(arg.bstrVal);
    if (FAILED(hr) || item.vt != VT_DISPATCH) return 2;
    std::ofstream out(argv[4]);
    for (int i = 5; i < argc; ++i) {
        VARIANT v;
        std::wstring field = Wide(argv[i]);
        if (FAILED(Invoke(item.pdispVal, field.c_str(), DISPATCH_PROPERTYGET, nullptr, 0, &v))) return 2;
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return 2;
        out << argv[i] << "=" << Narrow(text.bstrVal ? text.bstrVal : L"") << "\n";
        VariantClear(&text);
        VariantClear(&v);
    }
    VariantClear(&item);
    ns->Release();
    app->Release();
    return out ? 0 : 2;
}

int AddContact(char** argv) {
    IDispatch* app = nullptr;
    IDispatch* ns = Namespace(argv[2], &app);
    if (!ns) return 2;
    VARIANT arg, folder, items, item, none;
    arg.vt = VT_I4;
    arg.lVal = orv::outlook::olFolderContacts;
    if (FAILED(Invoke(ns, L"GetDefaultFolder", DISPATCH_METHOD, &arg, 1, &folder))) return 2;
    if (FAILED(Invoke(folder.pdispVal, L"Items", DISPATCH_PROPERTYGET, nullptr, 0, &items))) return 2;
    if (FAILED(Invoke(items.pdispVal, L"Add", DISPATCH_METHOD, nullptr, 0, &item))) return 2;
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(Wide(argv[4]).c_str());
    if (FAILED(Invoke(item.pdispVal, L"LastName", DISPATCH_PROPERTYPUT, &v, 1, nullptr))) return 2;
    SysFreeString(v.bstrVal);
    v.bstrVal = SysAllocString(Wide(argv[5]).c_str());
    if (FAILED(Invoke(item.pdispVal, L"Email1Address", DISPATCH_PROPERTYPUT, &v, 1, nullptr))) return 2;
    SysFreeString(v.bstrVal);
    if (FAILED(Invoke(item.pdispVal, L"Save", DISPATCH_METHOD, nullptr, 0, &none))) return 2;
    VARIANT id;
    if (FAILED(Invoke(item.pdispVal, L"EntryID", DISPATCH_PROPERTYGET, nullptr, 0, &id))) return 2;
    std::ofstream out(argv[3]);
    out << Narrow(id.bstrVal);
    VariantClear(&id);
    VariantClear(&item);
    VariantClear(&items);
    VariantClear(&folder);
    ns->Release();
    app->Release();
    return out ? 0 : 2;
}

int SetText(char** argv) {
    IDispatch* app = nullptr;
    IDispatch* ns = Namespace(argv[2], &app);
    if (!ns) return 2;
    VARIANT arg, item, none;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(Wide(argv[3]).c_str());
    HRESULT hr = Invoke(ns, L"GetItemFromID", DISPATCH_METHOD, &arg, 1, &item);
    SysFreeString(arg.bstrVal);
    if (FAILED(hr) || item.vt != VT_DISPATCH) return 2;
    arg.bstrVal = SysAllocString(Wide(argv[5]).c_str());
    hr = Invoke(item.pdispVal, Wide(argv[4]).c_str(), DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
    SysFreeString(arg.bstrVal);
    if (SUCCEEDED(hr)) hr = Invoke(item.pdispVal, L"Save", DISPATCH_METHOD, nullptr, 0, &none);
    VariantClear(&item);
    ns->Release();
    app->Release();
    return SUCCEEDED(hr) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "read" && argc >= 5) return Read(argc, argv);
    if (mode == "add-contact" && argc == 6) return AddContact(argv);
    if (mode == "set" && argc == 6) return SetText(argv);
    std::fprintf(stderr, "bad arguments\n");
    return 2;
}
