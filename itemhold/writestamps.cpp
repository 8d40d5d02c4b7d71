// CWriteStamps: see writestamps.h.
//
// A record: the entry id as packedids::PutId writes it against the entry id of the record
// before it, then the time's difference from that record's time (zigzag: the sign in the low
// bit) as a variable-length number.
#include "itemhold/writestamps.h"

#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/outlook/mapiinit.h"
#include "itemhold/entryidlist.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "time/systime.h"

namespace itemhold {

ULONGLONG MessageModificationTime(IMessage* message) {
    LPSPropValue value = nullptr;
    ULONGLONG time = 0;
    if (message && SUCCEEDED(HrGetOneProp(message, PR_LAST_MODIFICATION_TIME, &value)) && value &&
        value->ulPropTag == PR_LAST_MODIFICATION_TIME)
        time = (static_cast<ULONGLONG>(value->Value.ft.dwHighDateTime) << 32) | value->Value.ft.dwLowDateTime;
    MAPIFreeBuffer(value);
    return time;
}

CString ModificationStampText(ULONGLONG time) {
    if (time == 0) return CString();
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&ft, &st)) return CString();
    CString text;
    text.Format(L"%04u-%02u-%02u %02u:%02u:%02u.%03uZ", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                st.wMilliseconds);
    return text;
}

BOOL IsModificationStampText(const CString& text) {
    static const wchar_t kForm[] = L"0000-00-00 00:00:00.000Z";
    if (text.GetLength() != static_cast<int>(std::size(kForm)) - 1) return FALSE;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (kForm[i] == L'0' ? (c < L'0' || c > L'9') : c != kForm[i]) return FALSE;
    }
    return TRUE;
}

ULONGLONG CurrentFileTime() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void CWriteStamps::Note(IMessage* message) {
    if (!message) return;
    SizedSPropTagArray(2, tags) = {2, {PR_ENTRYID, PR_LAST_MODIFICATION_TIME}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    if (FAILED(message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values)) || !values) return;
    if (count == 2 && values[0].ulPropTag == PR_ENTRYID && values[1].ulPropTag == PR_LAST_MODIFICATION_TIME &&
        values[0].Value.bin.cb > 0 && values[0].Value.bin.lpb) {
        const FILETIME& time = values[1].Value.ft;
        Note(values[0].Value.bin.lpb, values[0].Value.bin.cb,
             (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    }
    MAPIFreeBuffer(values);
}

void CWriteStamps::NoteChangedElsewhere(IMessage* message) {
    LPSPropValue value = nullptr;
    if (message && SUCCEEDED(HrGetOneProp(message, PR_ENTRYID, &value)) && value && value->Value.bin.cb > 0) {
        CString text;
        if (EntryIDToHex(value->Value.bin.cb, value->Value.bin.lpb, text))
            m_changedElsewhere.insert(std::wstring(text.GetString()));
    }
    MAPIFreeBuffer(value);
}

void CWriteStamps::Note(const BYTE* entryId, std::size_t n, ULONGLONG time) {
    if (!entryId || n == 0) return;
    std::vector<BYTE> id(entryId, entryId + n);
    if (m_records > 0 && id == m_lastId) {
        // The item saved last, saved again: its record takes the new time.
        m_bytes.resize(m_lastAt);
    } else {
        m_beforeLastId.swap(m_lastId);
        m_beforeLastTime = m_lastTime;
        m_lastAt = m_bytes.size();
        ++m_records;
    }
    PutRecord(id, time);
    m_lastId.swap(id);
    m_lastTime = time;
}

void CWriteStamps::PutRecord(const std::vector<BYTE>& id, ULONGLONG time) {
    packedids::PutId(m_bytes, id.data(), id.size(), m_beforeLastId);
    const ULONGLONG step = time - m_beforeLastTime;
    // Zigzag: a time earlier than the one before costs no more than a later one.
    const ULONGLONG zigzag = (step << 1) ^ (static_cast<ULONGLONG>(static_cast<long long>(step) >> 63));
    packedids::PutNumber(m_bytes, static_cast<std::size_t>(zigzag));
}

void CWriteStamps::RemoveAll() {
    std::vector<BYTE>().swap(m_bytes);
    std::vector<BYTE>().swap(m_lastId);
    std::vector<BYTE>().swap(m_beforeLastId);
    m_records = 0;
    m_lastAt = 0;
    m_lastTime = m_beforeLastTime = 0;
    m_changedElsewhere.clear();
}

void CWriteStamps::GetAll(CStringArray& entryIds, CStringArray& stamps) const {
    entryIds.RemoveAll();
    stamps.RemoveAll();
    std::vector<std::pair<CString, ULONGLONG>> saves;
    std::unordered_map<std::wstring, std::size_t> seen;
    std::vector<BYTE> id;
    ULONGLONG time = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_records; ++i) {
        packedids::GetId(m_bytes, at, id);
        const auto zigzag = static_cast<ULONGLONG>(packedids::GetNumber(m_bytes, at));
        time += (zigzag >> 1) ^ (~(zigzag & 1) + 1);
        CString text;
        if (!EntryIDToHex(static_cast<ULONG>(id.size()), id.data(), text)) continue;
        const auto [where, first] = seen.emplace(std::wstring(text.GetString()), saves.size());
        if (first)
            saves.emplace_back(text, time);
        else
            saves[where->second].second = time;
    }
    for (const std::wstring& id : m_changedElsewhere) {
        const auto [where, first] = seen.emplace(id, saves.size());
        if (first)
            saves.emplace_back(CString(id.c_str()), 0);
        else
            saves[where->second].second = 0;
    }
    for (const auto& [text, last] : saves) {
        CString stamp;
        stamp.Format(L"%llu", static_cast<unsigned long long>(last));
        entryIds.Add(text);
        stamps.Add(stamp);
    }
}

}  // namespace itemhold
