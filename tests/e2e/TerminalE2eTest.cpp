// Ebrodex.exe run for real under the test's Wine prefix: start-up settings, run modes,
// the work log of a normal run, and a second start under the same or another account.
#include "framework/Controls.h"
#include "storage/CKVTKeyFile.h"
#include "tests/app/TerminalLog.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <iostream>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace testing_support;
using terminal_log::TempFolderPath;

namespace {

using Settings = std::vector<std::pair<std::wstring, std::wstring>>;

const std::wstring kSeparator = terminal_log::Separator();
const std::wstring kNotFound = L"New version not found. Continue normal working...";
const std::wstring kRuntime = L"Terminal started in runtime mode";
const std::wstring kSetup = L"Terminal started in setup mode";
const std::wstring kStopped = L"Terminal stopped";
const std::wstring kKioskCaption = L"Ebrodex";
const std::wstring kSetupCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";

// One terminal: its program folder, its process and its main dialog.
class Terminal {
public:
    explicit Terminal(const std::wstring& folderName) : folder_(PrepareProgramFolder(folderName, {L"Ebrodex.exe"})) {}
    ~Terminal() { WipeFolder(folder_); }

    bool Start(const std::wstring& arguments) {
        const std::wstring exe = folder_ + L"\\Ebrodex.exe";
        return !folder_.empty() && process_.StartRaw(exe, QuoteArgument(exe) + L" " + arguments, folder_);
    }
    // The main dialog once it is visible (nullptr when none shows in time); the kiosk keeps
    // hidden dialogs of its own besides.
    HWND WaitForDialog() { return dialog_ = process_.WaitForVisibleWindow(L"#32770", 20000); }
    // Ends it by the close command; true when it ended in time.
    bool Close() {
        if (dialog_) process_.Close(dialog_);
        return process_.WaitForExit(30000);
    }

    std::wstring Folder() const { return folder_; }
    std::wstring Log() const { return folder_ + L"\\Ebrodex.log"; }
    TestProcess& Process() { return process_; }

private:
    std::wstring folder_;
    TestProcess process_;
    HWND dialog_ = nullptr;
};

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WipeFolder(DataFolderPath())); }
    void TearDown() override { WipeFolder(DataFolderPath()); }

    static void WriteSettings(const Settings& entries, uint32_t marker) {
        ::CreateDirectoryW(ParentFolder(DataFolderPath()).c_str(), nullptr);
        ::CreateDirectoryW(DataFolderPath().c_str(), nullptr);
        CKVTKeyFile file;
        file.Open(SettingsPath(), 1, 0);
        for (const auto& [key, value] : entries) ASSERT_TRUE(file.SetValue(key, value, marker));
        ASSERT_TRUE(file.Save());
    }
    static std::wstring SettingsPath() { return DataFolderPath() + L"\\ebrodex.profile"; }

    // Expects the start routine's lines, the dialog's own, then "Terminal stopped".
    static void ExpectRunLines(const std::wstring& log, const std::vector<std::wstring>& startLines) {
        std::vector<std::wstring> lines = terminal_log::Messages(log);
        ASSERT_GT(lines.size(), startLines.size()) << WideToUtf8(ReadUtf16File(log));
        EXPECT_EQ(lines.back(), kStopped);
        lines.resize(startLines.size());
        EXPECT_EQ(lines, startLines);
    }
};

