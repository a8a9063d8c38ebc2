// Demo helper for Wine without a window manager: Wine undoes the maximise that the
// kiosk makes while its dialog initialises (Windows keeps it), so this maximises the
// kiosk's window again whenever it is not. Ends when the kiosk has gone.
// Usage: KeepMaximized.exe <window title>
#include "framework/Win32.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    bool seen = false;
    for (int idle = 0; idle < 600; ++idle) {  // up to a minute without the window
        HWND window = ::FindWindowW(L"#32770", argv[1]);
        if (window && ::IsWindowVisible(window)) {
            seen = true;
            idle = 0;
            if (!::IsZoomed(window)) ::ShowWindowAsync(window, SW_SHOWMAXIMIZED);
        } else if (seen && !window) {
            return 0;
        }
        ::Sleep(100);
    }
    return 0;
}
