#pragma once
// A kiosk state machine on a virtual clock: timers fire in order of their due time
// when the test advances time, devices are flags, and the work log is read back.
#include "app/EventLog.h"
#include "kiosk/CKioskStateMachine.h"
#include "tests/app/TerminalLog.h"
#include "tests/support/TestHelpers.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class VirtualKiosk : public IKioskPorts {
public:
    VirtualKiosk() {
        logFile_ = testing_support::MakeTempFolder(L"kiosk-log") + L"\\Ebrodex.log";
        OpenLog(logFile_);
    }
    ~VirtualKiosk() override { LogPath.clear(); }

    CKioskStateMachine machine{*this};
    unsigned long long now = 0;  // ms

    bool readerOpen = false;
    bool testerPresent = false;
    bool deviceManagerWantsMore = true;
    bool registerSucceeds = true;
    bool resultSaves = true;
    // 1 June 2026, 08:00 on the virtual clock's start.
    double startDate = 46174.0 + 8.0 / 24.0;
    std::vector<TestRecord> registered, saved;

    int refreshConnections = 0, deviceManagerPolls = 0, cardPolls = 0, cameraTicks = 0, refreshes = 0;
    std::vector<unsigned> slideshowTimers;
    std::set<unsigned> fired;

    // Runs every timer due within the next ms milliseconds, in order.
    void Advance(unsigned long long ms) {
        const unsigned long long until = now + ms;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (next == timers_.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.order < next->second.order))
                    next = it;
            if (next == timers_.end() || next->second.due > until) break;
            now = next->second.due;
            const unsigned id = next->first;
            fired.insert(id);
            machine.OnTimer(id);
        }
        now = until;
    }
    bool IsArmed(unsigned id) const { return timers_.count(id) != 0; }

    // The work log's messages since the last call, without time texts and separators.
    std::vector<std::wstring> TakeLog() {
        const std::vector<std::wstring> messages = terminal_log::Messages(logFile_);
        std::vector<std::wstring> fresh(messages.begin() + std::min(taken_, messages.size()), messages.end());
        taken_ = messages.size();
        return fresh;
    }

    // IKioskPorts
    void SetTimer(unsigned id, unsigned ms) override { timers_[id] = {now + ms, order_++}; }
    void KillTimer(unsigned id) override { timers_.erase(id); }
    void Refresh() override { ++refreshes; }
    bool IsReaderOpen() const override { return readerOpen; }
    bool IsTesterPresent() const override { return testerPresent; }
    void RefreshConnections() override { ++refreshConnections; }
    bool PollDeviceManager() override {
        ++deviceManagerPolls;
        return deviceManagerWantsMore;
    }
    void PollCard() override { ++cardPolls; }
    void SuperviseCamera() override { ++cameraTicks; }
    void OnSlideshowTimer(unsigned id) override { slideshowTimers.push_back(id); }
    double Now() const override { return startDate + static_cast<double>(now) / 86400000.0; }
    bool RegisterAlcoData(LampCode, const TestRecord& record) override {
        registered.push_back(record);
        return registerSucceeds;
    }
    bool SaveTestResult(const TestRecord& record) override {
        saved.push_back(record);
        return resultSaves;
    }

private:
    struct Timer {
        unsigned long long due;
        unsigned long long order;
    };
    std::map<unsigned, Timer> timers_;
    unsigned long long order_ = 0;
    std::wstring logFile_;
    size_t taken_ = 0;
};
