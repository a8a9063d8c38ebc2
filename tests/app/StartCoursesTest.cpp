// The start routine in this process, with the network start-up, the update check and the
// message box replaced: the courses Windows will not take on its own.
#include "app/CEbrodexApp.h"
#include "app/EventLog.h"
#include "app/RunMode.h"
#include "framework/Handles.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "tests/app/TerminalLog.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace testing_support;
using terminal_log::TempFolderPath;

namespace {

struct UpdateScript {
    bool newer = false;
    bool launches = false;
};

struct Recorded {
    int networkStarts = 0;
    int networkStops = 0;
    std::vector<std::pair<std::wstring, std::wstring>> messages;  // text, caption
    int updatersCreated = 0;
    std::vector<std::wstring> checkArguments;
    std::vector<std::wstring> launchLanguages;
    std::vector<std::wstring> settled;  // SettleLastUpdate's arguments
    // Restart registrations as "register <arguments>" and "unregister", each with the
    // number of dialogs closed before it.
    std::vector<std::pair<std::wstring, int>> restarts;
    std::vector<std::wstring> dumpFolders;  // of each crash-recorder installation
};

class FakeUpdater : public IUpdateCheck {
public:
    FakeUpdater(const UpdateScript& script, std::wstring reason, Recorded& recorded)
        : script_(script), reason_(std::move(reason)), recorded_(recorded) {}
    bool CheckLocal(const std::wstring& versionFile, const std::wstring& descriptionFile,
                    const std::wstring& programFolder, const std::wstring& workFolder) override {
        recorded_.checkArguments = {versionFile, descriptionFile, programFolder, workFolder};
        return script_.newer;
    }
    std::wstring NotFoundReason() const override { return reason_; }
    bool LaunchLocal(const std::wstring& language) override {
        recorded_.launchLanguages.push_back(language);
        return script_.launches;
    }

private:
    UpdateScript script_;
    std::wstring reason_;
    Recorded& recorded_;
};

class DialogCloser;

class FakeServices : public IStartupServices {
public:
    bool networkWorks = true;
    bool restartRegisters = true;
    UpdateScript update;
    Recorded recorded;
    const DialogCloser* closer = nullptr;

    bool StartNetwork() override {
        ++recorded.networkStarts;
        return networkWorks;
    }
    void StopNetwork() override { ++recorded.networkStops; }
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override {
        recorded.messages.emplace_back(text, caption);
    }
    std::unique_ptr<IUpdateCheck> CreateUpdater() override {
        ++recorded.updatersCreated;
        return std::make_unique<FakeUpdater>(update, notFoundReason, recorded);
    }
    std::wstring SettleLastUpdate(const std::wstring& versionFile, const std::wstring& workFolder,
                                  const std::wstring& installerCode) override {
        recorded.settled.push_back(versionFile + L"|" + workFolder + L"|" + installerCode);
        return lastUpdate;
    }
    std::wstring lastUpdate;      // SettleLastUpdate's line
    std::wstring notFoundReason;  // the updater's NotFoundReason
    bool RegisterRestart(const std::wstring& arguments) override;
    void UnregisterRestart() override;
    void RecordCrashes(const std::wstring& dumpFolder) override { recorded.dumpFolders.push_back(dumpFolder); }
};

// Ends every dialog the main thread shows with the close command, as a user would, and counts them.
class DialogCloser {
public:
    explicit DialogCloser(DWORD threadId) : threadId_(threadId), worker_([this] { Run(); }) {}
    ~DialogCloser() {
        stop_ = true;
        worker_.join();
    }
    int Closed() const { return closed_; }

private:
    static BOOL CALLBACK Find(HWND wnd, LPARAM param) {
        wchar_t name[64] = {};
        ::GetClassNameW(wnd, name, 64);
        if (wcscmp(name, L"#32770") == 0 && ::IsWindowVisible(wnd)) {
            *reinterpret_cast<HWND*>(param) = wnd;
            return FALSE;
        }
        return TRUE;
    }
    void Run() {
        HWND last = nullptr;
        while (!stop_) {
            HWND found = nullptr;
            ::EnumThreadWindows(threadId_, &Find, reinterpret_cast<LPARAM>(&found));
            if (found && found != last) {
                ++closed_;
                last = found;
            }
            if (found) ::PostMessageW(found, WM_SYSCOMMAND, SC_CLOSE, 0);
            ::Sleep(50);
        }
    }

