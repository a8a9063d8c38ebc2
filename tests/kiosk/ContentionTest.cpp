// Terminals at eight gates record results into one database while another program of the
// family changes its own key in the same employee files; in a second run the terminals
// are killed at random moments. Nothing recorded or reported saved may be lost, and no
// profile file may be torn.
#include "storage/CKVTKeyFile.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

using namespace testing_support;

namespace {

constexpr long kTerminals = 8;
constexpr long kEmployeesEach = 3;
constexpr long kEmployees = kTerminals * kEmployeesEach;
constexpr DWORD kRunTimeoutMs = 600000;

std::wstring WriterExe() { return BinFolder() + L"\\kiosk_contending_writer.exe"; }

std::wstring EmployeeFolder(long n) { return L"e" + std::to_wstring(n); }

struct TestSeen {
    std::wstring stamp;
    bool red = false;
    bool saved = false;
    bool failed = false;
};

// What the processes reported, per employee: their tests by sequence number, and the
// other program's last value saved.
struct Reports {
    std::map<std::wstring, std::map<long, TestSeen>> tests;
    std::map<std::wstring, long> otherLast;
    long reverts = 0;
};

void ReadReport(const std::wstring& path, Reports& reports) {
    std::istringstream lines(ReadFileBytes(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string what, employee;
        long number = 0;
        words >> what >> employee >> number;
        const std::wstring folder = Utf8ToWide(employee);
        if (what == "begin") {
            std::string stamp, lamp;
            words >> stamp >> lamp;
            reports.tests[folder][number] = {Utf8ToWide(stamp), lamp == "R"};
        } else if (what == "saved") {
            reports.tests[folder][number].saved = true;
        } else if (what == "failed") {
            reports.tests[folder][number].failed = true;
        } else if (what == "other") {
            reports.otherLast[folder] = number;
        } else if (what == "reverts") {
            reports.reverts += std::stol(employee);
        }
    }
}

// A profile file written whole: a marker, an even length, and lines "key=value" that
// end with CR LF, the last one too.
bool IsWholeProfile(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.size() % 2) return false;
    const auto marker = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
    if (marker != CKVTKeyFile::PlainMarker && marker != CKVTKeyFile::ScrambledMarker) return false;
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    CKVTKeyFile().Scramble(text.data(), marker == CKVTKeyFile::ScrambledMarker ? text.size() : 0);
    if (text.size() < 2 || text.compare(text.size() - 2, 2, L"\r\n") != 0) return false;
    for (size_t begin = 0; begin < text.size();) {
        const size_t end = text.find(L"\r\n", begin);
        const size_t equals = text.find(L'=', begin);
        if (equals == std::wstring::npos || equals == begin || equals > end) return false;
        begin = end + 2;
    }
    return true;
}

class Contention : public ::testing::Test {
protected:
    void SetUp() override {
        for (long n = 0; n < kEmployees; ++n) {
            ASSERT_TRUE(
                WritePatientProfile(database_ / EmployeeFolder(n),
                                    {{L"Name", L"Сотрудник " + std::to_wstring(n)}, {L"ID", std::to_wstring(n)}}));
        }
    }

    std::wstring Report(const std::wstring& name) const { return reports_ / name; }

    bool StartTerminal(TestProcess& process, long terminal, long tests, long generation) {
        return process.Start(WriterExe(),
                             {L"terminal", database_.path(), Report(L"t" + std::to_wstring(terminal)),
                              std::to_wstring(terminal * kEmployeesEach), std::to_wstring(kEmployeesEach),
                              std::to_wstring(tests), std::to_wstring(seed_), std::to_wstring(generation)});
    }
    bool StartOther(TestProcess& process, long rounds) {
        return process.Start(WriterExe(), {L"other", database_.path(), Report(L"other"), std::to_wstring(kEmployees),
                                           std::to_wstring(rounds)});
    }

    Reports ReadReports() const {
        Reports reports;
        for (long t = 0; t < kTerminals; ++t) ReadReport(Report(L"t" + std::to_wstring(t)), reports);
        ReadReport(Report(L"other"), reports);
        return reports;
    }

