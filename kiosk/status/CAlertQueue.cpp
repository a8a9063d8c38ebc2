#include "kiosk/status/CAlertQueue.h"

#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"

#include <algorithm>

namespace {

// Marks in the queued file: which targets have the alert.
constexpr wchar_t kInFolderKey[] = L"InStatusFolder";
constexpr wchar_t kPostedKey[] = L"Posted";
constexpr wchar_t kDone[] = L"true";

bool Marked(const std::wstring& path, const wchar_t* key) {
    CKVTKeyFile file;
    std::wstring value;
    return file.ReadValue(key, value, path) && value == kDone;
}

bool Mark(const std::wstring& path, const wchar_t* key) {
    CKVTKeyFile file;
    return file.WriteValue(key, kDone, path, CKVTKeyFile::PlainMarker);
}

bool MakeFolder(const std::wstring& folder) {
    return PathExists(folder) || ::CreateDirectoryW(folder.c_str(), nullptr) ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// The stamp "%d%m%Y%H%M%S" as "YmdHMS", so names sort by time.
std::wstring SortKey(const std::wstring& name) {
    if (name.size() < 14) return name;
    return name.substr(4, 4) + name.substr(2, 2) + name.substr(0, 2) + name.substr(8);
}

}  // namespace

bool CAlertQueue::Add(const AlertRecord& alert) const {
    if (!MakeFolder(folder_)) return false;
    return WriteAlertFile(folder_ + L"\\" + AlertFileName(alert), alert);
}

std::vector<std::wstring> CAlertQueue::List() const {
    std::vector<std::wstring> names;
    ForEachEntry(folder_ + L"\\*" + kAlertExtension, [&](const WIN32_FIND_DATAW& entry) {
        if (!IsFolderEntry(entry)) names.emplace_back(entry.cFileName);
        return true;
    });
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return SortKey(a) < SortKey(b); });
    std::vector<std::wstring> paths;
    for (const auto& name : names) paths.push_back(folder_ + L"\\" + name);
    return paths;
}

AlertDelivery CAlertQueue::Deliver(const AlertTargets& targets, const Sender& send) const {
    AlertDelivery delivery;
    const std::wstring alerts = targets.statusFolder.empty() ? std::wstring() : targets.statusFolder + kAlertsFolder;
    for (const auto& path : List()) {
        AlertRecord alert;
        if (!ReadAlertFile(path, alert)) continue;  // a damaged file stays for an operator
        bool inFolder = alerts.empty() || Marked(path, kInFolderKey);
        if (!inFolder && !delivery.folderFailed) {
            // The name is the alert's own: a second write after a lost mark replaces the
            // same file instead of adding one.
            if (MakeFolder(alerts) && WriteAlertFile(alerts + L"\\" + AlertFileName(alert), alert)) {
                ++delivery.written;
                inFolder = true;
                Mark(path, kInFolderKey);
            } else {
                delivery.folderFailed = true;  // the share is down: the others wait too
            }
        }
        bool posted = targets.alertUrl.empty() || Marked(path, kPostedKey);
        if (!posted && delivery.postFailure == PostResult::Delivered) {
            const PostResult result = send(targets.alertUrl, AlertJson(alert));
            if (result == PostResult::Delivered) {
                ++delivery.posted;
                posted = true;
                Mark(path, kPostedKey);
            } else {
                delivery.postFailure = result;
            }
        }
        if (inFolder && posted && DeletePath(path) == 0) continue;
        ++delivery.waiting;
    }
    return delivery;
}
