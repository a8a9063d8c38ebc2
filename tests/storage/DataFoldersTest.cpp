// The program's folders: where they are, which get created, which start empty.
#include "framework/Win32.h"
#include "storage/DataFolders.h"
#include "tests/support/RawFiles.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr wchar_t kApp[] = L"EbxStorageTest";

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    PWSTR text = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &text))) path = text;
    ::CoTaskMemFree(text);
    return path;
}

std::wstring TempPathWithoutSlash() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp, length ? length - 1 : 0);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Leaves files in a folder to see whether PrepareFolders empties it.
void Litter(const std::wstring& folder) {
    ::CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(folder + L"\\left.tmp", {1}));
    ASSERT_TRUE(WriteBytes(folder + L"\\sub\\left.tmp", {1}));
}

// Changes an environment variable for one test and puts it back afterwards.
class EnvironmentOverride {
public:
    EnvironmentOverride(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
        if (length > 0 && length < 32768) old_ = std::wstring(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(PrepareFolders, ResolvesAndCreatesTheFolders) {
    const std::wstring programData = KnownFolderPath(FOLDERID_ProgramData);
    const std::wstring temp = TempPathWithoutSlash() + L"\\Korvath\\" + kApp;
    ASSERT_FALSE(programData.empty());
    Litter(temp);

    PrepareFolders(kApp);

    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring exePath = exe;
    EXPECT_EQ(ModuleFolder, exePath.substr(0, exePath.rfind(L'\\')));
    EXPECT_EQ(DataFolder, programData + L"\\Korvath\\" + kApp);
    EXPECT_EQ(TempFolder, temp);
    EXPECT_TRUE(IsFolder(DataFolder));
    EXPECT_TRUE(IsFolder(programData + L"\\Korvath\\Database"));
    EXPECT_TRUE(IsFolder(KnownFolderPath(FOLDERID_ProgramFilesCommon) + L"\\Korvath"));
    EXPECT_TRUE(IsFolder(TempFolder));
    EXPECT_TRUE(FilesIn(TempFolder).empty());
}

TEST(PrepareFolders, WithoutAnApplicationNameStopsAtTheCompanyFolder) {
    const std::wstring temp = TempPathWithoutSlash() + L"\\Korvath";
    ::CreateDirectoryW(temp.c_str(), nullptr);
    const std::wstring kept = temp + L"\\kept-by-storage-test.tmp";
    ASSERT_TRUE(WriteBytes(kept, {1}));

    PrepareFolders(L"");

    EXPECT_EQ(DataFolder, KnownFolderPath(FOLDERID_ProgramData) + L"\\Korvath");
    EXPECT_EQ(TempFolder, temp);
    EXPECT_TRUE(FileExists(kept)) << "the shared company folder is not emptied";
    ::DeleteFileW(kept.c_str());
}

TEST(PrepareFolders, WithoutATemporaryPathUsesTheDataFolder) {
    PrepareFolders(kApp);
    const std::wstring fallback = DataFolder + L"\\Temp";
    Litter(fallback);
    {
        const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
        EnvironmentOverride tmp(L"TMP", tooLong);
        EnvironmentOverride tempVar(L"TEMP", tooLong);
        PrepareFolders(kApp);
    }
    EXPECT_EQ(TempFolder, fallback);
    EXPECT_TRUE(FileExists(fallback + L"\\left.tmp")) << "the fallback folder is not emptied";
}

}  // namespace
