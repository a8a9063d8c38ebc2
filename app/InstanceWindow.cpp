#include "app/InstanceWindow.h"

// A writable section shared between all processes of the image. Window handles are
// 32-bit values on every Windows, so one 32-bit cell holds them for both builds.
namespace {
volatile LONG instanceWindow __attribute__((section(".shared"), shared)) = 0;
}

HWND GetInstanceWindow() {
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(::InterlockedCompareExchange(&instanceWindow, 0, 0)));
}

void SetInstanceWindow(HWND window) {
    ::InterlockedExchange(&instanceWindow, static_cast<LONG>(reinterpret_cast<LONG_PTR>(window)));
}
