// camera-sim.dll: a DirectShow video source filter that stands in for a webcam in
// tests and the demo. Registered in the video input device category (one or two
// cameras under two class IDs), it offers one output pin with IAMStreamConfig and
// one RGB24 format of the configured size, and pushes the test picture of
// CameraSimArea.h from its own streaming thread while the graph runs, bottom row
// first with a positive height, as a real device's RGB24 frames come. Tests drive it
// (size, a device in use, no samples, a late first sample, a first-listed format the
// connection does not take, wider rows, top-down frames, a device that freezes) and
// watch it (live objects, threads, samples) through the area.
#include "tools/simulators/camera-sim/CameraSimArea.h"

#include "devices/ComObject.h"
#include "tools/simulators/LiveToken.h"

#include <dshow.h>
#include <olectl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace camera_sim;
using devices::ComObject;

namespace {

HINSTANCE g_module = nullptr;
std::atomic<LONG> g_locks{0};

constexpr wchar_t PinName[] = L"Capture";

Area& Shared() {
    static AreaView view;
    static Area fallback = {};
    return view.ok() ? *view : fallback;
}

// Counts the DLL's live objects into the area.
using LiveToken = sim_area::LiveToken<Area, &Shared>;

template <class T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

int StrideOf(int width) { return (width * 3 + 3) & ~3; }

// The subtype of the first-listed format: a compressed format of this camera's own that
// no filter decodes, as a camera lists MJPG first where nothing in the graph takes it.
// {0E8B1C21-4F4B-4C57-9E6A-31D2A0C1F000}
constexpr GUID SimCompressedSubtype = {0x0E8B1C21, 0x4F4B, 0x4C57, {0x9E, 0x6A, 0x31, 0xD2, 0xA0, 0xC1, 0xF0, 0x00}};

// What a configured camera sends: the picture and the rows that carry it.
struct Geometry {
    int width, height;  // the picture
    int rowPixels;      // a buffer row, in pixels
    bool topDown;
    int Stride() const { return StrideOf(rowPixels); }
    long Size() const { return static_cast<long>(Stride()) * height; }
};

Geometry GeometryOf(const CameraConfig& config) {
    return Geometry{config.width, config.height, config.rowPixels > config.width ? config.rowPixels : config.width,
                    config.topDown != 0};
}

AM_MEDIA_TYPE* NewVideoType(const GUID& subtype, const CameraConfig& config, int rowPixels, int height,
                            DWORD compression, DWORD imageSize) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(::CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    auto* info = static_cast<VIDEOINFOHEADER*>(::CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!type || !info) {
        ::CoTaskMemFree(type);
        ::CoTaskMemFree(info);
        return nullptr;
    }
    *info = {};
    info->AvgTimePerFrame = static_cast<REFERENCE_TIME>(config.framePeriodMs) * 10000;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = rowPixels;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biCompression = compression;
    info->bmiHeader.biSizeImage = imageSize;
    info->dwBitRate =
        imageSize * 8u * (1000u / static_cast<unsigned>(config.framePeriodMs > 0 ? config.framePeriodMs : 66));
    *type = {};
    type->majortype = MEDIATYPE_Video;
    type->subtype = subtype;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = imageSize;
    type->formattype = FORMAT_VideoInfo;
    type->cbFormat = sizeof(VIDEOINFOHEADER);
    type->pbFormat = reinterpret_cast<BYTE*>(info);
    return type;
}

// The format the camera sends: RGB24, bottom-up unless told otherwise; wider rows carry
// the picture in the source and target rectangles, as a renderer asks for them.
AM_MEDIA_TYPE* NewMediaType(const CameraConfig& config) {
    const Geometry g = GeometryOf(config);
    AM_MEDIA_TYPE* type = NewVideoType(MEDIASUBTYPE_RGB24, config, g.rowPixels, g.topDown ? -g.height : g.height,
                                       BI_RGB, static_cast<DWORD>(g.Size()));
    if (type && g.rowPixels != g.width) {
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
        info->rcSource = info->rcTarget = RECT{0, 0, g.width, g.height};
    }
    return type;
}

bool HasFirstListed(const CameraConfig& config) { return config.firstListedWidth > 0 && config.firstListedHeight > 0; }

AM_MEDIA_TYPE* NewFirstListedType(const CameraConfig& config) {
    const DWORD size = static_cast<DWORD>(StrideOf(config.firstListedWidth) * config.firstListedHeight);
    return NewVideoType(SimCompressedSubtype, config, config.firstListedWidth, config.firstListedHeight,
                        SimCompressedSubtype.Data1, size);
}

// The formats in the order the pin lists them.
AM_MEDIA_TYPE* NewListedType(const CameraConfig& config, size_t index) {
    if (HasFirstListed(config)) {
        if (index == 0) return NewFirstListedType(config);
        --index;
    }
    return index == 0 ? NewMediaType(config) : nullptr;
}

size_t ListedTypes(const CameraConfig& config) { return HasFirstListed(config) ? 2 : 1; }

void FreeMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    ::CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    ::CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE& to, const AM_MEDIA_TYPE& from) {
    to = from;
    to.pbFormat = nullptr;
    to.pUnk = nullptr;
    if (from.cbFormat) {
        to.pbFormat = static_cast<BYTE*>(::CoTaskMemAlloc(from.cbFormat));
        if (!to.pbFormat) return E_OUTOFMEMORY;
        std::memcpy(to.pbFormat, from.pbFormat, from.cbFormat);
    }
    return S_OK;
}

