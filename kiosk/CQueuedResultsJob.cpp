#include "kiosk/CQueuedResultsJob.h"

#include "kiosk/KioskMessages.h"
#include "app/EventLog.h"
#include "framework/WindowNotice.h"

namespace {

bool IsIn(const std::wstring& folder, const std::vector<std::wstring>& folders) {
    for (const auto& candidate : folders)
        if (SameFolder(folder, candidate)) return true;
    return false;
}

}  // namespace

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool CQueuedResultsJob::Queue(QueuedResult& result) {
    if (queue_.Add(result)) return true;
    heldBack_.push_back(result);
    return false;
}

void CQueuedResultsJob::Settle(QueuedResult& result, const QueuedOutcome& outcome) {
    if (outcome.profile == QueuedApply::NotSaved) return;
    if (!outcome.Done()) {
        queue_.MarkProfileSaved(result);
        for (QueuedResult& held : heldBack_)
            if (!result.identity.empty() && held.identity == result.identity) held.profileSaved = true;
        return;
    }
    if (!result.file.empty()) {
        queue_.Remove(result);
        return;
    }
    if (result.identity.empty()) return;
    const auto same = [&](const QueuedResult& other) { return other.identity == result.identity; };
    std::erase_if(heldBack_, same);
    // Held at first and written by a retry since: found by its identity.
    for (const QueuedResult& queued : queue_.List())
        if (same(queued)) queue_.Remove(queued);
}

int CQueuedResultsJob::QueueHeldBack() {
    int written = 0;
    // In the order they were held; the first that still fails leaves the rest held.
    for (auto held = heldBack_.begin(); held != heldBack_.end();) {
        if (!queue_.Add(*held)) break;
        held = heldBack_.erase(held);
        ++written;
    }
    return written;
}

std::vector<QueuedResult> CQueuedResultsJob::Pending() const {
    std::vector<QueuedResult> pending = queue_.List();
    pending.insert(pending.end(), heldBack_.begin(), heldBack_.end());
    return pending;
}

QueuedOutcome CQueuedResultsJob::ApplyNow(const QueuedResult& result, const ProfileSaveEffort& effort,
                                          bool* savedInPlace) {
    const std::lock_guard<std::mutex> one(*saving_);
    return ApplyQueued(result, effort, savedInPlace);
}

void CQueuedResultsJob::Retry(const std::vector<std::wstring>& available, HWND window,
                              const ProfileSavePauses& pauses) {
    if (slot_.IsRunning()) return;
    std::vector<std::wstring> setAside;
    const std::vector<QueuedResult> queued = queue_.List(&setAside);
    for (const auto& line : setAside) Log(L"A queued result was set aside, it cannot be trusted: %s", line.c_str());
    for (const auto& file : queue_.DeleteOrphans(heldBack_))
        Log(L"A file a test left in the result queue without its result was deleted: %s", file.c_str());
    std::vector<QueuedResult> due;
    for (const QueuedResult& result : queued)
        if (IsIn(result.databaseFolder, available)) due.push_back(result);
    if (due.empty()) return;
    slot_.ClearStop();
    slot_.Start([queue = queue_, due = std::move(due), saved = saved_, saving = saving_, window, pauses,
                 &stop = slot_.StopFlag()] {
        for (QueuedResult result : due) {
            if (stop.load()) return;
            QueuedOutcome outcome;
            {
                const std::lock_guard<std::mutex> one(*saving);
                outcome = ApplyQueued(result, QueuedSaveEffort(pauses));
            }
            // Removed only once everything of it is in place; a kill in between is
            // recognised by the result's identity in the profile the next time.
            if (outcome.Done()) {
                queue.Remove(result);
            } else if (outcome.profile != QueuedApply::NotSaved && !result.profileSaved) {
                queue.MarkProfileSaved(result);
            }
            if (outcome.profile != QueuedApply::Saved) continue;
            ++*saved;
            fw::PostNotice(window, WM_QUEUED_RESULT_SAVED);
        }
    });
}
