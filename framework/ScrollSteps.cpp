#include "framework/ScrollSteps.h"

#include <algorithm>

namespace fw {

std::optional<int> CScrollSteps::Clamped(int position) const { return std::clamp(position, 0, limit_); }

std::optional<int> CScrollSteps::ForScrollCode(int code, int trackPosition) const {
    if (limit_ < minimumLimit_) return std::nullopt;
    switch (code) {
        case SB_LINEUP: return Clamped(position_ - lineStep_);
        case SB_LINEDOWN: return Clamped(position_ + lineStep_);
        case SB_PAGEUP: return Clamped(position_ - pageStep_);
        case SB_PAGEDOWN: return Clamped(position_ + pageStep_);
        case SB_THUMBTRACK: return Clamped(trackPosition);
        default: return std::nullopt;
    }
}

std::optional<int> CScrollSteps::ForWheel(int delta) const {
    if (limit_ < minimumLimit_ || delta == 0) return std::nullopt;
    return Clamped(delta < 0 ? position_ + wheelStep_ : position_ - wheelStep_);
}

void SetVerticalRange(HWND window, CScrollSteps& steps) {
    steps.SetPosition(0);
    ::SetScrollRange(window, SB_VERT, 0, steps.Limit(), FALSE);
    ::SetScrollPos(window, SB_VERT, 0, TRUE);
}

void ScrollContentsTo(HWND window, CScrollSteps& steps, int position) {
    ::ScrollWindow(window, 0, steps.Position() - position, nullptr, nullptr);
    ::UpdateWindow(window);
    steps.SetPosition(position);
    ::SetScrollPos(window, SB_VERT, position, TRUE);
}

}  // namespace fw
