// One test after another through the kiosk exe under Wine, with the sample database, the
// simulated reader and testers: the verdicts and what they leave in the employee's folder,
// the block before a repeat test, a breath that does not come, a card held to the reader,
// and results that cannot be saved at once. Times are taken from the work log's own
// stamps, read once the kiosk is quiet, so no reading of the log races its writer for them.
#include "database/TestStamp.h"
#include "storage/CKVTKeyFile.h"
#include "tests/app/TerminalLog.h"
#include "tests/e2e/KioskWithDevices.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace testing_support;

namespace {

const wchar_t kIvanov[] = L"Цех 1\\Иванов Иван Иванович";
const wchar_t kPetrov[] = L"Цех 1\\Петров Пётр Петрович";
const wchar_t kSidorova[] = L"Цех 2\\Смена А\\Сидорова Анна Сергеевна";
const char kIvanovCard[] = "Em-Marine[0000] 026,11068";
const char kPetrovCard[] = "Em-Marine[0000] 012,34567";
const char kSidorovaCard[] = "Mifare[ABCDEF01]";

long long DaysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

long long Seconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// A "%c" time as the terminal's C run-time writes it: "12/24/26 13:05:00" in the C locale,
// "24.12.2026 13:05:00" in a Russian one; -1 when it is neither.
long long SecondsOfLogTime(const std::wstring& text) {
    int a = 0, b = 0, year = 0, hour = 0, minute = 0, second = 0;
    int month = 0, day = 0;
    if (std::swscanf(text.c_str(), L"%d/%d/%d %d:%d:%d", &a, &b, &year, &hour, &minute, &second) == 6) {
        month = a;
        day = b;
    } else if (std::swscanf(text.c_str(), L"%d.%d.%d %d:%d:%d", &a, &b, &year, &hour, &minute, &second) == 6) {
        day = a;
        month = b;
    } else {
        return -1;
    }
    if (year < 100) year += 2000;
    if (text.find(L"PM") != std::wstring::npos && hour < 12) hour += 12;
    if (text.find(L"AM") != std::wstring::npos && hour == 12) hour = 0;
    return Seconds(year, month, day, hour, minute, second);
}

long long SecondsOfStamp(const std::wstring& stamp) {
    SYSTEMTIME t{};
    if (!ParseTestStamp(stamp, t)) return -1;
    return Seconds(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// The test stamp of a local time moved by the given number of seconds (earlier when negative).
std::wstring StampMoved(const SYSTEMTIME& from, long long seconds) {
    FILETIME time{};
    ::SystemTimeToFileTime(&from, &time);
    ULARGE_INTEGER value{{time.dwLowDateTime, time.dwHighDateTime}};
    value.QuadPart += seconds * 10000000LL;
    const FILETIME then{value.LowPart, value.HighPart};
    SYSTEMTIME stamp{};
    ::FileTimeToSystemTime(&then, &stamp);
    return FormatTestStamp(stamp);
}

std::wstring StampFromNow(long long seconds) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return StampMoved(now, seconds);
}

bool WriteProfileValue(const std::wstring& path, const wchar_t* key, const std::wstring& value) {
    CKVTKeyFile file;
    file.Open(path, 5, 200);
    return file.SetValue(key, value, CKVTKeyFile::ScrambledMarker) && file.SaveRetry(10, 200);
}

// Appends a card line to the reader's feed as the reader sends it, next to the simulated
// driver reading it.
bool AppendCard(const std::wstring& feed, const std::string& card) {
    const std::string line = card + "\r\n";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HANDLE file = ::CreateFileW(feed.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            ::Sleep(10);
            continue;
        }
        DWORD written = 0;
        const bool ok = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                        written == line.size();
        ::CloseHandle(file);
        return ok;
    }
    return false;
}

// A card lying on the reader: the reader sends its line over and over until it is taken away.
class HeldCard {
public:
    HeldCard(const std::wstring& feed, const std::string& card)
        : stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, feed, card] {
              do {
                  if (!AppendCard(feed, card)) failed_ = true;
              } while (::WaitForSingleObject(stop_, kRepeatMs) == WAIT_TIMEOUT);
          }) {}
    ~HeldCard() { TakeAway(); }
    void TakeAway() {
        ::SetEvent(stop_);
        if (thread_.joinable()) thread_.join();
        ::CloseHandle(stop_);
        stop_ = nullptr;
    }
    bool Failed() const { return failed_; }

