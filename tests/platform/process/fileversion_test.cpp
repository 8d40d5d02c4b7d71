// Version resources: every module of the build reads back the project's one version and its
// strings; damaged or missing resources fail clearly; the operating system's version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/fileversion.h"
#include "support/test_env.h"

namespace fileversion_test {

// The version data of a file, read as a caller does; empty with the error on failure.
std::vector<BYTE> ReadVersionData(const std::wstring& file, DWORD& error) {
    DWORD handle = 1;
    SetLastError(0);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    error = GetLastError();
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    EXPECT_TRUE(GetFileVersionInfoW(file.c_str(), handle, size, data.data()));
    error = 0;
    return data;
}

std::wstring StringValue(const std::vector<BYTE>& data, const wchar_t* name) {
    LPVOID translationPtr = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translationPtr, &length) || length < 4)
        return L"<no translation>";
    DWORD translation;
    std::memcpy(&translation, translationPtr, 4);
    wchar_t path[256];
    swprintf(path, 256, L"\\StringFileInfo\\%04x%04x\\%ls", translation & 0xFFFF, translation >> 16, name);
    LPVOID value = nullptr;
    if (!VerQueryValueW(data.data(), path, &value, &length)) return L"<missing>";
    EXPECT_EQ(std::wcslen(static_cast<const wchar_t*>(value)) + 1, length);
    return static_cast<const wchar_t*>(value);
}

TEST(FileVersionInfo, EveryModuleReadsBackTheProjectVersion) {
    const std::filesystem::path bin = ORV_MODULE_DIR;
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    ASSERT_EQ(std::sscanf(ORV_PROJECT_VERSION, "%u.%u.%u.%u", &major, &minor, &build, &revision), 4);
    const struct {
        const char* file;
        const wchar_t* name;
        DWORD type;
    } modules[] = {
        {"libLedgerlane.so", L"Ledgerlane", VFT_DLL}, {"libHookwell.so", L"Hookwell", VFT_DLL},
        {"libItemhold.so", L"Itemhold", VFT_DLL},     {"libOrvantisSync.so", L"OrvantisSync", VFT_DLL},
        {"Pivotrelay", L"Pivotrelay", VFT_APP},
    };
    for (const auto& m : modules) {
        SCOPED_TRACE(m.file);
        DWORD error = 0;
        const std::vector<BYTE> data = ReadVersionData(orv::Utf8ToWide((bin / m.file).string()), error);
        ASSERT_FALSE(data.empty()) << "error " << error;
        LPVOID fixedPtr = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &fixedPtr, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, fixedPtr, sizeof fixed);
        EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed.dwFileVersionMS, (major << 16) | minor);
        EXPECT_EQ(fixed.dwFileVersionLS, (build << 16) | revision);
        EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
        EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
        EXPECT_EQ(fixed.dwFileType, m.type);
        EXPECT_EQ(StringValue(data, L"FileVersion"), orv::Utf8ToWide(ORV_PROJECT_VERSION));
        EXPECT_EQ(StringValue(data, L"productversion"), orv::Utf8ToWide(ORV_PROJECT_VERSION)) << "any case";
        EXPECT_EQ(StringValue(data, L"CompanyName"), L"Orvantis");
        EXPECT_EQ(StringValue(data, L"ProductName"), L"Orvantis");
        EXPECT_EQ(StringValue(data, L"FileDescription"), m.name);
        EXPECT_EQ(StringValue(data, L"Comments"), L"<missing>");
        if (m.type == VFT_DLL) {
            // A bare module name is found beside the platform library, as a loaded module would be.
            const std::vector<BYTE> byName = ReadVersionData(std::wstring(m.name) + L".dll", error);
            EXPECT_EQ(byName, data) << "error " << error;
        }
    }
}

// A module file with the given version resource text (none when `text` is null).
std::wstring ModuleWithVersionText(const orvtest::TempDir& dir, const char* name, const char* text) {
    const std::filesystem::path file = dir.path() / (std::string("lib") + name + ".so");
    std::ofstream(file) << "module";
    if (text) {
        std::filesystem::create_directories(dir.path() / (std::string(name) + ".res"));
        std::ofstream(dir.path() / (std::string(name) + ".res") / "version.txt", std::ios::binary) << text;
    }
    return orv::Utf8ToWide(file.string());
}

