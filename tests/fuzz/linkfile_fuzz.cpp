// The link settings file read from outside bytes: the first byte chooses a folder link's or an
// attachment table's page (bit 0) and which targets the page passes (bits 1 to 3); the rest is
// the file. Nothing may crash or leak; flags read back as 0 or 1; the key storage type stays 0
// or 1 (nobody answers the questions, so nothing changes); the result is never negative.
#include <cstdlib>
#include <string>

#include "framework/core/linkadvanced.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "fuzz_support.h"
#include "ledgerlane/linkfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint8_t mode = data[0];
    const std::string path = orvfuzz::InputInHome("fuzz.ini", data + 1, size - 1);
    COutlookFieldLinkArray fields;
    fields.SetLink(L"FullName", L"3", L"");
    fields.SetLink(L"Birthday", L"6", L"");
    CDBFieldLinkArray columns;
    columns.SetLink(L"name", L"12", L"50", L"", L"");
    columns.SetLink(L"id", L"4", L"0", L"", L"");
    CString where, options, insert, update, remove, start, end;
    int forUpdates = 0, forDeletes = 0;
    CLinkAdvancedParams advanced;
    CToolbarButtonsParams toolbar;
    CAttachmentExtractionParams extraction;
    CStringArray errors;
    CLinkFile file;
    const CString wide(orv::Utf8ToWide(path).c_str());
    if (!file.Open(wide, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) std::abort();
    const int applied = file.ReadLinkSettings(mode & 1, &fields, &columns, where, forUpdates, forDeletes, options, insert,
                                              update, remove, start, end, (mode & 2) ? &advanced : nullptr,
                                              (mode & 4) ? &toolbar : nullptr, errors,
                                              (mode & 8) ? &extraction : nullptr);
    if (applied < 0) std::abort();
    if (applied == 0 && errors.GetSize() == 0) std::abort();  // nothing applied is always said
    for (int flag : {forUpdates, forDeletes, toolbar.m_disableLoadAll, toolbar.m_disableLoadItem,
                     toolbar.m_disableStoreAll, toolbar.m_disableStoreItem, extraction.m_enabled,
                     extraction.m_deleteExtractedFiles, static_cast<int>(advanced.m_detection.m_enabled)})
        if (flag != 0 && flag != 1) std::abort();
    if (advanced.m_primKeyStoreType != 0 || LeadingNumber(advanced.m_detection.m_seconds) < 1) std::abort();
    if ((mode & 1) && (!start.IsEmpty() || !end.IsEmpty())) std::abort();
    return 0;
}
