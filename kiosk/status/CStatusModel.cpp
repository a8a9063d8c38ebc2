#include "kiosk/status/CStatusModel.h"

CStatusModel::CStatusModel(std::wstring computer, std::wstring version, const SYSTEMTIME& startedLocal) {
    status_.computer = std::move(computer);
    status_.version = std::move(version);
    status_.started = LocalTimeText(startedLocal);
    RollDay(startedLocal);
}

void CStatusModel::SetDevices(bool readerPresent, bool testerPresent, CameraState camera) {
    status_.readerPresent = readerPresent;
    status_.testerPresent = testerPresent;
    status_.camera = camera;
}

void CStatusModel::SetDatabases(int available, int configured) {
    status_.databasesAvailable = available;
    status_.databasesConfigured = configured;
}

void CStatusModel::SetQueued(int queued) { status_.queued = queued; }

void CStatusModel::OnTest(const std::wstring& stamp, bool refused, const SYSTEMTIME& local) {
    RollDay(local);
    status_.lastTestStamp = stamp;
    status_.lastTestRefused = refused;
    ++status_.testsToday;
    if (refused) ++status_.positivesToday;
}

void CStatusModel::OnErrorScreen(const std::wstring& name, const SYSTEMTIME& local) {
    status_.lastError = name;
    status_.lastErrorTime = LocalTimeText(local);
}

TerminalStatus CStatusModel::Snapshot(TerminalMode mode, const SYSTEMTIME& local, const SYSTEMTIME& utc) {
    RollDay(local);
    status_.mode = mode;
    status_.lastSeen = LocalTimeText(local);
    status_.lastSeenUtc = UtcTimeText(utc);
    return status_;
}

void CStatusModel::RollDay(const SYSTEMTIME& local) {
    if (local.wYear == year_ && local.wMonth == month_ && local.wDay == day_) return;
    year_ = local.wYear;
    month_ = local.wMonth;
    day_ = local.wDay;
    status_.testsToday = 0;
    status_.positivesToday = 0;
}
