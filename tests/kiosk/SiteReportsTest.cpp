// The site reports without a window: the status file and its model, the alert queue with
// its targets down and back, and the round that keeps the window thread from waiting.
#include "kiosk/status/CAlertQueue.h"
#include "kiosk/status/CSetupModeStatus.h"
#include "kiosk/status/CSiteReporter.h"
#include "kiosk/status/CStatusModel.h"
#include "kiosk/status/TerminalStatus.h"

#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace testing_support;

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

AlertRecord Alert(const std::wstring& stamp, const std::wstring& computer = L"GATE-1") {
    return {stamp, L"25.12.2026 07:10:00", computer, L"Иванов Иван", L"00042", L"C:\\db\\Ivanov\\" + stamp + L".png"};
}

class SiteFolders : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = MakeTempFolder(L"site-reports");
        data_ = work_ + L"\\data";
        status_ = work_ + L"\\status";
        ::CreateDirectoryW(data_.c_str(), nullptr);
        ::CreateDirectoryW(status_.c_str(), nullptr);
    }
    void TearDown() override { WipeFolder(work_); }

    std::wstring work_, data_, status_;
};

}  // namespace

TEST(TerminalStatusFile, IsAPlainUtf16ProfileThatReadsBackWhole) {
    const std::wstring folder = MakeTempFolder(L"status-file");
    TerminalStatus status;
    status.computer = L"ПРОХОДНАЯ-1";
    status.version = L"1.4.0";
    status.started = L"25.12.2026 06:00:00";
    status.lastSeen = L"25.12.2026 07:15:00";
    status.lastSeenUtc = L"2026-12-25T04:15:00Z";
    status.readerPresent = true;
    status.camera = CameraState::NoPicture;
    status.databasesAvailable = 1;
    status.databasesConfigured = 2;
    status.lastTestStamp = L"25122026071000";
    status.lastTestRefused = true;
    status.testsToday = 12;
    status.positivesToday = 1;
    status.queued = 2;
    status.lastError = L"ОТСУТСТВУЕТ СОЕДИНЕНИЕ С БАЗОЙ ДАННЫХ";
    status.lastErrorTime = L"25.12.2026 06:30:00";
    const std::wstring path = folder + L"\\" + StatusFileName(status.computer);
    ASSERT_TRUE(WriteStatusFile(path, status));

    // What Notepad sees: the byte-order mark, then lines of UTF-16.
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    const std::wstring text = ReadUtf16File(path);
    for (const wchar_t* line : {L"Computer=ПРОХОДНАЯ-1\r\n", L"Mode=running\r\n", L"Reader=present\r\n",
                                L"Tester=absent\r\n", L"Camera=no picture\r\n", L"Databases=1 of 2\r\n",
                                L"LastTest=25122026071000\r\n", L"LastTestVerdict=refused\r\n", L"Queued=2\r\n",
                                L"LastSeenUtc=2026-12-25T04:15:00Z\r\n", L"PositivesToday=1\r\n"})
        EXPECT_NE(text.find(line), std::wstring::npos) << WideToUtf8(line);

    TerminalStatus read;
    ASSERT_TRUE(ReadStatusFile(path, read));
    EXPECT_EQ(read.computer, status.computer);
    EXPECT_EQ(read.camera, CameraState::NoPicture);
    EXPECT_TRUE(read.readerPresent);
    EXPECT_FALSE(read.testerPresent);
    EXPECT_EQ(read.databasesAvailable, 1);
    EXPECT_EQ(read.databasesConfigured, 2);
    EXPECT_TRUE(read.lastTestRefused);
    EXPECT_EQ(read.testsToday, 12);
    EXPECT_EQ(read.queued, 2);
    EXPECT_EQ(read.lastError, status.lastError);

    // The next write replaces what no longer holds: the error is gone, the mode ended.
    status.lastError.clear();
    status.mode = TerminalMode::Ended;
    ASSERT_TRUE(WriteStatusFile(path, status));
    ASSERT_TRUE(ReadStatusFile(path, read));
    EXPECT_TRUE(read.lastError.empty());
    EXPECT_TRUE(read.lastErrorTime.empty());
    EXPECT_EQ(read.mode, TerminalMode::Ended);
    EXPECT_EQ(ReadUtf16File(path).find(L"LastError"), std::wstring::npos);
    WipeFolder(folder);
}

