// Helper process of the object-model tests. Usage:
//   orv_outlook_helper read <profile> <item-entryid-hex> <out-file> <field>...
//       writes "<field>=<value>" lines of the item, read through this process's object model.
//   orv_outlook_helper add-contact <profile> <out-file> <last-name> <email>
//       creates and saves a contact in the default contacts folder and writes its entry id.
//   orv_outlook_helper set <profile> <item-entryid-hex> <field> <text>
//       sets a text field of the item and saves it.
//   orv_outlook_helper burst <profile> <folder-entryid> <seed> <seconds> <prefix> <out-file>
//                            [<change %> <delete %>]
//       for the given seconds a random mix (from the seed) of task items added to the folder,
//       changed (35 of a hundred steps, or as given) and deleted (25, or as given; the other
//       steps add), each only of the items this process added ("<prefix><n>-v<m>" as
//       subjects), a few tens of milliseconds apart; then writes the subjects of the items it
//       left, one a line, and the counts of its adds, changes and deletes as a last line
//       ("# <adds> <changes> <deletes>").
// Exit 0 on success, 2 on any failure.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// The item of an EntryID (one reference; null when it is not there).
IDispatch* ItemOf(IDispatch* ns, const std::string& entryId) {
    VARIANT arg, item;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(Wide(entryId).c_str());
    const HRESULT hr = Invoke(ns, L"GetItemFromID", DISPATCH_METHOD, &arg, 1, &item);
    SysFreeString(arg.bstrVal);
    return SUCCEEDED(hr) && item.vt == VT_DISPATCH ? item.pdispVal : nullptr;
}

HRESULT PutSubjectAndSave(IDispatch* item, const std::string& subject) {
    VARIANT v, none;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(Wide(subject).c_str());
    HRESULT hr = Invoke(item, L"Subject", DISPATCH_PROPERTYPUT, &v, 1, nullptr);
    SysFreeString(v.bstrVal);
    if (SUCCEEDED(hr)) hr = Invoke(item, L"Save", DISPATCH_METHOD, nullptr, 0, &none);
    return hr;
}

int Burst(char** argv) {
    IDispatch* app = nullptr;
    IDispatch* ns = Namespace(argv[2], &app);
    if (!ns) return 2;
    int step = 0;
    auto failed = [&step](const char* what) {
        std::fprintf(stderr, "burst: %s failed at step %d\n", what, step);
        return 2;
    };
    VARIANT arg, folder, items;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(Wide(argv[3]).c_str());
    HRESULT hr = Invoke(ns, L"GetFolderFromID", DISPATCH_METHOD, &arg, 1, &folder);
    SysFreeString(arg.bstrVal);
    if (FAILED(hr) || folder.vt != VT_DISPATCH) return failed("GetFolderFromID");
    if (FAILED(Invoke(folder.pdispVal, L"Items", DISPATCH_PROPERTYGET, nullptr, 0, &items))) return failed("Items");
    std::mt19937 random(static_cast<unsigned>(std::stoul(argv[4])));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[5]));
    const std::string prefix = argv[6];
    const bool shares = argv[8] && argv[9];
    const unsigned changeShare = shares ? static_cast<unsigned>(std::stoul(argv[8])) : 35;
    const unsigned deleteShare = shares ? static_cast<unsigned>(std::stoul(argv[9])) : 25;
    struct Own {
        std::string entryId;
        std::string subject;
    };
    std::vector<Own> own;
    int made = 0, version = 0, adds = 0, changes = 0, deletes = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++step;
        const unsigned roll = random() % 100;
        if (own.size() < 3 || roll >= changeShare + deleteShare) {
            VARIANT kind, item;
            kind.vt = VT_I4;
            kind.lVal = orv::outlook::olTaskItem;
            if (FAILED(Invoke(items.pdispVal, L"Add", DISPATCH_METHOD, &kind, 1, &item)) || item.vt != VT_DISPATCH)
                return failed("Add");
            const std::string subject = prefix + std::to_string(++made) + "-v" + std::to_string(++version);
            if (FAILED(PutSubjectAndSave(item.pdispVal, subject))) return failed("save of a new item");
            VARIANT id;
            if (FAILED(Invoke(item.pdispVal, L"EntryID", DISPATCH_PROPERTYGET, nullptr, 0, &id))) return failed("EntryID");
            own.push_back({Narrow(id.bstrVal), subject});
            VariantClear(&id);
            VariantClear(&item);
            ++adds;
        } else {
            const size_t which = random() % own.size();
            IDispatch* item = ItemOf(ns, own[which].entryId);
            if (!item) return failed("GetItemFromID");
            if (roll < changeShare) {
                // Opened anew for each change: what the other processes wrote onto it stays.
                const std::string base = own[which].subject.substr(0, own[which].subject.find("-v"));
                const std::string subject = base + "-v" + std::to_string(++version);
                // A save refused because another process saved the item since it was opened
                // is made again on the item as saved now, as a user would.
                HRESULT saved = PutSubjectAndSave(item, subject);
                for (int retry = 0; retry < 5 && FAILED(saved); ++retry) {
                    item->Release();
                    item = ItemOf(ns, own[which].entryId);
                    if (!item) return failed("GetItemFromID");
                    saved = PutSubjectAndSave(item, subject);
                }
                if (FAILED(saved)) return failed("save of a change");
                own[which].subject = subject;
                ++changes;
            } else {
                VARIANT none;
                if (FAILED(Invoke(item, L"Delete", DISPATCH_METHOD, nullptr, 0, &none))) return failed("Delete");
                own.erase(own.begin() + static_cast<std::ptrdiff_t>(which));
                ++deletes;
            }
            item->Release();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
    }
    std::ofstream out(argv[7]);
    for (const Own& item : own) out << item.subject << "\n";
    out << "# " << adds << " " << changes << " " << deletes << "\n";
    VariantClear(&items);
    VariantClear(&folder);
    ns->Release();
    app->Release();
    return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "read" && argc >= 5) return Read(argc, argv);
    if (mode == "add-contact" && argc == 6) return AddContact(argv);
    if (mode == "set" && argc == 6) return SetText(argv);
    if (mode == "burst" && (argc == 8 || argc == 10)) return Burst(argv);
    std::fprintf(stderr, "bad arguments\n");
    return 2;
}
