#include "framework/GdiplusSession.h"

namespace fw {

bool GdiplusSession::Startup(bool suppressBackgroundThread) {
    if (token_) return true;
    Gdiplus::GdiplusStartupInput input;
    input.SuppressBackgroundThread = suppressBackgroundThread ? TRUE : FALSE;
    if (Gdiplus::GdiplusStartup(&token_, &input, &output_) != Gdiplus::Ok) {
        token_ = 0;
        return false;
    }
    if (suppressBackgroundThread && output_.NotificationHook) {
        if (output_.NotificationHook(&hookToken_) != Gdiplus::Ok) hookToken_ = 0;
    }
    return true;
}

void GdiplusSession::Shutdown() {
    if (!token_) return;
    if (hookToken_ && output_.NotificationUnhook) output_.NotificationUnhook(hookToken_);
    hookToken_ = 0;
    Gdiplus::GdiplusShutdown(token_);
    token_ = 0;
}

}  // namespace fw
