// The field-link writes of a database text into an item: the links the item module builds for
// a default folder of the emulated store (every field of the catalogue of its item type, with
// the value lists of the module's string table), one of them chosen by the input, given a
// column type and the UTC flag, and its text written into a new item of that folder (never
// saved). Nothing may crash or leak; a write that fails raises the conversion error, a
// framework exception or a COM error; a recurrence text that cannot be written leaves the
// appointment without a recurrence.
//   byte 0: the folder (contacts, tasks, calendar, inbox, notes, journal; 0x80: the link of the
//   recurrence text, of the calendar or the tasks), byte 1: the link, byte 2: the column type
//   (bit 7: UTC values), byte 3: bit 0: compare first; then the text.
#include <cstdlib>
#include <vector>

#include "base/exceptions.h"
#include "base/textconv.h"
#include "com/comerror.h"
#include "fuzz_outlook.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"

namespace {

const LONG kFolders[] = {10, 13, 9, 6, 12, 11};
constexpr size_t kFolderCount = sizeof kFolders / sizeof kFolders[0];

struct Folder {
    IDispatch* folder = nullptr;
    IDispatch* items = nullptr;
    itemhold::CDB_FieldLinkArray* links = nullptr;
    itemhold::CDB_FieldLink* recurrence = nullptr;
};

Folder g_folders[kFolderCount];

bool IsRecurrence(itemhold::CDB_FieldLink* link) {
    const itemhold::CStandardField* field = itemhold::FindStandardField(static_cast<UINT>(link->m_fieldId));
    return field && field->kind == itemhold::EStandardValue::Recurrence;
}

bool IsRecurring(IDispatch* item) {
    _variant_t out;
    if (FAILED(orvfuzz::Invoke(item, L"IsRecurring", DISPATCH_PROPERTYGET, {}, &out))) return false;
    return out.vt == VT_BOOL && out.boolVal != VARIANT_FALSE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::OutlookWorld& world = orvfuzz::StartOutlook();
    for (size_t i = 0; i < kFolderCount; ++i) {
        Folder& f = g_folders[i];
        f.folder = orvfuzz::DefaultFolder(world, kFolders[i]);
        f.items = orvfuzz::Object(f.folder, L"Items");
        if (!f.items) std::abort();
        f.links = new itemhold::CDB_FieldLinkArray(&world.session);
        f.links->SetFolderID(orvfuzz::Text(f.folder, L"EntryID").c_str());
        CString error;
        if (!f.links->LoadLinks(L"Orders", L"Contacts", error, orvfuzz::Typed(f.folder), FALSE) ||
            f.links->GetSize() == 0)
            std::abort();
        for (INT_PTR n = 0; n < f.links->GetSize(); ++n)
            if (IsRecurrence(f.links->GetLink(n))) f.recurrence = f.links->GetLink(n);
    }
    if (!g_folders[1].recurrence || !g_folders[2].recurrence) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 2048) return 0;
    static const int kSqlTypes[] = {12, 1, -1, -9, -10, 4, 5, -6, -5, 2, 3, 6, 8, -7, 91, 92, 93, 9, 10, 11, -2, -4};
    orvfuzz::Input in{data, size};
    const uint8_t choice = in.Byte();
    const uint8_t linkByte = in.Byte();
    const uint8_t typeByte = in.Byte();
    const uint8_t flags = in.Byte();
    const std::wstring text = orvfuzz::WideText(data + in.pos, size - in.pos);

    Folder& folder = (choice & 0x80) ? g_folders[(choice & 1) ? 1 : 2] : g_folders[choice % kFolderCount];
    itemhold::CDB_FieldLink* link =
        (choice & 0x80) ? folder.recurrence : folder.links->GetLink(linkByte % folder.links->GetSize());
    const int savedType = link->m_sqlType, savedUtc = link->m_utcValues;
    link->m_sqlType = kSqlTypes[(typeByte & 0x7F) % (sizeof kSqlTypes / sizeof kSqlTypes[0])];
    link->m_utcValues = (typeByte & 0x80) ? 1 : 0;

    IDispatch* item = orvfuzz::Object(folder.items, L"Add");
    if (!item) std::abort();
    const bool recurrence = IsRecurrence(link);
    {
        itemhold::COutlookItemWrapper wrapper(&orvfuzz::StartOutlook().session);
        item->AddRef();
        wrapper.AttachDispatch(item);
        bool failed = false;
        try {
            (void)link->SetItemValue(CString(text.c_str(), static_cast<int>(text.size())), &wrapper, flags & 1);
        } catch (CException* e) {
            e->Delete();
            failed = true;
        } catch (const _com_error&) {
            failed = true;
        }
        if (recurrence && failed && IsRecurring(item)) std::abort();
    }
    item->Release();
    link->m_sqlType = savedType;
    link->m_utcValues = savedUtc;
    link->m_warnings.RemoveAll();
    return 0;
}
