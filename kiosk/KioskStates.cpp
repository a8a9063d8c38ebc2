#include "kiosk/KioskStates.h"

const wchar_t* ModeName(std::int32_t mode) {
    static const wchar_t* const names[] = {L"ModeIdle",   L"ModeInit",      L"ModeReadAlco",
                                           L"ModeResult", L"ModeShowError", L"ModeNeedRestart"};
    return mode >= ModeIdle && mode <= ModeNeedRestart ? names[mode - 1] : nullptr;
}

const wchar_t* StateName(std::int32_t state) {
    static const wchar_t* const names[] = {
        L"StateStartup",      L"StateNoDatabases", L"StateNoConnection", L"StateNoRFID",      L"StateNoDeviceAlco",
        L"StateIdle",         L"StateUserSearch",  L"StateUserNotFound", L"StateUserNoAlco",  L"StateUserBlocked",
        L"StateReadAlco",     L"StateResultGood",  L"StateResultDrunk",  L"StateCheckDevices"};
    return state >= StateStartup && state <= StateCheckDevices ? names[state - 1] : nullptr;
}
