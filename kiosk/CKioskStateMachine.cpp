#include "kiosk/CKioskStateMachine.h"

#include "app/EventLog.h"

namespace {

constexpr unsigned kStartupRefreshMs = 500;
constexpr unsigned kErrorScreenMs = 5000;
constexpr unsigned kResultScreenMs = 10000;
constexpr unsigned kReadAlcoMs = 15000;

}  // namespace

void CKioskStateMachine::LogMode(ScreenMode mode) const {
    if (const wchar_t* name = ModeName(mode)) Log(L"SetActiveMode: %s", name);
}

void CKioskStateMachine::LogState(TerminalState state) const {
    if (const wchar_t* name = StateName(state)) Log(L"SetActiveState: %s", name);
}

void CKioskStateMachine::Start(bool connectionsConfigured) {
    SetActiveMode(ModeInit);
    if (connectionsConfigured) {
        SetActiveState(StateStartup);
        return;
    }
    SetActiveMode(ModeNeedRestart);
    SetActiveState(StateNoDatabases);
}

void CKioskStateMachine::SetActiveMode(ScreenMode mode) {
    if (mode == ModeResult) {
        // The result step writes its own log lines and may refuse the mode.
        if (!RunResultStep()) return;
    } else {
        LogMode(mode);
    }
    if (mode == ModeInit) {
        initSecondsLeft_ = kInitSeconds;
        ports_.SetTimer(TimerInitCountdown, kSecondMs);
    } else if (mode == ModeReadAlco) {
        registered_ = false;
        ports_.SetTimer(TimerReadAlco, kReadAlcoMs);
    }
    activeMode_ = mode;
    ports_.Refresh();
}

void CKioskStateMachine::SetActiveState(TerminalState state) {
    LogState(state);
    switch (state) {
        case StateStartup: ports_.SetTimer(TimerRefreshConnections, kStartupRefreshMs); break;
        case StateNoDatabases: Log(L"Database connections are not configured"); break;
        case StateNoConnection:
            Log(L"Database connection error");
            ports_.SetTimer(TimerNoConnection, kErrorScreenMs);
            break;
        case StateUserNotFound:
            Log(L"Card ID not found");
            ports_.SetTimer(TimerUserNotFound, kErrorScreenMs);
            break;
        case StateUserNoAlco: ports_.SetTimer(TimerUserNoAlco, kErrorScreenMs); break;
        case StateUserBlocked: ports_.SetTimer(TimerUserBlocked, kErrorScreenMs); break;
        case StateResultGood:
            Log(L"RESULT = ADMITTED");
            ports_.SetTimer(TimerResult, kResultScreenMs);
            break;
        case StateResultDrunk:
            Log(L"RESULT = NOT ADMITTED");
            ports_.SetTimer(TimerResult, kResultScreenMs);
            break;
        default: break;
    }
    activeState_ = state;
    ports_.Refresh();
}

bool CKioskStateMachine::DevicesReady() const { return ports_.IsReaderOpen() && ports_.IsTesterPresent(); }

bool CKioskStateMachine::UpdateDeviceState() {
    if (activeMode_ != ModeIdle || activeState_ == StateStartup) return false;
    if (!ports_.IsReaderOpen()) {
        if (activeState_ != StateNoRFID) SetActiveState(StateNoRFID);
        return false;
    }
    if (!ports_.IsTesterPresent()) {
        if (activeState_ != StateNoDeviceAlco) SetActiveState(StateNoDeviceAlco);
        return false;
    }
    if (activeState_ == StateIdle) return false;
    SetActiveState(StateIdle);
    return true;
}

void CKioskStateMachine::ShowErrorLater(TerminalState state) {
    pendingErrorState_ = state;
    ports_.SetTimer(TimerShowError, 1);
}

void CKioskStateMachine::BackToIdle() {
    SetActiveMode(ModeIdle);
    UpdateDeviceState();
}

bool CKioskStateMachine::OnTimer(unsigned id) {
    if (id < TimerRefreshConnections || id > TimerUserNoAlco) return false;
    ports_.KillTimer(id);
    switch (id) {
        case TimerRefreshConnections:
            ports_.RefreshConnections();
            ports_.SetTimer(TimerDeviceManagerPoll, kSecondMs);
            break;
        case TimerDeviceManagerPoll:
            if (ports_.PollDeviceManager()) ports_.SetTimer(TimerDeviceManagerPoll, kSecondMs);
            break;
        case TimerCardPoll: ports_.PollCard(); break;
        case TimerNoConnection:
        case TimerUserNotFound:
        case TimerUserBlocked:
        case TimerUserNoAlco: BackToIdle(); break;
        case TimerResult:
            if (activeMode_ == ModeResult) BackToIdle();
            break;
        case TimerCamera:
            ports_.SuperviseCamera();
            ports_.SetTimer(TimerCamera, kCameraTickMs);
            break;
        case TimerReadAlco: SetActiveState(StateUserNoAlco); break;  // no reading in time
        case TimerLampGreen:
        case TimerLampRed:
            ports_.KillTimer(TimerReadAlco);
            SetActiveMode(ModeResult);
            break;
        case TimerShowError: ShowPendingError(); break;
        case TimerInitCountdown: CountDown(); break;
        case TimerFadeStep:
        case TimerNextBackground:
        case TimerRedraw: ports_.OnSlideshowTimer(id); break;
        case TimerDeviceState:
            UpdateDeviceState();
            ports_.SetTimer(TimerDeviceState, kSecondMs);
            break;
        default: break;
    }
    return true;
}

void CKioskStateMachine::OnLampReading(LampCode lamp) {
    if (activeMode_ != ModeReadAlco || lamp == LampNone || registered_) return;
    const TestRecord record{ports_.Now(), AlcoholStateOfLamp(lamp)};
    if (!ports_.RegisterAlcoData(lamp, record)) return;  // the next reading tries again
    testRecord_ = record;
    registered_ = true;
    ports_.SetTimer(lamp == LampRed ? TimerLampRed : TimerLampGreen, 1);
}

// Entering ModeResult: the verdict registered with the lamp, shown and saved. A failed
// save replaces the result screen with the connection error and keeps the mode.
bool CKioskStateMachine::RunResultStep() {
    Log(L"SetActiveMode: ModeResult");
    Log(L"Testing Date = %s", LogTimeText(testRecord_.testTime).c_str());
    Log(L"Alco state = %.0f [-1 undef, 0 good, 1 bad]", static_cast<double>(testRecord_.alcoholState));
    SetActiveState(testRecord_.Refuses() ? StateResultDrunk : StateResultGood);
    if (ports_.SaveTestResult(testRecord_)) return true;
    ShowErrorLater(StateNoConnection);
    return false;
}

void CKioskStateMachine::ShowPendingError() {
    SetActiveMode(ModeShowError);
    SetActiveState(pendingErrorState_);
}

void CKioskStateMachine::CountDown() {
    --initSecondsLeft_;
    if (initSecondsLeft_ <= 0 || DevicesReady()) {
        EndStartup();
        return;
    }
    ports_.SetTimer(TimerInitCountdown, kSecondMs);
}

void CKioskStateMachine::EndStartup() {
    if (activeMode_ == ModeNeedRestart) return;
    SetActiveMode(ModeIdle);
    SetActiveState(StateCheckDevices);
    UpdateDeviceState();
    ports_.SetTimer(TimerDeviceState, kSecondMs);
}
