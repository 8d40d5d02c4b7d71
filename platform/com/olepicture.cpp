#include "com/picture.h"

#include <cwchar>

#include "com/refobject.h"
#include "win/gdi.h"
#include "win/image.h"

namespace {

constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;

class PictureObject : public orv::com::RefObject<IPictureDisp, IDispatch> {
public:
    PictureObject(UINT kind, HANDLE handle, BOOL own) : m_kind(kind), m_handle(handle), m_own(own) {
        orv::LoadedImage image;
        if (orv::GetLoadedImage(handle, image)) {
            m_width = image.width;
            m_height = image.height;
        }
    }
    ~PictureObject() override {
        if (!m_own) return;
        if (m_kind == PICTYPE_BITMAP)
            DeleteObject(m_handle);
        else
            DestroyIcon(static_cast<HICON>(m_handle));
    }

    void TakeOwnership(BOOL own) { m_own = own; }

    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        static const struct {
            const wchar_t* name;
            DISPID id;
        } kMembers[] = {{L"Handle", DISPID_PICT_HANDLE}, {L"hPal", DISPID_PICT_HPAL}, {L"Type", DISPID_PICT_TYPE},
                        {L"Width", DISPID_PICT_WIDTH},   {L"Height", DISPID_PICT_HEIGHT}, {L"Render", DISPID_PICT_RENDER}};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (const auto& m : kMembers)
                if (wcscasecmp(names[i], m.name) == 0) ids[i] = m.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET) || id == DISPID_PICT_RENDER) return DISP_E_MEMBERNOTFOUND;
        VARIANT value;
        VariantInit(&value);
        switch (id) {
        case DISPID_PICT_HANDLE:
            value.vt = VT_I8;
            value.llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(m_handle));
            break;
        case DISPID_PICT_HPAL: value.vt = VT_I4; break;
        case DISPID_PICT_TYPE:
            value.vt = VT_I2;
            value.iVal = static_cast<SHORT>(m_kind);
            break;
        case DISPID_PICT_WIDTH:
        case DISPID_PICT_HEIGHT:
            value.vt = VT_I4;
            value.lVal = (id == DISPID_PICT_WIDTH ? m_width : m_height) * kHimetricPerInch / kPixelsPerInch;
            break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        if (result) *result = value;
        return S_OK;
    }

private:
    UINT m_kind;
    HANDLE m_handle;
    BOOL m_own;
    LONG m_width = 0;
    LONG m_height = 0;
};

}  // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc || desc->cbSizeofstruct < sizeof(PICTDESC)) return E_INVALIDARG;
    HANDLE handle = nullptr;
    if (desc->picType == PICTYPE_BITMAP)
        handle = desc->bmp.hbitmap;
    else if (desc->picType == PICTYPE_ICON)
        handle = desc->icon.hicon;
    if (!handle) return E_INVALIDARG;
    auto* picture = new PictureObject(desc->picType, handle, FALSE);
    const HRESULT hr = picture->QueryInterface(riid, out);
    if (SUCCEEDED(hr)) picture->TakeOwnership(own);
    picture->Release();
    return hr;
}
