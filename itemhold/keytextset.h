// CKeyTextSet: a set of key texts kept packed, for a run that notes a key per item of a large
// folder: the texts' UTF-8 bytes in one block (each after its length) and a table of their
// places in it (open addressing, at most half full), about the text's bytes plus 9 a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"

namespace itemhold {

class CKeyTextSet {
public:
    // Room for `count` keys without the table growing.
    void Reserve(std::size_t count);
    void Insert(const CString& key);
    bool Contains(const CString& key) const;
    std::size_t GetSize() const { return m_count; }
    // Empties the set and gives its memory back.
    void RemoveAll();
    std::size_t HeldBytes() const { return m_bytes.capacity() + m_slots.capacity() * sizeof(std::uint32_t); }

private:
    static std::string Utf8Of(const CString& key);
    static std::size_t HashOf(std::string_view text);
    std::string_view TextAt(std::uint32_t place) const;
    // The slot of `text`: where it is, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view text, std::size_t hash) const;
    void Grow(std::size_t slots);

    std::vector<BYTE> m_bytes;
    // Each slot: 0 for none, else one more than the place of a text's length in m_bytes.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_count = 0;
};

}  // namespace itemhold