    DWORD threadId_;
    std::atomic<bool> stop_{false};
    std::atomic<int> closed_{0};
    std::thread worker_;
};

bool FakeServices::RegisterRestart(const std::wstring& arguments) {
    recorded.restarts.emplace_back(L"register " + arguments, closer ? closer->Closed() : -1);
    return restartRegisters;
}

void FakeServices::UnregisterRestart() {
    recorded.restarts.emplace_back(L"unregister", closer ? closer->Closed() : -1);
}

class StartCourse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        log_ = BinFolder() + L"\\Ebrodex.log";
        ::DeleteFileW(log_.c_str());
        LogPath.clear();
        ModuleFolder.clear();
        DataFolder.clear();
        TempFolder.clear();
        // Left by an earlier run: only a started terminal may delete it.
        ::CreateDirectoryW((TempFolderPath().substr(0, TempFolderPath().rfind(L'\\'))).c_str(), nullptr);
        ::CreateDirectoryW(TempFolderPath().c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(TempFolderPath() + L"\\left.tmp", "x"));
    }
    void TearDown() override {
        ::DeleteFileW(log_.c_str());
        LogPath.clear();
        WipeFolder(DataFolderPath());
    }

    static void WriteSettings(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
        ::CreateDirectoryW(ParentFolder(DataFolderPath()).c_str(), nullptr);
        ::CreateDirectoryW(DataFolderPath().c_str(), nullptr);
        CKVTKeyFile file;
        file.Open(DataFolderPath() + L"\\ebrodex.profile", 1, 0);
        for (const auto& [key, value] : entries) file.SetValue(key, value, CKVTKeyFile::ScrambledMarker);
        ASSERT_TRUE(file.Save());
    }

    // Runs the start and the exit routine as the framework does; returns the dialogs closed.
    int Run(CEbrodexApp& app, const std::wstring& arguments) {
        app.SetArguments(arguments);
        int dialogs = 0;
        {
            DialogCloser closer(::GetCurrentThreadId());
            services_.closer = &closer;
            EXPECT_FALSE(app.InitInstance());
            dialogs = closer.Closed();
            services_.closer = nullptr;
        }
        app.ExitInstance();
        return dialogs;
    }

    bool TempFolderKept() const { return FileExists(TempFolderPath() + L"\\left.tmp"); }

    std::wstring log_;
    FakeServices services_;
};

TEST_F(StartCourse, SecondCopyDoesNothingElse) {
    WriteSettings({{L"UseLogFile", L"true"}});
    fw::UniqueHandle first(::CreateMutexW(nullptr, FALSE, BuildInstanceName().c_str()));
    ASSERT_TRUE(first);

    CEbrodexApp app(services_);
    EXPECT_EQ(Run(app, L"/logging"), 0);
    EXPECT_EQ(app.GetCourse(), CEbrodexApp::Course::SecondCopy);
    EXPECT_EQ(services_.recorded.networkStarts, 0);
    EXPECT_TRUE(services_.recorded.messages.empty());
    EXPECT_TRUE(services_.recorded.dumpFolders.empty());
    EXPECT_FALSE(FileExists(log_));
    EXPECT_TRUE(ModuleFolder.empty());
    EXPECT_TRUE(TempFolderKept());
}

TEST_F(StartCourse, NetworkFailureShowsTheMessageAndTouchesNoFolder) {
    WriteSettings({{L"UseLogFile", L"true"}});
    services_.networkWorks = false;

    CEbrodexApp app(services_);
    EXPECT_EQ(Run(app, L"/logging"), 0);
    EXPECT_EQ(app.GetCourse(), CEbrodexApp::Course::NetworkFailed);
    using Message = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(services_.recorded.messages,
              (std::vector<Message>{{L"Ошибка инициализации сетевой поддержки.", L"Ebrodex"}}));
    EXPECT_EQ(services_.recorded.updatersCreated, 0);
    EXPECT_FALSE(FileExists(log_));
    EXPECT_TRUE(ModuleFolder.empty() && DataFolder.empty() && TempFolder.empty());
    EXPECT_TRUE(TempFolderKept());
}

