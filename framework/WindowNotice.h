#pragma once
// How a worker thread tells a window something.
//
// SendNotice: a sent message that gives up after a second, and at once when the window
// is hung, so a busy window never holds the worker for long. What the window answers is
// not used. For notices that only prompt the window to look again at state the worker
// keeps (a lamp, a list), where a later notice or look makes up for a lost one.
//
// PostNotice: a posted message, which waits in the window's queue however long the
// window is busy. For notices the window must not miss (it writes a log line on each);
// it fails only when the window is gone or its queue is full.
#include "framework/Win32.h"

namespace fw {

constexpr UINT kNoticeTimeoutMs = 1000;

// True when the window handled the message in time.
inline bool SendNotice(HWND window, UINT message) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, kNoticeTimeoutMs, &ignored) != 0;
}

// True when the message is in the window's queue.
inline bool PostNotice(HWND window, UINT message) { return ::PostMessageW(window, message, 0, 0) != 0; }

}  // namespace fw
