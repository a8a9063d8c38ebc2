#pragma once
// The kiosk's own account of itself for the status file, kept on the window thread: the
// devices, databases and queue as last seen, the day's tests, the last error screen. A
// snapshot goes to the writer; the counts start again at local midnight.
#include "kiosk/status/TerminalStatus.h"

class CStatusModel {
public:
    CStatusModel(std::wstring computer, std::wstring version, const SYSTEMTIME& startedLocal);

    const std::wstring& Computer() const { return status_.computer; }

    void SetDevices(bool readerPresent, bool testerPresent, CameraState camera);
    void SetDatabases(int available, int configured);
    void SetQueued(int queued);
    // A verdict shown on the screen, with its test stamp; `local` is the time it was shown.
    void OnTest(const std::wstring& stamp, bool refused, const SYSTEMTIME& local);
    // An error screen, named as the work log names it.
    void OnErrorScreen(const std::wstring& name, const SYSTEMTIME& local);

    // The status as of `local` / `utc` (the same moment).
    TerminalStatus Snapshot(TerminalMode mode, const SYSTEMTIME& local, const SYSTEMTIME& utc);

private:
    void RollDay(const SYSTEMTIME& local);

    TerminalStatus status_;
    WORD year_ = 0, month_ = 0, day_ = 0;  // the day the counts belong to
};
