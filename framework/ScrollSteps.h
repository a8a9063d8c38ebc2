#pragma once
// The vertical scroll position of a window that scrolls its own contents (a page of
// controls taller than its window), and the positions scroll-bar codes and wheel turns
// lead to.
#include "framework/Win32.h"

#include <optional>

namespace fw {

class CScrollSteps {
public:
    CScrollSteps() = default;
    CScrollSteps(int limit, int lineStep, int pageStep, int wheelStep, int minimumLimit)
        : limit_(limit), lineStep_(lineStep), pageStep_(pageStep), wheelStep_(wheelStep), minimumLimit_(minimumLimit) {}

    int Limit() const { return limit_; }
    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }

    // The new position for a WM_VSCROLL code (trackPosition for thumb tracking); none for
    // codes that do not move, and for any code while the limit is below the minimum.
    std::optional<int> ForScrollCode(int code, int trackPosition) const;
    // One wheel message moves by the wheel step whatever its delta: down for a negative
    // delta, up for a positive one.
    std::optional<int> ForWheel(int delta) const;

private:
    std::optional<int> Clamped(int position) const;

    int limit_ = 0;
    int lineStep_ = 0;
    int pageStep_ = 0;
    int wheelStep_ = 0;
    int minimumLimit_ = 0;
    int position_ = 0;
};

// The vertical range 0 ... steps.Limit() on the window's scroll bar, at position 0.
void SetVerticalRange(HWND window, CScrollSteps& steps);
// One step: scroll the window's contents (children included) to the position, repaint at
// once and move the scroll bar's thumb. The focus stays where it is: focusing a page of
// controls would let the dialog manager pick a control for it and select all its text.
void ScrollContentsTo(HWND window, CScrollSteps& steps, int position);

}  // namespace fw