// A started terminal that fails to start a second time still holds its single-copy mark.
TEST_F(StartCourse, NetworkFailureKeepsTheSingleCopyMark) {
    services_.networkWorks = false;
    CEbrodexApp app(services_);
    Run(app, L"");
    fw::UniqueHandle probe(::CreateMutexW(nullptr, FALSE, BuildInstanceName().c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

const std::wstring kNotFound = L"New version not found. Continue normal working...";
const std::wstring kRuntime = L"Terminal started in runtime mode";
const std::wstring kStopped = L"Terminal stopped";
const std::wstring kChecking = L"Checking new version...";
const std::wstring kFound = L"Found new version, begin update.";

struct UpdateCase {
    const char* name;
    const wchar_t* useLocalUpdates;
    const wchar_t* localUpdatesPath;  // nullptr: no such key
    UpdateScript script;
    bool checks;
    std::vector<std::wstring> lines;  // the start routine's, up to the run mode
};

class UpdateAtStart : public StartCourse, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateAtStart, LogsItsCourse) {
    const UpdateCase& c = GetParam();
    std::vector<std::pair<std::wstring, std::wstring>> settings = {{L"UseLocalUpdates", c.useLocalUpdates}};
    if (c.localUpdatesPath) settings.emplace_back(L"LocalUpdatesPath", c.localUpdatesPath);
    WriteSettings(settings);
    services_.update = c.script;

    CEbrodexApp app(services_);
    const bool handedOver = c.checks && c.script.newer && c.script.launches;
    EXPECT_EQ(Run(app, L"/logging"), handedOver ? 0 : 1) << "kiosk dialogs shown";
    EXPECT_EQ(app.GetCourse(), handedOver ? CEbrodexApp::Course::UpdateHandedOver : CEbrodexApp::Course::NormalRun);
    // The start routine's lines, then (after a dialog ran) the dialog's own and "Terminal stopped".
    std::vector<std::wstring> lines = terminal_log::Messages(log_);
    if (handedOver) {
        EXPECT_EQ(lines, c.lines);
    } else {
        ASSERT_GT(lines.size(), c.lines.size());
        EXPECT_EQ(lines.back(), kStopped);
        lines.resize(c.lines.size());
        EXPECT_EQ(lines, c.lines);
    }

    EXPECT_EQ(services_.recorded.updatersCreated, c.checks ? 1 : 0);
    // Crashes are recorded from the start on, update or not, dumps in the data folder.
    EXPECT_EQ(services_.recorded.dumpFolders, std::vector<std::wstring>{DataFolderPath()});
    if (c.checks) {
        EXPECT_EQ(services_.recorded.checkArguments,
                  (std::vector<std::wstring>{BinFolder() + L"\\Version",
                                             std::wstring(c.localUpdatesPath) + L"\\ebrodex.lanupdate", BinFolder(),
                                             DataFolderPath()}));
    }
    EXPECT_EQ(services_.recorded.launchLanguages,
              c.checks && c.script.newer ? std::vector<std::wstring>{L"RU"} : std::vector<std::wstring>{});
    // Started: the exit routine empties the temporary folder in every one of these courses.
    EXPECT_FALSE(TempFolderKept());
    EXPECT_EQ(services_.recorded.networkStops, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Courses, UpdateAtStart,
    ::testing::Values(
        UpdateCase{"HandedOver",
                   L"true",
                   L"\\\\srv\\updates",
                   {true, true},
                   true,
                   {kChecking, kFound, L"Update started successfully, close terminal."}},
        UpdateCase{"LaunchFails",
                   L"TRUE",
                   L"\\\\srv\\updates",
                   {true, false},
                   true,
                   {kChecking, kFound, L"Starting update error. Continue normal working...", kRuntime}},
        UpdateCase{"NoNewerVersion", L"True", L"N:\\updates", {false, false}, true, {kChecking, kNotFound, kRuntime}},
        UpdateCase{"EmptyPath", L"true", L"", {true, true}, false, {kNotFound, kRuntime}},
        UpdateCase{"NoPathKey", L"true", nullptr, {true, true}, false, {kNotFound, kRuntime}},
        UpdateCase{"Off", L"false", L"\\\\srv\\updates", {true, true}, false, {kNotFound, kRuntime}},
        UpdateCase{"OtherValue", L"yes", L"\\\\srv\\updates", {true, true}, false, {kNotFound, kRuntime}}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// A terminal the update script started again after a failed installer: what became of the
// update comes first in the log, and the check runs as on every start.
TEST_F(StartCourse, TheLastUpdatesOutcomeIsLoggedBeforeTheCheck) {
    WriteSettings({{L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L"N:\\updates"}});
    services_.lastUpdate = L"Update to version 1.0.1 failed: a program file stayed in use by another program (code 4).";
    CEbrodexApp app(services_);
    EXPECT_EQ(Run(app, L"/logging /updatefailed 4"), 1);
    EXPECT_EQ(app.GetCourse(), CEbrodexApp::Course::NormalRun);
    std::vector<std::wstring> lines = terminal_log::Messages(log_);
    ASSERT_GE(lines.size(), 4u);
    lines.resize(4);
    EXPECT_EQ(lines, (std::vector<std::wstring>{services_.lastUpdate, kChecking, kNotFound, kRuntime}));
    EXPECT_EQ(services_.recorded.settled,
              (std::vector<std::wstring>{BinFolder() + L"\\Version|" + DataFolderPath() + L"|4"}));
}

// The reason an update was not taken comes just before the line that says so, which stays.
TEST_F(StartCourse, TheReasonNothingWasFoundComesBeforeTheNotFoundLine) {
    WriteSettings({{L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L"N:\\updates"}});
    services_.notFoundReason = L"The update folder cannot be reached: N:\\updates";
    CEbrodexApp app(services_);
    EXPECT_EQ(Run(app, L"/logging"), 1);
    std::vector<std::wstring> lines = terminal_log::Messages(log_);
    ASSERT_GE(lines.size(), 4u);
    lines.resize(4);
    EXPECT_EQ(lines, (std::vector<std::wstring>{kChecking, services_.notFoundReason, kNotFound, kRuntime}));
}

// Windows' restart after a crash or a hang: registered for the kiosk only, before its
// dialog, with the terminal's arguments, and taken back when the dialog ends normally.
struct RestartCase {
    const char* name;
    std::wstring arguments;
    bool registers;  // what the system answers
    bool handOver;   // an update is handed over at start
    std::vector<std::pair<std::wstring, int>> restarts;
    bool notRegisteredLine;
};

class RestartRegistration : public StartCourse, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartRegistration, FollowsTheCourse) {
    const RestartCase& c = GetParam();
    WriteSettings({{L"UseLogFile", L"true"}, {L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L"\\\\srv\\u"}});
    services_.update = {c.handOver, c.handOver};
    services_.restartRegisters = c.registers;
    CEbrodexApp app(services_);
    Run(app, c.arguments);
    EXPECT_EQ(services_.recorded.restarts, c.restarts);
    const std::vector<std::wstring> lines = terminal_log::Messages(log_);
    const bool logged =
        std::find(lines.begin(), lines.end(), L"Restart after a failure is not registered") != lines.end();
    EXPECT_EQ(logged, c.notRegisteredLine);
}

const std::wstring kLongest = L" /logging" + std::wstring(RESTART_MAX_CMD_LINE - 10, L'x');

INSTANTIATE_TEST_SUITE_P(
    Courses, RestartRegistration,
    ::testing::Values(
        RestartCase{"Kiosk", L"", true, false, {{L"register ", 0}, {L"unregister", 1}}, false},
        RestartCase{"KioskWithArguments",
                    L" /logging /install",
                    true,
                    false,
                    {{L"register  /logging /install", 0}, {L"unregister", 1}},
                    false},
        RestartCase{
            "LongestArguments", kLongest, true, false, {{L"register " + kLongest, 0}, {L"unregister", 1}}, false},
        RestartCase{"ArgumentsTooLong", kLongest + L"x", true, false, {}, true},
        RestartCase{"SystemRefuses", L"", false, false, {{L"register ", 0}}, true},
        RestartCase{"SetupMode", L" /setup", true, false, {}, false},
        RestartCase{"UpdateHandedOver", L"", true, true, {}, false}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

}  // namespace