// A partial type (GUID_NULL fields) matches what it leaves open.
bool Accepts(const AM_MEDIA_TYPE& asked, const AM_MEDIA_TYPE& ours) {
    if (asked.majortype != GUID_NULL && asked.majortype != ours.majortype) return false;
    if (asked.subtype != GUID_NULL && asked.subtype != ours.subtype) return false;
    if (asked.formattype == GUID_NULL) return true;
    if (asked.formattype != ours.formattype || asked.cbFormat < sizeof(VIDEOINFOHEADER) || !asked.pbFormat)
        return false;
    const auto& a = reinterpret_cast<const VIDEOINFOHEADER*>(asked.pbFormat)->bmiHeader;
    const auto& o = reinterpret_cast<const VIDEOINFOHEADER*>(ours.pbFormat)->bmiHeader;
    return a.biWidth == o.biWidth && a.biHeight == o.biHeight && a.biBitCount == o.biBitCount;
}

// Writes frame number `frame` of the picture into an RGB24 buffer of the geometry; the
// rows' padding is filled with PaddingByte.
void PaintFrame(BYTE* pixels, const Geometry& g, uint32_t frame) {
    const int stride = g.Stride();
    std::memset(pixels, PaddingByte, static_cast<size_t>(g.Size()));
    for (int y = 0; y < g.height; ++y) {
        BYTE* row = pixels + static_cast<size_t>(g.topDown ? y : g.height - 1 - y) * stride;
        for (int x = 0; x < g.width; ++x) {
            const Rgb c = PicturePixel(g.width, g.height, x, y, frame);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
}

class SimFilter;

// An enumerator of a camera's few items (one pin, one or two formats). Item hands each
// caller its own copy or reference (nullptr when out of memory).
template <class Interface, class Element, class Item>
class ItemEnum final : public ComObject<ItemEnum<Interface, Element, Item>, Interface> {
public:
    ItemEnum(std::vector<Item> items, ULONG position) : items_(std::move(items)), position_(position) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return this->Answer(iid == IID_IUnknown || iid == __uuidof(Interface) ? this : nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Element** elements, ULONG* fetched) override {
        if (!elements) return E_POINTER;
        ULONG given = 0;
        while (given < count && position_ < items_.size()) {
            elements[given] = items_[position_].Give();
            if (!elements[given]) break;
            ++given;
            ++position_;
        }
        if (fetched) *fetched = given;
        if (given < count && position_ < items_.size()) return E_OUTOFMEMORY;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        position_ += count;
        return position_ <= items_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
        if (!out) return E_POINTER;
        *out = ItemEnum::Make(items_, position_).Detach();
        return S_OK;
    }

private:
    std::vector<Item> items_;
    ULONG position_;
    LiveToken live_;
};

// The camera's format, made afresh for each caller.
struct FormatItem {
    CameraConfig config;
    size_t index;
    AM_MEDIA_TYPE* Give() const { return NewListedType(config, index); }
};

// The filter's pin, held while an enumerator lives; each caller gets a reference.
class PinItem {
public:
    explicit PinItem(IPin* pin) : pin_(pin) { pin_->AddRef(); }
    PinItem(const PinItem& other) : PinItem(other.pin_) {}
    PinItem& operator=(const PinItem&) = delete;
    ~PinItem() { pin_->Release(); }
    IPin* Give() const {
        pin_->AddRef();
        return pin_;
    }

private:
    IPin* pin_;
};

using SimEnumMediaTypes = ItemEnum<IEnumMediaTypes, AM_MEDIA_TYPE, FormatItem>;
using SimEnumPins = ItemEnum<IEnumPins, IPin, PinItem>;

// The output pin lives inside its filter and shares its reference count.
class SimPin final : public IPin, public IAMStreamConfig, public IKsPropertySet {
public:
    explicit SimPin(SimFilter& filter) : filter_(filter) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
        if (!pin) return E_POINTER;
        *pin = connected_;
        if (!connected_) return VFW_E_NOT_CONNECTED;
        connected_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
        if (!type) return E_POINTER;
        if (!connected_) {
            *type = {};
            return VFW_E_NOT_CONNECTED;
        }
        return CopyMediaType(*type, connectedType_);
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        if (!direction) return E_POINTER;
        *direction = PINDIR_OUTPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override {
        if (!id) return E_POINTER;
        *id = static_cast<LPWSTR>(::CoTaskMemAlloc(sizeof(PinName)));
        if (!*id) return E_OUTOFMEMORY;
        std::memcpy(*id, PinName, sizeof(PinName));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // IAMStreamConfig: the listed formats.
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

    // IKsPropertySet: the pin category, as capture pins tell it.
    HRESULT STDMETHODCALLTYPE Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD size,
                                  DWORD* returned) override {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
        if (returned) *returned = sizeof(GUID);
        if (!data) return returned ? S_OK : E_POINTER;
        if (size < sizeof(GUID)) return E_UNEXPECTED;
        *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }

    // For the filter.
    IMemAllocator* Allocator() const { return allocator_; }
    IMemInputPin* Input() const { return input_; }
    void ReleaseConnection();

private:
    HRESULT DecideAllocator();
    AM_MEDIA_TYPE* ConnectAsked(IPin* receiver, const AM_MEDIA_TYPE& asked);
    AM_MEDIA_TYPE* ConnectListed(IPin* receiver);

    SimFilter& filter_;
    IPin* connected_ = nullptr;
    IMemInputPin* input_ = nullptr;
    IMemAllocator* allocator_ = nullptr;
    AM_MEDIA_TYPE connectedType_{};
};

class SimFilter final : public ComObject<SimFilter, IBaseFilter, IAMFilterMiscFlags> {
public:
    SimFilter(int camera, const CLSID& classId) : camera_(camera), classId_(classId), pin_(*this) {
        ::InterlockedIncrement(&Shared().liveFilters);
    }
    ~SimFilter() {
        StopStreaming();
        pin_.ReleaseConnection();
        ReleaseAndClear(clock_);
        ::InterlockedDecrement(&Shared().liveFilters);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        IUnknown* found = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter)
            found = static_cast<IBaseFilter*>(this);
        else if (iid == IID_IAMFilterMiscFlags) found = static_cast<IAMFilterMiscFlags*>(this);
        return Answer(found, out);
    }

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = classId_;
        return S_OK;
    }

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override {
        StopStreaming();
        state_ = State_Stopped;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override {
        if (state_ == State_Stopped) {
            const HRESULT hr = StartStreaming();
            if (FAILED(hr)) return hr;
        }
        state_ = State_Paused;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
        if (state_ == State_Stopped) {
            const HRESULT hr = Pause();
            if (FAILED(hr)) return hr;
        }
        state_ = State_Running;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
        if (!state) return E_POINTER;
        *state = state_;
        // A live source delivers nothing while paused.
        return state_ == State_Paused ? VFW_S_CANT_CUE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (clock) clock->AddRef();
        ReleaseAndClear(clock_);
        clock_ = clock;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
        if (!clock) return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *clock = clock_;
        if (clock_) clock_->AddRef();
        return S_OK;
    }

    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override {
        if (!out) return E_POINTER;
        *out = SimEnumPins::Make(std::vector<PinItem>{PinItem(&pin_)}, 0).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override {
        if (!id || !pin) return E_POINTER;
        *pin = nullptr;
        if (std::wstring(id) != PinName) return VFW_E_NOT_FOUND;
        *pin = &pin_;
        pin_.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override {
        if (!info) return E_POINTER;
        *info = {};
        wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
        info->pGraph = graph_;
        if (graph_) graph_->AddRef();
        return S_OK;
    }
    // The graph holds the filter; the filter only remembers the graph.
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        graph_ = graph;
        name_ = name ? name : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // IAMFilterMiscFlags
    ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

    const CameraConfig& Config() const { return config_; }
    bool IsStopped() const { return state_ == State_Stopped; }
    // The size is read when the filter is made and when it connects, its behaviour at each start.
    void ReadConfig() { config_ = Shared().cameras[camera_ - 1]; }
    void ReadBehaviour() {
        const CameraConfig& now = Shared().cameras[camera_ - 1];
        config_.framePeriodMs = now.framePeriodMs > 0 ? now.framePeriodMs : 66;
        config_.refuseStart = now.refuseStart;
        config_.sendNoSamples = now.sendNoSamples;
        config_.firstSampleDelayMs = now.firstSampleDelayMs;
    }

private:
    HRESULT StartStreaming() {
        ReadBehaviour();
        if (config_.refuseStart == RefuseAtRun) {
            ::InterlockedIncrement(&Shared().refusedStarts);
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        }
        IMemAllocator* allocator = pin_.Allocator();
        if (!allocator || !pin_.Input()) return VFW_E_NOT_CONNECTED;
        const HRESULT hr = allocator->Commit();
        if (FAILED(hr)) return hr;
        ::InterlockedExchange(&Shared().lastStartedCamera, camera_);
        stop_ = false;
        stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::InterlockedIncrement(&Shared().streamingThreads);
        thread_ = std::thread([this] {
            Stream();
            ::InterlockedDecrement(&Shared().streamingThreads);
        });
        return S_OK;
    }

    void StopStreaming() {
        if (!thread_.joinable()) return;
        stop_ = true;
        ::SetEvent(stopEvent_);
        if (IMemAllocator* allocator = pin_.Allocator()) allocator->Decommit();  // frees a waiting GetBuffer
        thread_.join();
        ::CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
    }

    // Frames go out only while the graph runs, every period, after the first delay.
    void Stream() {
        if (config_.firstSampleDelayMs > 0 && Wait(config_.firstSampleDelayMs)) return;
        uint32_t frame = 0;
        while (!stop_) {
            if (state_ == State_Running && !config_.sendNoSamples && !Frozen()) DeliverFrame(frame++);
            if (Wait(config_.framePeriodMs)) return;
        }
    }

    // A frozen driver: listed and running, but nothing comes any more.
    bool Frozen() const {
        const LONG limit = Shared().cameras[camera_ - 1].stopAfterSamples;
        return limit > 0 && Shared().samplesDelivered >= limit;
    }

    // True when told to stop.
    bool Wait(int ms) { return ::WaitForSingleObject(stopEvent_, static_cast<DWORD>(ms)) == WAIT_OBJECT_0; }

    void DeliverFrame(uint32_t frame) {
        IMediaSample* sample = nullptr;
        if (FAILED(pin_.Allocator()->GetBuffer(&sample, nullptr, nullptr, 0)) || !sample) return;
        BYTE* pixels = nullptr;
        const Geometry geometry = GeometryOf(config_);
        const long size = geometry.Size();
        if (SUCCEEDED(sample->GetPointer(&pixels)) && sample->GetSize() >= size) {
            PaintFrame(pixels, geometry, frame);
            sample->SetActualDataLength(size);
            sample->SetSyncPoint(TRUE);
            sample->SetTime(nullptr, nullptr);
            if (SUCCEEDED(pin_.Input()->Receive(sample))) ::InterlockedIncrement(&Shared().samplesDelivered);
        }
        sample->Release();
    }

    const int camera_;
    const CLSID classId_;
    CameraConfig config_ = Shared().cameras[camera_ - 1];
    SimPin pin_;
    std::atomic<FILTER_STATE> state_{State_Stopped};
    IFilterGraph* graph_ = nullptr;
    std::wstring name_;
    std::mutex mutex_;
    IReferenceClock* clock_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    HANDLE stopEvent_ = nullptr;
    LiveToken live_;

    friend class SimPin;
};

HRESULT SimPin::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPin) found = static_cast<IPin*>(this);
    else if (iid == IID_IAMStreamConfig) found = static_cast<IAMStreamConfig*>(this);
    else if (iid == IID_IKsPropertySet) found = static_cast<IKsPropertySet*>(this);
    *out = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG SimPin::AddRef() { return filter_.AddRef(); }
ULONG SimPin::Release() { return filter_.Release(); }

HRESULT SimPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    *info = {};
    info->pFilter = &filter_;
    filter_.AddRef();
    info->dir = PINDIR_OUTPUT;
    wcsncpy(info->achName, PinName, MAX_PIN_NAME - 1);
    return S_OK;
}

HRESULT SimPin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    AM_MEDIA_TYPE* ours = NewMediaType(filter_.Config());
    if (!ours) return E_OUTOFMEMORY;
    const bool ok = Accepts(*type, *ours);
    FreeMediaType(ours);
    return ok ? S_OK : S_FALSE;
}

