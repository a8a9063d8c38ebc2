#include "kiosk/CQueuedResultsJob.h"

#include "kiosk/KioskMessages.h"
#include "framework/WindowNotice.h"

namespace {

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

bool IsIn(const std::wstring& folder, const std::vector<std::wstring>& folders) {
    for (const auto& candidate : folders)
        if (SameFolder(folder, candidate)) return true;
    return false;
}

}  // namespace

bool CQueuedResultsJob::Queue(QueuedResult result) {
    if (queue_.Add(result)) return true;
    heldBack_.push_back(std::move(result));
    return false;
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

void CQueuedResultsJob::Retry(const std::vector<std::wstring>& available, HWND window,
                              const ProfileSavePauses& pauses) {
    if (slot_.IsRunning() || available.empty()) return;
    std::vector<QueuedResult> due;
    for (QueuedResult& result : queue_.List())
        if (IsIn(result.databaseFolder, available)) due.push_back(std::move(result));
    if (due.empty()) return;
    slot_.ClearStop();
    slot_.Start([queue = queue_, due = std::move(due), saved = saved_, window, pauses, &stop = slot_.StopFlag()] {
        for (const QueuedResult& result : due) {
            if (stop.load()) return;
            const QueuedApply applied = ApplyQueuedResult(result, pauses);
            if (applied == QueuedApply::NotSaved) continue;
            // Removed only once the profile holds it; a crash in between is recognised
            // by the stamp the next time.
            queue.Remove(result);
            if (applied != QueuedApply::Saved) continue;
            ++*saved;
            fw::PostNotice(window, WM_QUEUED_RESULT_SAVED);
        }
    });
}
