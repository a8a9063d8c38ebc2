#include "kiosk/screen/CScreenComposer.h"

#include "database/EmployeeLookup.h"
#include "kiosk/screen/CBackground.h"
#include "kiosk/screen/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace screen {

namespace {

// The pixels one edge of a filled rectangle touches along one axis. GDI+ decides how
// much of each edge pixel a fractional rectangle covers (and that depends on its
// smoothing mode); everything between the edges is covered alike. So a small copy of
// the rectangle with the same fractional edges tells how every pixel of the big one
// comes out, and the interior is filled without GDI+.
struct EdgeAxis {
    static constexpr int kSide = 3;  // pixels kept on each side, margins included
    int first = 0;                   // first picture pixel that may be touched
    int count = 0;                   // pixels that may be touched
    int small = 0;                   // pixels of the small copy
    float smallStart = 0, smallEnd = 0;

    EdgeAxis(float start, float length) {
        first = static_cast<int>(std::floor(start)) - 1;
        const int last = static_cast<int>(std::ceil(start + length)) + 1;
        count = last - first;
        const int dropped = std::max(0, count - (2 * kSide + 1));
        small = count - dropped;
        smallStart = start - static_cast<float>(first);
        smallEnd = (start + length) - static_cast<float>(first) - static_cast<float>(dropped);
    }
    // The pixel of the small copy that stands for picture pixel p (first <= p < first + count).
    int SmallIndex(int p) const {
        const int k = p - first;
        if (small == count || k < kSide) return k;
        if (k >= count - kSide) return k - (count - small);
        return kSide;
    }
};

// GDI+ draws the texts on a clear ARGB picture of their own, where they keep their colour
// and coverage exactly, and the prepared photo is laid there too; each frame blends them
// last, as GDI+ would over the opaque screen. A later fill over them moves them into the
// layer first.
// A helper picture's graphics set to draw as the layer's does.
void DrawLike(Gdiplus::Graphics& from, Gdiplus::Graphics& to) {
    to.SetPageUnit(Gdiplus::UnitPixel);
    to.SetSmoothingMode(from.GetSmoothingMode());
    to.SetPixelOffsetMode(from.GetPixelOffsetMode());
    to.SetInterpolationMode(from.GetInterpolationMode());
    to.SetCompositingQuality(from.GetCompositingQuality());
}

class LayerCanvas : public ScreenCanvas {
public:
    // ClearType blends towards the pixels under the text, which on a transparent layer are
    // none: it would leave coloured fringes. Grey-scale keeps the grid fitting.
    void UseGridFittedText() override { g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit); }

    using PhotoSource = std::function<const PreparedPhoto*(const EmployeeInfo&, float)>;

    LayerCanvas(Gdiplus::Graphics& g, float W, float H, ScreenFonts& fonts, pixels::LayerPixel* layer,
                std::uint32_t* drawn, int width, int height, PhotoSource photos)
        : ScreenCanvas(g, W, H, fonts),
          layer_(layer),
          drawn_(drawn),
          width_(width),
          height_(height),
          photos_(std::move(photos)) {}

    bool DrawEmployeePhoto(const EmployeeInfo& employee, const RectF&) override {
        const PreparedPhoto* prepared = photos_(employee, H);
        if (!prepared) return false;
        const PreparedPhoto& p = *prepared;
        g.Flush(Gdiplus::FlushIntentionSync);
        const int x1 = std::min(width_, p.X() + p.Width());
        const int y1 = std::min(height_, p.Y() + p.Height());
        for (int y = p.Y(); y < y1; ++y) {
            const std::uint32_t* from = p.Pixels().data() + static_cast<size_t>(y - p.Y()) * p.Width();
            std::uint32_t* to = drawn_ + static_cast<size_t>(y) * width_;
            for (int x = p.X(); x < x1; ++x)
                if (const std::uint32_t pixel = from[x - p.X()]; pixel >> 24)
                    to[x] = pixels::StraightOver(pixel, to[x]);
        }
        return true;
    }

