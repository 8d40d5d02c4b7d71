// IMAPIProp over a property map (internal): the common part of stores, folders, messages
// and attachments.
//
// - GetProps answers the stored and computed properties; a tag of type PT_UNSPECIFIED
//   gives the stored type, PT_STRING8/PT_UNICODE convert into each other, a missing
//   property (or another type) gives PT_ERROR with MAPI_E_NOT_FOUND and the call answers
//   MAPI_W_ERRORS_RETURNED. A null tag array means every property.
// - SetProps/DeleteProps change the map in memory (SaveChanges keeps them); computed
//   properties give the problem MAPI_E_COMPUTED, a type the store does not keep
//   MAPI_E_INVALID_TYPE; an object opened read-only answers MAPI_E_NO_ACCESS.
// - OpenProperty with IID_IStream gives a stream over a binary or string property
//   (PT_UNICODE as UTF-16LE bytes); MAPI_CREATE starts it empty, MAPI_MODIFY makes it
//   writable, and Commit writes the property back. IID_IStreamDocfile reads and writes the
//   binary value of an object property's id the same way (a compound file's bytes).
// - OpenProperty with IID_IStorage gives a storage (mapi/storage.h) kept as the binary value
//   of the property's id (PT_OBJECT or PT_BINARY tags): MAPI_CREATE starts an empty one,
//   MAPI_MODIFY makes it writable, and each Commit (or the last Release) writes the image
//   back into the property; bytes that are no storage give MAPI_E_CORRUPT_DATA, other
//   property types MAPI_E_NO_SUPPORT.
// - Named properties: GetIDsFromNames/GetNamesFromIDs on the object's store.
#pragma once

#include <optional>

#include <string>

#include "com/refobject.h"
#include "mapi/objects.h"

namespace orv::mapi::core {

template <class T>
class PropObject : public orv::com::RefObject<T, IMAPIProp> {
public:
    STDMETHODIMP GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
    STDMETHODIMP SaveChanges(ULONG ulFlags) override;
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* out) override;
    STDMETHODIMP GetPropList(ULONG flags, LPSPropTagArray* out) override;
    STDMETHODIMP OpenProperty(ULONG tag, LPCIID iid, ULONG opts, ULONG flags, LPUNKNOWN* out) override;
    STDMETHODIMP SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override;
    STDMETHODIMP DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) override;
    STDMETHODIMP CopyTo(ULONG ciidExclude, LPCIID rgiidExclude, LPSPropTagArray exclude, ULONG_PTR ui,
                        LPMAPIPROGRESS progress, LPCIID iid, LPVOID dest, ULONG flags,
                        LPSPropProblemArray* problems) override;
    STDMETHODIMP CopyProps(LPSPropTagArray include, ULONG_PTR ui, LPMAPIPROGRESS progress, LPCIID iid, LPVOID dest,
                           ULONG flags, LPSPropProblemArray* problems) override;
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray* tags, LPGUID guid, ULONG flags, ULONG* count,
                                 LPMAPINAMEID** names) override;
    STDMETHODIMP GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override;

    // Everything the object answers: stored and computed.
    PropMap AllProps();
    // What a GetProps of `tags` needs: the stored properties of the tags and the computed ones,
    // the store's support mask (read from the store object) only when a tag asks for it.
    PropMap PropsFor(const std::vector<ULONG>& tags);
    virtual ~PropObject() = default;

protected:
    PropObject(StoreRef store, bool writable) : m_store(std::move(store)), m_writable(writable) {}
    virtual PropMap& Stored() = 0;
    virtual void Computed(PropMap& out) { (void)out; }
    // The computed properties but the store's support mask; by default everything Computed
    // makes. `want` (null: all) names the properties asked for: an object may leave out the
    // others when they cost something to compute.
    virtual void ComputedButSupportMask(PropMap& out, const PropIdSet* want = nullptr) {
        (void)want;
        Computed(out);
    }
    // Adds the store's support mask when the object computes it apart from the others;
    // false when it does not (a read of the mask then computes everything).
    virtual bool AddSupportMask(PropMap& out) {
        (void)out;
        return false;
    }
    // The computed properties as GetPropList names them: their values may be left out.
    virtual void ComputedTags(PropMap& out) { Computed(out); }
    virtual bool IsComputed(ULONG id);
    // True when the object knows, without computing anything, that the property is never a
    // computed one (GetProps then reads it from the stored properties alone).
    virtual bool NeverComputed(ULONG id) {
        (void)id;
        return false;
    }
    // Whether SetProps and DeleteProps refuse the property as computed, when the object
    // knows it without computing its properties (nullopt: Computed decides).
    virtual std::optional<bool> KnownComputed(ULONG id) {
        (void)id;
        return std::nullopt;
    }
    // SetProps' and DeleteProps' question whether a property is computed: what KnownComputed
    // knows, else the computed properties, computed once.
    class ComputedCheck {
    public:
        explicit ComputedCheck(PropObject& object) : m_object(object) {}
        bool operator()(ULONG id) {
            if (auto known = m_object.KnownComputed(id)) return *known;
            if (!m_computed) {
                m_computed.emplace();
                m_object.Computed(*m_computed);
            }
            return m_computed->count(id) != 0;
        }

    private:
        PropObject& m_object;
        std::optional<PropMap> m_computed;
    };
    virtual HRESULT Save(ULONG flags) = 0;
    virtual bool OwnInterface(REFIID riid) = 0;
    void* FindInterface(REFIID riid) override {
        return OwnInterface(riid) ? static_cast<T*>(this) : orv::com::RefObject<T, IMAPIProp>::FindInterface(riid);
    }
    virtual HRESULT OpenObjectProperty(ULONG tag, LPCIID iid, ULONG flags, LPUNKNOWN* out) {
        (void)tag; (void)iid; (void)flags; (void)out;
        return MAPI_E_NO_SUPPORT;
    }
    virtual HRESULT CopyExtras(IUnknown* dest, LPSPropTagArray exclude) {
        (void)dest; (void)exclude;
        return S_OK;
    }
    // A storage over the binary value of the property's id (IID_IStorage).
    HRESULT OpenStorageProperty(ULONG tag, ULONG flags, LPUNKNOWN* out);
    HRESULT Fail(HRESULT hr, const std::wstring& text) {
        m_lastHr = hr;
        m_lastText = text;
        return hr;
    }

    StoreRef m_store;
    bool m_writable;
    bool m_dirty = false;
    HRESULT m_lastHr = S_OK;
    std::wstring m_lastText;
};

}  // namespace orv::mapi::core