TEST(TerminalStatusFile, TimesAndNamesInTheirTextForms) {
    EXPECT_EQ(LocalTimeText(Time(2026, 12, 5, 7, 3, 9)), L"05.12.2026 07:03:09");
    EXPECT_EQ(UtcTimeText(Time(2026, 12, 5, 7, 3, 9)), L"2026-12-05T07:03:09Z");
    const struct {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"2026-12-05T07:03:09Z", true},
        {L"2026-12-05T07:03:09", false},
        {L"2026-13-05T07:03:09Z", false},
        {L"2026-02-30T07:03:09Z", false},
        {L"", false},
        {L"garbage garbage garb", false},
    };
    for (const auto& c : cases) {
        SYSTEMTIME parsed{};
        EXPECT_EQ(ParseUtcTimeText(c.text, parsed), c.valid) << WideToUtf8(c.text);
    }
    SYSTEMTIME parsed{};
    ASSERT_TRUE(ParseUtcTimeText(L"2026-12-05T07:03:09Z", parsed));
    EXPECT_EQ(parsed.wDay, 5);
    EXPECT_EQ(parsed.wSecond, 9);
    EXPECT_EQ(StatusFileName(L"a\\b/c:d"), L"a_b_c_d.status");
    EXPECT_EQ(AlertFileName(Alert(L"25122026071000", L"GATE:2")), L"25122026071000-GATE_2.alert");
}

TEST(TerminalStatusFile, AFileThatIsNoStatusIsNotRead) {
    const std::wstring folder = MakeTempFolder(L"status-bad");
    ASSERT_TRUE(WriteFileBytes(folder + L"\\utf8.status", "Computer=X\r\n"));
    ASSERT_TRUE(
        WriteFileBytes(folder + L"\\nameless.status", std::string("\xFF\xFE", 2) + std::string("M\0=\0x\0", 6)));
    TerminalStatus status;
    EXPECT_FALSE(ReadStatusFile(folder + L"\\utf8.status", status));
    EXPECT_FALSE(ReadStatusFile(folder + L"\\nameless.status", status));
    EXPECT_FALSE(ReadStatusFile(folder + L"\\missing.status", status));
    WipeFolder(folder);
}

TEST(StatusModel, CountsTheDaysTestsAndStartsAgainAtMidnight) {
    CStatusModel model(L"GATE-1", L"1.4.0", Time(2026, 12, 24, 22, 0, 0));
    model.SetDevices(true, false, CameraState::Present);
    model.SetDatabases(2, 3);
    model.SetQueued(4);
    model.OnTest(L"24122026230000", false, Time(2026, 12, 24, 23, 0, 0));
    model.OnTest(L"24122026231000", true, Time(2026, 12, 24, 23, 10, 0));
    model.OnErrorScreen(L"АЛКОТЕСТЕР НЕ ОБНАРУЖЕН", Time(2026, 12, 24, 23, 20, 0));

    TerminalStatus status =
        model.Snapshot(TerminalMode::Running, Time(2026, 12, 24, 23, 30, 0), Time(2026, 12, 24, 20, 30, 0));
    EXPECT_EQ(status.computer, L"GATE-1");
    EXPECT_EQ(status.started, L"24.12.2026 22:00:00");
    EXPECT_EQ(status.lastSeen, L"24.12.2026 23:30:00");
    EXPECT_EQ(status.lastSeenUtc, L"2026-12-24T20:30:00Z");
    EXPECT_EQ(status.testsToday, 2);
    EXPECT_EQ(status.positivesToday, 1);
    EXPECT_EQ(status.lastTestStamp, L"24122026231000");
    EXPECT_TRUE(status.lastTestRefused);
    EXPECT_FALSE(status.testerPresent);
    EXPECT_EQ(status.databasesAvailable, 2);
    EXPECT_EQ(status.queued, 4);
    EXPECT_EQ(status.lastError, L"АЛКОТЕСТЕР НЕ ОБНАРУЖЕН");
    EXPECT_EQ(status.lastErrorTime, L"24.12.2026 23:20:00");

    status = model.Snapshot(TerminalMode::Running, Time(2026, 12, 25, 0, 0, 30), Time(2026, 12, 24, 21, 0, 30));
    EXPECT_EQ(status.testsToday, 0);
    EXPECT_EQ(status.positivesToday, 0);
    EXPECT_EQ(status.lastTestStamp, L"24122026231000");  // the last test stays the last test
    model.OnTest(L"25122026060000", true, Time(2026, 12, 25, 6, 0, 0));
    status = model.Snapshot(TerminalMode::Ended, Time(2026, 12, 25, 6, 1, 0), Time(2026, 12, 25, 3, 1, 0));
    EXPECT_EQ(status.testsToday, 1);
    EXPECT_EQ(status.positivesToday, 1);
    EXPECT_EQ(status.mode, TerminalMode::Ended);
}

