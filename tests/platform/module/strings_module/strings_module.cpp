// A small module for the resource tests: loads strings through its own module part.
#include <cwchar>

#include "module/module.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

// The text of `id` copied to `buffer`, or -1 when the module has none.
TEST_EXPORT int TestModuleLoad(UINT id, wchar_t* buffer, int size) {
    CString s(L"unchanged");
    if (!s.LoadString(id)) return s == L"unchanged" ? -1 : -2;
    std::wcsncpy(buffer, s, static_cast<std::size_t>(size));
    return s.GetLength();
}

TEST_EXPORT HINSTANCE TestModuleHandle() { return orv::ThisModuleHandle(); }
TEST_EXPORT HINSTANCE TestModuleResourceHandle() { return AfxGetResourceHandle(); }
