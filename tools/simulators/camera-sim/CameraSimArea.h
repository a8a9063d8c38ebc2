#pragma once
// The memory area through which tests drive and watch the simulated webcams
// (camera-sim.dll): a named file mapping, so a test can watch a camera running in its
// own process or in a kiosk it started. The cameras open the area named by the
// environment variable EBX_CAMERA_SIM_AREA, or the default name; a new area starts
// with both cameras at 640 x 480, delivering frames at 15 per second.
#include "tests/support/MappedArea.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace camera_sim {

inline constexpr wchar_t AreaVariable[] = L"EBX_CAMERA_SIM_AREA";
inline constexpr wchar_t DefaultAreaName[] = L"Local\\EbrodexCameraSimArea";
inline constexpr uint32_t AreaMagic = 0x4D414343;  // "CCAM"

// Two cameras, two classes; the first sorts first in the video input category.
inline constexpr int CameraCount = 2;
// {0E8B1C21-4F4B-4C57-9E6A-31D2A0C10001}
inline constexpr CLSID CameraClassId1 = {0x0E8B1C21, 0x4F4B, 0x4C57, {0x9E, 0x6A, 0x31, 0xD2, 0xA0, 0xC1, 0x00, 0x01}};
// {0E8B1C21-4F4B-4C57-9E6A-31D2A0C10002}
inline constexpr CLSID CameraClassId2 = {0x0E8B1C21, 0x4F4B, 0x4C57, {0x9E, 0x6A, 0x31, 0xD2, 0xA0, 0xC1, 0x00, 0x02}};
inline constexpr wchar_t CameraName1[] = L"Ebrodex Test Camera";
inline constexpr wchar_t CameraName2[] = L"Ebrodex Test Camera 2";

// Where a camera that is in use refuses: its output pin will not connect, or the
// filter will not leave the stopped state (what Windows' graph reports from Run;
// Wine 8's graph does not pass that failure on when a renderer pauses first).
inline constexpr int32_t RefuseAtConnection = 1;
inline constexpr int32_t RefuseAtRun = 2;

struct CameraConfig {
    int32_t width;
    int32_t height;
    int32_t framePeriodMs;
    int32_t refuseStart;    // the device is in use: RefuseAtConnection or RefuseAtRun
    int32_t sendNoSamples;  // 1: runs, but never delivers a frame
    int32_t firstSampleDelayMs;
    // As real devices and renderers behave, each 0 for a plain camera:
    int32_t firstListedWidth;   // a format of this size listed first (and reported as current before
    int32_t firstListedHeight;  // connecting) in a subtype no filter takes, so the connection settles on the next
    int32_t rowPixels;          // connected rows this many pixels wide (> width), the picture in the source rectangle
    int32_t topDown;            // 1: a negative height, rows sent top first
    int32_t stopAfterSamples;   // the device freezes once the area counts this many samples delivered
};

struct Area {
    uint32_t magic;

    // Kept across resets: what is alive now.
    volatile LONG liveObjects;  // every COM object of the DLL (filters, enumerators, factories)
    volatile LONG liveFilters;
    volatile LONG streamingThreads;

    // Written by the test.
    CameraConfig cameras[CameraCount];

    // Written by the cameras.
    volatile LONG samplesDelivered;
    volatile LONG refusedStarts;
    volatile LONG lastStartedCamera;  // 1 or 2
    volatile LONG connections;        // output pin connections made
};

inline std::wstring AreaName() { return sim_area::NameFrom(AreaVariable, DefaultAreaName); }

// Opens (or makes) the area; a new area starts out reset.
class AreaView : public sim_area::MappedArea<Area, AreaMagic> {
public:
    explicit AreaView(const std::wstring& name = AreaName()) : MappedArea(name) {
        if (Fresh()) Reset();
    }

    // Everything but the live counts back to the start.
    void Reset() {
        Area& a = **this;
        for (CameraConfig& camera : a.cameras) camera = CameraConfig{640, 480, 66, 0, 0, 0, 0, 0, 0, 0, 0};
        a.samplesDelivered = 0;
        a.refusedStarts = 0;
        a.lastStartedCamera = 0;
        a.connections = 0;
    }
};

// The padding bytes of a frame's rows, which are no part of the picture.
inline constexpr uint8_t PaddingByte = 0xA5;

// The test picture, top row first: a red band with a yellow block at its left end,
// a green band, a blue band, and a dark grey band with a white square that moves one
// step to the right with every frame. A grabbed frame can be checked pixel by pixel
// against it (the moving square only within its own rows).
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb Red{255, 0, 0}, Yellow{255, 255, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Grey{64, 64, 64},
    White{255, 255, 255};

struct MarkerPlace {
    int left, top, side;
};

inline MarkerPlace Marker(int width, int height, uint32_t frame) {
    const int side = height / 8 > 0 ? height / 8 : 1;
    const int room = width - side > 0 ? width - side : 1;
    return MarkerPlace{static_cast<int>((frame * 8u) % static_cast<uint32_t>(room)), height * 3 / 4 + height / 16,
                       side};
}

inline Rgb PicturePixel(int width, int height, int x, int y, uint32_t frame) {
    if (y < height / 4) return x < width / 4 ? Yellow : Red;
    if (y < height / 2) return Green;
    if (y < height * 3 / 4) return Blue;
    const MarkerPlace m = Marker(width, height, frame);
    const bool inMarker = x >= m.left && x < m.left + m.side && y >= m.top && y < m.top + m.side;
    return inMarker ? White : Grey;
}

}  // namespace camera_sim
