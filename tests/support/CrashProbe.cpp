// Built for the crash-verdict check only: a test exe whose last case crashes (or, with
// EBX_CRASH_PROBE=exit, whose process crashes after GoogleTest's summary). Its ctest
// entries must be reported failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Crash() {
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
}

bool CrashAtExit() {
    const char* mode = std::getenv("EBX_CRASH_PROBE");
    return mode && std::strcmp(mode, "exit") == 0;
}

TEST(CrashProbe, PassesFirst) { SUCCEED(); }

TEST(CrashProbe, CrashesLast) {
    if (CrashAtExit()) {
        std::atexit(Crash);
        return;
    }
    Crash();
}

}  // namespace
