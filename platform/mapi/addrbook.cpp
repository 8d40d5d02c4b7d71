// The platform's own address book: one-off entries, mail users of one-off entry ids and
// the address-book dialog answered by a scriptable hook.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "base/textconv.h"
#include "com/refobject.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/objects.h"

namespace orv::mapi {
namespace {
using namespace core;
using orv::com::RefObject;

// Provider uid of one-off entry ids (the documented MAPI one-off uid).
constexpr BYTE kOneOffUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};

// Provider uid of the directory's entry ids (this address book's own).
constexpr BYTE kDirectoryUid[16] = {0x4F, 0x52, 0x56, 0x44, 0x49, 0x52, 0x10, 0x1B,
                                    0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};

std::mutex& DirectoryLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<DirectoryUser>& Directory() {
    static auto* d = new std::vector<DirectoryUser>;
    return *d;
}

std::mutex& HookLock() {
    static auto* m = new std::mutex;
    return *m;
}
AddressDialogHook& Hook() {
    static auto* h = new AddressDialogHook;
    return *h;
}

HRESULT CopyEntryId(const std::vector<BYTE>& bytes, ULONG* cb, LPENTRYID* out) {
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
    std::memcpy(mem, bytes.data(), bytes.size());
    *cb = static_cast<ULONG>(bytes.size());
    *out = static_cast<LPENTRYID>(mem);
    return S_OK;
}

// A text handed in as LPTSTR: wide with MAPI_UNICODE, else 8-bit (UTF-8).
std::wstring TextOf(LPTSTR s, ULONG flags) {
    if (!s) return std::wstring();
    return (flags & MAPI_UNICODE) ? std::wstring(s) : Utf8ToWide(reinterpret_cast<const char*>(s));
}

// A read-only set of properties behind IMAPIProp; everything else answers MAPI_E_NO_SUPPORT
// (changes MAPI_E_NO_ACCESS).
template <class I>
class ReadOnlyProps : public RefObject<I, IMAPIProp> {
public:
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR* out) override {
        return MakeMapiError(hr, L"", flags, out);
    }
    STDMETHODIMP SaveChanges(ULONG) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* out) override {
        if (!count || !out) return MAPI_E_INVALID_PARAMETER;
        *count = 0;
        *out = nullptr;
        if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
        if (tags && tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
        std::vector<ULONG> list;
        if (tags) list.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        else
            for (auto& [id, p] : m_props) list.push_back(p.tag);
        return BuildPropArray(m_props, list, flags, count, out);
    }
    STDMETHODIMP GetPropList(ULONG flags, LPSPropTagArray* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        if (flags & ~MAPI_UNICODE) return MAPI_E_UNKNOWN_FLAGS;
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(m_props.size())), &mem) != S_OK)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* arr = static_cast<LPSPropTagArray>(mem);
        arr->cValues = 0;
        for (auto& [id, p] : m_props) arr->aulPropTag[arr->cValues++] = p.tag;
        *out = arr;
        return S_OK;
    }
    STDMETHODIMP OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                        LPSPropProblemArray*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                           LPSPropProblemArray*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }

protected:
    PropMap m_props;
};

class MailUser final : public ReadOnlyProps<IMailUser> {
public:
    MailUser(const std::vector<BYTE>& eid, const std::wstring& name, const std::wstring& type,
             const std::wstring& address) {
        m_props[PROP_ID(PR_ENTRYID)] = MakeBinary(PR_ENTRYID, eid);
        m_props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeWString(PR_DISPLAY_NAME_W, name);
        m_props[PROP_ID(PR_ADDRTYPE_W)] = MakeWString(PR_ADDRTYPE_W, type);
        m_props[PROP_ID(PR_EMAIL_ADDRESS_W)] = MakeWString(PR_EMAIL_ADDRESS_W, address);
        m_props[PROP_ID(PR_OBJECT_TYPE)] = MakeLong(PR_OBJECT_TYPE, MAPI_MAILUSER);
    }
    // A directory user: its Exchange address, its SMTP address and its alias.
    MailUser(const std::vector<BYTE>& eid, const DirectoryUser& user) : MailUser(eid, user.displayName, L"EX", DirectoryAddressOf(user)) {
        m_props[PROP_ID(PR_SMTP_ADDRESS_W)] = MakeWString(PR_SMTP_ADDRESS_W, user.smtpAddress);
        m_props[PROP_ID(PR_ACCOUNT_W)] = MakeWString(PR_ACCOUNT_W, user.alias);
    }
};

