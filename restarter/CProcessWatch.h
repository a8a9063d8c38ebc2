#pragma once
// The process Restarter waits for, opened once while it is still alive. A process ID is
// free for another process as soon as nobody holds the ended one, so opening it again by
// its ID later could find a stranger that never ends.
#include "framework/Handles.h"

#include <functional>

class CProcessWatch {
public:
    // Opens a process for waiting (SYNCHRONIZE) by its ID; null when that is refused.
    using Opener = std::function<HANDLE(DWORD processId)>;

    explicit CProcessWatch(DWORD processId, const Opener& open = OpenForWaiting);

    // True once the process has ended; at once when it could not be opened (gone already,
    // or access refused: nothing is left to wait for).
    bool Ended() const;

    static HANDLE OpenForWaiting(DWORD processId);

private:
    fw::UniqueHandle process_;
};
