// The work log's file, byte for byte: creation, rotation at the size limit, the line format.
#include "app/EventLog.h"
#include "framework/Handles.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

using namespace testing_support;

namespace {

constexpr size_t kLimit = 10485760;

std::string Utf16Bytes(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

const std::string kMark = "\xFF\xFE";
const std::wstring kSeparatorText = L"\r\n" + std::wstring(91, L'=') + L"\r\n\r\n";
const std::string kSeparator = Utf16Bytes(kSeparatorText);

std::wstring TimeTextAt(std::time_t when) {
    wchar_t buffer[128] = {};
    std::wcsftime(buffer, 128, L"%c", std::localtime(&when));
    return buffer;
}

class EventLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The terminal sets the user's default locale before it opens the log.
        ::_wsetlocale(LC_ALL, L"");
        LogPath.clear();
        folder_ = MakeTempFolder(L"eventlog");
        log_ = folder_ + L"\\Ebrodex.log";
    }
    void TearDown() override {
        LogPath.clear();
        WipeFolder(folder_);
    }

    std::wstring folder_;
    std::wstring log_;
};

TEST_F(EventLogFile, NewOrEmptyFileBeginsWithMarkThenSeparator) {
    struct Case {
        const char* name;
        bool existsEmpty;
    };
    for (const Case& c : {Case{"missing", false}, Case{"0 bytes", true}}) {
        SCOPED_TRACE(c.name);
        LogPath.clear();
        ::DeleteFileW(log_.c_str());
        if (c.existsEmpty) {
            ASSERT_TRUE(WriteFileBytes(log_, ""));
        }
        OpenLog(log_);
        EXPECT_EQ(LogPath, log_);
        EXPECT_EQ(ReadFileBytes(log_), kMark + kSeparator);
        EXPECT_EQ(kSeparator.size(), 194u);
    }
}

TEST_F(EventLogFile, FirstLineFollowsTheSeparator) {
    OpenLog(log_);
    const std::time_t before = std::time(nullptr);
    Log(L"Terminal started in runtime mode");
    const std::time_t after = std::time(nullptr);

    const std::string bytes = ReadFileBytes(log_);
    ASSERT_EQ(bytes.substr(0, 2 + kSeparator.size()), kMark + kSeparator);
    const std::string line = bytes.substr(2 + kSeparator.size());
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t)
        matched = line == Utf16Bytes(TimeTextAt(t) + L":\t" + L"Terminal started in runtime mode\r\n");
    EXPECT_TRUE(matched) << WideToUtf8(ReadUtf16File(log_));
}

TEST_F(EventLogFile, FileAtTheLimitIsAppendedTo) {
    const std::string old = "\xFF\xFE" + std::string(kLimit - 2, 'a');
    ASSERT_TRUE(WriteFileBytes(log_, old));
    OpenLog(log_);
    const std::string bytes = ReadFileBytes(log_);
    ASSERT_EQ(bytes.size(), kLimit + kSeparator.size());
    EXPECT_TRUE(bytes.compare(0, old.size(), old) == 0);
    EXPECT_EQ(bytes.substr(kLimit), kSeparator);
    EXPECT_FALSE(FileExists(log_ + L".prev"));
}

TEST_F(EventLogFile, FileOverTheLimitReplacesThePreviousGeneration) {
    const std::string old = "\xFF\xFE" + std::string(kLimit - 1, 'b');
    ASSERT_TRUE(WriteFileBytes(log_, old));
    ASSERT_TRUE(WriteFileBytes(log_ + L".prev", "older generation"));
    OpenLog(log_);
    EXPECT_EQ(ReadFileBytes(log_), kMark + kSeparator);
    const std::string previous = ReadFileBytes(log_ + L".prev");
    EXPECT_EQ(previous.size(), kLimit + 1);
    EXPECT_TRUE(previous == old);
}

