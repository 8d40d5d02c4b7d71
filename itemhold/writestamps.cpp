// CWriteStamps: see writestamps.h.
#include "itemhold/writestamps.h"

#include "framework/outlook/mapiinit.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace itemhold {

void CWriteStamps::Note(IMessage* message) {
    if (!message) return;
    SizedSPropTagArray(2, tags) = {2, {PR_ENTRYID, PR_LAST_MODIFICATION_TIME}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    if (FAILED(message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values)) || !values) return;
    if (count == 2 && values[0].ulPropTag == PR_ENTRYID && values[1].ulPropTag == PR_LAST_MODIFICATION_TIME) {
        CString entryId;
        if (EntryIDToHex(values[0].Value.bin.cb, values[0].Value.bin.lpb, entryId) && !entryId.IsEmpty()) {
            const FILETIME& time = values[1].Value.ft;
            m_stamps[std::wstring(entryId.GetString())] =
                (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        }
    }
    MAPIFreeBuffer(values);
}

void CWriteStamps::GetAll(CStringArray& entryIds, CStringArray& stamps) const {
    entryIds.RemoveAll();
    stamps.RemoveAll();
    for (const auto& [entryId, time] : m_stamps) {
        CString stamp;
        stamp.Format(L"%llu", static_cast<unsigned long long>(time));
        entryIds.Add(CString(entryId.c_str()));
        stamps.Add(stamp);
    }
}

}  // namespace itemhold
