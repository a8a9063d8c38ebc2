#pragma once
// The kiosk's safekeeping of its results: every result is queued before its profile is
// saved and leaves the queue once the profile and the employee's folder hold it. Results
// left queued (their profile could not be saved, or the terminal ended first) are saved
// off the window thread whenever their database is available, oldest first. The work
// log's line for each saved result is written on the window thread, which the job tells
// with a posted WM_QUEUED_RESULT_SAVED: it waits in the queue while the window is busy.
// The count of saved results is kept beside it, so a notice that could not be posted is
// made up for by the next one or by the count taken at the end.
#include "database/CResultQueue.h"
#include "framework/Win32.h"
#include "kiosk/CJobSlot.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CQueuedResultsJob {
public:
    explicit CQueuedResultsJob(std::wstring queueFolder) : queue_(std::move(queueFolder)) {}

    const std::wstring& Folder() const { return queue_.Folder(); }

    // The result's entry, written before anything of it goes into the profile: true once
    // its file is on disk (result.file then names it). A result that cannot be written (a
    // full disk) is held here on the window thread and written by a later QueueHeldBack.
    bool Queue(QueuedResult& result);
    bool Queue(QueuedResult&& result) { return Queue(result); }
    // Writes the held results that now can be; how many were written.
    int QueueHeldBack();
    bool IsEmpty() const { return heldBack_.empty() && queue_.IsEmpty(); }
    // The results still on their way, queued or held (window thread).
    std::vector<QueuedResult> Pending() const;

    // Applies a result on the calling thread, never at the same time as the job applies
    // one: the two never save a profile at once.
    QueuedOutcome ApplyNow(const QueuedResult& result, const ProfileSaveEffort& effort, bool* savedInPlace);
    // After an apply on the window thread: a result that has done its work leaves the
    // queue (its entry removed, or no longer held); one whose profile holds it while its
    // files are missing is marked so.
    void Settle(QueuedResult& result, const QueuedOutcome& outcome);

    // Starts a save of the queued results whose database folder is one of `available`,
    // unless a save still runs; the window gets WM_QUEUED_RESULT_SAVED when one is saved.
    // Entries that cannot be trusted are set aside and photos no entry names are deleted,
    // each with a line in the work log.
    void Retry(const std::vector<std::wstring>& available, HWND window, const ProfileSavePauses& pauses = {});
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
    std::shared_ptr<std::mutex> saving_ = std::make_shared<std::mutex>();
    // Declared last: destroyed first, so a running save ends before the queue goes.
    CJobSlot slot_;
};

// Whether two folder texts name the same folder (the system's comparison, without case).
bool SameFolder(const std::wstring& a, const std::wstring& b);
