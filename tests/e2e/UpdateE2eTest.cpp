// The network folder update at start, for real under Wine: Ebrodex.exe finds a newer
// version in its update folder, hands over to Restarter and ends without a window;
// Restarter runs the script once the terminal has gone, the script runs the installer
// (ArgRecorder, recording its switches) and cleans up after itself.
#include "storage/CKVTKeyFile.h"
#include "tests/app/TerminalLog.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"
#include "framework/Handles.h"
#include "update/CMd5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;

const std::wstring kChecking = L"Checking new version...";
const std::wstring kFound = L"Found new version, begin update.";
const std::wstring kStarted = L"Update started successfully, close terminal.";
const std::wstring kStartError = L"Starting update error. Continue normal working...";
const std::wstring kRuntime = L"Terminal started in runtime mode";

void WriteProfile(const std::wstring& path, const Keys& keys) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    for (const auto& [key, value] : keys) ASSERT_TRUE(file.SetValue(key, value, CKVTKeyFile::ScrambledMarker));
    ASSERT_TRUE(file.Save());
}

class NetworkUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        ::CreateDirectoryW(ParentFolder(DataFolderPath()).c_str(), nullptr);
        ::CreateDirectoryW(DataFolderPath().c_str(), nullptr);
        updates_ = MakeTempFolder(L"e2e-updates");
        records_ = MakeTempFolder(L"e2e-update-records");
        ASSERT_TRUE(
            ::CopyFileW((BinFolder() + L"\\ArgRecorder.exe").c_str(), (updates_ + L"\\installer.exe").c_str(), FALSE));
        WriteProfile(updates_ + L"\\ebrodex.lanupdate", {{L"version", L"1.0.1"},
                                                         {L"filename", L"installer.exe"},
                                                         {L"md5", Md5OfFile(updates_ + L"\\installer.exe")}});
        // The settings name the update folder with "/" separators.
        std::wstring slashed = updates_;
        std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
        WriteProfile(DataFolderPath() + L"\\ebrodex.profile",
                     {{L"UseLogFile", L"true"}, {L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", slashed}});
    }
    void TearDown() override {
        WipeFolder(DataFolderPath());
        for (const auto& folder : {program_, updates_, records_}) WipeFolder(folder);
    }

    bool StartTerminal(const std::vector<std::wstring>& files, const std::wstring& installerExit = L"") {
        program_ = PrepareProgramFolder(L"e2e-update-program", files);
        if (program_.empty() || !WriteFileBytes(program_ + L"\\Version", "[Product]\r\nBuild=1.0.0\r\n")) return false;
        const std::wstring exe = program_ + L"\\Ebrodex.exe";
        std::vector<std::wstring> environment = {L"EBX_ARG_RECORD=" + Record()};
        if (!installerExit.empty()) environment.push_back(L"EBX_ARG_EXIT=" + installerExit);
        return terminal_.Start(exe, {}, program_, environment);
    }
    std::wstring Record() const { return records_ + L"\\installer.txt"; }
    std::wstring Log() const { return program_ + L"\\Ebrodex.log"; }

    std::wstring program_, updates_, records_;
    TestProcess terminal_;
};

TEST_F(NetworkUpdate, HandsOverWithoutAWindowAndTheInstallerRunsAfterTheTerminalEnded) {
    const std::wstring data = DataFolderPath();
    ASSERT_TRUE(::CreateDirectoryW((data + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(data + L"\\sub\\autoinstall.tmp", "x"));
    ASSERT_TRUE(WriteFileBytes(data + L"\\autoinstall.exe", "stale"));
    ASSERT_TRUE(StartTerminal({L"Ebrodex.exe", L"Restarter.exe"}));

    bool windowShown = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND window : terminal_.TopWindows()) windowShown = windowShown || ::IsWindowVisible(window);
            return !terminal_.IsRunning();
        },
        60000, 10));
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(terminal_.ExitCode(), 0u);
    EXPECT_EQ(terminal_log::Messages(Log()), (std::vector<std::wstring>{kChecking, kFound, kStarted}));
    const unsigned long long exited = ProcessExitTicks(terminal_.Handle());
    ASSERT_NE(exited, 0u);

    ASSERT_TRUE(WaitForFile(Record(), 60000)) << "the installer never ran";
    const std::vector<std::string> lines = ReadLines(Record());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_GT(std::stoull(lines[0]), exited) << "the installer ran before the terminal had ended";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"/S", "/SILENT", "/LANG=RU", "/D=" + WideToUtf8(program_)}))
        << "into the running terminal's folder";

    // After the installer, a second's wait, then every "autoinstall.*" below the data folder.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !FileExists(data + L"\\autoinstall.cmd") && !FileExists(data + L"\\autoinstall.exe") &&
                   !FileExists(data + L"\\sub\\autoinstall.tmp");
        },
        30000));
    EXPECT_TRUE(FileExists(updates_ + L"\\installer.exe")) << "the update folder keeps its installer";
    EXPECT_TRUE(FileExists(data + L"\\ebrodex.profile"));
}

