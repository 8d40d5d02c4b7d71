// Helpers shared by the fuzz targets (tests/fuzz/*_fuzz.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/textconv.h"

namespace orvfuzz {

// The input as text (its bytes as UTF-8; invalid sequences as the converter reads them).
inline std::wstring WideText(const uint8_t* data, size_t size) {
    return orv::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Reads the input front to back; reads past its end give zeros.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    bool Empty() const { return pos >= size; }
    std::string_view Rest() {
        std::string_view r(reinterpret_cast<const char*>(data) + pos, size - pos);
        pos = size;
        return r;
    }
    // Text up to the next NUL byte (or the end).
    std::string_view Part() {
        size_t start = pos;
        while (pos < size && data[pos] != 0) ++pos;
        std::string_view r(reinterpret_cast<const char*>(data) + start, pos - start);
        if (pos < size) ++pos;
        return r;
    }
};

// Writes `size` bytes of `data` as the whole file at `path` (made or emptied first).
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the private home (UsePrivateHome) holding the input: its path.
inline std::string InputInHome(const char* name, const uint8_t* data, size_t size) {
    const std::string path = std::string(std::getenv("ORVANTIS_HOME")) + "/" + name;
    WriteFile(path, data, size);
    return path;
}

// A private home (registry hives, stores) and temp directory for the whole run, removed at exit.
inline void UsePrivateHome() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "orvfuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    static const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "tmp");
    setenv("ORVANTIS_HOME", (root / "home").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
}

}  // namespace orvfuzz
