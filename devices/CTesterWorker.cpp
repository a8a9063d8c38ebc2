#include "devices/CTesterWorker.h"

namespace {

constexpr DWORD kPassPauseMs = 1000;

}  // namespace

CTesterWorker::CTesterWorker(CAlcoTester& tester, ReadingNotice onReading, const std::atomic<bool>& stopTester,
                             std::atomic<bool>& testerPresent, std::atomic<std::int32_t>& lastLamp)
    : tester_(tester),
      onReading_(std::move(onReading)),
      stopTester_(stopTester),
      testerPresent_(testerPresent),
      lastLamp_(lastLamp) {}

void CTesterWorker::operator()() const noexcept {
    try {
        while (!stopTester_.load()) {
            Pass();
            ::Sleep(kPassPauseMs);
        }
    } catch (...) {
        // Out of memory in a text conversion is all that can throw here; the job just ends.
        testerPresent_.store(false);
    }
    tester_.Close();
}

// A found port is queried only in the next pass.
void CTesterWorker::Pass() const {
    if (!tester_.IsOpen()) {
        tester_.FindPort();
        return;
    }
    LampCode code = LampNone;
    if (tester_.GetLamp(code)) {
        testerPresent_.store(true);
        lastLamp_.store(code);
        if (onReading_) onReading_();
    } else {
        testerPresent_.store(false);
        tester_.Close();
    }
}
