#include "kiosk/CBackgroundJob.h"

void CBackgroundJob::Start(Loader loader, std::function<void()> notify) {
    slot_.RequestStop();
    slot_.Wait();
    slot_.ClearStop();
    pending_.clear();
    const unsigned generation = ++generation_;
    slot_.Start([this, generation, loader = std::move(loader), notify = std::move(notify)] {
        loader(pending_, slot_.StopFlag());
        finished_.exchange(generation);
        if (notify) notify();
    });
}

CBackgroundJob::List CBackgroundJob::WaitForList() {
    slot_.Wait();
    List list = std::move(pending_);
    pending_.clear();
    return list;
}

bool CBackgroundJob::TakeFinished(List& list) {
    // The run may still be sending this very notice: its mark, not its end, says the
    // list is complete.
    if (finished_.load() != generation_ || pending_.empty()) return false;
    list = std::move(pending_);
    pending_.clear();
    return true;
}