TEST_F(TerminalRun, NormalRunShowsTheKioskAndLogsStartAndStop) {
    WriteSettings({{L"UseLogFile", L"true"}}, CKVTKeyFile::ScrambledMarker);
    Terminal terminal(L"terminal normal");
    ASSERT_TRUE(terminal.Start(L""));
    HWND kiosk = terminal.WaitForDialog();
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(fw::GetWindowTextString(kiosk), kKioskCaption);
    EXPECT_TRUE(::IsZoomed(kiosk));
    // The temporary folder is the terminal's own for the run and goes with it.
    ASSERT_TRUE(WriteFileBytes(TempFolderPath() + L"\\during-run.tmp", "x"));

    ASSERT_TRUE(terminal.Close());
    EXPECT_EQ(terminal.Process().ExitCode(), 0u);
    EXPECT_FALSE(FileExists(TempFolderPath()));

    const std::string bytes = ReadFileBytes(terminal.Log());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring text = ReadUtf16File(terminal.Log());
    EXPECT_EQ(text.find(kSeparator), 0u);
    EXPECT_EQ(text.find(kSeparator, 1), std::wstring::npos);
    ExpectRunLines(terminal.Log(), {kNotFound, kRuntime});
}

TEST_F(TerminalRun, EachRunAppendsASeparatorAndItsLines) {
    WriteSettings({{L"UseLogFile", L"true"}}, CKVTKeyFile::ScrambledMarker);
    Terminal terminal(L"terminal twice");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(terminal.Start(L""));
        ASSERT_NE(terminal.WaitForDialog(), nullptr);
        ASSERT_TRUE(terminal.Close());
    }
    const std::wstring text = ReadUtf16File(terminal.Log());
    const size_t second = text.find(kSeparator, 1);
    ASSERT_NE(second, std::wstring::npos);
    EXPECT_NE(text.substr(0, second).find(kStopped + L"\r\n"), std::wstring::npos);
    EXPECT_EQ(ReadFileBytes(terminal.Log()).find("\xFF\xFE", 2), std::string::npos) << "a second mark";
    ExpectRunLines(terminal.Log(), {kNotFound, kRuntime});
}

// Whether the log is written, from the switch and the settings file in either form.
struct LoggingCase {
    const char* name;
    std::optional<Settings> settings;  // none: no settings file
    uint32_t marker;
    const wchar_t* arguments;
    bool logs;
    std::vector<std::wstring> startLines;
};

class TerminalLogging : public TerminalRun, public ::testing::WithParamInterface<LoggingCase> {};

TEST_P(TerminalLogging, FollowsSwitchAndSettings) {
    const LoggingCase& c = GetParam();
    if (c.settings) WriteSettings(*c.settings, c.marker);
    Terminal terminal(L"terminal logging");
    ASSERT_TRUE(terminal.Start(c.arguments));
    HWND kiosk = terminal.WaitForDialog();
    ASSERT_NE(kiosk, nullptr) << "the kiosk starts whatever the settings";
    EXPECT_EQ(fw::GetWindowTextString(kiosk), kKioskCaption);
    ASSERT_TRUE(terminal.Close());
    if (c.logs) {
        ExpectRunLines(terminal.Log(), c.startLines);
    } else {
        EXPECT_FALSE(FileExists(terminal.Log()));
    }
}

