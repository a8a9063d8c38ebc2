#include "camera/CKVTWebCamHolder.h"

#include "camera/FrameLayout.h"
#include "camera/VideoFit.h"

#include <dshow.h>
#include <dvdmedia.h>

#include <vector>

// qedit.h declares the grabber's interfaces but not its class; libstrmiids defines it.
extern "C" const CLSID CLSID_SampleGrabber;
// MinGW's control.h gives IVideoWindow no compile-time ID for IID_PPV_ARGS and As.
__CRT_UUID_DECL(IVideoWindow, 0x56a868b4, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)

namespace {

constexpr wchar_t HolderClass[] = L"EbxWebCamHolder";
constexpr LONG VideoWindowStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS

bool RegisterHolderClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), HolderClass, &windowClass)) return true;
    windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = HolderClass;
    return ::RegisterClassExW(&windowClass) != 0;
}

// The filter's first pin of the given direction, in enumeration order.
fw::ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    fw::ComPtr<IEnumPins> pins;
    if (!filter || FAILED(filter->EnumPins(pins.GetAddressOf()))) return nullptr;
    fw::ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION pinDirection{};
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction) return pin;
    }
    return nullptr;
}

// A media type the caller owns on its own side (its format block and object only).
void FreeMediaTypeContent(AM_MEDIA_TYPE& type) {
    ::CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    if (type.pUnk) type.pUnk->Release();
    type.pUnk = nullptr;
}

// The layout of the grabber's connected format, as the connection settled it.
bool ConnectedLayout(ISampleGrabber* grabber, camera::FrameLayout& layout) {
    AM_MEDIA_TYPE type{};
    if (FAILED(grabber->GetConnectedMediaType(&type))) return false;
    const bool known = camera::FrameLayoutOf(type, layout);
    FreeMediaTypeContent(type);
    return known;
}

bool Connect(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    const fw::ComPtr<IPin> out = FirstPin(from, PINDIR_OUTPUT);
    const fw::ComPtr<IPin> in = FirstPin(to, PINDIR_INPUT);
    return out && in && SUCCEEDED(graph->Connect(out.Get(), in.Get()));
}

}  // namespace

CKVTWebCamHolder::CKVTWebCamHolder() {
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        StopCapture();
        running_ = 0;
        return Default();
    });
    OnMessage(WM_SIZE, [this](WPARAM, LPARAM size) {
        FitVideo(LOWORD(size), HIWORD(size));
        return Default();
    });
}

CKVTWebCamHolder::~CKVTWebCamHolder() { StopCapture(); }

bool CKVTWebCamHolder::Create(HWND parent) {
    return RegisterHolderClass() && CreateEx(0, HolderClass, WindowText, WS_CHILD, RECT{0, 0, 0, 0}, parent, ControlId);
}

int CKVTWebCamHolder::StartCapture(int width, int height, HWND ownerWindow) {
    StopCapture();
    // Every successful call counts, the already-initialised answer too; StopCapture gives it back.
    com_.emplace(COINIT_APARTMENTTHREADED);
    if (!com_->ok() || !BuildGraph(width, height, ownerWindow)) {
        StopCapture();
        return 0;
    }
    if (FAILED(mediaControl_->Run())) {
        mediaControl_->Stop();
        StopCapture();
        return 0;
    }
    return 1;
}

bool CKVTWebCamHolder::BuildGraph(int width, int height, HWND ownerWindow) {
    return SUCCEEDED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(graph_.GetAddressOf()))) &&
           AddCaptureDevice() && AddSampleGrabber() &&
           Connect(graph_.Get(), captureFilter_.Get(), grabberFilter_.Get()) && ReadFrameSize() && AddRenderer() &&
           PlaceVideoWindow(width, height, ownerWindow);
}

// Only the first device the category lists.
bool CKVTWebCamHolder::AddCaptureDevice() {
    fw::ComPtr<ICreateDevEnum> devices;
    fw::ComPtr<IEnumMoniker> category;
    fw::ComPtr<IMoniker> device;
    return SUCCEEDED(::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(devices.GetAddressOf()))) &&
           devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, category.GetAddressOf(), 0) == S_OK &&
           category && category->Next(1, device.GetAddressOf(), nullptr) == S_OK &&
           SUCCEEDED(device->BindToObject(nullptr, nullptr, IID_PPV_ARGS(captureFilter_.GetAddressOf()))) &&
           SUCCEEDED(graph_->AddFilter(captureFilter_.Get(), L"Video Capture"));
}

