#pragma once
// The screen picture and the fast way of composing it. What a state draws (the darkening,
// the band, the panel, texts and photo) goes once into a layer of its own, made again only
// when the state, its texts or the employee change; every frame then blends that layer
// over the backgrounds, which are kept scaled to the screen, in one pass over the pixels.
// The picture is a 32-bit premultiplied DIB, so painting copies it to the window as is.
#include "framework/Handles.h"
#include "framework/Win32.h"

#include <gdiplus.h>

#include "kiosk/screen/CPanelPhotoCache.h"
#include "kiosk/screen/PixelBlend.h"
#include "kiosk/screen/PreparedPhoto.h"
#include "kiosk/screen/ScreenDrawing.h"
#include "kiosk/screen/ScreenFonts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace screen {

// The employee's photo as its square shows it, kept for the next states of the same
// employee: decoding and scaling it is the slowest part of drawing a layer.
struct CachedPhoto {
    bool made = false;
    unsigned generation = 0;
    const void* photo = nullptr;
    float screenHeight = 0;
    PreparedPhoto prepared;  // empty: no photo to show
};

class CScreenComposer {
public:
    CScreenComposer() = default;
    CScreenComposer(const CScreenComposer&) = delete;
    CScreenComposer& operator=(const CScreenComposer&) = delete;
    ~CScreenComposer();

    // A new picture of the client size; false (and no picture) for an empty size.
    bool Resize(int width, int height);
    bool HasPicture() const { return pixels_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Top row first, Width() x Height() premultiplied pixels.
    const std::uint32_t* Pixels() const { return pixels_; }
    // A memory DC with the picture selected, for copying it to a window.
    HDC Dc() const { return dc_.get(); }

    // Composes the model into the picture; does nothing without a picture.
    void Render(const ScreenModel& model);
    // A new employee was found: the photo is made ready for the panel at the picture's
    // height now, so the first frame of the panel only lays it in, and the layer is drawn
    // again. Without a picture yet the first layer with the photo prepares it. The photo
    // comes from the store when it holds it for this file, else from the employee's
    // bitmap, else from the file decoded now (then kept in the store).
    void PreparePhoto(const EmployeeInfo& employee);
    // Where panel photos are kept between employees; none: every photo is scaled anew.
    void SetPhotoStore(const CPanelPhotoCache* store) { store_ = store; }
    // The employee's data changed in place: the layer and the photo must be made again.
    void ForgetLayer() {
        layerValid_ = false;
        photoCache_ = CachedPhoto{};
    }
    // The next Render composes the frame even when nothing changed (for measurements).
    void ForgetFrame() { frameValid_ = false; }

    // How the last Render went, for measurements.
    bool LastRenderRebuiltLayer() const { return lastRebuilt_; }
    bool LastRenderComposed() const { return lastComposed_; }

private:
    struct LayerKey {
        TerminalState state{};
        StateScreen screen;
        std::wstring name;
        std::wstring id;
        const void* photo = nullptr;
        unsigned photoWidth = 0, photoHeight = 0;
        unsigned photoGeneration = 0;
        bool operator==(const LayerKey& o) const {
            return state == o.state && screen.layout == o.screen.layout && screen.text == o.screen.text &&
                   screen.colour == o.screen.colour && name == o.name && id == o.id && photo == o.photo &&
                   photoWidth == o.photoWidth && photoHeight == o.photoHeight && photoGeneration == o.photoGeneration;
        }
    };
    LayerKey KeyOf(const ScreenModel& model) const;
    // The employee's photo for the panel of a screen of this height; null for none.
    const PreparedPhoto* PanelPhoto(const EmployeeInfo& employee, float screenHeight);
    PreparedPhoto MakePanelPhoto(const EmployeeInfo& employee, float screenHeight) const;
    void DrawLayer(const ScreenModel& model);
    void Release();

    int width_ = 0, height_ = 0;
    fw::UniqueMemDc dc_;
    fw::UniqueBitmap dib_;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t* pixels_ = nullptr;

    // The state's layer, and where GDI+ draws its texts and photo before they join it.
    std::vector<pixels::LayerPixel> layer_;
    std::vector<std::uint32_t> drawn_;
    std::unique_ptr<Gdiplus::Bitmap> drawnPicture_;
    ScreenFonts fonts_;
    LayerKey layerKey_;
    bool layerValid_ = false;
    unsigned layerGeneration_ = 0;

    CachedPhoto photoCache_;
    const CPanelPhotoCache* store_ = nullptr;
    // One more for every employee found, so a new photo at the old one's address is drawn too.
    unsigned photoGeneration_ = 0;

    // What the picture shows now, so an unchanged frame is not composed again.
    struct FrameKey {
        unsigned layer = 0;
        std::uint64_t background = 0, next = 0;
        std::uint32_t fade = 0;
        bool operator==(const FrameKey& o) const {
            return layer == o.layer && background == o.background && next == o.next && fade == o.fade;
        }
    };
    FrameKey frameKey_;
    bool frameValid_ = false;
    bool lastRebuilt_ = false;
    bool lastComposed_ = false;
};

}  // namespace screen
