#include "com/crossing.h"

#include "com/remote.h"

namespace orv::com {

using Kinds = remote::Registry<CrossingKind>;

void RegisterCrossingKind(const std::wstring& name, CrossingKind kind) { Kinds::Get().Put(name, kind); }

namespace remote {

bool IdentifyForCrossing(IUnknown* object, std::vector<std::wstring>& texts) {
    for (const CrossingKind& kind : Kinds::Get().All()) {
        texts.clear();
        if (kind.identify && kind.identify(object, texts) && !texts.empty()) return true;
    }
    texts.clear();
    return false;
}

HRESULT OpenCrossing(const std::vector<std::wstring>& texts, IDispatch** out) {
    *out = nullptr;
    if (texts.empty()) return E_INVALIDARG;
    CrossingKind kind;
    if (!Kinds::Get().Find(texts[0], kind)) return REGDB_E_CLASSNOTREG;
    return kind.open ? kind.open(texts, out) : E_NOTIMPL;
}

}  // namespace remote
}  // namespace orv::com