private:
    static constexpr DWORD kRepeatMs = 400;
    HANDLE stop_;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

struct LogLine {
    long long at = -1;  // seconds, from the line's own time
    std::wstring message;
};

class TestFlow : public KioskWithDevices {
protected:
    void SetUp() override {
        KioskWithDevices::SetUp();
        database_ = work_ + L"\\База";
    }
    void TearDown() override {
        holder_.Terminate();  // before the folders go
        KioskWithDevices::TearDown();
    }

    std::wstring Profile(const wchar_t* employee) const { return database_ + L"\\" + employee + L"\\patient.profile"; }
    std::wstring Folder(const wchar_t* employee) const { return database_ + L"\\" + employee; }
    std::wstring QueueFolder() const { return DataFolderPath() + L"\\ResultQueue"; }
    std::wstring SettingsFile() const { return DataFolderPath() + L"\\ebrodex.profile"; }

    void Present(const char* card) { ASSERT_TRUE(AppendCard(feed_, card)); }

    // The whole log, line by line, read once the kiosk has been quiet for a second. A message
    // holding line breaks (a card's raw text) keeps its first line; the rest is passed over.
    std::vector<LogLine> QuietLog() {
        EXPECT_TRUE(WaitForQuietLog());
        std::vector<LogLine> lines;
        for (const terminal_log::Line& line : terminal_log::LinesOf(ReadUtf16File(log_)))
            if (!line.time.empty()) lines.push_back({SecondsOfLogTime(line.time), line.message});
        return lines;
    }

    // Which of the messages comes first after those already met; -1 when none comes in time.
    int FirstOf(std::initializer_list<const wchar_t*> messages, DWORD timeoutMs = 60000) {
        int found = -1;
        WaitUntil(
            [&] {
                const std::wstring& text = liveLog_.Text();
                size_t best = std::wstring::npos;
                int i = 0;
                for (const wchar_t* message : messages) {
                    const size_t at = text.find(std::wstring(L":\t") + message + L"\r\n", logPosition_);
                    if (at < best) {
                        best = at;
                        found = i;
                    }
                    ++i;
                }
                if (best == std::wstring::npos) return false;
                logPosition_ = best + 1;
                return true;
            },
            timeoutMs, logPollMs_);
        return found;
    }

    // A result the kiosk could not save: the employee's profile taken by another program
    // after the lookup, the verdict shown, the result queued. Its stamp, as queued.
    std::wstring QueueAResult(const wchar_t* employee, const char* card, const char* lamp, const wchar_t* verdict) {
        StartKiosk();
        EXPECT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
        Present(card);
        EXPECT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
        EXPECT_TRUE(holder_.Start(BinFolder() + L"\\database_test_holder.exe", {Profile(employee)}));
        EXPECT_TRUE(WaitForFile(Profile(employee) + L".held", 20000));
        SetTesters(lamp);
        EXPECT_TRUE(
            LogShows({verdict, L"Error writing to patient.profile! All data lost. Abnormal termination of testing.",
                      L"Test data queued for a later save.", L"SetActiveMode: ModeShowError",
                      L"SetActiveState: StateNoConnection"}));
        SetTesters("lamp none");
        const std::vector<std::wstring> queued = FilesIn(QueueFolder(), L"*.result");
        EXPECT_EQ(queued.size(), 1u);
        return queued.empty() ? std::wstring() : ProfileValue(QueueFolder() + L"\\" + queued[0], L"EbrodexDate");
    }
    void ReleaseProfile(const wchar_t* employee) {
        holder_.Terminate();
        EXPECT_TRUE(holder_.WaitForExit(20000));
        ::DeleteFileW((Profile(employee) + L".held").c_str());
    }

    std::wstring database_;
    TestProcess holder_;
};

// The index of the first line at or after `from` with the message; lines.size() when none.
size_t Find(const std::vector<LogLine>& lines, const std::wstring& message, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].message == message) return i;
    return lines.size();
}

