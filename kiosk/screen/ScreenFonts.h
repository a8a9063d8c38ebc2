#pragma once
// The screen's fonts: "Arial" in pixel units, the platform's generic sans-serif family
// where Arial is missing, and no text at all (rather than a crash) where both are.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <map>
#include <memory>
#include <utility>

namespace screen {

class ScreenFonts {
public:
    ScreenFonts();
    ScreenFonts(const ScreenFonts&) = delete;
    ScreenFonts& operator=(const ScreenFonts&) = delete;

    // Null when no usable family exists; made once per size and style.
    const Gdiplus::Font* Get(float pixels, bool bold);

private:
    std::unique_ptr<Gdiplus::FontFamily> family_;
    std::map<std::pair<float, bool>, std::unique_ptr<Gdiplus::Font>> fonts_;
};

}  // namespace screen