    std::wstring Profile(long n) const { return database_ / EmployeeFolder(n) + L"\\patient.profile"; }
    std::wstring TestFile(long n, const std::wstring& stamp, const wchar_t* extension) const {
        return database_ / EmployeeFolder(n) + L"\\" + stamp + extension;
    }

    // Every employee's profile is whole and carries the other program's last value; every
    // test reported saved left its photo and, after alcohol, its two data files.
    void ExpectEveryFileWhole(const Reports& reports) {
        for (long n = 0; n < kEmployees; ++n) {
            SCOPED_TRACE(testing::Message() << "employee " << n);
            EXPECT_TRUE(IsWholeProfile(ReadFileBytes(Profile(n))));
            const auto other = reports.otherLast.find(EmployeeFolder(n));
            ASSERT_NE(other, reports.otherLast.end());
            EXPECT_EQ(ProfileValue(Profile(n), L"OtherProgramMark"), std::to_wstring(other->second));
            const auto found = reports.tests.find(EmployeeFolder(n));
            if (found == reports.tests.end()) continue;
            for (const auto& [sequence, test] : found->second) {
                if (!test.saved) continue;
                EXPECT_TRUE(FileExists(TestFile(n, test.stamp, L".ebrodex.png"))) << test.stamp;
                EXPECT_EQ(FileExists(TestFile(n, test.stamp, L".measure")), test.red) << test.stamp;
                EXPECT_EQ(FileExists(TestFile(n, test.stamp, L".quodex")), test.red) << test.stamp;
            }
        }
    }

