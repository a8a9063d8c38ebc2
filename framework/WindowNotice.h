#pragma once
// How a worker thread tells a window something: a sent message that gives up after a
// second, and at once when the window is hung, so a busy window never holds the worker
// for long. What the window answers is not used.
#include "framework/Win32.h"

namespace fw {

constexpr UINT kNoticeTimeoutMs = 1000;

// True when the window handled the message in time.
inline bool SendNotice(HWND window, UINT message) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, kNoticeTimeoutMs, &ignored) != 0;
}

}  // namespace fw
