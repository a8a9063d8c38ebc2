#pragma once
// What the helper processes of the kiosk's recording tests share: a report file of lines
// flushed at once (so that a test that kills the process knows what was done), and a
// camera that always has a small frame.
#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "kiosk/IKioskCamera.h"

#include <memory>
#include <string>

class ReportFile {
public:
    ReportFile() = default;
    explicit ReportFile(const std::wstring& path) { Open(path); }
    void Open(const std::wstring& path) {
        file_.reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    void Line(const std::wstring& text) {
        if (!file_) return;
        const std::string line = fw::ToCodePage(text + L"\r\n", CP_UTF8);
        DWORD written = 0;
        ::WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        ::FlushFileBuffers(file_.get());
    }

private:
    fw::UniqueFile file_;
};

// The photo is written at the frame's own size.
class StillCamera : public IKioskCamera {
public:
    bool IsRunning() const override { return true; }
    bool IsCameraPresent() override { return true; }
    bool StartCapture(int, int, HWND) override { return true; }
    void StopCapture() override {}
    void Show(bool) override {}
    std::unique_ptr<Gdiplus::Bitmap> GrabFrame() override {
        auto frame = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
        Gdiplus::Graphics(frame.get()).Clear(Gdiplus::Color(0xFF336699));
        return frame;
    }
};