    TestFolder database_{L"contention-db"};
    TestFolder reports_{L"contention-reports"};
    const unsigned seed_ = std::random_device{}();
};

TEST_F(Contention, EveryResultAndEveryForeignKeyIsKept) {
    SCOPED_TRACE(testing::Message() << "seed " << seed_);
    std::vector<TestProcess> terminals(kTerminals);
    for (long t = 0; t < kTerminals; ++t) ASSERT_TRUE(StartTerminal(terminals[t], t, 30, 0));
    TestProcess other;
    ASSERT_TRUE(StartOther(other, 12));
    for (auto& terminal : terminals) ASSERT_TRUE(terminal.WaitForExit(kRunTimeoutMs));
    ASSERT_TRUE(other.WaitForExit(kRunTimeoutMs));

    const Reports reports = ReadReports();
    ExpectEveryFileWhole(reports);
    long tests = 0;
    for (long n = 0; n < kEmployees; ++n) {
        SCOPED_TRACE(testing::Message() << "employee " << n);
        const auto found = reports.tests.find(EmployeeFolder(n));
        if (found == reports.tests.end()) continue;
        long reds = 0;
        std::wstring lastStamp, lastRed;
        for (const auto& [sequence, test] : found->second) {
            EXPECT_TRUE(test.saved && !test.failed) << test.stamp;
            reds += test.red;
            lastStamp = test.stamp;
            if (test.red) lastRed = test.stamp;
            ++tests;
        }
        EXPECT_EQ(ProfileValue(Profile(n), L"EbrodexDate"), lastStamp);
        EXPECT_EQ(ProfileValue(Profile(n), L"QuodexUserRestrictQuantity"),
                  reds ? std::to_wstring(reds) : std::wstring(L"<missing>"));
        EXPECT_EQ(ProfileValue(Profile(n), L"QuodexDate"), reds ? lastRed : std::wstring(L"<missing>"));
    }
    EXPECT_EQ(tests, kTerminals * 30);
    std::cout << "tests recorded " << tests << ", the other program's values found reverted " << reports.reverts
              << "\n";
}

TEST_F(Contention, KilledTerminalsTearNothingAndLoseNothingReported) {
    SCOPED_TRACE(testing::Message() << "seed " << seed_);
    std::mt19937 random(seed_);
    std::vector<TestProcess> terminals(kTerminals);
    std::vector<long> generation(kTerminals, 0);
    for (long t = 0; t < kTerminals; ++t) ASSERT_TRUE(StartTerminal(terminals[t], t, 40, 0));
    TestProcess other;
    ASSERT_TRUE(StartOther(other, 15));
    for (int kill = 0; kill < 40; ++kill) {
        const long t = static_cast<long>(random() % kTerminals);
        ::WaitForSingleObject(terminals[t].Handle(), 50 + random() % 400);
        terminals[t].Terminate();
        ASSERT_TRUE(terminals[t].WaitForExit(kRunTimeoutMs));
        ASSERT_TRUE(StartTerminal(terminals[t], t, 40, ++generation[t]));
    }
    for (auto& terminal : terminals) ASSERT_TRUE(terminal.WaitForExit(kRunTimeoutMs));
    ASSERT_TRUE(other.WaitForExit(kRunTimeoutMs));

    const Reports reports = ReadReports();
    ExpectEveryFileWhole(reports);
    for (long n = 0; n < kEmployees; ++n) {
        SCOPED_TRACE(testing::Message() << "employee " << n);
        const auto found = reports.tests.find(EmployeeFolder(n));
        if (found == reports.tests.end()) continue;
        long savedReds = 0, begunReds = 0, lastSaved = -1;
        for (const auto& [sequence, test] : found->second) {
            begunReds += test.red;
            if (test.saved) {
                savedReds += test.red;
                lastSaved = sequence;
            }
        }
        // The last test may have been saved just before its terminal was killed.
        const std::wstring date = ProfileValue(Profile(n), L"EbrodexDate");
        bool dateOfALaterTest = false;
        for (const auto& [sequence, test] : found->second)
            dateOfALaterTest |= sequence >= lastSaved && test.stamp == date;
        EXPECT_TRUE(lastSaved < 0 || dateOfALaterTest) << "EbrodexDate " << WideToUtf8(date);
        const std::wstring counter = ProfileValue(Profile(n), L"QuodexUserRestrictQuantity");
        const long count = counter == L"<missing>" ? 0 : std::stol(counter);
        EXPECT_GE(count, savedReds);
        EXPECT_LE(count, begunReds);
    }
    std::cout << "terminals killed 40, the other program's values found reverted " << reports.reverts << "\n";
}

// Two terminals test the same employee at the same moments, 100 times each: every positive
// test is counted, because each save decides the counter on what it finds under its hold,
// not on what its terminal read before another terminal's save.
TEST_F(Contention, TwoTerminalsTestingOneEmployeeCountEveryPositive) {
    SCOPED_TRACE(testing::Message() << "seed " << seed_);
    constexpr long kRounds = 100;
    TestProcess terminals[2];
    for (long t = 0; t < 2; ++t) {
        // Both on the first employee; the generation gives each terminal stamps of its own.
        ASSERT_TRUE(terminals[t].Start(WriterExe(),
                                       {L"terminal", database_.path(), Report(L"t" + std::to_wstring(t)), L"0", L"1",
                                        std::to_wstring(kRounds), std::to_wstring(seed_ + t), std::to_wstring(t)}));
    }
    for (auto& terminal : terminals) ASSERT_TRUE(terminal.WaitForExit(kRunTimeoutMs));
    const Reports reports = ReadReports();
    const auto found = reports.tests.find(EmployeeFolder(0));
    ASSERT_NE(found, reports.tests.end());
    long reds = 0;
    std::wstring lastStamp, lastRed;  // the second terminal's stamps are the later ones
    for (const auto& [sequence, test] : found->second) {
        EXPECT_TRUE(test.saved && !test.failed) << WideToUtf8(test.stamp);
        reds += test.red;
        lastStamp = test.stamp;
        if (test.red) lastRed = test.stamp;
    }
    EXPECT_EQ(found->second.size(), static_cast<size_t>(2 * kRounds));
    EXPECT_EQ(ProfileValue(Profile(0), L"QuodexUserRestrictQuantity"), std::to_wstring(reds));
    EXPECT_EQ(ProfileValue(Profile(0), L"EbrodexDate"), lastStamp);
    EXPECT_EQ(ProfileValue(Profile(0), L"QuodexDate"), lastRed);
    EXPECT_TRUE(IsWholeProfile(ReadFileBytes(Profile(0))));
}

}  // namespace