HRESULT SimPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    std::vector<FormatItem> formats;
    for (size_t i = 0; i < ListedTypes(filter_.Config()); ++i) formats.push_back(FormatItem{filter_.Config(), i});
    *out = SimEnumMediaTypes::Make(std::move(formats), 0).Detach();
    return S_OK;
}

HRESULT SimPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
    if (!receiver) return E_POINTER;
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    if (!filter_.IsStopped()) return VFW_E_NOT_STOPPED;
    filter_.ReadConfig();
    if (filter_.Config().refuseStart == RefuseAtConnection) {
        ::InterlockedIncrement(&Shared().refusedStarts);
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    }
    AM_MEDIA_TYPE* ours = type ? ConnectAsked(receiver, *type) : ConnectListed(receiver);
    if (!ours) return type ? VFW_E_TYPE_NOT_ACCEPTED : VFW_E_NO_ACCEPTABLE_TYPES;
    connected_ = receiver;
    connected_->AddRef();
    CopyMediaType(connectedType_, *ours);
    FreeMediaType(ours);
    const HRESULT hr = DecideAllocator();
    if (FAILED(hr)) {
        receiver->Disconnect();
        ReleaseConnection();
        return hr;
    }
    ::InterlockedIncrement(&Shared().connections);
    return S_OK;
}

