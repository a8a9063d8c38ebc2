#pragma once
// The terminal's private window messages, each defined once. Background work tells a
// window about its progress with them (sent with fw::SendNotice, wParam and lParam 0).
#include "framework/Win32.h"

// Tester worker -> kiosk: a lamp query succeeded; the reading is in lastLamp.
constexpr UINT WM_ALCO_LAMP = WM_USER + 33;
// Background loader -> kiosk: the pending picture list is complete (possibly empty).
constexpr UINT WM_BACKGROUNDS_READY = WM_USER + 29;
// Update-check thread -> setup dialog: a newer version was found.
constexpr UINT WM_UPDATE_FOUND = WM_USER + 43;
// Queued-results job -> kiosk: a queued result was saved into its "patient.profile".
constexpr UINT WM_QUEUED_RESULT_SAVED = WM_USER + 50;
// Site reports -> kiosk: a round of the status file and the alerts ended.
constexpr UINT WM_SITE_ROUND_ENDED = WM_USER + 51;
