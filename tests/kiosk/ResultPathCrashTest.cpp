// The result path under a kill at every step: a helper process records tests through the
// kiosk's recorder and result queue and ends itself right after the k-th write, rename or
// delete, one run per k; a fresh process then restarts the queue. A second run kills the
// recording from outside at random moments. Afterwards every test that was taken is in the
// employee's profile exactly once, with its files, and nothing is left in the queue.
#include "storage/CKVTKeyFile.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace testing_support;

namespace {

constexpr DWORD kRunTimeoutMs = 60000;
constexpr long kTests = 3;  // one of each kind

std::wstring HelperExe() { return BinFolder() + L"\\kiosk_result_path_helper.exe"; }

struct Begun {
    std::wstring stamp;
    bool red = false;
    bool queued = false;   // registration returned: the entry was written before
    size_t entryStep = 0;  // runs that report their steps: the step after the entry's rename
};

struct Reported {
    std::vector<Begun> tests;
    std::vector<std::wstring> steps;
};

void ReadReport(const std::wstring& path, Reported& run) {
    std::istringstream lines(ReadFileBytes(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "begin") {
            long t = 0;
            std::string stamp, lamp;
            words >> t >> stamp >> lamp;
            run.tests.push_back({Utf8ToWide(stamp), lamp == "R"});
        } else if (what == "queued" && !run.tests.empty()) {
            run.tests.back().queued = true;
        } else if (what == "step") {
            const std::wstring step = Utf8ToWide(line.substr(5));
            run.steps.push_back(step);
            if (step == L"queue entry written" && !run.tests.empty() && !run.tests.back().entryStep)
                run.tests.back().entryStep = run.steps.size();
        }
    }
}

class ResultPathCrash : public ::testing::Test {
protected:
    void Fresh() {
        WipeFolder(root_.path());
        ::CreateDirectoryW(root_.path().c_str(), nullptr);
        ::CreateDirectoryW(Data().c_str(), nullptr);
        ASSERT_TRUE(
            WritePatientProfile(Employee(), {{L"Name", L"Иванов Иван"}, {L"QuodexUserRestrictQuantity", L"4"}}));
        ::DeleteFileW(report_.c_str());
    }
    std::wstring Database() const { return root_ / L"db"; }
    std::wstring Data() const { return root_ / L"data"; }
    std::wstring Employee() const { return Database() + L"\\e0"; }
    std::wstring Profile() const { return Employee() + L"\\patient.profile"; }
    std::wstring Queue() const { return Data() + L"\\ResultQueue"; }