size_t FindStarting(const std::vector<LogLine>& lines, const std::wstring& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].message.rfind(prefix, 0) == 0) return i;
    return lines.size();
}

// Inflates a zlib stream that must make up the whole of `stream`; the inflated bytes, or
// nothing with ok false.
std::string Inflate(const std::string& stream, bool& ok) {
    z_stream z{};
    ok = false;
    if (inflateInit(&z) != Z_OK) return {};
    std::string out(4096, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    ok = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

// Both verdicts, one employee after the other: the stamp saved is the test's time in the log,
// the result screen goes back to idle after its 10 seconds, and a red test's product file
// holds its check bytes, a length of 0 and a level-9 zlib stream of nothing.
TEST_F(TestFlow, EachVerdictIsSavedWithTheTestsTimeAndShownForTenSeconds) {
    struct Visit {
        const wchar_t* employee;
        const char* card;
        const char* lamp;
        const wchar_t* verdict;
    };
    const Visit visits[] = {
        {kIvanov, kIvanovCard, "lamp green", L"RESULT = ADMITTED"},
        {kPetrov, kPetrovCard, "lamp red", L"RESULT = NOT ADMITTED"},
    };
    logPollMs_ = 500;
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.lamp);
        SetTesters(visit.lamp);
        Present(visit.card);
        ASSERT_TRUE(WaitUntil([&] { return IsRecentStamp(ProfileValue(Profile(visit.employee), L"EbrodexDate")); },
                              60000, 250));
        SetTesters("lamp none");
        ASSERT_TRUE(LogShows({visit.verdict, L"Test data successfully saved to patient.profile.",
                              L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    }

    const std::vector<LogLine> log = QuietLog();
    size_t at = 0;
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.lamp);
        const size_t testing = FindStarting(log, L"Testing Date = ", at);
        ASSERT_LT(testing, log.size());
        const size_t verdict = Find(log, visit.verdict, testing);
        const size_t idle = Find(log, L"SetActiveMode: ModeIdle", verdict);
        ASSERT_LT(idle, log.size());
        at = idle;

        const std::wstring stamp = ProfileValue(Profile(visit.employee), L"EbrodexDate");
        const long long testTime = SecondsOfLogTime(log[testing].message.substr(15));
        ASSERT_GE(testTime, 0) << WideToUtf8(log[testing].message);
        EXPECT_LE(std::llabs(SecondsOfStamp(stamp) - testTime), 2)
            << WideToUtf8(stamp) << " against " << WideToUtf8(log[testing].message);
        // Timer 6 at 10 s; the log's whole seconds and a busy machine blur it either way.
        const long long shown = log[idle].at - log[verdict].at;
        EXPECT_GE(shown, 9);
        EXPECT_LE(shown, 16);
        EXPECT_EQ(ProfileValue(Profile(visit.employee), L"Name"), std::wstring(visit.employee).substr(6));
    }

    const std::wstring stamp = ProfileValue(Profile(kPetrov), L"EbrodexDate");
    EXPECT_EQ(ProfileValue(Profile(kPetrov), L"QuodexDate"), stamp);
    const std::string product = ReadFileBytes(Folder(kPetrov) + L"\\" + stamp + L".quodex");
    ASSERT_GT(product.size(), 7u);
    EXPECT_EQ(product.substr(3, 4), std::string(4, '\0')) << "payload length 0";
    EXPECT_EQ(static_cast<unsigned char>(product[7]), 0x78u) << "a zlib stream";
    EXPECT_EQ(static_cast<unsigned char>(product[8]), 0xDAu) << "compressed at level 9";
    bool inflated = false;
    EXPECT_EQ(Inflate(product.substr(7), inflated), "");
    EXPECT_TRUE(inflated) << "the stream ends where the file ends";
    EXPECT_TRUE(FilesIn(Folder(kIvanov), L"*.quodex").empty());
}

// The block before a repeat test, as a table of last tests (the profile's "EbrodexDate")
// and block periods (the settings file the kiosk reloads before each search).
TEST_F(TestFlow, ARepeatTestIsBlockedInsideThePeriodAndAFutureTestAlways) {
    struct Case {
        const char* name;
        long long lastTestFromNow;  // seconds; positive is a test in the future
        const wchar_t* period;      // "UserBlockTime"; nullptr: not set, the standard 30 minutes
        bool allowed;
    };
    const Case cases[] = {
        {"29 minutes ago", -29 * 60, nullptr, false},
        {"30 minutes 40 seconds ago", -(30 * 60 + 40), nullptr, false},
        {"31 minutes ago", -31 * 60, nullptr, true},
        {"in ten minutes with no block period", 10 * 60, L"0", false},
    };
    logPollMs_ = 500;
    SetTesters("lamp green");
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.period) {
            ASSERT_TRUE(WriteProfileValue(SettingsFile(), L"UserBlockTime", c.period));
        }
        const std::wstring lastTest = StampFromNow(c.lastTestFromNow);
        ASSERT_TRUE(WriteProfileValue(Profile(kIvanov), L"EbrodexDate", lastTest));
        Present(kIvanovCard);
        ASSERT_TRUE(LogShows({L"Card ID found"}));
        const int next = FirstOf({L"SetActiveState: StateUserBlocked", L"SetActiveState: StateReadAlco"});
        ASSERT_NE(next, -1);
        EXPECT_EQ(next == 1, c.allowed);
        if (next == 1) {
            ASSERT_TRUE(LogShows({L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."}));
        }
        ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
        EXPECT_EQ(ProfileValue(Profile(kIvanov), L"EbrodexDate") != lastTest, c.allowed);
    }
}

// No breath in 15 seconds: StateUserNoAlco for 5 seconds, still on the breath-test screen.
// A lamp within those 5 seconds is still registered, and its result screen ends with them.
TEST_F(TestFlow, NoBreathEndsTheTestAndALateBreathIsRecordedButShownBriefly) {
    struct Case {
        const char* name;
        bool lateBreath;
    };
    const Case cases[] = {{"no breath", false}, {"a breath in the last 5 seconds", true}};
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Present(kIvanovCard);
        ASSERT_TRUE(LogShows({L"SetActiveMode: ModeReadAlco", L"SetActiveState: StateUserNoAlco"}, 90000));
        if (c.lateBreath) {
            SetTesters("lamp green");
            ASSERT_TRUE(LogShows({L"RegisterAlcoData", L"SetActiveMode: ModeResult", L"RESULT = ADMITTED"}));
        }
        ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
        SetTesters("lamp none");
        EXPECT_EQ(IsRecentStamp(ProfileValue(Profile(kIvanov), L"EbrodexDate")), c.lateBreath);
    }

    const std::vector<LogLine> log = QuietLog();
    size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t breathTest = Find(log, L"SetActiveMode: ModeReadAlco", at);
        const size_t noBreath = Find(log, L"SetActiveState: StateUserNoAlco", breathTest);
        const size_t idle = Find(log, L"SetActiveMode: ModeIdle", noBreath);
        ASSERT_LT(idle, log.size());
        at = idle;
        EXPECT_GE(log[noBreath].at - log[breathTest].at, 14);
        EXPECT_LE(log[noBreath].at - log[breathTest].at, 20);
        // Timer 18 after 5 s, with or without a result on the screen meanwhile.
        EXPECT_GE(log[idle].at - log[noBreath].at, 4);
        EXPECT_LE(log[idle].at - log[noBreath].at, 8);
        const size_t result = Find(log, L"SetActiveMode: ModeResult", noBreath);
        EXPECT_EQ(result < idle, c.lateBreath);
        if (result < idle) {
            EXPECT_LE(log[idle].at - log[result].at, 7) << "not the result's 10 seconds";
        }
    }
}