constexpr uint32_t kPlain = CKVTKeyFile::PlainMarker;
constexpr uint32_t kScrambled = CKVTKeyFile::ScrambledMarker;

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalLogging,
    ::testing::Values(
        LoggingCase{"SwitchOverridesFalse",
                    Settings{{L"UseLogFile", L"false"}},
                    kPlain,
                    L"/logging",
                    true,
                    {kNotFound, kRuntime}},
        LoggingCase{
            "UpperCaseTrueScrambled", Settings{{L"UseLogFile", L"TRUE"}}, kScrambled, L"", true, {kNotFound, kRuntime}},
        LoggingCase{"TruePlain", Settings{{L"UseLogFile", L"true"}}, kPlain, L"", true, {kNotFound, kRuntime}},
        LoggingCase{"FalseScrambled", Settings{{L"UseLogFile", L"false"}}, kScrambled, L"", false, {}},
        LoggingCase{"OtherValue", Settings{{L"UseLogFile", L"1"}}, kScrambled, L"", false, {}},
        LoggingCase{"MissingFile", std::nullopt, kScrambled, L"", false, {}},
        LoggingCase{"MissingFileWithSwitch", std::nullopt, kScrambled, L"x/loggingx", true, {kNotFound, kRuntime}},
        LoggingCase{"SwitchInCapitals", std::nullopt, kScrambled, L"/LOGGING", false, {}},
        LoggingCase{"UpdatesWithEmptyPath",
                    Settings{{L"UseLogFile", L"true"}, {L"UseLocalUpdates", L"true"}, {L"LocalUpdatesPath", L""}},
                    kScrambled,
                    L"",
                    true,
                    {kNotFound, kRuntime}},
        LoggingCase{
            "UpdatesFindNothing",
            Settings{
                {L"UseLogFile", L"true"}, {L"UseLocalUpdates", L"True"}, {L"LocalUpdatesPath", L"C:\\no-updates-here"}},
            kPlain,
            L"",
            true,
            {L"Checking new version...", L"The update folder cannot be reached: C:\\no-updates-here", kNotFound,
             kRuntime}}),
    [](const ::testing::TestParamInfo<LoggingCase>& info) { return std::string(info.param.name); });

struct RunModeCase {
    const char* name;
    const wchar_t* arguments;
    bool settingsFile;
    bool setup;
};

class TerminalRunMode : public TerminalRun, public ::testing::WithParamInterface<RunModeCase> {};

TEST_P(TerminalRunMode, ChosenFromTheArguments) {
    const RunModeCase& c = GetParam();
    if (c.settingsFile) WriteSettings({{L"UseLogFile", L"false"}}, kScrambled);
    Terminal terminal(L"terminal mode");
    ASSERT_TRUE(terminal.Start(std::wstring(c.arguments) + L" /logging"));
    HWND dialog = terminal.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fw::GetWindowTextString(dialog), c.setup ? kSetupCaption : kKioskCaption);
    ASSERT_TRUE(terminal.Close());
    ExpectRunLines(terminal.Log(), {kNotFound, c.setup ? kSetup : kRuntime});
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalRunMode,
                         ::testing::Values(RunModeCase{"Setup", L"/setup", false, true},
                                           RunModeCase{"InstallSetupWithoutSettings", L"/install /setup", false, true},
                                           RunModeCase{"InstallSetupWithSettings", L"/install /setup", true, false},
                                           RunModeCase{"InstallAlone", L"/install", false, false},
                                           RunModeCase{"NoSwitch", L"", true, false},
                                           RunModeCase{"SetupInCapitals", L"/SETUP", false, false},
                                           RunModeCase{"SetupInsideAWord", L"x/setupx", false, true}),
                         [](const ::testing::TestParamInfo<RunModeCase>& info) {
                             return std::string(info.param.name);
                         });

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A window of another program in the front: its own thread pumps its messages.
class ForeignWindow {
public:
    ForeignWindow() : thread_([this] { Run(); }) {
        WaitUntil([&] { return window_.load() != nullptr; }, 20000);
    }
    ~ForeignWindow() {
        ::PostMessageW(window_.load(), WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND Get() const { return window_.load(); }

private:
    void Run() {
        HWND window = ::CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                        nullptr, nullptr, nullptr, nullptr);
        window_ = window;
        MSG msg;
        while (window && ::IsWindow(window) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_CLOSE && msg.hwnd == window) ::DestroyWindow(window);
            ::DispatchMessageW(&msg);
        }
    }

    std::atomic<HWND> window_{nullptr};
    std::thread thread_;
};

// A second start under the same account, from the same program folder: it ends at once,
// adds nothing to the log, and brings the running terminal's window to the front,
// restored when it was minimised.
struct SecondStartCase {
    const char* name;
    const wchar_t* arguments;
    bool minimise;
};

