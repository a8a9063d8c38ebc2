#include "setup/TerminalSettings.h"

#include "database/ConnectionFiles.h"
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "setup/TerminalMessages.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"

#include <climits>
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

// The shell may report an error for a wildcard that matches nothing; nothing to
// delete is no failure.
bool HasMatches(const std::wstring& pattern) {
    WIN32_FIND_DATAW found;
    fw::UniqueFind find(::FindFirstFileW(pattern.c_str(), &found));
    return find.valid();
}

}  // namespace

bool IsTrueValue(const std::wstring& value) { return ::_wcsicmp(value.c_str(), L"true") == 0; }

int LeadingInteger(const std::wstring& text) {
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool TerminalSettings::Load(const std::wstring& dataFolder) {
    const std::wstring path = dataFolder + kSettingsFile;
    CKVTKeyFile file;
    bool opened = file.Open(path, 1, 0);
    setupPath = ValueOf(file, L"SetupPath");
    backgroundsPath = ValueOf(file, L"BackgroundsPath");

    useSetupPath = IsTrueValue(ValueOf(file, L"UseSetupPath"));
    if (useSetupPath) {
        file.SaveRetry(kSaveTries, kSaveWaitMs);
        SyncGlobalSettings(dataFolder);  // a failure keeps the local settings as they are
        opened = file.Open(path, 1, 0);
    }

    useLocalUpdates = IsTrueValue(ValueOf(file, L"UseLocalUpdates"));
    localUpdatesPath = ValueOf(file, L"LocalUpdatesPath");
    if (localUpdatesPath.empty()) useLocalUpdates = false;
    useLogFile = IsTrueValue(ValueOf(file, L"UseLogFile"));

    blockMode = BlockStandard;
    const std::wstring blockTime = ValueOf(file, L"UserBlockTime");
    if (!blockTime.empty()) {
        blockMinutes = LeadingInteger(blockTime);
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
    if (HasMatches(copies) && DeletePath(copies) != 0) return false;
    if (CopyPath(setupPath + L"\\*.profile", dataFolder) != 0) return false;
    if (RenamePath(dataFolder + kGlobalSettingsFile, dataFolder + kSettingsFile) != 0) return false;
    CKVTKeyFile file;
    file.WriteValue(L"SetupPath", setupPath, dataFolder + kSettingsFile, CKVTKeyFile::ScrambledMarker);
    return true;
}
