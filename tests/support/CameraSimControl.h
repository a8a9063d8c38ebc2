#pragma once
// Registers the simulated webcams (tools/simulators/camera-sim) in the prefix's video input
// category and takes them out again, by calling the DLL's own registration entries.
#include "framework/Win32.h"

#include <string>

namespace testing_support {

class CameraSimControl {
public:
    explicit CameraSimControl(const std::wstring& dllPath);
    ~CameraSimControl();
    CameraSimControl(const CameraSimControl&) = delete;
    CameraSimControl& operator=(const CameraSimControl&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Lists cameras 1 .. count (1 or 2) and nothing else.
    bool Register(int count);
    // Lists no camera: the category is empty of ours.
    bool Unregister();

private:
    HMODULE module_ = nullptr;
};

// The first device the video input category lists, by its class ID; GUID_NULL for none.
CLSID FirstVideoInputClass();

}  // namespace testing_support
