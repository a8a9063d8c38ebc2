#include "kiosk/CameraSupervision.h"

#include "kiosk/KioskStates.h"

namespace {

void StopAndHide(IKioskCamera& camera) {
    camera.StopCapture();
    camera.Show(false);
}

}  // namespace

void SuperviseCamera(ScreenMode activeMode, IKioskCamera& camera, HWND holderWindow) {
    if (activeMode != ModeReadAlco) {
        if (camera.IsRunning()) StopAndHide(camera);
        return;
    }
    if (camera.IsRunning()) {
        if (!camera.IsCameraPresent()) StopAndHide(camera);
        return;
    }
    RECT client{};
    ::GetClientRect(holderWindow, &client);
    if (camera.StartCapture(client.right, client.bottom, holderWindow)) camera.Show(true);
}