    bool StartRecord(TestProcess& process, long generation, long steps) {
        return process.Start(HelperExe(), {L"record", Database(), Data(), std::to_wstring(generation),
                                           std::to_wstring(kTests), std::to_wstring(steps), report_});
    }
    void Restart() {
        TestProcess restart;
        ASSERT_TRUE(restart.Start(HelperExe(), {L"restart", Database(), Data()}));
        ASSERT_TRUE(restart.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ(restart.ExitCode(), 0u);
    }

    // The promise of the path, for tests whose being taken is known (sure) or may have gone
    // either way (a test begun when the kill came, in runs that do not report their steps).
    void ExpectEachTakenTestOnce(const std::vector<Begun>& sure, const std::vector<Begun>& maybe) {
        long reds = 0;
        std::wstring newest, newestRed;
        const auto later = [](const std::wstring& a, const std::wstring& b) {
            return a.empty() || a == L"<missing>" ||
                   a.substr(4, 4) + a.substr(2, 2) + a.substr(0, 2) + a.substr(8) <
                       b.substr(4, 4) + b.substr(2, 2) + b.substr(0, 2) + b.substr(8);
        };
        for (const Begun& test : sure) {
            SCOPED_TRACE(WideToUtf8(test.stamp));
            EXPECT_TRUE(FileExists(Employee() + L"\\" + test.stamp + L".ebrodex.png")) << "its photo";
            EXPECT_EQ(FileExists(Employee() + L"\\" + test.stamp + L".quodex"), test.red);
            EXPECT_EQ(FileExists(Employee() + L"\\" + test.stamp + L".measure"), test.red);
            reds += test.red;
            if (later(newest, test.stamp)) newest = test.stamp;
            if (test.red && later(newestRed, test.stamp)) newestRed = test.stamp;
        }
        std::set<std::wstring> stamps;
        for (const Begun& test : maybe) {
            // Taken or not, never half: a red test's data files are written after its entry.
            const bool taken = FileExists(Employee() + L"\\" + test.stamp + L".quodex");
            if (test.red && taken) {
                reds += 1;
                EXPECT_TRUE(FileExists(Employee() + L"\\" + test.stamp + L".measure"));
                if (later(newestRed, test.stamp)) newestRed = test.stamp;
            }
            stamps.insert(test.stamp);
        }
        EXPECT_EQ(ProfileValue(Profile(), L"QuodexUserRestrictQuantity"), std::to_wstring(4 + reds));
        const std::wstring last = ProfileValue(Profile(), L"EbrodexDate");
        if (newest.empty()) newest = L"<missing>";
        if (last != newest) {
            EXPECT_TRUE(stamps.count(last) && later(newest, last)) << WideToUtf8(last);
        }
        EXPECT_EQ(ProfileValue(Profile(), L"QuodexDate"), newestRed.empty() ? L"<missing>" : newestRed);
        EXPECT_EQ(ProfileValue(Profile(), L"Name"), L"Иванов Иван");
        EXPECT_EQ(FilesIn(root_.path()), (std::vector<std::wstring>{L"data", L"db"})) << "nothing written elsewhere";
        EXPECT_EQ(FilesIn(Database()), std::vector<std::wstring>{L"e0"});
        EXPECT_EQ(FilesIn(Queue()), std::vector<std::wstring>{}) << "no entry, photo or temporary file left";
    }

    TestFolder root_{L"result-path"};
    TestFolder reports_{L"result-path-reports"};
    std::wstring report_ = reports_ / L"report";
};

TEST_F(ResultPathCrash, AKillAfterAnyStepLosesNothingAndCountsNothingTwice) {
    Fresh();
    TestProcess whole;
    ASSERT_TRUE(StartRecord(whole, 0, 1000000));
    ASSERT_TRUE(whole.WaitForExit(kRunTimeoutMs));
    ASSERT_EQ(whole.ExitCode(), 0u);
    Reported all;
    ReadReport(report_, all);
    ASSERT_EQ(all.tests.size(), static_cast<size_t>(kTests));
    ExpectEachTakenTestOnce(all.tests, {});
    const size_t steps = all.steps.size();
    ASSERT_GE(steps, 20u);
    std::cout << steps << " steps:";
    for (const std::wstring& step : all.steps) std::cout << " " << WideToUtf8(step) << ";";
    std::cout << "\n";

    for (size_t k = 1; k <= steps; ++k) {
        SCOPED_TRACE(testing::Message() << "killed after step " << k << ", " << WideToUtf8(all.steps[k - 1]));
        Fresh();
        TestProcess killed;
        ASSERT_TRUE(StartRecord(killed, 0, static_cast<long>(k)));
        ASSERT_TRUE(killed.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ(killed.ExitCode(), 3u);
        Restart();
        Reported run;
        ReadReport(report_, run);
        EXPECT_EQ(run.steps.size(), k);
        // Taken once the entry's file has its name: the step just before "queue entry written".
        std::vector<Begun> taken;
        for (const Begun& test : all.tests)
            if (k + 1 >= test.entryStep) taken.push_back(test);
        ExpectEachTakenTestOnce(taken, {});
        if (HasFailure()) break;
    }
}

TEST_F(ResultPathCrash, KillsFromOutsideAtRandomMomentsLoseNothing) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Fresh();
    // How long a whole run takes here, start-up included: the kills fall anywhere in it.
    const ULONGLONG started = ::GetTickCount64();
    {
        TestProcess whole;
        ASSERT_TRUE(StartRecord(whole, 0, 0));
        ASSERT_TRUE(whole.WaitForExit(kRunTimeoutMs));
    }
    const DWORD span = static_cast<DWORD>(::GetTickCount64() - started) + 1;
    std::cout << "a whole run takes " << span << " ms\n";
    constexpr long kKills = 200;
    for (long generation = 1; generation <= kKills; ++generation) {
        TestProcess record;
        ASSERT_TRUE(StartRecord(record, generation, 0));
        // Each run begins by saving what the last one left: the restart.
        ::WaitForSingleObject(record.Handle(), random() % span);
        record.Terminate();
        ASSERT_TRUE(record.WaitForExit(kRunTimeoutMs));
    }
    Restart();
    Reported run;
    ReadReport(report_, run);
    std::vector<Begun> sure, maybe;
    for (const Begun& test : run.tests) (test.queued ? sure : maybe).push_back(test);
    std::cout << run.tests.size() << " tests begun, " << sure.size() << " registered\n";
    ExpectEachTakenTestOnce(sure, maybe);
}

}  // namespace
