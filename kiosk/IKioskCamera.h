#pragma once
// The live picture as the kiosk supervises it, and the frame a test's photo is made
// from; the webcam holder implements it.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <memory>

class IKioskCamera {
public:
    virtual ~IKioskCamera() = default;
    virtual bool IsRunning() const = 0;
    virtual bool IsCameraPresent() = 0;
    // Starts the preview into the window at the given size; false leaves it stopped.
    virtual bool StartCapture(int width, int height, HWND window) = 0;
    virtual void StopCapture() = 0;
    virtual void Show(bool visible) = 0;
    // The newest frame of the running capture as a bitmap of the caller's own; null when
    // the capture is not running or has delivered no frame yet.
    virtual std::unique_ptr<Gdiplus::Bitmap> GrabFrame() = 0;
};
