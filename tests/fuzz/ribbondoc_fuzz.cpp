// A ribbon document from outside bytes (UTF-8) read as the add-in host reads GetCustomUI's
// answer: nothing may crash or leak; an accepted document has unique, non-empty control ids
// and each control's enclosing control comes before it.
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "host/ribbondoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::wstring xml = orvfuzz::WideText(data, size);
    orv::host::RibbonDocument doc;
    orv::host::RibbonError error;
    if (!orv::host::ReadRibbonDocument(xml, doc, error)) {
        if (error.reason.empty() || !doc.controls.empty()) std::abort();
        return 0;
    }
    std::set<std::wstring> ids;
    for (std::size_t i = 0; i < doc.controls.size(); ++i) {
        const auto& c = doc.controls[i];
        if (c.id.empty() || !ids.insert(c.id).second) std::abort();
        if (c.parent >= static_cast<int>(i)) std::abort();
        if (doc.Find(c.id) != static_cast<int>(i)) std::abort();
    }
    return 0;
}
