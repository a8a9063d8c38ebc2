#include "framework/WindowIcon.h"

namespace fw {

void SetWindowIcons(HWND window, HICON icon) {
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

bool PaintMinimisedIcon(HWND window, HDC dc, HICON icon) {
    if (!::IsIconic(window)) return false;
    ::SendMessageW(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    ::GetClientRect(window, &client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    if (icon) ::DrawIcon(dc, x, y, icon);
    return true;
}

}  // namespace fw
