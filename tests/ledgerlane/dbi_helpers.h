// Helpers of the DBInterface tests: a Connect as the connection module makes it, and the text
// of every run log in a directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "com/bstr.h"
#include "ledgerlane/interfaces.h"

namespace dbitest {

// SetOutlookUser (Jane Roe, jane@example.com), then Connect to the folder.
inline HRESULT ConnectAsJane(IDBInterface* object, IDispatch* folder) {
    BSTR user = SysAllocString(L"Jane Roe");
    BSTR email = SysAllocString(L"jane@example.com");
    object->SetOutlookUser(&user, &email);
    SysFreeString(user);
    SysFreeString(email);
    return object->Connect(folder);
}

// The bytes of a file.
inline std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run logs of a directory, one after the other.
inline std::string LogDirectoryText(const std::filesystem::path& directory) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) all += FileText(entry.path());
    return all;
}

}  // namespace dbitest
