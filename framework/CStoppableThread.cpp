#include "framework/CStoppableThread.h"

#include <utility>

namespace fw {

namespace {

struct Launch {
    std::shared_ptr<CStoppableThread::Control> control;
    CStoppableThread::Body body;
};

DWORD WINAPI ThreadEntry(void* parameter) {
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(parameter));
    try {
        launch->body(*launch->control);
    } catch (...) {
        // A worker's failure ends the worker, never the program.
    }
    if (HANDLE own = launch->control->handle.exchange(nullptr)) ::CloseHandle(own);
    return 0;
}

}  // namespace

bool CStoppableThread::Start(Body body) {
    auto control = std::make_shared<Control>();
    auto launch = std::make_unique<Launch>(Launch{control, std::move(body)});
    // Suspended until its handle is stored, so a thread that ends at once still finds
    // the handle it has to close.
    HANDLE thread = ::CreateThread(nullptr, 0, ThreadEntry, launch.get(), CREATE_SUSPENDED, nullptr);
    if (!thread) return false;
    launch.release();  // NOLINT(bugprone-unused-return-value): the thread owns it now
    control->handle.store(thread);
    control_ = std::move(control);
    ::ResumeThread(thread);
    return true;
}

bool CStoppableThread::Stop(DWORD waitMs, bool handleSentMessages) {
    if (!control_) return true;
    control_->stop.store(true);
    HANDLE thread = control_->handle.exchange(nullptr);
    control_.reset();
    if (!thread) return true;  // it has ended and closed its handle itself
    const bool ended = WaitForHandle(thread, waitMs, handleSentMessages);
    ::CloseHandle(thread);
    return ended;
}

bool CStoppableThread::Running() const { return control_ && control_->handle.load() != nullptr; }

bool WaitForHandle(HANDLE handle, DWORD waitMs, bool handleSentMessages) {
    if (!handleSentMessages) return ::WaitForSingleObject(handle, waitMs) == WAIT_OBJECT_0;
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        // Peeking delivers the messages sent to this thread; nothing posted is taken.
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace fw
