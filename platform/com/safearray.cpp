#include "com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The descriptor is preceded by a small header that records the element type
// (FADF_HAVEVARTYPE); the data block is allocated separately.
struct Header {
    VARTYPE vt;
    unsigned char pad[16 - sizeof(VARTYPE)];
};
static_assert(sizeof(Header) == 16);

Header* HeaderOf(SAFEARRAY* psa) { return reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(psa) - sizeof(Header)); }

USHORT FeaturesFor(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
        case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
        case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
        case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
        default: return FADF_HAVEVARTYPE;
    }
}

SAFEARRAY* AllocDescriptor(VARTYPE vt, UINT cDims) {
    std::size_t size = sizeof(Header) + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(std::calloc(1, size));
    if (!block) return nullptr;
    reinterpret_cast<Header*>(block)->vt = vt;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + sizeof(Header));
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesFor(vt);
    psa->cbElements = orv::VarTypeElementSize(vt);
    return psa;
}

void FreeDescriptor(SAFEARRAY* psa) { std::free(HeaderOf(psa)); }

// Number of elements, or false when it does not fit memory.
bool CountElements(const SAFEARRAY* psa, std::size_t& count) {
    std::size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        std::size_t c = psa->rgsabound[i].cElements;
        if (c != 0 && n > std::numeric_limits<std::size_t>::max() / c) return false;
        n *= c;
    }
    if (psa->cbElements && n > (std::numeric_limits<std::size_t>::max() / 2) / psa->cbElements) return false;
    count = n;
    return true;
}

// Releases what elements [first, first+count) own and zeroes them.
void ReleaseElements(SAFEARRAY* psa, std::size_t first, std::size_t count) {
    if (!psa->pvData || count == 0) return;
    auto* base = static_cast<unsigned char*>(psa->pvData) + first * psa->cbElements;
    if (psa->fFeatures & FADF_BSTR) {
        auto* p = reinterpret_cast<BSTR*>(base);
        for (std::size_t i = 0; i < count; ++i) SysFreeString(p[i]);
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* p = reinterpret_cast<IUnknown**>(base);
        for (std::size_t i = 0; i < count; ++i)
            if (p[i]) p[i]->Release();
    } else if (psa->fFeatures & FADF_VARIANT) {
        auto* p = reinterpret_cast<VARIANT*>(base);
        for (std::size_t i = 0; i < count; ++i) VariantClear(&p[i]);
    }
    std::memset(base, 0, count * psa->cbElements);
}

VARTYPE ElementType(SAFEARRAY* psa) { return HeaderOf(psa)->vt; }

HRESULT CopyElementIn(VARTYPE vt, void* slot, const void* value) {
    switch (vt) {
        case VT_BSTR: {
            BSTR src = *static_cast<const BSTR*>(value);
            BSTR copy = nullptr;
            if (src) {
                copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src));
                if (!copy) return E_OUTOFMEMORY;
            }
            auto* dst = static_cast<BSTR*>(slot);
            SysFreeString(*dst);
            *dst = copy;
            return S_OK;
        }
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            IUnknown* src = *static_cast<IUnknown* const*>(value);
            if (src) src->AddRef();
            auto* dst = static_cast<IUnknown**>(slot);
            if (*dst) (*dst)->Release();
            *dst = src;
            return S_OK;
        }
        case VT_VARIANT:
            return VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
        default:
            std::memcpy(slot, value, orv::VarTypeElementSize(vt));
            return S_OK;
    }
}

