#include "setup/TerminalSettings.h"

#include "database/ConnectionFiles.h"
#include "framework/LeadingInteger.h"
#include "framework/Win32.h"
#include "framework/WideFormat.h"
#include "setup/TerminalMessages.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"

#include <cwchar>
#include <iterator>
#include <map>
#include <vector>

namespace {

constexpr unsigned kSaveTries = 3;
constexpr unsigned kSaveWaitMs = 1000;

std::wstring ValueOf(const CKVTKeyFile& file, const wchar_t* key) {
    std::wstring value;
    file.GetValue(key, value);
    return value;
}

std::wstring MessageOf(const CKVTKeyFile& file, TerminalMessage message) {
    std::wstring text = ValueOf(file, TerminalMessageKey(message));
    return text.empty() ? std::wstring(TerminalMessageDefault(message)) : text;
}

constexpr wchar_t kIndexCopyExtension[] = L".$id";

using ConnectionPaths = std::map<std::wstring, std::wstring>;

// The database folder of every connection the folder's list names, by ID.
ConnectionPaths ReadConnectionPaths(const std::wstring& folder) {
    ConnectionPaths paths;
    for (const auto& id : ReadConnectionList(folder)) {
        std::wstring path;
        if (IsPlainConnectionId(id) && ReadConnectionPath(folder, id, path)) paths[id] = path;
    }
    return paths;
}

// The connection ID a local index copy belongs to; empty for another file.
std::wstring IndexCopyId(const std::wstring& fileName) {
    const size_t length = std::size(kIndexCopyExtension) - 1;
    if (fileName.size() <= length) return {};
    const std::wstring extension = fileName.substr(fileName.size() - length);
    if (::_wcsicmp(extension.c_str(), kIndexCopyExtension) != 0) return {};
    return fileName.substr(0, fileName.size() - length);
}

// A local index copy is a copy of the database its own connection file names. It stays in
// use while the global list has that connection on the same database folder (the
// connection check renews it when the database's index changes); every other copy goes.
// Decided from the global folder before anything is copied, so a try that fails after the
// copying leaves the local connection files agreeing with every copy that is left.
bool DeleteStaleIndexCopies(const std::wstring& dataFolder, const ConnectionPaths& adopted) {
    std::vector<std::wstring> stale;
    ForEachEntry(dataFolder + L"\\*" + kIndexCopyExtension, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring id = IndexCopyId(entry.cFileName);
        if (IsFolderEntry(entry) || id.empty()) return true;
        std::wstring path;
        const bool own = IsPlainConnectionId(id) && ReadConnectionPath(dataFolder, id, path);
        const auto now = adopted.find(id);
        const bool kept = own && now != adopted.end() && SameConnectionPath(path, now->second);
        if (!kept) stale.emplace_back(entry.cFileName);
        return true;
    });
    for (const auto& name : stale) {
        if (DeletePath(dataFolder + L"\\" + name) != 0) return false;
    }
    return true;
}

bool IsProfileFile(const std::wstring& path) {
    CKVTKeyFile file;
    return file.Inspect(path) == CKVTKeyFile::Content::Profile;
}

// "ebrodex.profile.<local time>.bad", numbered on when a name is taken.
std::wstring FreeAsideName(const std::wstring& dataFolder) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const std::wstring stamp =
        fw::Format(L"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    for (unsigned number = 1;; ++number) {
        std::wstring name = number == 1 ? fw::Format(L"ebrodex.profile.%s.bad", stamp.c_str())
                                        : fw::Format(L"ebrodex.profile.%s-%u.bad", stamp.c_str(), number);
        if (!PathExists(dataFolder + L"\\" + name)) return name;
    }
}

}  // namespace

const wchar_t* SwitchText(bool on) { return on ? L"true" : L"false"; }

bool WriteSetting(const std::wstring& dataFolder, const wchar_t* key, const std::wstring& value) {
    CKVTKeyFile file;
    return file.WriteValue(key, value, dataFolder + kSettingsFile, CKVTKeyFile::ScrambledMarker);
}

