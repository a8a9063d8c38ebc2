#pragma once
// The terminal settings of "\ebrodex.profile" as the setup dialog holds them, loaded
// with their defaults, and the adoption of a global settings folder.
#include <string>

constexpr wchar_t kSettingsFile[] = L"\\ebrodex.profile";
constexpr wchar_t kGlobalSettingsFile[] = L"\\terminal.profile";

// The keys of "\ebrodex.profile".
namespace settings_key {
constexpr wchar_t kUseSetupPath[] = L"UseSetupPath";
constexpr wchar_t kSetupPath[] = L"SetupPath";
constexpr wchar_t kBackgroundsPath[] = L"BackgroundsPath";
constexpr wchar_t kUseLocalUpdates[] = L"UseLocalUpdates";
constexpr wchar_t kLocalUpdatesPath[] = L"LocalUpdatesPath";
constexpr wchar_t kUseLogFile[] = L"UseLogFile";
constexpr wchar_t kUserBlockTime[] = L"UserBlockTime";
constexpr wchar_t kStatusPath[] = L"StatusPath";
constexpr wchar_t kAlertUrl[] = L"AlertUrl";
}  // namespace settings_key

enum BlockMode : int {
    BlockNone = 0,      // no block before a repeat test
    BlockStandard = 1,  // 30 minutes
    BlockCustom = 2,    // the administrator's minutes
};

constexpr int kStandardBlockMinutes = 30;
// The longest block period that is stored: less than one year of minutes.
constexpr int kMaxStoredBlockMinutes = 525599;

struct TerminalSettings {
    bool useSetupPath = false;
    std::wstring setupPath;
    int blockMinutes = kStandardBlockMinutes;
    BlockMode blockMode = BlockStandard;
    std::wstring backgroundsPath;
    bool useLocalUpdates = false;
    std::wstring localUpdatesPath;
    bool useLogFile = false;
    std::wstring messageIdle;
    std::wstring messageResultGood;
    std::wstring messageResultBad;
    // The site's status folder (empty: no status files, no alerts there) and the https
    // address the alerts of positive tests are sent to (empty: none are sent).
    std::wstring statusPath;
    std::wstring alertUrl;

    // Reads every key of dataFolder + "\ebrodex.profile"; a missing key or file means its
    // default. With "UseSetupPath" on, the global folder is adopted first and the keys
    // after it come from the adopted file. True when the (last) file could be opened.
    bool Load(const std::wstring& dataFolder);

    // Takes the settings and connection files from the global folder setupPath, whose
    // "\terminal.profile" must be a readable profile file. First the local card-index
    // copies are deleted whose connection the global list does not have on the same
    // database folder (a failed deletion fails it all), then the files are copied.
    bool SyncGlobalSettings(const std::wstring& dataFolder);

    // Writes the three message texts into the settings file at once.
    bool SaveMessages(const std::wstring& dataFolder) const;
};

// Writes one key of dataFolder + "\ebrodex.profile" in the scrambled form; an empty value
// removes the key.
bool WriteSetting(const std::wstring& dataFolder, const wchar_t* key, const std::wstring& value);
// A settings file that is no profile file blocks every save, and it is the terminal's own:
// it is renamed to a free "ebrodex.profile.<time>.bad" beside it, never deleted. Returns
// that name; empty when the file was readable, missing, or could not be renamed.
std::wstring SetAsideUnreadableSettings(const std::wstring& dataFolder);

// "true" / "false".
const wchar_t* SwitchText(bool on);

// True only for "true" in any letter case.
bool IsTrueValue(const std::wstring& value);
