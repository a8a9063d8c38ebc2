#pragma once
// The application icon of a dialog: set as its large and small icon, and drawn centred
// in the client area while the window is minimised (the standard way).
#include "framework/Win32.h"

namespace fw {

void SetWindowIcons(HWND window, HICON icon);
// Inside WM_PAINT: when the window is minimised, erases the icon's background, draws
// the icon and returns true; false (nothing drawn) otherwise.
bool PaintMinimisedIcon(HWND window, HDC dc, HICON icon);

}  // namespace fw
