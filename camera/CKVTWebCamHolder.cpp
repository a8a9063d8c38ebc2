#include "camera/CKVTWebCamHolder.h"

#include "camera/VideoFit.h"

#include <dshow.h>
#include <dvdmedia.h>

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

void FreeMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    ::CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    ::CoTaskMemFree(type);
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
    return RegisterHolderClass() &&
           CreateEx(0, HolderClass, WindowText, WS_CHILD, RECT{0, 0, 0, 0}, parent, ControlId);
}

int CKVTWebCamHolder::StartCapture(int width, int height, HWND ownerWindow) {
    StopCapture();
    comResult_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(comResult_) || !BuildGraph(width, height, ownerWindow)) {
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
           AddCaptureDevice() && AddSampleGrabber() && ReadFrameSize() &&
           Connect(graph_.Get(), captureFilter_.Get(), grabberFilter_.Get()) && AddRenderer() &&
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

// The device's current output format gives the frame size.
bool CKVTWebCamHolder::ReadFrameSize() {
    const fw::ComPtr<IPin> out = FirstPin(captureFilter_.Get(), PINDIR_OUTPUT);
    fw::ComPtr<IAMStreamConfig> config;
    AM_MEDIA_TYPE* format = nullptr;
    if (!out || FAILED(out.As(&config)) || FAILED(config->GetFormat(&format)) || !format) return false;
    const BITMAPINFOHEADER* header = nullptr;
    if (format->formattype == FORMAT_VideoInfo && format->cbFormat >= sizeof(VIDEOINFOHEADER) && format->pbFormat)
        header = &reinterpret_cast<const VIDEOINFOHEADER*>(format->pbFormat)->bmiHeader;
    else if (format->formattype == FORMAT_VideoInfo2 && format->cbFormat >= sizeof(VIDEOINFOHEADER2) &&
             format->pbFormat)
        header = &reinterpret_cast<const VIDEOINFOHEADER2*>(format->pbFormat)->bmiHeader;
    if (header) {
        frameWidth_ = header->biWidth;
        frameHeight_ = header->biHeight;
    }
    FreeMediaType(format);
    return header != nullptr;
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
    // Only a start that initialised COM on this thread first gives it back, once.
    if (comResult_ == S_OK) {
        ::CoUninitialize();
        comResult_ = 1;
    }
    return 1;
}

int CKVTWebCamHolder::FitVideo(int width, int height) {
    camera::VideoPlace place;
    if (!videoWindow_ || !camera::FitVideoPlace(width, height, frameWidth_, frameHeight_, place)) return 0;
    return SUCCEEDED(videoWindow_->SetWindowPosition(place.left, place.top, place.width, place.height)) ? 1 : 0;
}

std::unique_ptr<Gdiplus::Bitmap> CKVTWebCamHolder::GrabFrame() {
    long size = 0;
    if (!grabber_ || FAILED(grabber_->GetCurrentBuffer(&size, nullptr)) || size == 0) return nullptr;
    auto frame = std::make_unique<Gdiplus::Bitmap>(frameWidth_, frameHeight_, PixelFormat24bppRGB);
    if (frame->GetLastStatus() != Gdiplus::Ok) return nullptr;
    const Gdiplus::Rect all(0, 0, frameWidth_, frameHeight_);
    Gdiplus::BitmapData pixels{};
    if (frame->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &pixels) != Gdiplus::Ok)
        return nullptr;
    long room = pixels.Stride * static_cast<long>(pixels.Height);
    const HRESULT copied = grabber_->GetCurrentBuffer(&room, static_cast<long*>(pixels.Scan0));
    frame->UnlockBits(&pixels);
    if (FAILED(copied)) return nullptr;
    // Device frames are stored bottom row first.
    frame->RotateFlip(Gdiplus::RotateNoneFlipY);
    return frame;
}

bool CKVTWebCamHolder::IsCameraPresent() {
    fw::ComPtr<ICreateDevEnum> devices;
    fw::ComPtr<IEnumMoniker> category;
    return SUCCEEDED(::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(devices.GetAddressOf()))) &&
           devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, category.GetAddressOf(), 0) == S_OK;
}