// The camera's own format when it is the one asked for and the receiver takes it.
AM_MEDIA_TYPE* SimPin::ConnectAsked(IPin* receiver, const AM_MEDIA_TYPE& asked) {
    AM_MEDIA_TYPE* ours = NewMediaType(filter_.Config());
    if (ours && Accepts(asked, *ours) && SUCCEEDED(receiver->ReceiveConnection(this, ours))) return ours;
    FreeMediaType(ours);
    return nullptr;
}

// Without a type asked for, the listed formats are offered in order, as a real pin does.
AM_MEDIA_TYPE* SimPin::ConnectListed(IPin* receiver) {
    for (size_t i = 0; i < ListedTypes(filter_.Config()); ++i) {
        AM_MEDIA_TYPE* offered = NewListedType(filter_.Config(), i);
        if (offered && SUCCEEDED(receiver->ReceiveConnection(this, offered))) return offered;
        FreeMediaType(offered);
    }
    return nullptr;
}

// The downstream pin's allocator when it offers one, the platform's otherwise.
HRESULT SimPin::DecideAllocator() {
    HRESULT hr = connected_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES wanted{};
    input_->GetAllocatorRequirements(&wanted);
    wanted.cBuffers = wanted.cBuffers > 3 ? wanted.cBuffers : 3;
    wanted.cbBuffer = static_cast<long>(connectedType_.lSampleSize);
    wanted.cbAlign = wanted.cbAlign > 0 ? wanted.cbAlign : 1;
    if (FAILED(input_->GetAllocator(&allocator_)) || !allocator_) {
        hr = ::CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&allocator_));
        if (FAILED(hr)) return hr;
    }
    ALLOCATOR_PROPERTIES actual{};
    hr = allocator_->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    if (actual.cbBuffer < wanted.cbBuffer) return E_FAIL;
    return input_->NotifyAllocator(allocator_, FALSE);
}

