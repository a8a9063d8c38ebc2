// Linked into a test build of the terminal that crashes on purpose (EbrodexCrashing.exe):
// once the file that EBX_CRASH_TRIGGER names exists, a thread of its own writes through a
// null pointer, an unhandled access violation in the middle of a normal run.
#include "framework/Win32.h"

#include <cstdint>
#include <string>

namespace {

std::wstring TriggerPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"EBX_CRASH_TRIGGER", path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

DWORD WINAPI CrashWhenTriggered(void*) {
    const std::wstring trigger = TriggerPath();
    if (trigger.empty()) return 0;
    while (::GetFileAttributesW(trigger.c_str()) == INVALID_FILE_ATTRIBUTES) ::Sleep(50);
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
    return 0;
}

[[maybe_unused]] const HANDLE kWatcher = ::CreateThread(nullptr, 0, CrashWhenTriggered, nullptr, 0, nullptr);

}  // namespace
