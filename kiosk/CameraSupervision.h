#pragma once
// Timer 7: the live picture runs in ModeReadAlco only. While it runs, every tick checks
// that a camera is still there; while it does not, every tick tries to start it.
#include "kiosk/IKioskCamera.h"
#include "kiosk/KioskStates.h"

void SuperviseCamera(ScreenMode activeMode, IKioskCamera& camera, HWND holderWindow);