// Another employee's card held to the reader during a test is logged each second as busy;
// the test goes on as if it were not there.
TEST_F(TestFlow, ACardHeldDuringATestIsBusyEachSecondAndChangesNothing) {
    // Polled more often than the kiosk writes its line a second, so the log is seen settled.
    logPollMs_ = 200;
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    Present(kPetrovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco"}));
    {
        HeldCard held(feed_, kSidorovaCard);
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(LogShows({L"Busy now, try later"}));
        held.TakeAway();
        EXPECT_FALSE(held.Failed());
    }
    SetTesters("lamp green");
    ASSERT_TRUE(LogShows({L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."}));
    SetTesters("lamp none");
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));

    const std::vector<LogLine> log = QuietLog();
    const size_t begin = Find(log, L"SetActiveMode: ModeReadAlco");
    const size_t end = Find(log, L"SetActiveMode: ModeResult", begin);
    ASSERT_LT(end, log.size());
    std::vector<long long> busy;
    size_t queries = 0;
    for (size_t i = begin; i < end; ++i) {
        EXPECT_NE(log[i].message, L"SetActiveState: StateUserSearch") << "no second search";
        // The line names the card with every line the reader sent since the last poll.
        if (log[i].message.rfind(L"Query Card ID = [00000000ABCDEF01] 205,61185, raw = 'Mifare[ABCDEF01]", 0) == 0)
            ++queries;
        if (log[i].message == L"Busy now, try later") busy.push_back(log[i].at);
    }
    EXPECT_GE(queries, 6u);
    ASSERT_GE(busy.size(), 6u);
    for (size_t i = 1; i < busy.size(); ++i) EXPECT_LE(busy[i] - busy[i - 1], 2) << "once a second";
    EXPECT_TRUE(IsRecentStamp(ProfileValue(Profile(kPetrov), L"EbrodexDate")));
    EXPECT_EQ(ProfileValue(Profile(kSidorova), L"EbrodexDate"), L"<missing>");
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LogLine& l) { return l.message == L"SetActiveState: StateUserSearch"; }),
              1)
        << "the held card never started a search of its own";
}