class TerminalSecondStart : public TerminalRun, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(TerminalSecondStart, BringsTheFirstToTheFront) {
    const SecondStartCase& c = GetParam();
    const bool setup = c.arguments[0] != L'\0';
    WriteSettings({{L"UseLogFile", L"true"}}, kScrambled);
    Terminal first(L"terminal first");
    ASSERT_TRUE(first.Start(c.arguments));
    HWND window = first.WaitForDialog();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForFileContaining(first.Log(), setup ? kSetup : kRuntime, 20000));

    if (c.minimise) {
        // Asked again while it has not taken: a window that has only just been shown
        // maximised can miss the first request.
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (::IsIconic(window)) return true;
                ::ShowWindow(window, SW_MINIMIZE);
                return false;
            },
            20000, 500));
    }
    ForeignWindow other;
    ASSERT_NE(other.Get(), nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (::GetForegroundWindow() == other.Get()) return true;
            ::SetForegroundWindow(other.Get());
            return false;
        },
        20000, 500));

    TestProcess second;
    const std::wstring exe = first.Folder() + L"\\Ebrodex.exe";
    const ULONGLONG startedAt = ::GetTickCount64();
    ASSERT_TRUE(second.StartRaw(exe, QuoteArgument(exe) + L" " + c.arguments, first.Folder()));
    ASSERT_TRUE(second.WaitForExit(20000));
    const ULONGLONG secondMs = ::GetTickCount64() - startedAt;
    EXPECT_LT(secondMs, 5000u) << "the second copy lingered";
    std::cout << "second copy ended after " << secondMs << " ms\n";

    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == window && !::IsIconic(window); }, 20000));
    EXPECT_TRUE(::IsWindowVisible(window));
    if (!setup) {
        EXPECT_TRUE(::IsZoomed(window)) << "the kiosk comes back maximised";
    }
    EXPECT_TRUE(first.Process().IsRunning());
    // A second copy that had opened the log would have added a separator and its start lines.
    const std::wstring log = ReadUtf16File(first.Log());
    EXPECT_EQ(Count(log, kSeparator), 1u);
    EXPECT_EQ(Count(log, L"Terminal started in"), 1u);

    ASSERT_TRUE(first.Close());
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalSecondStart,
                         ::testing::Values(SecondStartCase{"KioskMinimised", L"", true},
                                           SecondStartCase{"KioskBehindAnother", L"", false},
                                           SecondStartCase{"SetupMinimised", L"/setup", true}),
                         [](const ::testing::TestParamInfo<SecondStartCase>& info) {
                             return std::string(info.param.name);
                         });

// Another account's domain gives another single-copy name: a second terminal runs.
TEST_F(TerminalRun, AnotherDomainRunsASecondTerminal) {
    WriteSettings({{L"UseLogFile", L"true"}}, kScrambled);
    Terminal first(L"terminal domain a");
    ASSERT_TRUE(first.Start(L""));
    ASSERT_NE(first.WaitForDialog(), nullptr);

    // Set in the test's own environment: the started process inherits it in place of the usual value.
    wchar_t saved[256] = {};
    const bool hadDomain = ::GetEnvironmentVariableW(L"USERDOMAIN", saved, 256) > 0;
    ::SetEnvironmentVariableW(L"USERDOMAIN", L"EBX-OTHER-DOMAIN");
    Terminal second(L"terminal domain b");
    const bool started = second.Start(L"");
    ::SetEnvironmentVariableW(L"USERDOMAIN", hadDomain ? saved : nullptr);
    ASSERT_TRUE(started);

    ASSERT_NE(second.WaitForDialog(), nullptr);
    EXPECT_TRUE(first.Process().IsRunning());
    EXPECT_TRUE(WaitForFileContaining(second.Log(), kRuntime, 20000));
    ASSERT_TRUE(second.Close());
    ASSERT_TRUE(first.Close());
    ExpectRunLines(first.Log(), {kNotFound, kRuntime});
    ExpectRunLines(second.Log(), {kNotFound, kRuntime});
}

}  // namespace
