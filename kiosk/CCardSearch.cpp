#include "kiosk/CCardSearch.h"

#include "app/EventLog.h"
#include "database/TestStamp.h"
#include "kiosk/BlockCheck.h"
#include "kiosk/CQueuedResultsJob.h"

std::wstring LastTestOf(const EmployeeInfo& employee, const std::vector<QueuedResult>& pending) {
    std::wstring last = employee.lastTestDate;
    for (const QueuedResult& result : pending) {
        if (SameFolder(result.databaseFolder, employee.databaseFolder) &&
            SameFolder(result.employeeFolder, employee.employeeFolder))
            last = LaterStamp(last, result.stamp);
    }
    return last;
}

CardSearchOutcome CCardSearch::Search(EmployeeInfo& employee) {
    ports_.LoadSettings();
    // Taken before the connection check starts the queue's retry and before the lookup
    // reads the profile: a result the retry saves in between is then in one or the other.
    const std::vector<QueuedResult> pending = ports_.PendingResults();
    ports_.RefreshConnections();
    if (!ports_.HasAvailableDatabase()) return CardSearchOutcome::NoConnection;
    if (!ports_.FindEmployee(employee)) return CardSearchOutcome::NotFound;
    Log(L"Card ID found");
    ports_.OnEmployeeFound(employee);
    const BlockVerdict verdict =
        CheckRepeatTest(LastTestOf(employee, pending), ports_.BlockMinutes(), ports_.LocalNow());
    return verdict == BlockVerdict::Blocked ? CardSearchOutcome::Blocked : CardSearchOutcome::Test;
}
