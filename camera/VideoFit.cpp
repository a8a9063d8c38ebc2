#include "camera/VideoFit.h"

namespace camera {

bool FitVideoPlace(int areaWidth, int areaHeight, int frameWidth, int frameHeight, VideoPlace& place) {
    if (frameWidth <= 0 || frameHeight <= 0) return false;
    // Fit the height first; when that leaves the sides uncovered, fit the width instead.
    double w = static_cast<double>(areaHeight) / frameHeight * frameWidth;
    double h = areaHeight;
    if (areaWidth > w) {
        h = static_cast<double>(areaWidth) / frameWidth * frameHeight;
        w = areaWidth;
    }
    place.left = static_cast<int>((areaWidth - w) * 0.5);
    place.top = static_cast<int>((areaHeight - h) * 0.5);
    place.width = static_cast<int>(w);
    place.height = static_cast<int>(h);
    return true;
}

}  // namespace camera