TEST_F(SiteFolders, AnAlertWaitsWhileTheShareIsDownAndReachesItOnce) {
    const CAlertQueue queue(data_ + L"\\AlertQueue");
    ASSERT_TRUE(queue.Add(Alert(L"25122026071000")));
    ASSERT_EQ(queue.List().size(), 1u);

    // The share is gone: the alert stays in the data folder.
    const std::wstring away = work_ + L"\\status-away";
    ASSERT_TRUE(::MoveFileW(status_.c_str(), away.c_str()));
    AlertDelivery delivery = queue.Deliver({status_, L""});
    EXPECT_TRUE(delivery.folderFailed);
    EXPECT_EQ(delivery.written, 0);
    EXPECT_EQ(delivery.waiting, 1);
    EXPECT_EQ(queue.List().size(), 1u);

    // Back: written once, and the queue is empty.
    ASSERT_TRUE(::MoveFileW(away.c_str(), status_.c_str()));
    delivery = queue.Deliver({status_, L""});
    EXPECT_FALSE(delivery.folderFailed);
    EXPECT_EQ(delivery.written, 1);
    EXPECT_EQ(delivery.waiting, 0);
    EXPECT_TRUE(queue.IsEmpty());
    const std::vector<std::wstring> written = FilesIn(status_ + L"\\Alerts", L"*");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], L"25122026071000-GATE-1.alert");
    AlertRecord read;
    ASSERT_TRUE(ReadAlertFile(status_ + L"\\Alerts\\" + written[0], read));
    EXPECT_EQ(read.employeeName, L"Иванов Иван");
    EXPECT_EQ(read.employeeId, L"00042");
    EXPECT_EQ(read.photo, L"C:\\db\\Ivanov\\25122026071000.png");
    EXPECT_EQ(read.computer, L"GATE-1");
    EXPECT_EQ(ReadFileBytes(status_ + L"\\Alerts\\" + written[0]).substr(0, 2), std::string("\xFF\xFE"));

    delivery = queue.Deliver({status_, L""});
    EXPECT_EQ(delivery.written, 0);
    EXPECT_EQ(FilesIn(status_ + L"\\Alerts", L"*").size(), 1u);
}

