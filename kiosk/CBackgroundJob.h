#pragma once
// The background-picture list job: runs a loader off the window thread into a pending
// list and hands the list over on the window thread. Each run is numbered, so a notice
// that arrives late, after a newer run has begun to fill the list, takes nothing.
#include "kiosk/CJobSlot.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CBackgroundJob {
public:
    using List = std::vector<std::wstring>;
    using Loader = std::function<void(List& list, const std::atomic<bool>& stop)>;

    // Stops and waits for a run still going, then starts the loader; notify runs on the
    // job's thread once the list is complete (it sends the window its notice).
    void Start(Loader loader, std::function<void()> notify);
    // Waits for the run to end and takes its list, whatever it holds.
    List WaitForList();
    // On the notice, which the run sends from inside the job: takes the list only from
    // the current run, and only once the run has written its last entry; false when
    // there was nothing to take.
    bool TakeFinished(List& list);

    void RequestStop() { slot_.RequestStop(); }
    void WaitBriefly(unsigned ms) const { slot_.WaitBriefly(ms); }
    void Wait() { slot_.Wait(); }

private:
    List pending_;
    unsigned generation_ = 0;
    // The number of the run that has written its list completely: set after the loader's
    // last write, so a run whose mark it is no longer touches pending_.
    std::atomic<unsigned> finished_{0};
    // Declared last: destroyed first, so a running loader ends before what it writes goes.
    CJobSlot slot_;
};