    void Fill(const RectF& rect, Colour colour) override {
        g.Flush(Gdiplus::FlushIntentionSync);
        if (rect.width <= 0 || rect.height <= 0) return;
        const EdgeAxis ax(rect.x, rect.width);
        const EdgeAxis ay(rect.y, rect.height);
        std::vector<std::uint32_t> edges(static_cast<size_t>(ax.small) * ay.small, 0);
        {
            Gdiplus::Bitmap small(ax.small, ay.small, ax.small * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(edges.data()));
            Gdiplus::Graphics sg(&small);
            DrawLike(g, sg);
            Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
            sg.FillRectangle(&brush, Gdiplus::RectF(ax.smallStart, ay.smallStart, ax.smallEnd - ax.smallStart,
                                                    ay.smallEnd - ay.smallStart));
            sg.Flush(Gdiplus::FlushIntentionSync);
        }
        const int x0 = std::max(0, ax.first), x1 = std::min(width_, ax.first + ax.count);
        const int y0 = std::max(0, ay.first), y1 = std::min(height_, ay.first + ay.count);
        if (x0 >= x1 || y0 >= y1) return;
        const int innerX0 = std::clamp(ax.first + EdgeAxis::kSide, x0, x1);
        const int innerX1 = std::clamp(ax.first + ax.count - EdgeAxis::kSide, innerX0, x1);
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* small = edges.data() + static_cast<size_t>(ay.SmallIndex(y)) * ax.small;
            pixels::LayerPixel* row = layer_ + static_cast<size_t>(y) * width_;
            std::uint32_t* drawnRow = drawn_ + static_cast<size_t>(y) * width_;
            auto edge = [&](int from, int to) {
                for (int x = from; x < to; ++x) pixels::CoverSpan(row, drawnRow, x, x + 1, small[ax.SmallIndex(x)]);
            };
            if (ax.small == ax.count) {
                edge(x0, x1);
                continue;
            }
            edge(x0, innerX0);
            pixels::CoverSpan(row, drawnRow, innerX0, innerX1, small[EdgeAxis::kSide]);
            edge(innerX1, x1);
        }
    }

private:
    pixels::LayerPixel* layer_;
    std::uint32_t* drawn_;
    int width_, height_;
    PhotoSource photos_;
};

}  // namespace

CScreenComposer::~CScreenComposer() { Release(); }

void CScreenComposer::Release() {
    drawnPicture_.reset();
    if (dc_ && oldBitmap_) ::SelectObject(dc_.get(), oldBitmap_);
    oldBitmap_ = nullptr;
    dib_.reset();
    dc_.reset();
    pixels_ = nullptr;
    width_ = height_ = 0;
    layerValid_ = false;
    frameValid_ = false;
}

bool CScreenComposer::Resize(int width, int height) {
    Release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, like a GDI+ picture
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib_ = fw::UniqueBitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dc_ = fw::UniqueMemDc(::CreateCompatibleDC(nullptr));
    if (!dib_ || !dc_ || !bits) {
        Release();
        return false;
    }
    oldBitmap_ = ::SelectObject(dc_.get(), dib_.get());
    pixels_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    layer_.assign(static_cast<size_t>(width) * height, pixels::LayerPixel{});
    drawn_.assign(static_cast<size_t>(width) * height, 0);
    drawnPicture_ = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppARGB,
                                                      reinterpret_cast<BYTE*>(drawn_.data()));
    return true;
}

void CScreenComposer::PreparePhoto(const EmployeeInfo& employee) {
    ++photoGeneration_;
    photoCache_ = CachedPhoto{};
    if (pixels_) PanelPhoto(employee, static_cast<float>(height_));
}

const PreparedPhoto* CScreenComposer::PanelPhoto(const EmployeeInfo& employee, float screenHeight) {
    CachedPhoto& c = photoCache_;
    const void* photo = employee.photo.get();
    if (!c.made || c.generation != photoGeneration_ || c.photo != photo || c.screenHeight != screenHeight)
        c = CachedPhoto{true, photoGeneration_, photo, screenHeight, MakePanelPhoto(employee, screenHeight)};
    return c.prepared.Empty() ? nullptr : &c.prepared;
}

