#include "setup/TerminalSettings.h"

#include "database/ConnectionFiles.h"
#include "framework/LeadingInteger.h"
#include "framework/Win32.h"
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

// The database folder of every connection the data folder's list names, by ID.
ConnectionPaths ReadConnectionPaths(const std::wstring& dataFolder) {
    ConnectionPaths paths;
    for (const auto& id : ReadConnectionList(dataFolder)) {
        std::wstring path;
        if (IsPlainConnectionId(id) && ReadConnectionPath(dataFolder, id, path)) paths[id] = path;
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

// A local index copy stays in use while the new list still has its connection on the same
// database folder (the connection check renews it when the database's index changes);
// every other copy goes.
bool DeleteStaleIndexCopies(const std::wstring& dataFolder, const ConnectionPaths& before,
                            const ConnectionPaths& after) {
    std::vector<std::wstring> stale;
    ForEachEntry(dataFolder + L"\\*" + kIndexCopyExtension, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring id = IndexCopyId(entry.cFileName);
        if (IsFolderEntry(entry) || id.empty()) return true;
        const auto old = before.find(id);
        const auto now = after.find(id);
        const bool kept = old != before.end() && now != after.end() && SameConnectionPath(old->second, now->second);
        if (!kept) stale.emplace_back(entry.cFileName);
        return true;
    });
    for (const auto& name : stale) {
        if (DeletePath(dataFolder + L"\\" + name) != 0) return false;
    }
    return true;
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
        blockMode = blockMinutes == 0                       ? BlockNone
                    : blockMinutes == kStandardBlockMinutes ? BlockStandard
                                                            : BlockCustom;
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
    if (!PathExists(setupPath) || !PathExists(setupPath + kGlobalSettingsFile)) return false;
    const ConnectionPaths before = ReadConnectionPaths(dataFolder);
    if (CopyPath(setupPath + L"\\*.profile", dataFolder) != 0) return false;
    if (RenamePath(dataFolder + kGlobalSettingsFile, dataFolder + kSettingsFile) != 0) return false;
    if (!DeleteStaleIndexCopies(dataFolder, before, ReadConnectionPaths(dataFolder))) return false;
    WriteSetting(dataFolder, settings_key::kSetupPath, setupPath);
    return true;
}

bool TerminalSettings::SaveMessages(const std::wstring& dataFolder) const {
    CKVTKeyFile file;
    file.Open(dataFolder + kSettingsFile, 1, 0);
    file.SetValue(TerminalMessageKey(MessageIdle), messageIdle, CKVTKeyFile::ScrambledMarker);
    file.SetValue(TerminalMessageKey(MessageResultGood), messageResultGood, CKVTKeyFile::ScrambledMarker);
    file.SetValue(TerminalMessageKey(MessageResultBad), messageResultBad, CKVTKeyFile::ScrambledMarker);
    return file.SaveRetry(kSaveTries, kSaveWaitMs);
}
