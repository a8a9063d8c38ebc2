#pragma once
// An exception that escapes a message handler must never unwind through the system's
// window code, which is not built for it: the window procedure stops it there, tells the
// application's hook what it was, and ends the process at once with a fail-fast. Windows
// Error Reporting counts that as a crash, so a program registered for restart is started
// again; the exit code is the fail-fast status, never 0. A handler that can fail in a way
// the program knows how to answer catches that itself.
#include "framework/Win32.h"

namespace fw {

// Told the exception's text (wide, from what() in the ANSI code page) just before the end.
using EscapedExceptionHook = void (*)(const wchar_t* what) noexcept;

// Set at start-up, before any window exists; nullptr: nothing is told.
void SetEscapedExceptionHook(EscapedExceptionHook hook);

// Call only inside a catch block: tells the hook about the exception being handled,
// then ends the process.
[[noreturn]] void EndOnEscapedException() noexcept;

}  // namespace fw