bool IsTrueValue(const std::wstring& value) { return ::_wcsicmp(value.c_str(), L"true") == 0; }

bool TerminalSettings::Load(const std::wstring& dataFolder) {
    const std::wstring path = dataFolder + kSettingsFile;
    CKVTKeyFile file;
    bool opened = file.Open(path, 1, 0);
    setupPath = ValueOf(file, settings_key::kSetupPath);
    backgroundsPath = ValueOf(file, settings_key::kBackgroundsPath);

    useSetupPath = IsTrueValue(ValueOf(file, settings_key::kUseSetupPath));
    if (useSetupPath) {
        file.SaveRetry(kSaveTries, kSaveWaitMs);
        SyncGlobalSettings(dataFolder);  // a failure keeps the local settings as they are
        opened = file.Open(path, 1, 0);
    }

    useLocalUpdates = IsTrueValue(ValueOf(file, settings_key::kUseLocalUpdates));
    localUpdatesPath = ValueOf(file, settings_key::kLocalUpdatesPath);
    if (localUpdatesPath.empty()) useLocalUpdates = false;
    useLogFile = IsTrueValue(ValueOf(file, settings_key::kUseLogFile));
    statusPath = ValueOf(file, settings_key::kStatusPath);
    alertUrl = ValueOf(file, settings_key::kAlertUrl);

    blockMode = BlockStandard;
    const std::wstring blockTime = ValueOf(file, settings_key::kUserBlockTime);
    if (!blockTime.empty()) {
        blockMinutes = fw::LeadingInteger(blockTime);
        blockMode = blockMinutes == 0 ? BlockNone : blockMinutes == kStandardBlockMinutes ? BlockStandard : BlockCustom;
    }

    messageIdle = MessageOf(file, MessageIdle);
    messageResultGood = MessageOf(file, MessageResultGood);
    messageResultBad = MessageOf(file, MessageResultBad);
    file.SaveRetry(kSaveTries, kSaveWaitMs);
    return opened;
}

bool TerminalSettings::SyncGlobalSettings(const std::wstring& dataFolder) {
    if (setupPath.empty()) return false;
    setupPath = TrimSpaces(setupPath);
    if (!PathExists(setupPath) || !IsProfileFile(setupPath + kGlobalSettingsFile)) return false;
    if (!DeleteStaleIndexCopies(dataFolder, ReadConnectionPaths(setupPath))) return false;
    if (CopyPath(setupPath + L"\\*.profile", dataFolder) != 0) return false;
    if (RenamePath(dataFolder + kGlobalSettingsFile, dataFolder + kSettingsFile) != 0) return false;
    WriteSetting(dataFolder, settings_key::kSetupPath, setupPath);
    return true;
}

std::wstring SetAsideUnreadableSettings(const std::wstring& dataFolder) {
    CKVTKeyFile file;
    if (file.Inspect(dataFolder + kSettingsFile) != CKVTKeyFile::Content::NotAProfile) return {};
    std::wstring name = FreeAsideName(dataFolder);
    if (RenamePath(dataFolder + kSettingsFile, dataFolder + L"\\" + name) != 0) return {};
    return name;
}

bool TerminalSettings::SaveMessages(const std::wstring& dataFolder) const {
    CKVTKeyFile file;
    file.Open(dataFolder + kSettingsFile, 1, 0);
    file.SetValue(TerminalMessageKey(MessageIdle), messageIdle, CKVTKeyFile::ScrambledMarker);
    file.SetValue(TerminalMessageKey(MessageResultGood), messageResultGood, CKVTKeyFile::ScrambledMarker);
    file.SetValue(TerminalMessageKey(MessageResultBad), messageResultBad, CKVTKeyFile::ScrambledMarker);
    return file.SaveRetry(kSaveTries, kSaveWaitMs);
}
