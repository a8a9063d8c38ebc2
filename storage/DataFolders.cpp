#include "storage/DataFolders.h"

#include "framework/Handles.h"
#include "framework/Win32.h"
#include "storage/FileOperations.h"

std::wstring ModuleFolder;
std::wstring DataFolder;
std::wstring TempFolder;

namespace {

constexpr wchar_t kCompanyFolder[] = L"\\Korvath";
constexpr wchar_t kDatabaseFolder[] = L"\\Database";
constexpr wchar_t kTempSubfolder[] = L"\\Temp";
constexpr DWORD kPathBuffer = MAX_PATH;

struct KnownFolders {
    std::wstring programData;
    std::wstring programFilesCommon;
};

// Only the last level is created; an existing folder or a missing right is no error here.
void MakeFolder(const std::wstring& path) { ::CreateDirectoryW(path.c_str(), nullptr); }

std::wstring ProgramFileFolder() {
    wchar_t path[kPathBuffer] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, kPathBuffer);
    const std::wstring file(path, length < kPathBuffer ? length : 0);
    const size_t slash = file.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

using GetKnownFolderPathFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);

std::wstring KnownFolder(GetKnownFolderPathFn getPath, REFKNOWNFOLDERID id) {
    PWSTR text = nullptr;
    std::wstring path;
    if (SUCCEEDED(getPath(id, 0, nullptr, &text)) && text) path = text;
    ::CoTaskMemFree(text);
    return path;
}

std::wstring CsidlFolder(int csidl) {
    wchar_t path[kPathBuffer] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path))) return {};
    return path;
}

// Known folders where the shell has them, the older CSIDL call on systems without.
KnownFolders ResolveKnownFolders() {
    fw::UniqueLibrary shell(::LoadLibraryW(L"Shell32.dll"));
    if (shell) {
        // Through void(*)(): the documented way to take a looked-up address as its real type.
        const FARPROC proc = ::GetProcAddress(shell.get(), "SHGetKnownFolderPath");
        const auto getPath = reinterpret_cast<GetKnownFolderPathFn>(reinterpret_cast<void (*)()>(proc));
        if (getPath) {
            return {KnownFolder(getPath, FOLDERID_ProgramData), KnownFolder(getPath, FOLDERID_ProgramFilesCommon)};
        }
    }
    return {CsidlFolder(CSIDL_COMMON_APPDATA), CsidlFolder(CSIDL_PROGRAM_FILES_COMMON)};
}

void PrepareDataFolders(const std::wstring& appName) {
    const KnownFolders known = ResolveKnownFolders();
    DataFolder = known.programData + kCompanyFolder;
    MakeFolder(DataFolder);
    MakeFolder(known.programFilesCommon + kCompanyFolder);
    MakeFolder(known.programData + kCompanyFolder + kDatabaseFolder);
    if (!appName.empty()) {
        DataFolder += L"\\" + appName;
        MakeFolder(DataFolder);
    }
}

void PrepareTempFolder(const std::wstring& appName) {
    wchar_t path[kPathBuffer + 1] = {};
    const DWORD length = ::GetTempPathW(kPathBuffer + 1, path);
    if (length < 1 || length > kPathBuffer) {
        TempFolder = DataFolder + kTempSubfolder;
        MakeFolder(TempFolder);
        return;
    }
    TempFolder.assign(path, length - 1);
    TempFolder += kCompanyFolder;
    MakeFolder(TempFolder);
    if (!appName.empty()) {
        TempFolder += L"\\" + appName;
        DeletePath(TempFolder);
        MakeFolder(TempFolder);
    }
}

}  // namespace

void PrepareFolders(const std::wstring& appName) {
    ModuleFolder.clear();
    DataFolder.clear();
    TempFolder.clear();
    ModuleFolder = ProgramFileFolder();
    PrepareDataFolders(appName);
    PrepareTempFolder(appName);
}
