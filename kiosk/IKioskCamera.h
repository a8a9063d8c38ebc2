#pragma once
// The live picture as the kiosk supervises it; the webcam holder implements it.
#include "framework/Win32.h"

class IKioskCamera {
public:
    virtual ~IKioskCamera() = default;
    virtual bool IsRunning() const = 0;
    virtual bool IsCameraPresent() = 0;
    // Starts the preview into the window at the given size; false leaves it stopped.
    virtual bool StartCapture(int width, int height, HWND window) = 0;
    virtual void StopCapture() = 0;
    virtual void Show(bool visible) = 0;
};

// Used while no webcam holder is fitted: never present, never starts.
class CAbsentCamera : public IKioskCamera {
public:
    bool IsRunning() const override { return false; }
    bool IsCameraPresent() override { return false; }
    bool StartCapture(int, int, HWND) override { return false; }
    void StopCapture() override {}
    void Show(bool) override {}
};
