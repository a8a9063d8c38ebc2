#pragma once
// The kiosk window's side of the screen: the picture follows the client size, every
// refresh recomposes it (off the screen, so no lock is needed), painting copies only what
// Windows asks for, and the live camera window lies exactly over the employee's photo square.
#include "framework/Win32.h"

#include "kiosk/screen/CScreenComposer.h"
#include "kiosk/screen/ScreenDrawing.h"

namespace screen {

// Moves the webcam window (if there is one) over the photo square of the client area.
void PlaceCameraWindow(HWND window, HWND webcam);

// Size event: a new picture of the client size, then as RefreshScreen(false). An empty
// size (minimised) keeps the old picture.
void OnScreenSize(HWND window, HWND webcam, CScreenComposer& screen, const ScreenModel& model, int width, int height);

// Recomposes the picture and invalidates the whole client area without erasing; updateNow
// paints at once.
void RefreshScreen(HWND window, HWND webcam, CScreenComposer& screen, const ScreenModel& model, bool updateNow);

// Paint: the update rectangle copied from the picture, or the icon while minimised.
void PaintScreen(HWND window, const CScreenComposer& screen, HICON icon);

}  // namespace screen