TEST_F(SiteFolders, EachTargetGetsTheAlertOnceWhateverTheOtherDoes) {
    const CAlertQueue queue(data_ + L"\\AlertQueue");
    ASSERT_TRUE(queue.Add(Alert(L"25122026071000")));
    ASSERT_TRUE(queue.Add(Alert(L"25122026063000")));
    std::vector<std::string> sent;
    PostResult answer = PostResult::Unreachable;
    const auto send = [&](const std::wstring& url, const std::string& body) {
        EXPECT_EQ(url, L"https://alerts.example/in");
        if (answer == PostResult::Delivered) sent.push_back(body);
        return answer;
    };
    const AlertTargets targets{status_, L"https://alerts.example/in"};

    // The server is down: both files reach the folder, both wait for the send, the first
    // failure ends the round's sends.
    int calls = 0;
    AlertDelivery delivery = queue.Deliver(targets, [&](const std::wstring& url, const std::string& body) {
        ++calls;
        return send(url, body);
    });
    EXPECT_EQ(delivery.written, 2);
    EXPECT_EQ(delivery.posted, 0);
    EXPECT_EQ(delivery.postFailure, PostResult::Unreachable);
    EXPECT_EQ(delivery.waiting, 2);
    EXPECT_EQ(calls, 1);

    // It answers: each is sent once, oldest first, and no file is written again.
    answer = PostResult::Delivered;
    delivery = queue.Deliver(targets, send);
    EXPECT_EQ(delivery.written, 0);
    EXPECT_EQ(delivery.posted, 2);
    EXPECT_EQ(delivery.waiting, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("\"id\":\"25122026063000-GATE-1.alert\""), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("\"stamp\":\"25122026071000\""), std::string::npos) << sent[1];
    EXPECT_NE(sent[1].find("\"photo\":\"C:\\\\db\\\\Ivanov\\\\25122026071000.png\""), std::string::npos) << sent[1];
    EXPECT_NE(sent[1].find("\"employee\":\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2"), std::string::npos);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Deliver(targets, send).posted, 0);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(FilesIn(status_ + L"\\Alerts", L"*.alert").size(), 2u);
}

