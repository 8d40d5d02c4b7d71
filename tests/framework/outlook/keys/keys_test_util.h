// Helpers of the key cache and key storage tests: a file's bytes, and the keys and texts that a
// key cache holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/outlook/keycache.h"

namespace keytest {

using Bytes = std::vector<BYTE>;

inline Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One item's keys as a cache holds them.
struct Key {
    std::wstring names, values, subject;
    bool operator==(const Key&) const = default;
};
using Keys = std::map<std::wstring, Key>;
using Texts = std::map<std::wstring, std::wstring>;

inline Keys KeysOf(const CMapEntry2KeyCache& cache) {
    Keys keys;
    for (auto* p = cache.PGetFirstAssoc(); p != nullptr; p = cache.PGetNextAssoc(p))
        keys[p->key.str()] = Key{p->value.m_strKeyNames.str(), p->value.m_strKeyValues.str(), p->value.m_strSubject.str()};
    return keys;
}

inline Texts TextsOf(const CMapEntry2KeyCache& cache) {
    Texts texts;
    for (auto* p = cache.m_textMap.PGetFirstAssoc(); p != nullptr; p = cache.m_textMap.PGetNextAssoc(p))
        texts[p->key.str()] = p->value.str();
    return texts;
}

}  // namespace keytest
