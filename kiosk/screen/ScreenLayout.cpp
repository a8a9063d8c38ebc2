#include "kiosk/screen/ScreenLayout.h"

#include <cmath>

namespace screen {

namespace {
constexpr float kPanel = 0.37f;   // panel width and photo side
constexpr float kMargin = 0.02f;  // left margin of the panel's texts
constexpr float kInner = 0.33f;   // panel width less both margins
constexpr float kUnit = 0.05f;    // row unit below the photo
constexpr float kTop = 0.07f;     // title strip above the photo
}  // namespace

RectF TitleRect(float H) {
    // The title sits in the panel column, inset by the margin on both sides.
    const float inset = H * -kMargin;
    return {0 - inset, 0, H * kPanel + 2 * inset, H * kTop};
}
float TitleFontSize(float H) { return H * 0.017f; }

RectF BandRect(float W, float H) { return {0, H * kPanel, W, H * 0.2f}; }
float MessageFontSize(float H) { return H * 0.033f; }

float PanelWidth(float H) { return H * kPanel; }
RectF PanelRect(float H) { return {0, 0, PanelWidth(H), H}; }
RectF PhotoSquare(float H) { return {0, H * kTop, PanelWidth(H), PanelWidth(H)}; }

RectF NameRect(float H) {
    const float u = H * kUnit;
    return {H * kMargin, H * kTop + PanelWidth(H), H * kInner, 2.5f * u};
}
RectF LabelRect(float H) {
    const float u = H * kUnit;
    return {H * kMargin, H * kTop + PanelWidth(H) + 2.5f * u, H * kInner, u};
}
float LabelFontSize(float H) { return H * 0.022f; }
RectF EmployeeIdRect(float H) {
    const float u = H * kUnit;
    return {H * kMargin, H * kTop + PanelWidth(H) + 3.5f * u, H * kInner, u};
}
RectF NoticeRect(float H) { return {H * kMargin, H - H * kTop, H * kInner, H * kTop}; }
float NoticeFontSize(float H) { return H * 0.015f; }

RectF SideMessageRect(float W, float H) { return {PanelWidth(H), 0, W - PanelWidth(H), H}; }
RectF BottomMessageRect(float W, float H) { return {PanelWidth(H), H * 0.85f, W - PanelWidth(H), H * 0.15f}; }

CameraPlace CameraSquare(int clientHeight) {
    const double h = clientHeight;
    return {static_cast<int>(h * 0.07), static_cast<int>(std::lround(h * 0.37))};
}

RectI PhotoPlacement(float S, float top, float iw, float ih) {
    float w = 0, h = 0;
    if (S <= iw && S <= ih) {
        w = S / ih * iw;
        h = S;
        if (S > w) {
            h = S / iw * ih;
            w = S;
        }
    } else {
        w = iw;
        h = ih;
        if (iw > S) {
            h = S / iw * ih;
            w = S;
        }
        if (h > S) {
            w = S / h * w;
            h = S;
        }
    }
    return {static_cast<int>((S - w) * 0.5f), static_cast<int>((S - h) * 0.5f + top), static_cast<int>(std::lround(w)),
            static_cast<int>(std::lround(h))};
}

RectI PicturePlacement(float width, float height, float iw, float ih, bool cover) {
    float w = 0, h = 0;
    if (cover) {
        w = height / ih * iw;
        h = height;
        if (width > w) {
            w = width;
            h = width / iw * ih;
        }
    } else {
        w = iw;
        h = ih;
        if (iw > width) {
            w = width;
            h = width / iw * ih;
        }
        if (height < h) {
            w = w * height / h;
            h = height;
        }
    }
    return {static_cast<int>((width - w) * 0.5f), static_cast<int>((height - h) * 0.5f), static_cast<int>(w),
            static_cast<int>(h)};
}

}  // namespace screen