TEST(FileVersionInfo, DamagedOrMissingResourcesFailWithAClearError) {
    orvtest::TempDir dir("fileversion");
    const char* good = "FileVersion\t1.2.3.4\nProductVersion\t5.6.7.8\nTranslation\t0409 04b0\n";
    const struct {
        const char* name;
        const char* text;  // null: no version resource at all
        DWORD error;
    } cases[] = {
        {"NoResource", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"Empty", "", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"NoFileVersion", "ProductVersion\t1.0.0.0\nTranslation\t0409 04b0\n", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"NoTranslation", "FileVersion\t1.0.0.0\nProductVersion\t1.0.0.0\n", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"ThreeParts", "FileVersion\t1.0.0\nProductVersion\t1.0.0.0\nTranslation\t0409 04b0\n",
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"PartTooLarge", "FileVersion\t1.65536.0.0\nProductVersion\t1.0.0.0\nTranslation\t0409 04b0\n",
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"BadTranslation", "FileVersion\t1.0.0.0\nProductVersion\t1.0.0.0\nTranslation\t409 4b0\n",
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"NoTab", "FileVersion 1.0.0.0\n", ERROR_RESOURCE_DATA_NOT_FOUND},
        {"Twice", "FileVersion\t1.0.0.0\nProductVersion\t1.0.0.0\nTranslation\t0409 04b0\nfileversion\t2.0.0.0\n",
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"BadUtf8", "FileVersion\t1.0.0.0\nProductVersion\t1.0.0.0\nTranslation\t0409 04b0\nCompanyName\t\xff\n",
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"Good", good, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD error = 0;
        const std::vector<BYTE> data = ReadVersionData(ModuleWithVersionText(dir, c.name, c.text), error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(data.empty(), c.error != 0);
    }
    DWORD error = 0;
    EXPECT_TRUE(ReadVersionData(orv::Utf8ToWide((dir.path() / "libAbsent.so").string()), error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    const std::wstring goodFile = ModuleWithVersionText(dir, "Small", good);
    std::wstring backslashed = goodFile;
    std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
    EXPECT_FALSE(ReadVersionData(backslashed, error).empty()) << "a path with backslashes, error " << error;
    BYTE small[8];
    EXPECT_FALSE(GetFileVersionInfoW(goodFile.c_str(), 0, sizeof small, small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FileVersionInfo, QueriesOutsideTheDataAnswerNothing) {
    std::vector<BYTE> data;
    std::string error;
    ASSERT_TRUE(orv::BuildVersionData("\xEF\xBB\xBF# comment\r\n\r\nFileVersion\t1.2.3.4\r\nProductVersion\t5.6.7.8\r\n"
                                      "Translation\t0407 04e4\r\nCompanyName\tFirma \xC3\x9F\r\n",
                                      false, data, error))
        << error;
    EXPECT_EQ(StringValue(data, L"CompanyName"), L"Firma \u00DF");
    LPVOID value = nullptr;
    UINT length = 0;
    const wchar_t* refused[] = {
        L"\\StringFileInfo\\040904b0\\CompanyName",  // another translation
        L"\\StringFileInfo\\040704e4\\",             // no name
        L"\\StringFileInfo\\040704e4",               // no name and no separator
        L"\\VarFileInfo",                            // a block, not a value
        L"",
    };
    for (const wchar_t* query : refused) EXPECT_FALSE(VerQueryValueW(data.data(), query, &value, &length)) << query;
    const BYTE notVersionData[64] = {1, 2, 3};
    EXPECT_FALSE(VerQueryValueW(notVersionData, L"\\", &value, &length));
    EXPECT_FALSE(VerQueryValueW(nullptr, L"\\", &value, &length));
    // A string count that claims more than the data holds stops at its end.
    std::vector<BYTE> cut = data;
    const DWORD many = 1000;
    std::memcpy(cut.data() + 8 + sizeof(VS_FIXEDFILEINFO) + 4, &many, 4);
    EXPECT_FALSE(VerQueryValueW(cut.data(), L"\\StringFileInfo\\040704e4\\Missing", &value, &length));
}

TEST(GetVersionEx, AnswersForEitherStructureSizeOnly) {
    const struct {
        DWORD size;
        BOOL ok;
    } cases[] = {
        {sizeof(OSVERSIONINFOW), TRUE},
        {sizeof(OSVERSIONINFOEXW), TRUE},
        {0, FALSE},
        {sizeof(OSVERSIONINFOW) - 1, FALSE},
    };
    for (const auto& c : cases) {
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = c.size;
        EXPECT_EQ(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)), c.ok) << c.size;
        if (!c.ok) continue;
        EXPECT_EQ(info.dwOSVersionInfoSize, c.size);
        EXPECT_GE(info.dwMajorVersion, 6u);
        EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    }
}

}  // namespace fileversion_test
