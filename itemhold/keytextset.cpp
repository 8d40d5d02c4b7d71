// CKeyTextSet: see keytextset.h.
#include "itemhold/keytextset.h"

#include <functional>
#include <stdexcept>

#include "base/textconv.h"
#include "itemhold/entryidlist.h"

namespace itemhold {

std::string CKeyTextSet::Utf8Of(const CString& key) {
    return orv::WideToUtf8(std::wstring_view(key.GetString(), static_cast<std::size_t>(key.GetLength())));
}

std::size_t CKeyTextSet::HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::string_view CKeyTextSet::TextAt(std::uint32_t place) const {
    std::size_t at = place;
    const std::size_t n = packedids::GetNumber(m_bytes, at);
    return std::string_view(reinterpret_cast<const char*>(m_bytes.data() + at), n);
}

std::size_t CKeyTextSet::SlotOf(std::string_view text, std::size_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_slots[slot];
        if (held == 0 || TextAt(held - 1) == text) return slot;
    }
}

void CKeyTextSet::Grow(std::size_t slots) {
    std::vector<std::uint32_t> old;
    old.swap(m_slots);
    m_slots.assign(slots, 0);
    for (const std::uint32_t held : old) {
        if (held == 0) continue;
        const std::string_view text = TextAt(held - 1);
        m_slots[SlotOf(text, HashOf(text))] = held;
    }
}

void CKeyTextSet::Reserve(std::size_t count) {
    std::size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    if (slots > m_slots.size()) Grow(slots);
}

void CKeyTextSet::Insert(const CString& key) {
    const std::string text = Utf8Of(key);
    if ((m_count + 1) * 2 > m_slots.size()) Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    const std::size_t slot = SlotOf(text, HashOf(text));
    if (m_slots[slot] != 0) return;
    const std::size_t place = m_bytes.size();
    if (place >= 0xFFFFFFFFu) throw std::length_error("key text set");
    packedids::PutNumber(m_bytes, text.size());
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_slots[slot] = static_cast<std::uint32_t>(place + 1);
    ++m_count;
}

bool CKeyTextSet::Contains(const CString& key) const {
    if (m_count == 0) return false;
    const std::string text = Utf8Of(key);
    return m_slots[SlotOf(text, HashOf(text))] != 0;
}

void CKeyTextSet::RemoveAll() {
    std::vector<BYTE>().swap(m_bytes);
    std::vector<std::uint32_t>().swap(m_slots);
    m_count = 0;
}

}  // namespace itemhold
