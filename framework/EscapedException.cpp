#include "framework/EscapedException.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

namespace fw {
namespace {

constexpr UINT kFailFastStatus = 0xC0000602;  // STATUS_FAIL_FAST_EXCEPTION

std::atomic<EscapedExceptionHook> g_hook{nullptr};

std::wstring Widened(const char* text) {
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

std::wstring CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return Widened(error.what());
    } catch (...) {
        return L"an exception of no known type";
    }
}

}  // namespace

void SetEscapedExceptionHook(EscapedExceptionHook hook) { g_hook = hook; }

void EndOnEscapedException() noexcept {
    // Telling may itself fail (no memory for the text): the process ends all the same.
    try {
        if (const EscapedExceptionHook hook = g_hook.load()) hook(CurrentExceptionText().c_str());
    } catch (...) {
    }
    ::RaiseFailFastException(nullptr, nullptr, 0);
    // Documented not to return; should it, the process still ends here and not in the handler.
    ::TerminateProcess(::GetCurrentProcess(), kFailFastStatus);
    std::abort();
}

}  // namespace fw
