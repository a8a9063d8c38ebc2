#include "kiosk/screen/KioskScreen.h"

#include "framework/Handles.h"
#include "framework/WindowIcon.h"
#include "kiosk/screen/ScreenLayout.h"

namespace screen {

namespace {

// No lock around a recomposition: the picture is composed off the screen and painting
// only copies it, so nothing flickers. LockWindowUpdate would lock one window for the
// whole system and leave every child, the live video included, without a visible region
// on every fade step; the window's own redraw switch does the same to its children and,
// on a top-level window, clears and sets its visible style, which can disturb a maximise
// that is under way.
void RenderAndInvalidate(HWND window, HWND webcam, CScreenComposer& screen, const ScreenModel& model) {
    PlaceCameraWindow(window, webcam);
    screen.Render(model);
    ::InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

void PlaceCameraWindow(HWND window, HWND webcam) {
    RECT client{};
    if (!::GetClientRect(window, &client) || ::IsRectEmpty(&client)) return;
    if (!webcam || !::IsWindow(webcam)) return;
    const CameraPlace place = CameraSquare(client.bottom - client.top);
    ::MoveWindow(webcam, 0, place.top, place.side, place.side, TRUE);
}

void OnScreenSize(HWND window, HWND webcam, CScreenComposer& screen, const ScreenModel& model, int width, int height) {
    if (width <= 0 || height <= 0) return;
    screen.Resize(width, height);
    RenderAndInvalidate(window, webcam, screen, model);
}

void RefreshScreen(HWND window, HWND webcam, CScreenComposer& screen, const ScreenModel& model, bool updateNow) {
    RenderAndInvalidate(window, webcam, screen, model);
    if (updateNow) ::UpdateWindow(window);
}

void PaintScreen(HWND window, const CScreenComposer& screen, HICON icon) {
    fw::PaintScope paint(window);
    if (fw::PaintMinimisedIcon(window, paint.dc(), icon)) return;
    if (!screen.HasPicture()) return;
    const RECT& r = paint.rect();
    ::BitBlt(paint.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, screen.Dc(), r.left, r.top, SRCCOPY);
}

}  // namespace screen