// Copies an element out to the caller, who owns the copy.
HRESULT CopyElementOut(VARTYPE vt, const void* slot, void* out) {
    switch (vt) {
        case VT_BSTR: {
            BSTR src = *static_cast<const BSTR*>(slot);
            BSTR copy = nullptr;
            if (src) {
                copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src));
                if (!copy) return E_OUTOFMEMORY;
            }
            *static_cast<BSTR*>(out) = copy;
            return S_OK;
        }
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            IUnknown* src = *static_cast<IUnknown* const*>(slot);
            if (src) src->AddRef();
            *static_cast<IUnknown**>(out) = src;
            return S_OK;
        }
        case VT_VARIANT: {
            auto* v = static_cast<VARIANT*>(out);
            VariantInit(v);
            return VariantCopy(v, static_cast<const VARIANT*>(slot));
        }
        default:
            std::memcpy(out, slot, orv::VarTypeElementSize(vt));
            return S_OK;
    }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    if (cDims == 0 || cDims > 0xFFFF || !rgsabound || orv::VarTypeElementSize(vt) == 0) return nullptr;
    SAFEARRAY* psa = AllocDescriptor(vt, cDims);
    if (!psa) return nullptr;
    // Bounds are kept in reverse order: rgsabound[0] is the rightmost dimension.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    std::size_t count;
    if (!CountElements(psa, count)) {
        FreeDescriptor(psa);
        return nullptr;
    }
    if (count) {
        psa->pvData = std::calloc(count, psa->cbElements);
        if (!psa->pvData) {
            FreeDescriptor(psa);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::size_t count = 0;
    CountElements(psa, count);
    ReleaseElements(psa, 0, count);
    std::free(psa->pvData);
    FreeDescriptor(psa);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + static_cast<long long>(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        *pvt = ElementType(psa);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    std::size_t offset = 0, multiplier = 1;
    // rgIndices[0] is the leftmost dimension, which varies fastest.
    for (UINT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        long long idx = static_cast<long long>(rgIndices[d]) - b.lLbound;
        if (idx < 0 || idx >= static_cast<long long>(b.cElements)) return DISP_E_BADINDEX;
        offset += static_cast<std::size_t>(idx) * multiplier;
        multiplier *= b.cElements;
    }
    if (!psa->pvData) return DISP_E_BADINDEX;
    *ppvData = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    void* slot;
    if (HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot); FAILED(hr)) return hr;
    return CopyElementOut(ElementType(psa), slot, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    VARTYPE vt = ElementType(psa);
    // BSTR and interface elements are passed as the value itself (the BSTR or the
    // interface pointer, NULL allowed); other types by a pointer to the value.
    void* direct = pv;
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) pv = &direct;
    else if (!pv) return E_INVALIDARG;
    void* slot;
    if (HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot); FAILED(hr)) return hr;
    return CopyElementIn(vt, slot, pv);
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks >= 65535) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    if (HRESULT hr = SafeArrayLock(psa); FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (!psa || !psaboundNew) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (psa->fFeatures & FADF_FIXEDSIZE) return E_INVALIDARG;
    std::size_t oldCount = 0;
    CountElements(psa, oldCount);
    SAFEARRAYBOUND old = psa->rgsabound[0];
    psa->rgsabound[0] = *psaboundNew;  // the rightmost dimension
    std::size_t newCount;
    if (!CountElements(psa, newCount)) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    if (newCount == oldCount) return S_OK;
    if (newCount < oldCount) ReleaseElements(psa, newCount, oldCount - newCount);
    if (newCount == 0) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
        return S_OK;
    }
    void* data = std::realloc(psa->pvData, newCount * psa->cbElements);
    if (!data) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;  // (shrinking never fails with realloc in practice)
    }
    if (newCount > oldCount)
        std::memset(static_cast<unsigned char*>(data) + oldCount * psa->cbElements, 0, (newCount - oldCount) * psa->cbElements);
    psa->pvData = data;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    VARTYPE vt = ElementType(psa);
    SAFEARRAY* copy = AllocDescriptor(vt, psa->cDims);
    if (!copy) return E_OUTOFMEMORY;
    copy->fFeatures = psa->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE);
    copy->cbElements = psa->cbElements;
    for (USHORT i = 0; i < psa->cDims; ++i) copy->rgsabound[i] = psa->rgsabound[i];
    std::size_t count = 0;
    CountElements(psa, count);
    if (count && psa->pvData) {
        copy->pvData = std::calloc(count, psa->cbElements);
        if (!copy->pvData) {
            FreeDescriptor(copy);
            return E_OUTOFMEMORY;
        }
        auto* from = static_cast<unsigned char*>(psa->pvData);
        auto* to = static_cast<unsigned char*>(copy->pvData);
        for (std::size_t i = 0; i < count; ++i) {
            if (HRESULT hr = CopyElementIn(vt, to + i * psa->cbElements, from + i * psa->cbElements); FAILED(hr)) {
                SafeArrayDestroy(copy);
                return hr;
            }
        }
    }
    *ppsaOut = copy;
    return S_OK;
}
