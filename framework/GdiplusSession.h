#pragma once
// GDI+ start-up and shut-down. With the background thread suppressed the owner calls
// the notification hook itself, on the thread that runs the message loop.
#include "framework/Win32.h"

#include <gdiplus.h>

namespace fw {

class GdiplusSession {
public:
    GdiplusSession() = default;
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    ~GdiplusSession() { Shutdown(); }

    bool Startup(bool suppressBackgroundThread);
    void Shutdown();

private:
    ULONG_PTR token_ = 0;
    ULONG_PTR hookToken_ = 0;
    Gdiplus::GdiplusStartupOutput output_{};
};

}  // namespace fw