// A ".prev" held open by another program can be neither deleted nor replaced: the
// oversized log then begins again rather than growing without bound.
TEST_F(EventLogFile, OversizedFileBeginsAgainWhenItCannotBeRenamed) {
    ASSERT_TRUE(WriteFileBytes(log_, std::string(kLimit + 1, 'c')));
    ASSERT_TRUE(WriteFileBytes(log_ + L".prev", "held"));
    {
        fw::UniqueFile holder(::CreateFileW((log_ + L".prev").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        OpenLog(log_);
    }
    EXPECT_EQ(ReadFileBytes(log_), kMark + kSeparator);
    EXPECT_EQ(ReadFileBytes(log_ + L".prev"), "held");
}

TEST_F(EventLogFile, NonLatinTextAndNumbersAreWrittenUnchanged) {
    OpenLog(log_);
    const std::wstring raw = L"Иванов Пётр, 工号 0042";
    Log(L"Query Card ID = [%s] %s, raw = '%s'", L"000000A1B2C3D4E5", L"161,13541", raw.c_str());
    Log(L"Alco state = %.0f [-1 undef, 0 good, 1 bad]", 1.0);

    const std::wstring text = ReadUtf16File(log_);
    const std::wstring body = text.substr(kSeparatorText.size());
    const size_t firstEnd = body.find(L"\r\n");
    ASSERT_NE(firstEnd, std::wstring::npos);
    const std::wstring first = body.substr(0, firstEnd);
    const std::wstring second = body.substr(firstEnd + 2);
    EXPECT_EQ(first.substr(first.find(L":\t") + 2),
              L"Query Card ID = [000000A1B2C3D4E5] 161,13541, raw = '" + raw + L"'");
    EXPECT_EQ(second.substr(second.find(L":\t") + 2), L"Alco state = 1 [-1 undef, 0 good, 1 bad]\r\n");
    // The Cyrillic and CJK characters as their own UTF-16LE units.
    EXPECT_NE(ReadFileBytes(log_).find(Utf16Bytes(raw)), std::string::npos);
}

TEST_F(EventLogFile, OffWritesNothingAndCreatesNoFile) {
    Log(L"Terminal stopped");
    EXPECT_FALSE(FileExists(log_));
    EXPECT_TRUE(LogPath.empty());
}

// Each line opens and closes the file: a program holding it open loses only that line.
TEST_F(EventLogFile, LineIsLostWhileAnotherProgramHoldsTheFile) {
    OpenLog(log_);
    {
        fw::UniqueFile holder(::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        Log(L"lost line");
    }
    Log(L"kept line");
    const std::wstring text = ReadUtf16File(log_);
    EXPECT_EQ(text.find(L"lost line"), std::wstring::npos);
    EXPECT_NE(text.find(L"kept line\r\n"), std::wstring::npos);
}

// An exception out of a message handler, whether a posted message's or a dialog's
// initialisation: the work log says what it was, the process ends with a code that is not
// 0 and never returns through the system's window code (the helper's own catch says 0).
TEST_F(EventLogFile, AnExceptionEscapingAHandlerIsLoggedAndEndsTheProcess) {
    struct Case {
        const wchar_t* where;
        const wchar_t* what;
    };
    for (const Case& c : {Case{L"message", L"thread start"}, Case{L"dialog", L"dialog init"}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.where)));
        ::DeleteFileW(log_.c_str());
        TestProcess helper;
        ASSERT_TRUE(helper.Start(BinFolder() + L"\\app_test_escaping_handler.exe", {log_, c.where}));
        ASSERT_TRUE(helper.WaitForExit(60000));
        EXPECT_NE(helper.ExitCode(), 0u);
        EXPECT_NE(helper.ExitCode(), 2u) << "the helper could not set up";
        const std::wstring text = ReadUtf16File(log_);
        EXPECT_NE(text.find(L"The terminal stops: an error no handler expected: "), std::wstring::npos) << text;
        EXPECT_NE(text.find(c.what), std::wstring::npos) << text;
    }
}

}  // namespace
