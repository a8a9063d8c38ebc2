#pragma once
// A worker thread that its owner stops by a flag and a bounded wait, never by force.
// Whatever the body touches lives in state the body holds itself (shared pointers it
// captured), so an owner that gives up waiting (a read blocked on a silent server) can
// go away and free nothing under the thread, which ends on its own later.
#include "framework/Win32.h"

#include <atomic>
#include <functional>
#include <memory>

namespace fw {

class CStoppableThread {
public:
    // What the owner and the running thread share. The thread handle is closed exactly
    // once, by whichever side takes it out of `handle` first.
    struct Control {
        std::atomic<bool> stop{false};
        std::atomic<HANDLE> handle{nullptr};
    };
    using Body = std::function<void(const Control&)>;

    CStoppableThread() = default;
    CStoppableThread(const CStoppableThread&) = delete;
    CStoppableThread& operator=(const CStoppableThread&) = delete;
    // Does not wait: the owner stops the thread first, with the wait it chooses.
    ~CStoppableThread() = default;

    // Starts the body on a new thread with a fresh, cleared stop flag; true when the
    // thread was created.
    bool Start(Body body);
    // Raises the stop flag and waits up to waitMs for the thread to end; with
    // handleSentMessages the wait still handles messages sent to this thread's windows,
    // so a thread that sends to them cannot deadlock its owner. True when no thread runs
    // any more; either way the owner lets go of the thread.
    bool Stop(DWORD waitMs, bool handleSentMessages);
    // A thread was started and has not yet ended or been let go of.
    bool Running() const;

private:
    std::shared_ptr<Control> control_;
};

// Waits for the handle up to waitMs, handling messages sent to this thread meanwhile
// when asked to; true when it was signalled.
bool WaitForHandle(HANDLE handle, DWORD waitMs, bool handleSentMessages);

}  // namespace fw
