#pragma once
// The kiosk's camera: the webcam holder window, with its running flag kept as the
// kiosk starts and stops capture through it.
#include "camera/CKVTWebCamHolder.h"
#include "kiosk/IKioskCamera.h"

class CHolderCamera final : public IKioskCamera {
public:
    explicit CHolderCamera(CKVTWebCamHolder& holder) : holder_(holder) {}

    bool IsRunning() const override { return holder_.Running() != 0; }
    bool IsCameraPresent() override { return CKVTWebCamHolder::IsCameraPresent(); }
    bool StartCapture(int width, int height, HWND window) override {
        holder_.SetRunning(holder_.StartCapture(width, height, window));
        return holder_.Running() != 0;
    }
    void StopCapture() override {
        holder_.StopCapture();
        holder_.SetRunning(0);
    }
    void Show(bool visible) override {
        if (holder_.IsWindow()) ::ShowWindow(holder_.GetSafeHwnd(), visible ? SW_SHOW : SW_HIDE);
    }
    std::unique_ptr<Gdiplus::Bitmap> GrabFrame() override { return holder_.GrabFrame(); }

private:
    CKVTWebCamHolder& holder_;
};
