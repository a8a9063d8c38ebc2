// Restarter.exe run for real under the test's Wine prefix, starting ArgRecorder.exe.
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace testing_support;

namespace {

struct Recorded {
    unsigned long long startedAt = 0;  // FILETIME ticks (100 ns)
    std::vector<std::string> args;
};

Recorded ReadRecord(const std::wstring& path) {
    std::istringstream lines(ReadFileBytes(path));
    Recorded record;
    std::string line;
    if (std::getline(lines, line)) record.startedAt = std::stoull(line);
    while (std::getline(lines, line)) record.args.push_back(line);
    return record;
}

unsigned long long NowTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

class RestarterRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A space in the folder name exercises the rejoining of an unquoted path.
        folder_ = PrepareProgramFolder(L"restarter run", {L"Restarter.exe", L"ArgRecorder.exe"});
        ASSERT_FALSE(folder_.empty());
        // The parameters are passed on as one text, so the record's path has no spaces.
        recordFolder_ = MakeTempFolder(L"restarter-record");
        record_ = recordFolder_ + L"\\record.txt";
    }
    void TearDown() override {
        WipeFolder(folder_);
        WipeFolder(recordFolder_);
    }

    // Starts Restarter with the given tail of its command line, unquoted as the terminal writes it.
    void StartRestarter(const std::wstring& tail) {
        const std::wstring exe = folder_ + L"\\Restarter.exe";
        ASSERT_TRUE(restarter_.StartRaw(exe, QuoteArgument(exe) + L" " + tail, folder_));
    }
    std::wstring Recorder() const { return folder_ + L"\\ArgRecorder.exe"; }

    // Restarter's dialog exists and is hidden for as long as the condition runs.
    void ExpectHiddenWhile(DWORD ms) {
        HWND dialog = restarter_.WaitForWindow(L"#32770", 20000);
        ASSERT_NE(dialog, nullptr);
        const ULONGLONG until = ::GetTickCount64() + ms;
        while (::GetTickCount64() < until && ::IsWindow(dialog)) {
            EXPECT_FALSE(::IsWindowVisible(dialog));
            ::Sleep(20);
        }
    }

    std::wstring folder_;
    std::wstring recordFolder_;
    std::wstring record_;
    TestProcess restarter_;
};

TEST_F(RestarterRun, WaitsForTheWatchedProcessThenRunsTheCommandHidden) {
    TestProcess watched;
    ASSERT_TRUE(watched.Start(Recorder(), {folder_ + L"\\unused.txt"}, folder_, {}, CREATE_SUSPENDED));
    StartRestarter(L"/exec " + Recorder() + L" /param " + record_ + L" one two /proc " + std::to_wstring(watched.Id()));

    ExpectHiddenWhile(2000);
    EXPECT_FALSE(FileExists(record_)) << "ran while the watched process was alive";
    ASSERT_TRUE(restarter_.IsRunning());

    const unsigned long long endedAt = NowTicks();
    watched.Terminate();
    ASSERT_TRUE(WaitForFile(record_, 20000));
    ASSERT_TRUE(restarter_.WaitForExit(20000));

    const Recorded record = ReadRecord(record_);
    EXPECT_GE(record.startedAt, endedAt);
    EXPECT_EQ(record.args, (std::vector<std::string>{"one", "two"}));
}

TEST_F(RestarterRun, TimeoutZeroRunsAtOnce) {
    const unsigned long long startedAt = NowTicks();
    StartRestarter(L"/exec " + Recorder() + L" /param " + record_ + L" /timeout 0");
    ASSERT_TRUE(WaitForFile(record_, 20000));
    ASSERT_TRUE(restarter_.WaitForExit(20000));
    EXPECT_LT(ReadRecord(record_).startedAt - startedAt, 10'000'000ull * 5);
}

TEST_F(RestarterRun, WithoutProcRunsAfterAboutOneSecond) {
    const unsigned long long startedAt = NowTicks();
    StartRestarter(L"/exec " + Recorder() + L" /param " + record_ + L" /guid {0}");
    ExpectHiddenWhile(500);
    ASSERT_TRUE(WaitForFile(record_, 20000));
    ASSERT_TRUE(restarter_.WaitForExit(20000));
    EXPECT_GE(ReadRecord(record_).startedAt - startedAt, 10'000'000ull * 9 / 10);
}

TEST_F(RestarterRun, EndsWithoutWindowOrCommandWhenNoExec) {
    StartRestarter(L"/param " + record_ + L" /timeout 0");
    ASSERT_TRUE(restarter_.WaitForExit(20000));
    EXPECT_TRUE(restarter_.TopWindows().empty());
    EXPECT_FALSE(FileExists(record_));
}

TEST_F(RestarterRun, ProcessThatIsGoneRunsAtFirstTick) {
    TestProcess gone;
    ASSERT_TRUE(gone.Start(Recorder(), {folder_ + L"\\first.txt"}, folder_));
    ASSERT_TRUE(gone.WaitForExit(20000));
    StartRestarter(L"/exec " + Recorder() + L" /param " + record_ + L" /proc " + std::to_wstring(gone.Id()));
    ASSERT_TRUE(WaitForFile(record_, 20000));
    ASSERT_TRUE(restarter_.WaitForExit(20000));
}

// Process IDs are reused once nobody holds the ended process: Restarter must wait for the
// process it was told of, not for whichever process has that ID later on. Processes are
// started here until one gets the ID again (kept suspended, so it would never end).
TEST_F(RestarterRun, AnIdReusedAfterTheWatchedProcessEndedDoesNotHoldIt) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION watched{};
    std::wstring line = QuoteArgument(Recorder()) + L" unused";
    ASSERT_TRUE(::CreateProcessW(Recorder().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 folder_.c_str(), &startup, &watched));
    ::CloseHandle(watched.hThread);
    StartRestarter(L"/exec " + Recorder() + L" /param " + record_ + L" /proc " + std::to_wstring(watched.dwProcessId));
    ASSERT_NE(restarter_.WaitForWindow(L"#32770", 20000), nullptr);
    ::TerminateProcess(watched.hProcess, 0);
    ::WaitForSingleObject(watched.hProcess, 20000);
    ::CloseHandle(watched.hProcess);  // our handle would keep the ID from being reused

    std::vector<PROCESS_INFORMATION> holders;  // processes that got the watched ID
    const ULONGLONG until = ::GetTickCount64() + 20000;
    while (!FileExists(record_) && ::GetTickCount64() < until) {
        PROCESS_INFORMATION other{};
        std::wstring otherLine = QuoteArgument(Recorder()) + L" unused";
        if (!::CreateProcessW(Recorder().c_str(), otherLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                              folder_.c_str(), &startup, &other))
            break;
        ::CloseHandle(other.hThread);
        if (other.dwProcessId == watched.dwProcessId) {
            holders.push_back(other);
            continue;
        }
        ::TerminateProcess(other.hProcess, 0);
        ::WaitForSingleObject(other.hProcess, 20000);
        ::CloseHandle(other.hProcess);
    }
    const bool ran = WaitForFile(record_, 5000);
    for (const PROCESS_INFORMATION& holder : holders) {
        ::TerminateProcess(holder.hProcess, 0);
        ::CloseHandle(holder.hProcess);
    }
    EXPECT_TRUE(ran) << "Restarter waits for another process with the same ID (" << holders.size() << " reuses)";
    EXPECT_TRUE(restarter_.WaitForExit(20000));
}

}  // namespace
