// Text to every scalar variant type (VariantChangeType from VT_BSTR), and the result back
// to text.
#include "com/variant.h"
#include "com/bstr.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    orvfuzz::Input in{data, size};
    const USHORT flags = (in.Byte() & 1) ? VARIANT_ALPHABOOL : 0;
    const std::wstring text = orvfuzz::WideText(data + in.pos, size - in.pos);
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = orv::BstrFromView(text);
    static const VARTYPE kTypes[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4,  VT_UI4,  VT_INT,     VT_UINT,
                                     VT_I8, VT_UI8, VT_R4, VT_R8,  VT_CY,  VT_DATE, VT_DECIMAL, VT_BOOL};
    for (VARTYPE vt : kTypes) {
        VARIANT dst;
        VariantInit(&dst);
        if (SUCCEEDED(VariantChangeType(&dst, &src, flags, vt))) {
            VARIANT back;
            VariantInit(&back);
            VariantChangeType(&back, &dst, flags, VT_BSTR);
            VariantClear(&back);
        }
        VariantClear(&dst);
    }
    VariantClear(&src);
    return 0;
}
