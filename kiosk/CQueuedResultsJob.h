#pragma once
// The kiosk's job for results that could not be saved: it keeps them in the queue and,
// whenever their database is available, saves them off the window thread, oldest
// first. The work log's line for each saved result is written on the window thread,
// which the job tells with a posted WM_QUEUED_RESULT_SAVED: it waits in the queue while
// the window is busy. The count of saved results is kept beside it, so a notice that
// could not be posted is made up for by the next one or by the count taken at the end.
#include "database/CResultQueue.h"
#include "framework/Win32.h"
#include "kiosk/CJobSlot.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CQueuedResultsJob {
public:
    explicit CQueuedResultsJob(std::wstring queueFolder) : queue_(std::move(queueFolder)) {}

    // True once the result's file is on disk. A result that cannot be written (a full
    // disk) is held here on the window thread and written by a later QueueHeldBack.
    bool Queue(QueuedResult result);
    // Writes the held results that now can be; how many were written.
    int QueueHeldBack();
    bool IsEmpty() const { return heldBack_.empty() && queue_.IsEmpty(); }

    // Starts a save of the queued results whose database folder is one of `available`,
    // unless a save still runs; the window gets WM_QUEUED_RESULT_SAVED when one is saved.
    void Retry(const std::vector<std::wstring>& available, HWND window,
               const ProfileSavePauses& pauses = {});
    // On the notice: how many results were saved since the last call.
    int TakeSaved() { return saved_->exchange(0); }

    void RequestStop() { slot_.RequestStop(); }
    void WaitBriefly(unsigned ms) const { slot_.WaitBriefly(ms); }
    void Wait() { slot_.Wait(); }

private:
    CResultQueue queue_;
    std::vector<QueuedResult> heldBack_;  // the window thread's alone
    // Shared with the running job, which may outlive a blocked window thread's patience.
    std::shared_ptr<std::atomic<int>> saved_ = std::make_shared<std::atomic<int>>(0);
    // Declared last: destroyed first, so a running save ends before the queue goes.
    CJobSlot slot_;
};
