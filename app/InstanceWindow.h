#pragma once
// The running copy's main window, in memory shared by every process of this program
// file, so that a second copy can bring the first one to the front.
#include "framework/Win32.h"

HWND GetInstanceWindow();
void SetInstanceWindow(HWND window);
