#include "app/InstanceWindow.h"

// A writable section shared between all processes of the image. Window handles are
// 32-bit values on every Windows, so one 32-bit cell holds them for both builds.
namespace {
// GCC marks the section shared; clang's MinGW target has no such attribute, so in a clang
// build (only the lint build is one) each process gets a cell of its own.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wignored-attributes"
#endif
volatile LONG instanceWindow __attribute__((section(".shared"), shared)) = 0;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}

HWND GetInstanceWindow() {
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(::InterlockedCompareExchange(&instanceWindow, 0, 0)));
}

void SetInstanceWindow(HWND window) {
    ::InterlockedExchange(&instanceWindow, static_cast<LONG>(reinterpret_cast<LONG_PTR>(window)));
}
