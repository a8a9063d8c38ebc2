#pragma once
// The kiosk's screen mode and terminal state, and how timers and device changes move
// them. Runs on the window's thread; talks to the window and devices through ports.
#include "kiosk/IKioskPorts.h"
#include "kiosk/KioskStates.h"

#include <cstdint>

class CKioskStateMachine {
public:
    static constexpr int kInitSeconds = 30;

    explicit CKioskStateMachine(IKioskPorts& ports) : ports_(ports) {}

    std::int32_t ActiveMode() const { return activeMode_; }
    std::int32_t ActiveState() const { return activeState_; }
    std::int32_t PendingErrorState() const { return pendingErrorState_; }
    int InitSecondsLeft() const { return initSecondsLeft_; }

    // Dialog initialisation: the start-up screen, then StateStartup when connections
    // are configured, else the final no-databases screen.
    void Start(bool connectionsConfigured);

    void SetActiveMode(std::int32_t mode);
    void SetActiveState(std::int32_t state);
    bool UpdateDeviceState(bool queryOnly);
    void ShowErrorLater(std::int32_t state);
    void BackToIdle();

    // A kiosk timer fired; false for identifiers the kiosk does not own.
    bool OnTimer(unsigned id);

    // The tester's reading (WM_ALCO_LAMP). During the breath test a lit lamp is
    // registered: the verdict is fixed here, and timer 11 (red) or 10 (green) opens
    // the result screen with it.
    void OnLampReading(LampCode lamp);
    // The test registered last; the result step and its save read it.
    const TestRecord& Record() const { return testRecord_; }
    // A new breath test begins: nothing is registered for it yet.
    void ClearTestRecord() { testRecord_ = TestRecord{}; }

private:
    void LogMode(std::int32_t mode) const;
    void LogState(std::int32_t state) const;
    void CountDown();
    void EndStartup();
    void ShowPendingError();
    bool RunResultStep();

    IKioskPorts& ports_;
    std::int32_t activeMode_ = 0;
    std::int32_t activeState_ = 0;
    std::int32_t pendingErrorState_ = 0;
    int initSecondsLeft_ = 0;
    TestRecord testRecord_;
};
