#pragma once
// The kiosk's background jobs as one set for shutting down: every job is asked to stop
// before any is waited for, so they wind down together rather than one after another.
#include <chrono>
#include <functional>
#include <vector>

class CJobSet {
public:
    // A job is anything with RequestStop(), WaitBriefly(ms) and Wait(); it is borrowed
    // and must outlive the set's last StopAll or WaitAll.
    template <class Job>
    void Add(Job& job) {
        jobs_.push_back(
            {[&job] { job.RequestStop(); }, [&job](unsigned ms) { job.WaitBriefly(ms); }, [&job] { job.Wait(); }});
    }

    // Asks every job to stop, then gives them, all together, up to `ms` to end.
    void StopAll(unsigned ms) const {
        for (const Job& job : jobs_) job.requestStop();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (const Job& job : jobs_) job.waitBriefly(MsUntil(deadline));
    }
    // Waits until every job has ended.
    void WaitAll() const {
        for (const Job& job : jobs_) job.wait();
    }

private:
    struct Job {
        std::function<void()> requestStop;
        std::function<void(unsigned)> waitBriefly;
        std::function<void()> wait;
    };

    static unsigned MsUntil(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<unsigned>(left.count()) : 0;
    }

    std::vector<Job> jobs_;
};
