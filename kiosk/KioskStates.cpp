#include "kiosk/KioskStates.h"

const wchar_t* ModeName(ScreenMode mode) {
    static const wchar_t* const names[] = {L"ModeIdle",   L"ModeInit",      L"ModeReadAlco",
                                           L"ModeResult", L"ModeShowError", L"ModeNeedRestart"};
    const auto value = static_cast<std::int32_t>(mode);
    return mode >= ModeIdle && mode <= ModeNeedRestart ? names[value - 1] : nullptr;
}

const wchar_t* StateName(TerminalState state) {
    static const wchar_t* const names[] = {
        L"StateStartup",  L"StateNoDatabases", L"StateNoConnection", L"StateNoRFID",      L"StateNoDeviceAlco",
        L"StateIdle",     L"StateUserSearch",  L"StateUserNotFound", L"StateUserNoAlco",  L"StateUserBlocked",
        L"StateReadAlco", L"StateResultGood",  L"StateResultDrunk",  L"StateCheckDevices"};
    const auto value = static_cast<std::int32_t>(state);
    return state >= StateStartup && state <= StateCheckDevices ? names[value - 1] : nullptr;
}