// The same card left on the reader after its result: back on the idle screen it is read
// again at once and blocked for the standard 30 minutes, again and again; with the block
// period set to 0 the next read starts a second test.
TEST_F(TestFlow, TheSameCardLeftOnTheReaderIsBlockedUntilThePeriodIsZero) {
    logPollMs_ = 200;
    SetTesters("lamp green");
    StartKiosk();
    ASSERT_TRUE(LogShows({L"SetActiveState: StateIdle"}));
    HeldCard held(feed_, kIvanovCard);
    ASSERT_TRUE(LogShows({L"Card ID found", L"SetActiveMode: ModeReadAlco", L"RESULT = ADMITTED",
                          L"Test data successfully saved to patient.profile.", L"Busy now, try later",
                          L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle", L"SetActiveState: StateUserSearch",
                          L"Card ID found", L"SetActiveMode: ModeShowError", L"SetActiveState: StateUserBlocked"}));
    const std::wstring first = ProfileValue(Profile(kIvanov), L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(first));
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"Card ID found", L"SetActiveState: StateUserBlocked"}));

    ASSERT_TRUE(WriteProfileValue(SettingsFile(), L"UserBlockTime", L"0"));
    ASSERT_TRUE(WaitUntil([&] { return ProfileValue(Profile(kIvanov), L"EbrodexDate") != first; }, 60000, 250));
    held.TakeAway();
    SetTesters("lamp none");
    const std::wstring second = ProfileValue(Profile(kIvanov), L"EbrodexDate");
    EXPECT_TRUE(IsRecentStamp(second));
    EXPECT_GT(SecondsOfStamp(second), SecondsOfStamp(first));
    ASSERT_TRUE(LogShows(
        {L"SetActiveState: StateReadAlco", L"RESULT = ADMITTED", L"Test data successfully saved to patient.profile."}));
}