TEST_F(SiteFolders, ARoundThatHangsMakesTheNextOnesSkippedAndSaysSoOnce) {
    std::atomic<bool> release{false};
    std::atomic<int> sends{0};
    CSiteReporter reporter(data_ + L"\\AlertQueue", [&](const std::wstring&, const std::string&) {
        ++sends;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return PostResult::Delivered;
    });
    ASSERT_TRUE(reporter.Alerts().Add(Alert(L"25122026071000")));
    CStatusModel model(L"GATE-1", L"1.4.0", Time(2026, 12, 25, 6, 0, 0));
    const auto snapshot = [&] {
        return model.Snapshot(TerminalMode::Running, Time(2026, 12, 25, 7, 0, 0), Time(2026, 12, 25, 4, 0, 0));
    };
    const AlertTargets targets{status_, L"https://alerts.example/in"};

    ASSERT_TRUE(reporter.StartRound(targets, snapshot()));
    ASSERT_TRUE(WaitUntil([&] { return sends.load() == 1; }, 10000));
    EXPECT_TRUE(FileExists(status_ + L"\\GATE-1.status"));  // written before the alerts
    const auto started = std::chrono::steady_clock::now();
    for (int minute = 0; minute < 3; ++minute) {
        EXPECT_FALSE(reporter.StartRound(targets, snapshot()));
        const std::vector<std::wstring> lines = reporter.TakeLogLines();
        EXPECT_EQ(lines.size(), minute == 0 ? 1u : 0u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_FALSE(reporter.WaitBriefly(50));

    release = true;
    ASSERT_TRUE(reporter.WaitBriefly(10000));
    std::vector<std::wstring> lines = reporter.TakeLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Alert written to the status folder.");
    EXPECT_EQ(lines[1], L"Alert sent to the alert address.");
    EXPECT_TRUE(reporter.Alerts().IsEmpty());
    ASSERT_TRUE(reporter.StartRound(targets, snapshot()));
    ASSERT_TRUE(reporter.WaitBriefly(10000));
    EXPECT_TRUE(reporter.TakeLogLines().empty());
    EXPECT_EQ(sends.load(), 1);
}

TEST_F(SiteFolders, AStatusFolderThatCannotBeWrittenIsSaidOnceAndItsReturnToo) {
    CSiteReporter reporter(data_ + L"\\AlertQueue");
    CStatusModel model(L"GATE-1", L"1.4.0", Time(2026, 12, 25, 6, 0, 0));
    const auto round = [&](const std::wstring& folder) {
        EXPECT_TRUE(reporter.StartRound(
            {folder, L""},
            model.Snapshot(TerminalMode::Running, Time(2026, 12, 25, 7, 0, 0), Time(2026, 12, 25, 4, 0, 0))));
        EXPECT_TRUE(reporter.WaitBriefly(10000));
        return reporter.TakeLogLines();
    };
    const std::wstring missing = work_ + L"\\no-such-share";
    std::vector<std::wstring> lines = round(missing);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"Status file could not be written to " + missing + L"; tried again every minute.");
    EXPECT_TRUE(round(missing).empty());
    lines = round(status_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"Status file written again.");
    EXPECT_TRUE(round(status_).empty());
    TerminalStatus read;
    EXPECT_TRUE(ReadStatusFile(status_ + L"\\GATE-1.status", read));
}

// A kill between a delivery and its mark: the share gets the same file again, not a second
// one; the address gets the same body again, which its "id" tells as a repeat. A killed
// queueing leaves only its temporary file, which is no alert.
TEST_F(SiteFolders, WhatAKillLeavesIsDeliveredAgainUnderTheSameNameAndNothingMore) {
    const CAlertQueue queue(data_ + L"\\AlertQueue");
    const AlertRecord alert = Alert(L"25122026071000");
    ASSERT_TRUE(queue.Add(alert));
    ASSERT_TRUE(WriteFileBytes(queue.Folder() + L"\\25122026072000-GATE-1.alert.1A-2.~kvt", "half"));
    ASSERT_EQ(queue.List().size(), 1u);

    ::CreateDirectoryW((status_ + L"\\Alerts").c_str(), nullptr);
    ASSERT_TRUE(WriteAlertFile(status_ + L"\\Alerts\\" + AlertFileName(alert), alert));
    std::vector<std::string> sent{AlertJson(alert)};
    const AlertDelivery delivery =
        queue.Deliver({status_, L"https://alerts.example/in"}, [&](const std::wstring&, const std::string& body) {
            sent.push_back(body);
            return PostResult::Delivered;
        });
    EXPECT_EQ(delivery.written, 1);
    EXPECT_EQ(delivery.posted, 1);
    EXPECT_EQ(FilesIn(status_ + L"\\Alerts", L"*.alert").size(), 1u);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_TRUE(queue.IsEmpty());
}

// Setup mode: "setup" at once and on its timer, "ended" at the end; a queued alert its
// round takes to the folder still waits for the address it could not reach.
TEST_F(SiteFolders, SetupModeSaysSoEveryPeriodAndLeavesNoAlertBehindItsAddress) {
    const CAlertQueue queue(data_ + L"\\AlertQueue");
    ASSERT_TRUE(queue.Add(Alert(L"25122026071000")));
    const std::wstring file = status_ + L"\\GATE-1.status";
    std::vector<std::wstring> lines;
    {
        CSetupModeStatus setup(data_, {status_, L"https://localhost:1/alerts"}, L"GATE-1", L"1.4.0", 200);
        TerminalStatus read;
        ASSERT_TRUE(WaitUntil([&] { return ReadStatusFile(file, read); }, 10000));
        EXPECT_EQ(read.mode, TerminalMode::Setup);
        const std::wstring first = read.lastSeenUtc;
        EXPECT_TRUE(WaitUntil([&] { return ReadStatusFile(file, read) && read.lastSeenUtc != first; }, 10000))
            << "written again on the timer";
        lines = setup.End();
    }
    TerminalStatus read;
    ASSERT_TRUE(ReadStatusFile(file, read));
    EXPECT_EQ(read.mode, TerminalMode::Ended);
    EXPECT_EQ(FilesIn(status_ + L"\\Alerts", L"*.alert").size(), 1u);
    EXPECT_EQ(queue.List().size(), 1u) << "still to be sent";
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Alert written to the status folder."), lines.end());
}
