#include "database/ConnectionCheck.h"

#include "database/ConnectionFiles.h"
#include "database/ConnectionItem.h"
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "storage/FileOperations.h"

#include <utility>

namespace {

// The copy is written beside the local index under a name no "*.$id" pattern matches,
// and renamed over it only when complete.
constexpr wchar_t kCopySuffix[] = L".~copy";

bool LastWriteTime(const std::wstring& path, FILETIME& time) {
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &status)) return false;
    time = status.ftLastWriteTime;
    return true;
}

bool SetLastWriteTime(const std::wstring& path, const FILETIME& time) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ::SetFileTime(file.get(), nullptr, nullptr, &time);
}

}  // namespace

bool ProbeWriteAccess(const std::wstring& folder) {
    fw::UniqueFile probe(::CreateFileW(JoinPath(folder, kAccessProbeFile).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.valid();
}

bool UpdateLocalCopy(const std::wstring& source, const std::wstring& target) {
    FILETIME sourceTime{};
    if (!LastWriteTime(source, sourceTime)) return false;
    FILETIME targetTime{};
    if (LastWriteTime(target, targetTime) && ::CompareFileTime(&sourceTime, &targetTime) == 0) return true;

    const std::wstring temp = target + kCopySuffix;
    ::DeleteFileW(temp.c_str());
    const bool copied = ::CopyFileW(source.c_str(), temp.c_str(), FALSE) && SetLastWriteTime(temp, sourceTime) &&
                        ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!copied) ::DeleteFileW(temp.c_str());
    return copied;
}

ConnectionState CheckDatabaseFolder(const std::wstring& databaseFolder, const std::wstring& dataFolder,
                                    const std::wstring& id) {
    if (!PathExists(databaseFolder)) return Disconnected;
    if (!ProbeWriteAccess(databaseFolder)) return NoAccess;
    const std::wstring index = JoinPath(databaseFolder, kDatabaseIndexFile);
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!::GetFileAttributesExW(index.c_str(), GetFileExInfoStandard, &status)) return Connecting;
    // Not reported: the previous local copy stays in use.
    UpdateLocalCopy(index, dataFolder + L"\\" + id + L".$id");
    return Connected;
}

ConnectionState CheckConnection(ConnectionItem& item, bool loadIndex) {
    item.state = CheckDatabaseFolder(item.path, item.index.Folder(), item.id);
    if (loadIndex) RefreshCardIndex(item);
    return item.state;
}

void RefreshCardIndex(ConnectionItem& item) {
    // A kept index must end up as a new item's would: loaded from the local copy as it
    // is now when the database is connected, and empty otherwise.
    const bool kept = std::exchange(item.indexKept, false);
    if (item.state != Connected) {
        if (kept) item.index.Unload();
        return;
    }
    if (kept) {
        item.index.LoadUnlessUnchanged(item.IndexFileName());
    } else if (item.index.HasData()) {
        item.index.ReloadIfChanged(item.IndexFileName());
    } else {
        item.index.Load(item.IndexFileName());
    }
}
