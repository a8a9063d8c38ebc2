#pragma once
// The tester worker: polls the tester once a second for as long as the owner lets it,
// searching for it while it is missing, and tells a window about every reading.
#include "app/WindowMessages.h"
#include "devices/CAlcoTester.h"

#include <atomic>
#include <cstdint>

class CTesterWorker {
public:
    // Everything is borrowed: the owner keeps the link, the window and the flags alive
    // until the worker has returned.
    CTesterWorker(CAlcoTester& tester, HWND window, const std::atomic<bool>& stopTester,
                  std::atomic<bool>& testerPresent, std::atomic<std::int32_t>& lastLamp);

    // Runs until stopTester is set, then closes the port; WM_ALCO_LAMP goes to the window
    // after every successful query. Meant as the body of a task on its own thread.
    void operator()() const noexcept;

private:
    void Pass() const;
    void Notify() const;

    CAlcoTester& tester_;
    HWND window_;
    const std::atomic<bool>& stopTester_;
    std::atomic<bool>& testerPresent_;
    std::atomic<std::int32_t>& lastLamp_;
};
