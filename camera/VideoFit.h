#pragma once
// Where the live video goes in its window: it covers the whole area, keeps its aspect
// ratio and is centred; what overflows is clipped by the window.

namespace camera {

struct VideoPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// False when the frame size is unknown (not positive): there is nothing to fit.
bool FitVideoPlace(int areaWidth, int areaHeight, int frameWidth, int frameHeight, VideoPlace& place);

}  // namespace camera
