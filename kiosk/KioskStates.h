#pragma once
// Screen modes and terminal states of the kiosk, with the names the work log uses, and
// the kiosk window's timers. Modes and states are scoped types over 32-bit values, so
// neither passes for the other nor for a number; a value outside the tables is still
// storable (static_cast), as the state machine must keep whatever it is given. The
// enumerators are brought into scope under their own names (ModeIdle, StateIdle).
#include <cstdint>

enum class ScreenMode : std::int32_t {
    ModeIdle = 1,
    ModeInit = 2,
    ModeReadAlco = 3,
    ModeResult = 4,
    ModeShowError = 5,
    ModeNeedRestart = 6,
};
using enum ScreenMode;

enum class TerminalState : std::int32_t {
    StateStartup = 1,
    StateNoDatabases = 2,
    StateNoConnection = 3,
    StateNoRFID = 4,
    StateNoDeviceAlco = 5,
    StateIdle = 6,
    StateUserSearch = 7,
    StateUserNotFound = 8,
    StateUserNoAlco = 9,
    StateUserBlocked = 10,
    StateReadAlco = 11,
    StateResultGood = 12,
    StateResultDrunk = 13,
    StateCheckDevices = 14,
};
using enum TerminalState;

// nullptr outside the known values.
const wchar_t* ModeName(ScreenMode mode);
const wchar_t* StateName(TerminalState state);

// The kiosk window's one-shot timers.
enum KioskTimer : unsigned {
    TimerRefreshConnections = 1,
    TimerDeviceManagerPoll = 2,
    TimerCardPoll = 3,
    TimerNoConnection = 4,
    TimerUserNotFound = 5,
    TimerResult = 6,
    TimerCamera = 7,
    TimerUserBlocked = 8,
    TimerReadAlco = 9,
    TimerLampGreen = 10,
    TimerLampRed = 11,
    TimerShowError = 12,
    TimerInitCountdown = 13,
    TimerFadeStep = 14,
    TimerNextBackground = 15,
    TimerRedraw = 16,
    TimerDeviceState = 17,
    TimerUserNoAlco = 18,
};

// Periods shared by the state machine and the dialog.
constexpr unsigned kCameraTickMs = 100;  // camera supervision (timer 7)
constexpr unsigned kSecondMs = 1000;     // countdown, device checks, polls