// One entry of an address list: its properties in one MAPIAllocateBuffer block.
HRESULT FillEntry(const AddressChoice& c, ULONG recipType, bool unicode, ADRENTRY& entry) {
    std::vector<std::pair<ULONG, std::wstring>> texts = {{PR_DISPLAY_NAME_W, c.displayName},
                                                         {PR_ADDRTYPE_W, c.addrType}};
    if (!c.emailAddress.empty()) texts.push_back({PR_EMAIL_ADDRESS_W, c.emailAddress});
    std::vector<BYTE> eid = MakeOneOffEntryID(c.displayName, c.addrType, c.emailAddress);
    ULONG n = static_cast<ULONG>(texts.size() + 3);
    LPVOID mem = nullptr;
    if (MAPIAllocateBuffer(n * sizeof(SPropValue), &mem) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* v = static_cast<LPSPropValue>(mem);
    std::memset(v, 0, n * sizeof(SPropValue));
    ULONG i = 0;
    for (auto& [tag, text] : texts) {
        LPVOID p = nullptr;
        if (unicode) {
            if (MAPIAllocateMore(static_cast<ULONG>((text.size() + 1) * sizeof(wchar_t)), v, &p) != S_OK)
                return MAPI_E_NOT_ENOUGH_MEMORY;
            std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            v[i].ulPropTag = tag;
            v[i].Value.lpszW = static_cast<LPWSTR>(p);
        } else {
            std::string narrow = WideToUtf8(text);
            if (MAPIAllocateMore(static_cast<ULONG>(narrow.size() + 1), v, &p) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
            std::memcpy(p, narrow.c_str(), narrow.size() + 1);
            v[i].ulPropTag = CHANGE_PROP_TYPE(tag, PT_STRING8);
            v[i].Value.lpszA = static_cast<LPSTR>(p);
        }
        ++i;
    }
    LPVOID p = nullptr;
    if (MAPIAllocateMore(static_cast<ULONG>(eid.size()), v, &p) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
    std::memcpy(p, eid.data(), eid.size());
    v[i].ulPropTag = PR_ENTRYID;
    v[i++].Value.bin = SBinary{static_cast<ULONG>(eid.size()), static_cast<LPBYTE>(p)};
    v[i].ulPropTag = PR_RECIPIENT_TYPE;
    v[i++].Value.l = static_cast<LONG>(recipType);
    v[i].ulPropTag = PR_OBJECT_TYPE;
    v[i++].Value.l = MAPI_MAILUSER;
    entry.cValues = i;
    entry.rgPropVals = v;
    return S_OK;
}

class AddrBook final : public ReadOnlyProps<IAddrBook> {
public:
    STDMETHODIMP OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (flags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS | 0x400 /* MAPI_NO_CACHE */))
            return MAPI_E_UNKNOWN_FLAGS;
        if (!eid || cb < 20) return MAPI_E_INVALID_ENTRYID;
        auto* bytes = reinterpret_cast<const BYTE*>(eid);
        if (std::memcmp(bytes + 4, kDirectoryUid, 16) == 0) return OpenDirectoryEntry(bytes, cb, iid, flags, type, out);
        if (std::memcmp(bytes + 4, kOneOffUid, 16) != 0) return MAPI_E_UNKNOWN_ENTRYID;
        std::wstring name, addrType, address;
        if (!ParseOneOffEntryID(bytes, cb, name, addrType, address)) return MAPI_E_INVALID_ENTRYID;
        if (iid && *iid != IID_IMailUser && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (flags & MAPI_MODIFY) return MAPI_E_NO_ACCESS;
        *out = static_cast<IMailUser*>(new MailUser(std::vector<BYTE>(bytes, bytes + cb), name, addrType, address));
        if (type) *type = MAPI_MAILUSER;
        return S_OK;
    }
    STDMETHODIMP CompareEntryIDs(ULONG cb1, LPENTRYID e1, ULONG cb2, LPENTRYID e2, ULONG, ULONG* result) override {
        if (!e1 || !e2 || !result) return MAPI_E_INVALID_PARAMETER;
        *result = cb1 == cb2 && std::memcmp(e1, e2, cb1) == 0;
        return S_OK;
    }
    STDMETHODIMP Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP CreateOneOff(LPTSTR name, LPTSTR type, LPTSTR address, ULONG flags, ULONG* cb,
                              LPENTRYID* out) override {
        if (!cb || !out || !type || !address) return MAPI_E_INVALID_PARAMETER;
        return CopyEntryId(MakeOneOffEntryID(TextOf(name, flags), TextOf(type, flags), TextOf(address, flags)), cb, out);
    }
    STDMETHODIMP NewEntry(ULONG_PTR, ULONG, ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*, LPENTRYID*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP ResolveName(ULONG_PTR, ULONG, LPTSTR, LPADRLIST) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Address(ULONG_PTR* ui, LPADRPARM parms, LPADRLIST* list) override {
        if (!parms) return MAPI_E_INVALID_PARAMETER;
        if (parms->ulFlags & DIALOG_SDI) return MAPI_E_NO_SUPPORT;
        if (parms->cDestFields && !list) return MAPI_E_INVALID_PARAMETER;
        AddressDialog dialog;
        dialog.parent = ui ? *ui : 0;
        dialog.flags = parms->ulFlags;
        dialog.caption = TextOf(parms->lpszCaption, parms->ulFlags);
        for (ULONG i = 0; i < parms->cDestFields; ++i)
            dialog.wellTitles.push_back(parms->lppszDestTitles ? TextOf(parms->lppszDestTitles[i], parms->ulFlags)
                                                               : std::wstring());
        if (parms->cDestFields == 1 && dialog.wellTitles[0].empty())
            dialog.wellTitles[0] = TextOf(parms->lpszDestWellsTitle, parms->ulFlags);
        AddressDialogHook hook;
        {
            std::lock_guard<std::mutex> g(HookLock());
            hook = Hook();
        }
        if (!hook) return MAPI_E_USER_CANCEL;
        std::vector<AddressChoice> chosen;
        HRESULT hr = hook(dialog, chosen);
        if (FAILED(hr)) return hr;
        if (!parms->cDestFields) return S_OK;
        for (auto& c : chosen)
            if (c.well >= parms->cDestFields) return MAPI_E_INVALID_PARAMETER;
        LPVOID mem = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(std::max<size_t>(chosen.size(), 1))), &mem) != S_OK)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        auto* out = static_cast<LPADRLIST>(mem);
        out->cEntries = 0;
        for (auto& c : chosen) {
            ULONG recipType = parms->lpulDestComps ? parms->lpulDestComps[c.well] : MAPI_TO + c.well;
            ADRENTRY& e = out->aEntries[out->cEntries];
            e = ADRENTRY{};
            hr = FillEntry(c, recipType, (parms->ulFlags & MAPI_UNICODE) != 0, e);
            if (FAILED(hr)) {
                MAPIFreeBuffer(e.rgPropVals);
                FreePadrlist(out);
                return hr;
            }
            ++out->cEntries;
        }
        FreePadrlist(*list);
        *list = out;
        return S_OK;
    }
    STDMETHODIMP Details(ULONG_PTR*, void*, LPVOID, ULONG, LPENTRYID, void*, LPVOID, LPTSTR, ULONG) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP RecipOptions(ULONG_PTR, ULONG, LPADRENTRY) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QueryDefaultRecipOpt(LPTSTR, ULONG, ULONG*, LPSPropValue*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetPAB(ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetPAB(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetDefaultDir(ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetDefaultDir(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetSearchPath(ULONG, LPSRowSet*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetSearchPath(ULONG, LPSRowSet) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP PrepareRecips(ULONG, LPSPropTagArray, LPADRLIST) override { return MAPI_E_NO_SUPPORT; }

private:
    HRESULT OpenDirectoryEntry(const BYTE* bytes, ULONG cb, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) {
        std::wstring address;
        if (!ParseDirectoryEntryID(bytes, cb, address)) return MAPI_E_INVALID_ENTRYID;
        DirectoryUser user;
        if (!FindDirectoryUser(address, user) || wcscasecmp(DirectoryAddressOf(user).c_str(), address.c_str()) != 0)
            return MAPI_E_NOT_FOUND;
        if (iid && *iid != IID_IMailUser && *iid != IID_IMAPIProp && *iid != IID_IUnknown)
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (flags & MAPI_MODIFY) return MAPI_E_NO_ACCESS;
        *out = static_cast<IMailUser*>(new MailUser(std::vector<BYTE>(bytes, bytes + cb), user));
        if (type) *type = MAPI_MAILUSER;
        return S_OK;
    }
};
}  // namespace

void SetDirectoryUsers(std::vector<DirectoryUser> users) {
    std::lock_guard<std::mutex> g(DirectoryLock());
    Directory() = std::move(users);
}

std::wstring DirectoryAddressOf(const DirectoryUser& user) {
    return L"/o=Orvantis/ou=Directory/cn=Recipients/cn=" + user.alias;
}

std::vector<BYTE> DirectoryEntryIdOf(const DirectoryUser& user) {
    std::string buf(4, '\0');
    buf.append(reinterpret_cast<const char*>(kDirectoryUid), 16);
    buf += WideToUtf8(DirectoryAddressOf(user));
    buf.push_back('\0');
    return std::vector<BYTE>(buf.begin(), buf.end());
}

bool ParseDirectoryEntryID(const BYTE* bytes, ULONG cb, std::wstring& address) {
    if (!bytes || cb < 21 || std::memcmp(bytes + 4, kDirectoryUid, 16) != 0 || bytes[cb - 1] != 0) return false;
    const auto* text = reinterpret_cast<const char*>(bytes + 20);
    if (std::memchr(text, 0, cb - 21) != nullptr) return false;  // one text, ended by the last byte
    address = Utf8ToWide(std::string(text, cb - 21));
    return true;
}

bool FindDirectoryUser(const std::wstring& text, DirectoryUser& out) {
    if (text.empty()) return false;
    std::lock_guard<std::mutex> g(DirectoryLock());
    for (const DirectoryUser& u : Directory()) {
        for (const std::wstring& name : {u.displayName, u.alias, u.smtpAddress, DirectoryAddressOf(u)}) {
            if (!name.empty() && wcscasecmp(name.c_str(), text.c_str()) == 0) {
                out = u;
                return true;
            }
        }
    }
    return false;
}

void SetAddressDialogHook(AddressDialogHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(hook);
}

std::vector<BYTE> MakeOneOffEntryID(const std::wstring& name, const std::wstring& addrType,
                                    const std::wstring& address) {
    std::string buf(4, '\0');
    buf.append(reinterpret_cast<const char*>(kOneOffUid), 16);
    for (const std::wstring* s : {&name, &addrType, &address}) {
        buf += WideToUtf8(*s);
        buf.push_back('\0');
    }
    return std::vector<BYTE>(buf.begin(), buf.end());
}

bool ParseOneOffEntryID(const BYTE* bytes, ULONG cb, std::wstring& name, std::wstring& addrType,
                        std::wstring& address) {
    if (!bytes || cb < 20 || std::memcmp(bytes + 4, kOneOffUid, 16) != 0) return false;
    std::wstring* parts[] = {&name, &addrType, &address};
    size_t pos = 20;
    for (auto* part : parts) {
        size_t end = pos;
        while (end < cb && bytes[end]) ++end;
        if (end >= cb) return false;
        *part = Utf8ToWide(std::string(reinterpret_cast<const char*>(bytes + pos), end - pos));
        pos = end + 1;
    }
    return pos == cb;
}

}  // namespace orv::mapi

IAddrBook* orv::mapi::core::NewAddressBook() { return new orv::mapi::AddrBook; }
