#pragma once
// The kiosk's reports to its site, off the window thread: a round writes the status file
// into the status folder and takes the queued alerts to their targets. A round that still
// runs when the next is due (a share that does not answer) makes the next one skipped, so
// the window thread never waits on a share; its work log lines are made here, on the
// window thread, and say an outage once, not every minute.
#include "kiosk/status/CAlertQueue.h"
#include "kiosk/status/TerminalStatus.h"
#include "framework/Win32.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSiteReporter {
public:
    // `send` posts an alert (tests stand in for the network with it).
    explicit CSiteReporter(std::wstring alertQueueFolder, CAlertQueue::Sender send = {});

    const CAlertQueue& Alerts() const { return alerts_; }

    // Starts a round unless one still runs: the status (when given and a status folder is
    // set), then the alerts. The window gets `notice` (sent with a time-out) when it ends.
    // False when it was skipped.
    bool StartRound(const AlertTargets& targets, std::optional<TerminalStatus> status, HWND window = nullptr,
                    UINT notice = 0);
    bool IsRunning() const { return shared_->running.load(std::memory_order_acquire); }
    // Waits up to `ms` for a running round; true when none runs.
    bool WaitBriefly(unsigned ms) const;
    // The work log's lines about the rounds that ended and were skipped since the last call.
    std::vector<std::wstring> TakeLogLines();

private:
    struct Round {
        bool statusTried = false;
        bool statusWritten = false;
        std::wstring statusFolder;
        AlertDelivery alerts;
    };
    // Shared with a running round, which may outlive the reporter when its share hangs.
    struct Shared {
        std::atomic<bool> running{false};
        std::atomic<bool> finished{false};  // `round` is complete and not yet taken
        Round round;
    };

    // What one round's thread owns.
    struct RoundTask {
        std::shared_ptr<Shared> shared;
        CAlertQueue queue;
        CAlertQueue::Sender send;
        AlertTargets targets;
        std::optional<TerminalStatus> status;
        HWND window;
        UINT notice;
    };
    static DWORD WINAPI RunRound(void* parameter);

    void Collect();
    void Account(const Round& round, std::vector<std::wstring>& lines);

    CAlertQueue alerts_;
    CAlertQueue::Sender send_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::wstring> pending_;
    bool skipped_ = false;  // a round was skipped since the last that ended
    bool skipSaid_ = false;
    bool statusFailing_ = false;
    bool folderFailing_ = false;
    bool postFailing_ = false;
};
