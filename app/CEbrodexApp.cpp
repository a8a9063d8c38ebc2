#include "app/CEbrodexApp.h"

#include "app/EventLog.h"
#include "app/InstanceWindow.h"
#include "app/RunMode.h"
#include "framework/EscapedException.h"
#include "kiosk/CEbrodexDlg.h"
#include "kiosk/CSiteReports.h"
#include "kiosk/status/CSetupModeStatus.h"
#include "setup/CSetupDialog.h"
#include "setup/TerminalSettings.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "storage/FileOperations.h"
#include "update/VersionFile.h"

#include <clocale>

namespace {

// List view, tree view, bars, tabs, up-down, progress, hot-key and animation classes.
constexpr DWORD kCommonControlClasses = 0xFF;

std::wstring SettingsFilePath() { return DataFolder + kSettingsFile; }

// What Windows keeps of a restart's command line, its terminating NUL included.
constexpr size_t kMaxRestartCommandLine = RESTART_MAX_CMD_LINE;

}  // namespace

CEbrodexApp::CEbrodexApp(IStartupServices& services) : services_(services) {}

CEbrodexApp::~CEbrodexApp() = default;

bool CEbrodexApp::InitInstance() {
    fw::SetEscapedExceptionHook(&LogEscapedException);
    if (IsSecondCopy()) {
        BringFirstCopyToFront();
        course_ = Course::SecondCopy;
        return false;
    }
    fw::InitCommonControls(kCommonControlClasses);
    if (!services_.StartNetwork()) {
        services_.ShowMessage(L"Ошибка инициализации сетевой поддержки.", L"Ebrodex");
        course_ = Course::NetworkFailed;
        return false;
    }
    started_ = true;
    // The main thread hosts ActiveX controls, the camera graph and the shell's folder
    // dialogs: one single-threaded apartment with OLE for the whole run.
    ole_.emplace();
    gdiplus_.Startup(true);
    PrepareFolders(L"Ebrodex");
    services_.RecordCrashes(DataFolder);
    ::_wsetlocale(LC_ALL, L"");

    kiosk_ = std::make_unique<CEbrodexDlg>();
    CKVTKeyFile settingsFile;
    const StartupSettings settings = ReadStartupSettings(settingsFile);
    if (HasSwitch(arguments_, L"/logging") || settings.useLogFile) OpenLog(ModuleFolder + L"\\Ebrodex.log");

    if (RunUpdateCheck(settings)) {
        course_ = Course::UpdateHandedOver;
    } else {
        RunMainDialog();
        Log(L"Terminal stopped");
        course_ = Course::NormalRun;
    }
    settingsFile.Clear();
    kiosk_.reset();  // waits for the kiosk's background jobs
    return false;
}

bool CEbrodexApp::IsSecondCopy() {
    instanceMutex_.reset(::CreateMutexW(nullptr, TRUE, BuildInstanceName().c_str()));
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    // The mutex only marks that a copy runs: nobody waits on it.
    if (instanceMutex_) ::ReleaseMutex(instanceMutex_.get());
    return existed;
}

void CEbrodexApp::BringFirstCopyToFront() {
    HWND first = GetInstanceWindow();
    if (!first || !::IsWindow(first)) return;
    ::SetForegroundWindow(first);
    if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
}

CEbrodexApp::StartupSettings CEbrodexApp::ReadStartupSettings(CKVTKeyFile& settingsFile) {
    StartupSettings settings;
    if (!settingsFile.Open(SettingsFilePath(), 1, 0)) return settings;
    std::wstring value;
    if (settingsFile.GetValue(settings_key::kUseLogFile, value)) settings.useLogFile = IsTrueValue(value);
    if (settingsFile.GetValue(settings_key::kUseLocalUpdates, value)) settings.useLocalUpdates = IsTrueValue(value);
    settingsFile.GetValue(settings_key::kLocalUpdatesPath, settings.localUpdatesPath);
    settingsFile.SaveRetry(3, 1000);
    return settings;
}

bool CEbrodexApp::RunUpdateCheck(const StartupSettings& settings) {
    const std::wstring outcome =
        services_.SettleLastUpdate(ModuleFolder + L"\\Version", DataFolder, SwitchValue(arguments_, L"/updatefailed"));
    if (!outcome.empty()) Log(L"%s", outcome.c_str());
    if (!settings.useLocalUpdates || settings.localUpdatesPath.empty()) {
        Log(L"New version not found. Continue normal working...");
        return false;
    }
    Log(L"Checking new version...");
    const std::unique_ptr<IUpdateCheck> updater = services_.CreateUpdater();
    const bool newer = updater->CheckLocal(
        ModuleFolder + L"\\Version", settings.localUpdatesPath + L"\\ebrodex.lanupdate", ModuleFolder, DataFolder);
    if (!newer) {
        const std::wstring reason = updater->NotFoundReason();
        if (!reason.empty()) Log(L"%s", reason.c_str());
        Log(L"New version not found. Continue normal working...");
        return false;
    }
    Log(L"Found new version, begin update.");
    if (updater->LaunchLocal(L"RU")) {
        Log(L"Update started successfully, close terminal.");
        return true;
    }
    Log(L"Starting update error. Continue normal working...");
    return false;
}

void CEbrodexApp::RunMainDialog() {
    if (ChooseRunMode(arguments_, PathExists(SettingsFilePath())) == RunMode::Setup) {
        Log(L"Terminal started in setup mode");
        // The site sees a terminal in setup mode as such, not as one gone quiet.
        AlertTargets targets;
        CKVTKeyFile settings;
        settings.ReadValue(settings_key::kStatusPath, targets.statusFolder, SettingsFilePath());
        settings.ReadValue(settings_key::kAlertUrl, targets.alertUrl, SettingsFilePath());
        CSetupModeStatus status(DataFolder, targets, LocalComputerName(), ReadBuild(ModuleFolder + L"\\Version"));
        kiosk_->SetupDialog().DoModal();
        for (const auto& line : status.End()) Log(L"%s", line.c_str());
    } else {
        Log(L"Terminal started in runtime mode");
        const bool restartRegistered = RegisterRestart();
        kiosk_->DoModal();
        // A normal end: Windows must not start the terminal again.
        if (restartRegistered) services_.UnregisterRestart();
    }
}

// A terminal that crashed or hung comes back by itself instead of staying down until
// someone comes by. Arguments Windows cannot keep whole are not cut: a restart with other
// arguments could run the terminal another way.
bool CEbrodexApp::RegisterRestart() {
    if (arguments_.size() < kMaxRestartCommandLine && services_.RegisterRestart(arguments_)) return true;
    Log(L"Restart after a failure is not registered");
    return false;
}

int CEbrodexApp::ExitInstance() {
    if (started_) {
        gdiplus_.Shutdown();
        DeletePath(TempFolder);
        ole_.reset();
        services_.StopNetwork();
    }
    return 0;
}