bool CKVTWebCamHolder::AddSampleGrabber() {
    if (FAILED(::CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(grabberFilter_.GetAddressOf()))) ||
        FAILED(grabberFilter_.As(&grabber_)))
        return false;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    return SUCCEEDED(grabber_->SetMediaType(&type)) && SUCCEEDED(grabber_->SetBufferSamples(TRUE)) &&
           SUCCEEDED(grabber_->SetOneShot(FALSE)) &&
           SUCCEEDED(graph_->AddFilter(grabberFilter_.Get(), L"Sample Grabber"));
}

// The connection may settle on another format than the capture pin's current one.
bool CKVTWebCamHolder::ReadFrameSize() {
    camera::FrameLayout layout;
    if (!ConnectedLayout(grabber_.Get(), layout)) return false;
    frameWidth_ = layout.width;
    frameHeight_ = layout.height;
    return true;
}

bool CKVTWebCamHolder::AddRenderer() {
    return SUCCEEDED(::CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(rendererFilter_.GetAddressOf()))) &&
           SUCCEEDED(graph_->AddFilter(rendererFilter_.Get(), L"Video Renderer")) &&
           Connect(graph_.Get(), grabberFilter_.Get(), rendererFilter_.Get());
}

bool CKVTWebCamHolder::PlaceVideoWindow(int width, int height, HWND ownerWindow) {
    const auto owner = reinterpret_cast<OAHWND>(ownerWindow);
    if (FAILED(graph_.As(&videoWindow_)) || FAILED(graph_.As(&mediaControl_)) ||
        FAILED(videoWindow_->put_Owner(owner)) || FAILED(videoWindow_->put_WindowStyle(VideoWindowStyle)) ||
        FAILED(videoWindow_->put_MessageDrain(owner)))
        return false;
    FitVideo(width, height);
    return SUCCEEDED(videoWindow_->put_Visible(OATRUE));
}

int CKVTWebCamHolder::StopCapture() {
    if (mediaControl_) mediaControl_->Stop();
    mediaControl_.Reset();
    if (videoWindow_) {
        videoWindow_->put_Visible(OAFALSE);
        videoWindow_->put_Owner(0);
    }
    videoWindow_.Reset();
    grabber_.Reset();
    grabberFilter_.Reset();
    rendererFilter_.Reset();
    graph_.Reset();
    captureFilter_.Reset();
    com_.reset();
    return 1;
}

int CKVTWebCamHolder::FitVideo(int width, int height) {
    camera::VideoPlace place;
    if (!videoWindow_ || !camera::FitVideoPlace(width, height, frameWidth_, frameHeight_, place)) return 0;
    return SUCCEEDED(videoWindow_->SetWindowPosition(place.left, place.top, place.width, place.height)) ? 1 : 0;
}

// The buffer must hold exactly the connected format's rows: a sample of another size
// is not a picture of that format. Rows are put upright while they are copied out.
std::unique_ptr<Gdiplus::Bitmap> CKVTWebCamHolder::GrabFrame() {
    camera::FrameLayout layout;
    long size = 0;
    if (!grabber_ || !ConnectedLayout(grabber_.Get(), layout) || FAILED(grabber_->GetCurrentBuffer(&size, nullptr)) ||
        size != layout.BufferSize())
        return nullptr;
    std::vector<BYTE> buffer(static_cast<size_t>(size));
    if (FAILED(grabber_->GetCurrentBuffer(&size, reinterpret_cast<long*>(buffer.data()))) ||
        size != layout.BufferSize())
        return nullptr;
    auto frame = std::make_unique<Gdiplus::Bitmap>(layout.width, layout.height, PixelFormat24bppRGB);
    if (frame->GetLastStatus() != Gdiplus::Ok) return nullptr;
    const Gdiplus::Rect all(0, 0, layout.width, layout.height);
    Gdiplus::BitmapData pixels{};
    if (frame->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &pixels) != Gdiplus::Ok) return nullptr;
    camera::CopyUpright(buffer.data(), layout, pixels);
    if (frame->UnlockBits(&pixels) != Gdiplus::Ok) return nullptr;
    return frame;
}

bool CKVTWebCamHolder::IsCameraPresent() {
    fw::ComPtr<ICreateDevEnum> devices;
    fw::ComPtr<IEnumMoniker> category;
    return SUCCEEDED(::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(devices.GetAddressOf()))) &&
           devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, category.GetAddressOf(), 0) == S_OK;
}
