// A crash of the terminal in the middle of a run, with a test build that crashes on purpose
// (EbrodexCrashing.exe: the terminal plus tests/e2e/CrashTrigger.cpp): one work-log line
// names the exception, a minidump lands in the data folder beside the newest earlier ones,
// and the process ends with a failure code.
#include "tests/app/TerminalLog.h"
#include "tests/support/RawFiles.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace testing_support;

namespace {

const std::wstring kCrashLine = L"Terminal crashed: exception 0xC0000005 at EbrodexCrashing.exe+0x";

std::set<std::wstring> DumpsIn(const std::wstring& folder) {
    std::set<std::wstring> dumps;
    for (const std::wstring& name : FilesIn(folder)) {
        if (name.rfind(L"Ebrodex-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == L".dmp") {
            dumps.insert(name);
        }
    }
    return dumps;
}

// A dump of an earlier crash, written the given number of days ago.
void WriteOldDump(const std::wstring& name, unsigned daysAgo) {
    const std::wstring path = DataFolderPath() + L"\\" + name;
    ASSERT_TRUE(WriteFileBytes(path, "MDMP earlier"));
    ASSERT_TRUE(SetWrittenAgo(path, daysAgo * 24 * 3600));
}

class TerminalCrash : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        ::CreateDirectoryW(ParentFolder(DataFolderPath()).c_str(), nullptr);
        ::CreateDirectoryW(DataFolderPath().c_str(), nullptr);
        folder_ = PrepareProgramFolder(L"terminal crash", {L"EbrodexCrashing.exe"});
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        process_.Terminate();
        WipeFolder(folder_);
        WipeFolder(DataFolderPath());
    }
    std::wstring folder_;
    TestProcess process_;
};

TEST_F(TerminalCrash, LogsOneLineKeepsTheNewestDumpsAndEndsWithAFailure) {
    // Six dumps of earlier crashes, the oldest first: with the new one, the two oldest go.
    const std::vector<std::wstring> earlier = {L"Ebrodex-a.dmp", L"Ebrodex-b.dmp", L"Ebrodex-c.dmp",
                                               L"Ebrodex-d.dmp", L"Ebrodex-e.dmp", L"Ebrodex-f.dmp"};
    for (size_t i = 0; i < earlier.size(); ++i) WriteOldDump(earlier[i], static_cast<unsigned>(10 - i));
    const std::wstring log = folder_ + L"\\Ebrodex.log";
    const std::wstring trigger = folder_ + L"\\crash-now";
    ASSERT_TRUE(
        process_.Start(folder_ + L"\\EbrodexCrashing.exe", {L"/logging"}, folder_, {L"EBX_CRASH_TRIGGER=" + trigger}));
    // Its kiosk dialog on screen: the run is under way. (The log is left alone meanwhile:
    // a read while the terminal appends can cost it a line.)
    ASSERT_NE(process_.WaitForVisibleWindow(L"#32770", 60000), nullptr);

    ASSERT_TRUE(WriteFileBytes(trigger, "now"));
    ASSERT_TRUE(process_.WaitForExit(60000));
    EXPECT_NE(process_.ExitCode(), 0u);

    const auto lines = terminal_log::Messages(log);
    const auto isCrashLine = [](const std::wstring& line) { return line.rfind(L"Terminal crashed: ", 0) == 0; };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isCrashLine), 1) << WideToUtf8(ReadUtf16File(log));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Terminal stopped"), 0);
    const auto line = std::find_if(lines.begin(), lines.end(), isCrashLine);
    ASSERT_NE(line, lines.end());
    ASSERT_EQ(line->rfind(kCrashLine, 0), 0u) << WideToUtf8(*line);
    const std::wstring offset = line->substr(kCrashLine.size());
    EXPECT_FALSE(offset.empty());
    EXPECT_EQ(offset.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos) << WideToUtf8(offset);

    const std::set<std::wstring> dumps = DumpsIn(DataFolderPath());
    EXPECT_EQ(dumps.size(), 5u);
    EXPECT_EQ(dumps.count(earlier[0]) + dumps.count(earlier[1]), 0u);
    std::vector<std::wstring> added;
    std::set_difference(dumps.begin(), dumps.end(), earlier.begin(), earlier.end(), std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    const std::string dump = ReadFileBytes(DataFolderPath() + L"\\" + added[0]);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_GT(dump.size(), 1000u);
}

}  // namespace
