#include "database/PhotoPurge.h"

#include "database/EmployeeLookup.h"
#include "database/TestStamp.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"

namespace {

// Fourteen single characters for the stamp, then any terminal's "...dex" photo.
constexpr wchar_t kPhotoPattern[] = L"\\??????????????.*dex.png";
constexpr DWORD kPauseMs = 1;

// The name without its last extension.
std::wstring TitleOf(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

bool IsOld(const std::wstring& name, const SYSTEMTIME& now) {
    SYSTEMTIME taken{};
    return ParseTestStamp(TitleOf(name), taken) && WholeDaysBetween(taken, now) > kPhotoKeepDays;
}

}  // namespace

void PurgeOldPhotos(const std::wstring& databaseFolder, const std::wstring& employeeFolder,
                    const std::atomic<bool>& stop) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    PurgeOldPhotos(databaseFolder, employeeFolder, stop, now);
}

void PurgeOldPhotos(const std::wstring& databaseFolder, const std::wstring& employeeFolder,
                    const std::atomic<bool>& stop, const SYSTEMTIME& now) {
    if (databaseFolder.empty() || employeeFolder.empty()) return;
    const std::wstring folder = EmployeeFolderPath(databaseFolder, employeeFolder);
    ForEachEntry(folder + kPhotoPattern, [&](const WIN32_FIND_DATAW& found) {
        if (stop.load()) return false;
        if (IsFolderEntry(found)) return true;
        const std::wstring name = found.cFileName;
        if (IsOld(name, now)) DeletePath(folder + L"\\" + name);
        ::Sleep(kPauseMs);
        return true;
    });
}
