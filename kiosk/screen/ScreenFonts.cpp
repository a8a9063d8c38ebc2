#include "kiosk/screen/ScreenFonts.h"

namespace screen {

ScreenFonts::ScreenFonts() {
    auto arial = std::make_unique<Gdiplus::FontFamily>(L"Arial");
    if (arial->GetLastStatus() == Gdiplus::Ok && arial->IsAvailable()) {
        family_ = std::move(arial);
        return;
    }
    // The generic family may itself be missing (a null pointer, or an object in error).
    const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
    if (generic && generic->GetLastStatus() == Gdiplus::Ok && generic->IsAvailable()) {
        family_.reset(generic->Clone());
        if (family_ && family_->GetLastStatus() != Gdiplus::Ok) family_.reset();
    }
}

const Gdiplus::Font* ScreenFonts::Get(float pixels, bool bold) {
    if (!family_) return nullptr;
    auto& slot = fonts_[{pixels, bold}];
    if (!slot) {
        slot = std::make_unique<Gdiplus::Font>(
            family_.get(), pixels, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        if (slot->GetLastStatus() != Gdiplus::Ok) slot.reset();
    }
    return slot.get();
}

}  // namespace screen
