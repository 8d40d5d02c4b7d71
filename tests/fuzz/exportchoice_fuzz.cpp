// The stored column choice of the export dialog: the order value and its "_Selected"
// positions read against a control's columns. Input: the columns (tab-joined), the order and
// the positions, separated by NUL bytes. A kept order is always the columns rearranged, and
// every position lies within it, once.
#include <cstdlib>
#include <set>
#include <string>

#include "base/collections.h"
#include "framework/controls/exportfiledlg.h"
#include "framework/core/strhelpers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    orvfuzz::Input in{data, size};
    const std::string columns(in.Part()), order(in.Part()), selected(in.Rest());
    CStringArray defaults;
    const std::wstring wideColumns = orv::Utf8ToWide(columns);
    if (!wideColumns.empty()) SplitString(wideColumns.c_str(), defaults, L"\t");
    CStringArray lastOrder;
    CUIntArray positions;
    const BOOL kept = CExportFileDlg::ParseColumnChoice(orv::Utf8ToWide(order).c_str(),
                                                        orv::Utf8ToWide(selected).c_str(), defaults, lastOrder,
                                                        positions);
    if (!kept && (lastOrder.GetSize() != 0 || positions.GetSize() != 0)) std::abort();
    if (kept && lastOrder.GetSize() != defaults.GetSize()) std::abort();
    std::set<UINT> seen;
    for (INT_PTR i = 0; i < positions.GetSize(); ++i)
        if (positions[i] >= static_cast<UINT>(lastOrder.GetSize()) || !seen.insert(positions[i]).second) std::abort();
    return 0;
}