TEST_F(NetworkUpdate, WithoutRestarterTheTerminalLogsTheFailureAndRuns) {
    ASSERT_TRUE(StartTerminal({L"Ebrodex.exe"}));
    HWND kiosk = terminal_.WaitForVisibleWindow(L"#32770", 30000);
    ASSERT_NE(kiosk, nullptr) << "the kiosk must come up";
    ASSERT_TRUE(WaitForFileContaining(Log(), kRuntime, 20000));
    EXPECT_EQ(terminal_log::Messages(Log()).at(2), kStartError);
    terminal_.Close(kiosk);
    EXPECT_TRUE(terminal_.WaitForExit(30000));
    const std::vector<std::wstring> lines = terminal_log::Messages(Log());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(lines.begin(), lines.begin() + 4),
              (std::vector<std::wstring>{kChecking, kFound, kStartError, kRuntime}));
    EXPECT_FALSE(FileExists(Record())) << "no installer without Restarter";
}

// The terminal the update script started again: a process of ours, not the test's child.
struct Restarted {
    HWND window = nullptr;
    fw::UniqueHandle process;
    Restarted() = default;
    Restarted(Restarted&&) = default;
    ~Restarted() {  // a test that fails midway leaves no terminal behind
        if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) ::TerminateProcess(process.get(), 1);
    }
};

std::string Joined(const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += WideToUtf8(line) + "\n";
    return text;
}

// A visible window of a process started from the exe, with that process held open.
Restarted FindTerminalOf(const std::wstring& exe, DWORD timeoutMs) {
    Restarted found;
    found.window = WaitForAnyVisibleWindow(
        [&](HWND window) {
            DWORD id = 0;
            ::GetWindowThreadProcessId(window, &id);
            fw::UniqueHandle process(
                ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id));
            wchar_t path[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (!process || !::QueryFullProcessImageNameW(process.get(), 0, path, &size) ||
                ::_wcsicmp(path, exe.c_str()) != 0)
                return false;
            found.process = std::move(process);
            return true;
        },
        timeoutMs);
    return found;
}

const std::wstring kNotFound = L"New version not found. Continue normal working...";

// An installer that fails (a file in use: code 4), or that cannot even run (a damaged file
// that the description's digest nevertheless names): the script starts the terminal
// again, which says why in its log, runs the kiosk and does not hand the same version
// over again.
TEST_F(NetworkUpdate, AFailedInstallerBringsTheTerminalBackWithoutASecondHandOver) {
    struct Case {
        const char* name;
        std::string installer;  // empty: ArgRecorder, ending with the code
        const wchar_t* exitCode;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"file in use", "", L"4", L"a program file stayed in use by another program (code 4)"},
        {"damaged installer", std::string(70000, '\x5A'), L"", L"the installer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        SetUp();
        if (!c.installer.empty()) {
            ASSERT_TRUE(WriteFileBytes(updates_ + L"\\installer.exe", c.installer));
            WriteProfile(updates_ + L"\\ebrodex.lanupdate", {{L"version", L"1.0.1"},
                                                             {L"filename", L"installer.exe"},
                                                             {L"md5", Md5OfFile(updates_ + L"\\installer.exe")}});
        }
        ASSERT_TRUE(StartTerminal({L"Ebrodex.exe", L"Restarter.exe"}, c.exitCode));
        ASSERT_TRUE(terminal_.WaitForExit(60000)) << "no hand-over";
        Restarted again = FindTerminalOf(program_ + L"\\Ebrodex.exe", 120000);
        ASSERT_NE(again.window, nullptr) << "the terminal stayed down";
        ASSERT_TRUE(WaitForFileContaining(Log(), kRuntime, 60000));
        // The second start's lines (the log's last start separator begins them).
        const std::vector<std::wstring> lines = terminal_log::Messages(Log());
        ASSERT_GE(lines.size(), 5u) << Joined(lines);
        EXPECT_EQ(lines[0].rfind(L"Update to version 1.0.1 failed: " + std::wstring(c.reason), 0), 0u)
            << WideToUtf8(lines[0]);
        EXPECT_EQ(lines[1], kChecking);
        EXPECT_EQ(lines[2].rfind(L"Version 1.0.1 failed to install on ", 0), 0u) << WideToUtf8(lines[2]);
        EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 3, lines.begin() + 5),
                  (std::vector<std::wstring>{kNotFound, kRuntime}))
            << "no second hand-over";
        ::PostMessageW(again.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(::WaitForSingleObject(again.process.get(), 60000), WAIT_OBJECT_0);
        EXPECT_TRUE(WaitUntil([&] { return !FileExists(DataFolderPath() + L"\\autoinstall.cmd"); }, 30000));
        TearDown();
    }
}

}  // namespace
