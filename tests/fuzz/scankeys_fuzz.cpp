// The scan cache and the items' stored key texts: the item module's key array reads a scan-cache
// file (<temporary directory><folder entry id>.ov and its "T" companion) taken from the input,
// takes the key columns from its first entry, then enters every item of the file and the
// input's own key under their key texts (names and values split by TAB). A key entered without
// duplicates is found again by its names and values, in any order of the key columns; the key
// cache gives an item's texts back as they were entered; the "not stored yet" mark comes off as
// it went on; a folder entry id that is not hex text never becomes a file name.
//   byte 0: flags (bit 0: no companion; bit 1: allow duplicates; bit 2: the key names marked
//   "not stored yet"; bit 3: names and values in reverse order), bytes 1-2 and 3-4: the lengths
//   of the file and of its companion, the file, the companion, then the folder entry id, the
//   key names and the key values, each ended by NUL.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "afx/winapp.h"
#include "base/textconv.h"
#include "framework/core/strhelpers.h"
#include "fuzz_support.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"
#include "ui/msgbox.h"

namespace {

itemhold::CItemholdApp* g_app = nullptr;
const wchar_t kFolder[] = L"00AB12CD";

std::string Native(const CString& path) { return orv::WideToUtf8(path.GetString()); }

void Split(const CString& text, CStringArray& items) { ::SplitString(text, items, L"\t"); }

void Reverse(CStringArray& items) {
    for (INT_PTR i = 0, j = items.GetSize() - 1; i < j; ++i, --j) {
        const CString t = items[i];
        items[i] = items[j];
        items[j] = t;
    }
}

// Enters one item's key and checks what the array then answers for it.
void EnterKey(itemhold::CPrimKeyArray& keys, const CString& storedNames, const CString& storedValues,
              const CString& storedID, uint8_t flags) {
    // The texts as the array takes them (up to a NUL a stored text may hold).
    const CString names(storedNames.GetString()), values(storedValues.GetString()), entryID(storedID.GetString());
    const BOOL allowDuplicates = (flags & 2) != 0;
    const BOOL added = keys.AddKey(names, values, entryID, allowDuplicates, FALSE);
    if (!added && allowDuplicates) std::abort();
    if (!added) return;
    CString cachedNames, cachedValues;
    if (!keys.LookupKeys(entryID, cachedNames, cachedValues) || cachedNames != names || cachedValues != values)
        std::abort();
    if (allowDuplicates) return;
    // Entered under its own key text: a row of these names and values finds this item.
    CStringArray nameList, valueList;
    Split(names, nameList);
    Split(values, valueList);
    if (flags & 8) {
        Reverse(nameList);
        Reverse(valueList);
    }
    const CStringArray namesBefore = [&] {
        CStringArray copy;
        copy.Copy(nameList);
        return copy;
    }();
    itemhold::CPrimKeyRecord* record = keys.MakeKey(nameList, valueList);
    if (!record || record->EntryID() != entryID) std::abort();
    for (INT_PTR i = 0; i < nameList.GetSize(); ++i)
        if (nameList[i] != namesBefore[i]) std::abort();  // the row's arrays stay as they are
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    orv::MessageBoxSink::SetEcho(false);
    g_app = new itemhold::CItemholdApp();
    g_app->InitInstance();
    g_app->WriteProfileInt(L"Settings", L"ScanCache", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 8192) return 0;
    orvfuzz::Input in{data, size};
    const uint8_t flags = in.Byte();
    size_t fileSize = in.Byte();
    fileSize |= static_cast<size_t>(in.Byte()) << 8;
    size_t companionSize = in.Byte();
    companionSize |= static_cast<size_t>(in.Byte()) << 8;
    fileSize = std::min(fileSize, size - in.pos);
    const uint8_t* file = data + in.pos;
    in.pos += fileSize;
    companionSize = std::min(companionSize, size - in.pos);
    const uint8_t* companion = data + in.pos;
    in.pos += companionSize;
    const std::wstring folderID = orv::Utf8ToWide(in.Part());
    CString names(orv::Utf8ToWide(in.Part()).c_str());
    const CString values(orv::Utf8ToWide(in.Part()).c_str());

    // A folder entry id from outside becomes a file name only as hex text.
    const CString fuzzedName = itemhold::CPrimKeyArray::ScanCacheFileName(folderID.c_str());
    if (!fuzzedName.IsEmpty()) {
        const bool hex = !folderID.empty() && std::all_of(folderID.begin(), folderID.end(), [](wchar_t c) {
            return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        });
        if (!hex || fuzzedName.Right(static_cast<int>(folderID.size()) + 3) != CString((folderID + L".ov").c_str()))
            std::abort();
    }

    const CString path = itemhold::CPrimKeyArray::ScanCacheFileName(kFolder);
    if (path.IsEmpty()) std::abort();
    orvfuzz::WriteFile(Native(path), file, fileSize);
    const std::string companionPath = Native(path) + "T";
    std::remove(companionPath.c_str());
    if (!(flags & 1)) orvfuzz::WriteFile(companionPath, companion, companionSize);

    {
        itemhold::CPrimKeyArray keys(nullptr, nullptr, L"", kFolder);
        if (keys.GetScanCacheFile() != path) std::abort();
        // What the file gave, copied (the key cache changes as keys are entered).
        CStringArray ids, storedNames, storedValues;
        CMapEntry2KeyCache& cache = keys.GetKeyCache();
        for (auto* p = cache.PGetFirstAssoc(); p != nullptr && ids.GetSize() < 64; p = cache.PGetNextAssoc(p)) {
            ids.Add(p->key);
            storedNames.Add(p->value.m_strKeyNames);
            storedValues.Add(p->value.m_strKeyValues);
        }
        if (flags & 4) names = itemhold::MarkKeyNotStored(names);
        CString unmarked = names;
        const BOOL marked = itemhold::HasKeyNotStoredMark(names);
        if (itemhold::TakeKeyNotStoredMark(unmarked) != marked) std::abort();
        if ((flags & 4) && !marked) std::abort();
        CString again = itemhold::MarkKeyNotStored(unmarked);
        if (marked && again != names) std::abort();
        if (!itemhold::TakeKeyNotStoredMark(again) || again != unmarked) std::abort();

        keys.SetKeyNames(ids.GetSize() ? storedNames[0] : unmarked);
        keys.ExpectItems(static_cast<LONG>(ids.GetSize()) + 1);
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) EnterKey(keys, storedNames[i], storedValues[i], ids[i], flags);
        EnterKey(keys, unmarked, values, L"FFEE", flags);
    }
    // The array never writes the scan-cache file.
    std::ifstream back(Native(path), std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    if (kept != std::string(reinterpret_cast<const char*>(file), fileSize)) std::abort();
    return 0;
}
