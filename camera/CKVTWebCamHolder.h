#pragma once
// The webcam's live picture: a hidden child window of the kiosk that owns a DirectShow
// graph (first video input device -> sample grabber keeping the latest RGB24 frame ->
// video renderer drawing into this window). Frames are copied out only on demand.
#include "camera/CKVTVideoCameraCB.h"
#include "framework/CWnd.h"
#include "framework/ComInit.h"

#include <gdiplus.h>
#include <strmif.h>
#include <control.h>

#include <memory>
#include <optional>

class CKVTWebCamHolder : public fw::CWnd {
public:
    static constexpr UINT ControlId = 104;
    static constexpr wchar_t WindowText[] = L"KVTWebCamHolder";

    CKVTWebCamHolder();
    ~CKVTWebCamHolder() override;

    // The hidden child with an empty rectangle; the owner moves, shows and hides it.
    bool Create(HWND parent);

    // 1 when the graph runs, 0 when any step failed (everything built is released).
    int StartCapture(int width, int height, HWND ownerWindow);
    // Stops and releases everything; always 1.
    int StopCapture();
    // 1 when the video window was placed to cover the area.
    int FitVideo(int width, int height);
    // The latest frame, top row first, or null before the first frame or on a failed copy.
    std::unique_ptr<Gdiplus::Bitmap> GrabFrame();
    static bool IsCameraPresent();

    // Whether capture runs, as the kiosk records it.
    int Running() const { return running_; }
    void SetRunning(int running) { running_ = running; }
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

private:
    bool BuildGraph(int width, int height, HWND ownerWindow);
    bool AddCaptureDevice();
    bool AddSampleGrabber();
    bool ReadFrameSize();
    bool AddRenderer();
    bool PlaceVideoWindow(int width, int height, HWND ownerWindow);

    int frameWidth_ = 0;
    int frameHeight_ = 0;
    CKVTVideoCameraCB callback_;
    std::optional<fw::ScopedComInit> com_;  // held from a start to its stop
    fw::ComPtr<IVideoWindow> videoWindow_;
    fw::ComPtr<IGraphBuilder> graph_;
    fw::ComPtr<IBaseFilter> captureFilter_;
    fw::ComPtr<ISampleGrabber> grabber_;
    fw::ComPtr<IBaseFilter> grabberFilter_;
    fw::ComPtr<IMediaControl> mediaControl_;
    fw::ComPtr<IBaseFilter> rendererFilter_;
    int running_ = 0;
};