// A result whose profile another program takes after the lookup: the error screen, the
// result queued, and saved by the idle screen's retry once the file is free, while the
// terminal runs on. Timer 6 of the result that was never shown changes nothing.
TEST_F(TestFlow, AResultThatCannotBeSavedIsQueuedAndSavedOnceTheFileIsFree) {
    logPollMs_ = 1000;
    const std::wstring stamp = QueueAResult(kPetrov, kPetrovCard, "lamp green", L"RESULT = ADMITTED");
    ASSERT_TRUE(IsRecentStamp(stamp));
    ReleaseProfile(kPetrov);
    ASSERT_TRUE(WaitUntil([&] { return ProfileValue(Profile(kPetrov), L"EbrodexDate") == stamp; }, 90000, 500));
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(QueueFolder(), L"*.result").empty(); }, 10000));
    EXPECT_EQ(ProfileValue(Profile(kPetrov), L"Name"), L"Петров Пётр Петрович");
    EXPECT_EQ(ProfileValue(Profile(kPetrov), L"QuodexUserRestrictQuantity"), L"<missing>");

    const std::vector<LogLine> log = QuietLog();
    const size_t result = Find(log, L"RESULT = ADMITTED");
    const size_t queuedAt = Find(log, L"Test data queued for a later save.", result);
    const size_t saved = Find(log, L"Queued test data saved to patient.profile.", queuedAt);
    ASSERT_LT(saved, log.size());
    EXPECT_GE(log[saved].at - log[queuedAt].at, 25) << "the idle screen's retry, 30 s after the queueing";
    std::vector<std::wstring> modes;
    for (size_t i = result; i < saved; ++i) {
        if (log[i].message.rfind(L"SetActiveMode: ", 0) == 0) modes.push_back(log[i].message);
        EXPECT_NE(log[i].message, L"SetActiveState: StateUserSearch") << "no search made the retry";
    }
    EXPECT_EQ(modes, (std::vector<std::wstring>{L"SetActiveMode: ModeShowError", L"SetActiveMode: ModeIdle"}))
        << "timer 6 ten seconds after the result does nothing";
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const LogLine& l) { return l.message == L"Queued test data saved to patient.profile."; }),
        1);
}

// A queued result whose employee has been tested since on another terminal: the later test
// stays the last test; the alcohol found still counts.
TEST_F(TestFlow, AQueuedResultOlderThanTheProfilesLastTestDoesNotOverwriteIt) {
    logPollMs_ = 1000;
    const std::wstring stamp = QueueAResult(kIvanov, kIvanovCard, "lamp red", L"RESULT = NOT ADMITTED");
    ASSERT_TRUE(IsRecentStamp(stamp));

    // Another terminal's test a minute later, saved before this terminal's retry (30 s
    // after the queueing) comes round.
    ReleaseProfile(kIvanov);
    SYSTEMTIME queuedAt{};
    ASSERT_TRUE(ParseTestStamp(stamp, queuedAt));
    const std::wstring later = StampMoved(queuedAt, 60);
    ASSERT_TRUE(WriteProfileValue(Profile(kIvanov), L"EbrodexDate", later));
    ASSERT_TRUE(WriteProfileValue(Profile(kIvanov), L"QuodexDate", later));
    ASSERT_EQ(FilesIn(QueueFolder(), L"*.result").size(), 1u) << "written before the retry";

    ASSERT_TRUE(WaitUntil([&] { return FilesIn(QueueFolder(), L"*.result").empty(); }, 90000, 500));
    ASSERT_TRUE(LogShows({L"Queued test data saved to patient.profile."}));
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"EbrodexDate"), later);
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"QuodexDate"), later);
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"QuodexUserRestrictQuantity"), L"1");
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"Name"), L"Иванов Иван Иванович");
}

// A red result this terminal queued because its profile was held: once the hold is gone
// the same card at once is a repeat test inside the block period, whether or not the
// queue's retry (which the search's connection check starts) has saved the result yet.
TEST_F(TestFlow, ARedResultStillQueuedBlocksTheSameCardAtOnce) {
    logPollMs_ = 250;
    const std::wstring stamp = QueueAResult(kIvanov, kIvanovCard, "lamp red", L"RESULT = NOT ADMITTED");
    ASSERT_TRUE(IsRecentStamp(stamp));
    ASSERT_TRUE(LogShows({L"SetActiveMode: ModeIdle", L"SetActiveState: StateIdle"}));
    ReleaseProfile(kIvanov);
    ASSERT_NE(ProfileValue(Profile(kIvanov), L"EbrodexDate"), stamp) << "not saved before the card";
    SetTesters("lamp green");
    Present(kIvanovCard);
    ASSERT_TRUE(LogShows({L"Card ID found"}));
    EXPECT_EQ(FirstOf({L"SetActiveState: StateUserBlocked", L"SetActiveState: StateReadAlco"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(QueueFolder(), L"*.result").empty(); }, 90000, 500));
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"EbrodexDate"), stamp);
    EXPECT_EQ(ProfileValue(Profile(kIvanov), L"QuodexUserRestrictQuantity"), L"1");
}

}  // namespace
