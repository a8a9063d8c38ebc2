#pragma once
// The kiosk window's private messages, each defined once; wParam and lParam are 0. The
// background jobs that send them are handed a callback that does it, so they never know
// the window.
#include "framework/Win32.h"

// Tester worker -> kiosk: a lamp query succeeded; the reading is in lastLamp. A notice
// (fw::SendNotice): a lost one is made up for by the next reading a second later.
constexpr UINT WM_ALCO_LAMP = WM_USER + 33;
// Background loader -> kiosk: the pending picture list is complete (possibly empty). A
// notice (fw::SendNotice): the list waits in the job until it is taken.
constexpr UINT WM_BACKGROUNDS_READY = WM_USER + 29;
// Queued-results job -> kiosk: a queued result was saved into its "patient.profile".
// Posted (fw::PostNotice): each one is a line of the work log.
constexpr UINT WM_QUEUED_RESULT_SAVED = WM_USER + 50;
// Site reports -> kiosk: a round of the status file and the alerts ended.
constexpr UINT WM_SITE_ROUND_ENDED = WM_USER + 51;