PreparedPhoto CScreenComposer::MakePanelPhoto(const EmployeeInfo& employee, float screenHeight) const {
    const std::optional<PanelPhotoKey> key =
        store_ ? PanelPhotoKeyOf(employee.photoPath, screenHeight) : std::optional<PanelPhotoKey>();
    if (key)
        if (std::optional<PreparedPhoto> kept = store_->Find(*key)) return std::move(*kept);
    std::unique_ptr<Gdiplus::Bitmap> decoded;
    Gdiplus::Bitmap* photo = employee.photo.get();
    if (!photo && !employee.photoPath.empty()) photo = (decoded = LoadPhoto(employee.photoPath)).get();
    if (!photo) return PreparedPhoto{};
    PreparedPhoto prepared = PreparedPhoto::FromBitmap(*photo, screenHeight);
    if (key) store_->Store(*key, prepared);
    return prepared;
}

CScreenComposer::LayerKey CScreenComposer::KeyOf(const ScreenModel& model) const {
    LayerKey key;
    key.state = model.state;
    key.screen = ScreenForState(model.state, model.messages);
    if (key.screen.layout != Layout::Message && model.employee) {
        key.name = model.employee->name;
        key.id = model.employee->employeeId;
        if (Gdiplus::Bitmap* photo = model.employee->photo.get()) {
            key.photo = photo;
            key.photoWidth = photo->GetWidth();
            key.photoHeight = photo->GetHeight();
        }
        key.photoGeneration = photoGeneration_;
    }
    return key;
}

void CScreenComposer::DrawLayer(const ScreenModel& model) {
    std::fill(layer_.begin(), layer_.end(), pixels::LayerPixel{});
    std::fill(drawn_.begin(), drawn_.end(), 0u);
    if (!drawnPicture_ || drawnPicture_->GetLastStatus() != Gdiplus::Ok) return;
    Gdiplus::Graphics g(drawnPicture_.get());
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    LayerCanvas canvas(g, static_cast<float>(width_), static_cast<float>(height_), fonts_, layer_.data(), drawn_.data(),
                       width_, height_,
                       [this](const EmployeeInfo& employee, float H) { return PanelPhoto(employee, H); });
    DrawStateContent(canvas, model);
    g.Flush(Gdiplus::FlushIntentionSync);
}

void CScreenComposer::Render(const ScreenModel& model) {
    lastRebuilt_ = lastComposed_ = false;
    if (!pixels_) return;
    LayerKey key = KeyOf(model);
    if (!layerValid_ || !(key == layerKey_)) {
        DrawLayer(model);
        layerKey_ = std::move(key);
        layerValid_ = true;
        ++layerGeneration_;
        lastRebuilt_ = true;
    }

    const std::uint32_t* bg = model.background ? model.background->OnScreen(width_, height_, true) : nullptr;
    // A fading picture made before a resize is scaled to the screen, as the plain drawing does.
    const std::uint32_t* next =
        bg && model.next ? model.next->OnScreen(width_, height_, !model.next->Fits(width_, height_)) : nullptr;
    const float level = std::clamp(model.fadeLevel, 0.0f, 1.0f);
    const std::uint32_t fade = next ? static_cast<std::uint32_t>(std::lround(level * 255.0f)) : 0;

    FrameKey frame{layerGeneration_, model.background ? model.background->Serial() : 0, next ? model.next->Serial() : 0,
                   fade};
    if (frameValid_ && frame == frameKey_) return;
    // GDI may still be copying the picture to the window.
    ::GdiFlush();
    pixels::ComposeFrame(pixels_, layer_.data(), drawn_.data(), bg, next, fade, kPlainBackground,
                         static_cast<size_t>(width_) * height_);
    frameKey_ = frame;
    frameValid_ = true;
    lastComposed_ = true;
}

}  // namespace screen
