#include "kiosk/screen/CSlideshow.h"

#include <cmath>

namespace screen {

float FadeStep(float level, float target, std::uint32_t dtMs) {
    // About 99 % of the way in 15 s, whatever the timer's real rate.
    const float exponent = static_cast<float>(dtMs) / 1000.0f * 30.0f;
    const float k = 1.0f - static_cast<float>(std::pow(0.99, static_cast<double>(exponent)));
    level = level + k * (target - level);
    if (std::fabs(target - level) < 0.001f) level = target;
    return level;
}

CSlideshow::CSlideshow(ISlideshowHost& host, Loader loader) : host_(host), loader_(std::move(loader)) {
    if (!loader_)
        loader_ = [](int width, int height, const std::wstring& path) {
            return LoadPicture(width, height, path, std::nullopt, true);
        };
}

std::unique_ptr<CBackground> CSlideshow::Load(int width, int height) {
    if (list_.empty()) return nullptr;
    // A newer list may be shorter than the position reached in the old one.
    ++index_;
    if (index_ < 0 || index_ >= static_cast<int>(list_.size())) index_ = 0;
    lastPath_ = list_[static_cast<size_t>(index_)];
    std::unique_ptr<Gdiplus::Bitmap> picture = loader_(width, height, lastPath_);
    if (!picture) return nullptr;
    return std::make_unique<CBackground>(std::move(picture));
}

void CSlideshow::LoadFirstPicture() {
    if (!list_.empty()) background_ = Load(kFirstWidth, kFirstHeight);
}

void CSlideshow::StartTimers() {
    if (list_.size() > 1) host_.SetTimer(kNextTimer, 1);
    else host_.SetTimer(kRedrawTimer, kRedrawMs);
}

void CSlideshow::OnRedraw() {
    host_.SetTimer(kRedrawTimer, kRedrawMs);
    host_.Redraw();
}

void CSlideshow::OnNextPicture() {
    fadeTarget_ = 1.0f;
    fadeLevel_ = 0;
    fadeTick_ = 0;
    if (next_) background_ = std::move(next_);
    int width = kFirstWidth, height = kFirstHeight;
    if (!host_.ScreenSize(width, height)) {
        width = kFirstWidth;
        height = kFirstHeight;
    }
    next_ = Load(width, height);
    nextPath_ = lastPath_;
    host_.SetTimer(kFadeTimer, 1);
    host_.SetTimer(kNextTimer, kTurnMs);
}

void CSlideshow::OnScreenSize(int width, int height) {
    if (!next_ || width <= 0 || height <= 0 || next_->Fits(width, height)) return;
    if (std::unique_ptr<Gdiplus::Bitmap> picture = loader_(width, height, nextPath_))
        next_ = std::make_unique<CBackground>(std::move(picture));
}

void CSlideshow::OnFadeStep() {
    const std::uint32_t now = host_.TickCount();
    if (fadeTick_ == 0) {
        fadeTick_ = now;
        host_.SetTimer(kFadeTimer, 1);
        return;
    }
    const std::uint32_t dt = now - fadeTick_;
    fadeTick_ = now;
    if (fadeLevel_ == fadeTarget_) {
        fadeTick_ = 0;
        background_ = std::move(next_);
        host_.Refresh();
        return;
    }
    fadeLevel_ = FadeStep(fadeLevel_, fadeTarget_, dt);
    host_.Redraw();
    host_.SetTimer(kFadeTimer, 1);
}

bool CSlideshow::TakeList(std::vector<std::wstring>& pending) {
    if (pending.empty()) return false;
    list_.clear();
    list_.insert(list_.end(), pending.begin(), pending.end());
    pending.clear();
    return true;
}

}  // namespace screen
