#pragma once
// One background picture of the slideshow, and its copy scaled to the screen, made the
// first time a screen of that size needs it and kept for every later frame.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screen {

// The image file at path drawn on a new premultiplied picture width x height (0: the
// image's own size), cleared to clearColour first when given, covering it or fitted into
// it. Null when the file is not an image GDI+ can read.
std::unique_ptr<Gdiplus::Bitmap> LoadPicture(int width, int height, const std::wstring& path,
                                             std::optional<std::uint32_t> clearColour, bool cover);

class CBackground {
public:
    explicit CBackground(std::unique_ptr<Gdiplus::Bitmap> picture);
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    Gdiplus::Bitmap& Picture() const { return *picture_; }
    // Whether the picture was made for a screen of this size.
    bool Fits(int w, int h) const {
        return picture_->GetWidth() == static_cast<UINT>(w) && picture_->GetHeight() == static_cast<UINT>(h);
    }
    // Differs for every picture ever made, so a cache never mistakes a new one for an old one.
    std::uint64_t Serial() const { return serial_; }

    // Premultiplied pixels, w x h, top row first, as drawing the picture would leave them on
    // a clear screen: stretched over the whole screen, or (a picture fading in) its top left
    // w x h pixels unscaled. Null when GDI+ failed.
    const std::uint32_t* OnScreen(int w, int h, bool stretched) const;

private:
    std::unique_ptr<Gdiplus::Bitmap> picture_;
    std::uint64_t serial_;
    struct Scaled {
        int w = 0, h = 0;
        bool stretched = false;
        std::vector<std::uint32_t> pixels;
    };
    mutable std::vector<Scaled> scaled_;
};

}  // namespace screen
