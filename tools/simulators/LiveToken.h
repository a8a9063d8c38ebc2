#pragma once
// A member that counts the object it belongs to into a simulator's shared area while the
// object lives, so a test in another process sees when a teardown has freed them all.
// Shared returns the DLL's view of its area, which has a `volatile LONG liveObjects`.
#include "framework/Win32.h"

namespace sim_area {

template <class Area, Area& (*Shared)()>
class LiveToken {
public:
    LiveToken() { ::InterlockedIncrement(&Shared().liveObjects); }
    ~LiveToken() { ::InterlockedDecrement(&Shared().liveObjects); }
    LiveToken(const LiveToken&) = delete;
    LiveToken& operator=(const LiveToken&) = delete;
};

}  // namespace sim_area
