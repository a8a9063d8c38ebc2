// The card search's decisions on a virtual clock: which screen follows a card, and the
// repeat-test guard over the profile's last test and this terminal's own results that
// are still on their way into the profile.
#include "kiosk/CCardSearch.h"

#include "app/EventLog.h"
#include "framework/OleDate.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kDatabase[] = L"D:\\Кадры";
constexpr wchar_t kEmployee[] = L"Цех 1\\Иванов";

// 15 March 2027, 12:00:00 when the clock starts; advanced in milliseconds.
class VirtualSearchPorts : public ICardSearchPorts {
public:
    double start = fw::OleDateFromSystemTime(SYSTEMTIME{2027, 3, 0, 15, 12, 0, 0, 0});
    unsigned long long nowMs = 0;
    bool available = true;
    bool found = true;
    std::wstring profileLastTest;
    std::vector<QueuedResult> pending;
    // What the queue's retry saves the moment the connections are checked.
    bool retrySavesPending = false;
    int blockMinutes = 30;
    std::vector<std::string> calls;

    void LoadSettings() override { calls.push_back("settings"); }
    void RefreshConnections() override {
        calls.push_back("connections");
        if (!retrySavesPending) return;
        for (const QueuedResult& result : pending) profileLastTest = result.stamp;
        pending.clear();
    }
    bool HasAvailableDatabase() const override { return available; }
    bool FindEmployee(EmployeeInfo& employee) override {
        calls.push_back("lookup");
        if (!found) return false;
        employee.databaseFolder = kDatabase;
        employee.employeeFolder = kEmployee;
        employee.lastTestDate = profileLastTest;
        return true;
    }
    void OnEmployeeFound(const EmployeeInfo&) override { calls.push_back("found"); }
    std::vector<QueuedResult> PendingResults() const override {
        const_cast<VirtualSearchPorts*>(this)->calls.push_back("pending");
        return pending;
    }
    int BlockMinutes() const override { return blockMinutes; }
    SYSTEMTIME LocalNow() const override {
        SYSTEMTIME now{};
        fw::SystemTimeFromOleDate(start + static_cast<double>(nowMs) / fw::kMsPerDay, now);
        return now;
    }
};

QueuedResult Pending(const wchar_t* database, const wchar_t* employee, const wchar_t* stamp) {
    return QueuedResult{database, employee, stamp, kAlcoholBad, {}, {}, std::wstring(stamp) + L"-T-1"};
}

class CardSearch : public ::testing::Test {
protected:
    void SetUp() override { OpenLog(testing_support::MakeTempFolder(L"card-search-log") + L"\\Ebrodex.log"); }
    void TearDown() override { LogPath.clear(); }

    VirtualSearchPorts ports_;
    CCardSearch search_{ports_};
    EmployeeInfo employee_;
};

TEST_F(CardSearch, NoDatabaseAndAnUnknownCard) {
    ports_.available = false;
    EXPECT_EQ(search_.Search(employee_), CardSearchOutcome::NoConnection);
    ports_.available = true;
    ports_.found = false;
    EXPECT_EQ(search_.Search(employee_), CardSearchOutcome::NotFound);
    ports_.found = true;
    EXPECT_EQ(search_.Search(employee_), CardSearchOutcome::Test);
}

// A red result this terminal still holds in its queue (its profile was held) blocks the
// repeat test as the profile's date would; another employee's pending result does not.
struct PendingCase {
    const char* name;
    const wchar_t* profileLastTest;
    std::vector<QueuedResult> pending;
    unsigned long long afterMs;  // since 12:00:00
    CardSearchOutcome outcome;
};

class PendingResults : public CardSearch, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingResults, CountForTheBlock) {
    const PendingCase& c = GetParam();
    ports_.profileLastTest = c.profileLastTest;
    ports_.pending = c.pending;
    ports_.nowMs = c.afterMs;
    EXPECT_EQ(search_.Search(employee_), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingResults,
    ::testing::Values(
        PendingCase{"QueuedRedSecondsAgo",
                    L"15032027080000",
                    {Pending(kDatabase, kEmployee, L"15032027115950")},
                    0,
                    CardSearchOutcome::Blocked},
        PendingCase{"FolderSpelledOtherwise",
                    L"",
                    {Pending(L"d:\\кадры", L"цех 1\\иванов", L"15032027115950")},
                    0,
                    CardSearchOutcome::Blocked},
        PendingCase{"AnotherEmployee",
                    L"15032027080000",
                    {Pending(kDatabase, L"Цех 1\\Петров", L"15032027115950")},
                    0,
                    CardSearchOutcome::Test},
        PendingCase{
            "AnotherDatabase", L"", {Pending(L"E:\\Кадры", kEmployee, L"15032027115950")}, 0, CardSearchOutcome::Test},
        PendingCase{
            "TheNewerOfThePendingOnes",
            L"",
            {Pending(kDatabase, kEmployee, L"15032027100000"), Pending(kDatabase, kEmployee, L"15032027113000")},
            0,
            CardSearchOutcome::Blocked},
        PendingCase{"PendingOlderThanTheProfile",
                    L"15032027113000",
                    {Pending(kDatabase, kEmployee, L"15032027100000")},
                    31ull * 60000,
                    CardSearchOutcome::Test},
        PendingCase{"PendingPastThePeriod",
                    L"",
                    {Pending(kDatabase, kEmployee, L"15032027112800")},
                    1000,
                    CardSearchOutcome::Test}),
    [](const ::testing::TestParamInfo<PendingCase>& info) { return std::string(info.param.name); });

// The queue's retry, started by the connection check, may save a pending result before the
// lookup reads the profile: the pending results are taken first, so the result is seen in
// one place or the other, never in neither.
TEST_F(CardSearch, APendingResultSavedDuringTheSearchIsStillSeen) {
    ports_.profileLastTest = L"15032027080000";
    ports_.pending = {Pending(kDatabase, kEmployee, L"15032027115950")};
    ports_.retrySavesPending = true;
    EXPECT_EQ(search_.Search(employee_), CardSearchOutcome::Blocked);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"settings", "pending", "connections", "lookup", "found"}));
    ports_.retrySavesPending = false;
    EXPECT_EQ(search_.Search(employee_), CardSearchOutcome::Blocked) << "now from the profile";
}

}  // namespace
