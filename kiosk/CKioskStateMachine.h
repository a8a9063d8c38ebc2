#pragma once
// The kiosk's screen mode and terminal state, and how timers and device changes move
// them. Runs on the window's thread; talks to the window and devices through ports.
#include "kiosk/IKioskPorts.h"
#include "kiosk/KioskStates.h"

class CKioskStateMachine {
public:
    static constexpr int kInitSeconds = 30;

    explicit CKioskStateMachine(IKioskPorts& ports) : ports_(ports) {}

    ScreenMode ActiveMode() const { return activeMode_; }
    TerminalState ActiveState() const { return activeState_; }
    int InitSecondsLeft() const { return initSecondsLeft_; }

    // Dialog initialisation: the start-up screen, then StateStartup when connections
    // are configured, else the final no-databases screen.
    void Start(bool connectionsConfigured);

    void SetActiveMode(ScreenMode mode);
    void SetActiveState(TerminalState state);
    // Both devices answer: the reader is open and the tester present.
    bool DevicesReady() const;
    // The idle screen follows the devices (StateNoRFID, StateNoDeviceAlco, StateIdle);
    // never leaves a busy mode nor StateStartup. True when it has just entered StateIdle.
    bool UpdateDeviceState();
    void ShowErrorLater(TerminalState state);
    void BackToIdle();

    // A kiosk timer fired; false for identifiers the kiosk does not own.
    bool OnTimer(unsigned id);

    // The tester's reading (WM_ALCO_LAMP). During the breath test a lit lamp is
    // registered: the verdict is fixed here, and timer 11 (red) or 10 (green) opens
    // the result screen with it.
    // A test registers once: after a successful registration further readings are
    // ignored until ModeReadAlco is entered again.
    void OnLampReading(LampCode lamp);
    // The test registered last; the result step and its save read it.
    const TestRecord& Record() const { return testRecord_; }
    // A new breath test begins: nothing is registered for it yet.
    void ClearTestRecord() { testRecord_ = TestRecord{}; }

private:
    void LogMode(ScreenMode mode) const;
    void LogState(TerminalState state) const;
    void CountDown();
    void EndStartup();
    void ShowPendingError();
    bool RunResultStep();

    IKioskPorts& ports_;
    ScreenMode activeMode_{};
    TerminalState activeState_{};
    TerminalState pendingErrorState_{};
    int initSecondsLeft_ = 0;
    TestRecord testRecord_;
    bool registered_ = false;  // this breath test's lamp is registered
};
