#pragma once
// The tester worker: polls the tester once a second for as long as the owner lets it,
// searching for it while it is missing, and tells its owner about every reading.
#include "devices/CAlcoTester.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CTesterWorker {
public:
    // Called on the worker's thread after every successful query, lastLamp already set;
    // it should return soon (the next pass waits for it).
    using ReadingNotice = std::function<void()>;

    // The link and the flags are borrowed: the owner keeps them alive until the worker
    // has returned.
    CTesterWorker(CAlcoTester& tester, ReadingNotice onReading, const std::atomic<bool>& stopTester,
                  std::atomic<bool>& testerPresent, std::atomic<std::int32_t>& lastLamp);

    // Runs until stopTester is set, then closes the port. Meant as the body of a task on
    // its own thread.
    void operator()() const noexcept;

private:
    void Pass() const;

    CAlcoTester& tester_;
    ReadingNotice onReading_;
    const std::atomic<bool>& stopTester_;
    std::atomic<bool>& testerPresent_;
    std::atomic<std::int32_t>& lastLamp_;
};
