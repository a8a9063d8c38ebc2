#include "storage/StepWatch.h"

#include <atomic>

namespace {

std::atomic<StepWatcher> watcher{nullptr};

}  // namespace

void SetStepWatcher(StepWatcher next) { watcher.store(next); }

void PassStep(const wchar_t* step) {
    if (const StepWatcher watch = watcher.load()) watch(step);
}