void SimPin::ReleaseConnection() {
    if (allocator_) allocator_->Decommit();
    ReleaseAndClear(allocator_);
    ReleaseAndClear(input_);
    ReleaseAndClear(connected_);
    ::CoTaskMemFree(connectedType_.pbFormat);
    if (connectedType_.pUnk) connectedType_.pUnk->Release();
    connectedType_ = {};
}

HRESULT SimPin::Disconnect() {
    if (!filter_.IsStopped()) return VFW_E_NOT_STOPPED;
    if (!connected_) return S_FALSE;
    ReleaseConnection();
    return S_OK;
}

HRESULT SimPin::SetFormat(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    return QueryAccept(type) == S_OK ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

HRESULT SimPin::GetFormat(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    if (connected_) {
        *type = static_cast<AM_MEDIA_TYPE*>(::CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!*type) return E_OUTOFMEMORY;
        if (SUCCEEDED(CopyMediaType(**type, connectedType_))) return S_OK;
        ::CoTaskMemFree(*type);
        *type = nullptr;
        return E_OUTOFMEMORY;
    }
    // Before connecting, a camera reports the first format it lists as its current one.
    filter_.ReadConfig();
    *type = NewListedType(filter_.Config(), 0);
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT SimPin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = static_cast<int>(ListedTypes(filter_.Config()));
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT SimPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
    if (!type || !caps) return E_POINTER;
    const CameraConfig& config = filter_.Config();
    if (index < 0 || static_cast<size_t>(index) >= ListedTypes(config)) return S_FALSE;
    *type = NewListedType(config, static_cast<size_t>(index));
    if (!*type) return E_OUTOFMEMORY;
    const bool first = HasFirstListed(config) && index == 0;
    const SIZE size =
        first ? SIZE{config.firstListedWidth, config.firstListedHeight} : SIZE{config.width, config.height};
    VIDEO_STREAM_CONFIG_CAPS c{};
    c.guid = FORMAT_VideoInfo;
    c.InputSize = c.MinCroppingSize = c.MaxCroppingSize = c.MinOutputSize = c.MaxOutputSize = size;
    c.MinFrameInterval = c.MaxFrameInterval = static_cast<LONGLONG>(config.framePeriodMs) * 10000;
    std::memcpy(caps, &c, sizeof(c));
    return S_OK;
}

class SimFactory final : public ComObject<SimFactory, IClassFactory> {
public:
    SimFactory(int camera, const CLSID& classId) : camera_(camera), classId_(classId) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return SimFilter::Make(camera_, classId_)->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }

private:
    int camera_;
    CLSID classId_;
    LiveToken live_;
};

