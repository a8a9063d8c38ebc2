#pragma once
// The setup dialog's private messages; wParam and lParam are 0.
#include "framework/Win32.h"

// Update-check thread -> setup dialog: a newer version was found. Sent with a plain
// SendMessageW, without a time-out: the handler may wait for the administrator's answer.
constexpr UINT WM_UPDATE_FOUND = WM_USER + 43;
// Setup dialog -> itself, posted from its initialisation: tell the administrator, once the
// page is shown, that the unreadable settings file was set aside.
constexpr UINT WM_SETTINGS_SET_ASIDE = WM_USER + 44;
