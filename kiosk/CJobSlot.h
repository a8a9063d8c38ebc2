#pragma once
// One background job of the kiosk: an asynchronous task with its stop flag. Replacing
// or destroying the slot waits for the job it held; nothing a job throws escapes it.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

class CJobSlot {
public:
    CJobSlot() = default;
    CJobSlot(const CJobSlot&) = delete;
    CJobSlot& operator=(const CJobSlot&) = delete;
    ~CJobSlot() { Wait(); }

    std::atomic<bool>& StopFlag() { return stop_; }
    void RequestStop() { stop_.exchange(true); }
    void ClearStop() { stop_.exchange(false); }

    // Runs body on another thread at once, then waits for a job still running in the
    // slot before it takes the slot over: the old job may finish while the new one has
    // begun. Both then read the same stop flag, so clear it (ClearStop) only when both
    // may go on, and raise it (RequestStop) to end both.
    void Start(std::function<void()> body) {
        std::future<void> next = std::async(std::launch::async, [body = std::move(body)] {
            try {
                body();
            } catch (...) {
                // A job's failure ends the job and nothing else.
            }
        });
        Wait();
        future_ = std::move(next);
    }

    bool HasJob() const { return future_.valid(); }
    bool IsRunning() const {
        return future_.valid() && future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }
    // Gives the job up to `ms` to finish; the outcome does not matter to the caller.
    void WaitBriefly(unsigned ms = 10) const {
        if (future_.valid()) future_.wait_for(std::chrono::milliseconds(ms));
    }
    // Waits until the job has finished and empties the slot.
    void Wait() {
        if (future_.valid()) future_.get();
    }

private:
    std::atomic<bool> stop_{false};
    std::future<void> future_;
};