std::wstring GuidText(const GUID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

bool SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return ::RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegisterClass(const CLSID& id, const wchar_t* name, const std::wstring& path) {
    const std::wstring key = L"CLSID\\" + GuidText(id);
    return SetText(HKEY_CLASSES_ROOT, key, nullptr, name) &&
           SetText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, path) &&
           SetText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", L"Both");
}

// Lists a camera in the video input category through the filter mapper, as capture
// filters register themselves, or takes it out again.
HRESULT ListCamera(const CLSID& id, const wchar_t* name, bool list) {
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                    reinterpret_cast<void**>(&mapper));
    if (SUCCEEDED(hr)) {
        const std::wstring instance = GuidText(id);
        if (list) {
            REGPINTYPES type{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
            REGFILTERPINS2 pin{};
            pin.dwFlags = REG_PINFLAG_B_OUTPUT;
            pin.cInstances = 1;
            pin.nMediaTypes = 1;
            pin.lpMediaType = &type;
            pin.clsPinCategory = &PIN_CATEGORY_CAPTURE;
            REGFILTER2 filter{};
            filter.dwVersion = 2;
            filter.dwMerit = MERIT_DO_NOT_USE;
            filter.cPins2 = 1;
            filter.rgPins2 = &pin;
            hr = mapper->RegisterFilter(id, name, nullptr, &CLSID_VideoInputDeviceCategory, instance.c_str(), &filter);
        } else {
            hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, instance.c_str(), id);
            if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
        }
        mapper->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    return hr;
}

const CLSID& ClassOf(int camera) { return camera == 1 ? CameraClassId1 : CameraClassId2; }
const wchar_t* NameOf(int camera) { return camera == 1 ? CameraName1 : CameraName2; }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID id, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    int camera = 0;
    if (id == CameraClassId1) camera = 1;
    if (id == CameraClassId2) camera = 2;
    if (camera == 0) return CLASS_E_CLASSNOTAVAILABLE;
    return SimFactory::Make(camera, id)->QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() { return Shared().liveObjects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// Registers both classes and lists the first camera.
STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(g_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
    for (int camera = 1; camera <= CameraCount; ++camera)
        if (!RegisterClass(ClassOf(camera), NameOf(camera), path)) return SELFREG_E_CLASS;
    return ListCamera(ClassOf(1), NameOf(1), true);
}

// Takes both cameras out of the category and removes the classes.
STDAPI DllUnregisterServer() {
    for (int camera = 1; camera <= CameraCount; ++camera) {
        ListCamera(ClassOf(camera), NameOf(camera), false);
        const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(ClassOf(camera))).c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
    }
    return S_OK;
}

// "regsvr32 /n /i:2 camera-sim.dll" lists the second camera as well ("/u" takes it out).
STDAPI DllInstall(BOOL install, LPCWSTR command) {
    if (!command || std::wstring(command) != L"2") return E_INVALIDARG;
    return ListCamera(ClassOf(2), NameOf(2), install != FALSE);
}
