#include "setup/TerminalSettings.h"

#include "database/ConnectionFiles.h"
#include "framework/Handles.h"
#include "framework/LeadingInteger.h"
#include "framework/Win32.h"
#include "setup/TerminalMessages.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"

#include <cwchar>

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

}  // namespace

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
    // Every card index is copied fresh from its database after the switch.
    const std::wstring copies = dataFolder + L"\\*.$id";
    // The shell may report an error for a wildcard that matches nothing; nothing to
    // delete is no failure.
    if (HasEntries(copies) && DeletePath(copies) != 0) return false;
    if (CopyPath(setupPath + L"\\*.profile", dataFolder) != 0) return false;
    if (RenamePath(dataFolder + kGlobalSettingsFile, dataFolder + kSettingsFile) != 0) return false;
    CKVTKeyFile file;
    file.WriteValue(settings_key::kSetupPath, setupPath, dataFolder + kSettingsFile, CKVTKeyFile::ScrambledMarker);
    return true;
}
