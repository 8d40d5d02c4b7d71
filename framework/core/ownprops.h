// CMapOurProps: the set of the system's own item property names.
//
// A string-to-pointer map (17 buckets, entries in blocks of 10) holding the names of the
// named string properties that the system stores on each linked Outlook item,
// "HWPRIMNAMES" (key column names), "HWPRIMVALUES" (key values) and "HWLASTMODIFICATION"
// (last synchronised modification time), each with the value 1. A name is one of the
// system's own exactly when Lookup finds it. One set is built per module at load
// (g_ownPropertyNames, loadconsts.h); running out of memory there fails the load.
#pragma once

#include "base/collections.h"

class CMapOurProps : public CMapStringToPtr {
public:
    CMapOurProps();
    // Whether the name is one of the system's own property names (exact, case-sensitive).
    BOOL IsOwnProperty(LPCTSTR name) const;
};
