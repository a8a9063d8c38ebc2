#pragma once
// The background slideshow: every 15 seconds the next picture of the list fades in over
// the current one. Timer 15 starts the next picture, timer 14 steps the fade, timer 16
// keeps redrawing a screen that has fewer than two pictures. The dialog dispatches its
// timers here (after killing the one that fired); the slideshow re-arms what it needs.
#include "framework/Win32.h"

#include <gdiplus.h>

#include "kiosk/screen/CBackground.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screen {

class ISlideshowHost {
public:
    virtual ~ISlideshowHost() = default;
    virtual void SetTimer(unsigned id, unsigned ms) = 0;
    // Recompose and invalidate (no immediate paint).
    virtual void Redraw() = 0;
    // Recompose and paint at once.
    virtual void Refresh() = 0;
    // The screen picture's size; false before the first size event.
    virtual bool ScreenSize(int& width, int& height) const = 0;
    virtual std::uint32_t TickCount() const = 0;
};

// One step of the fade: eases level towards target by the time dt that passed, and snaps
// to the target once within 0.001 of it.
float FadeStep(float level, float target, std::uint32_t dtMs);

class CSlideshow {
public:
    static constexpr unsigned kFadeTimer = 14;
    static constexpr unsigned kNextTimer = 15;
    static constexpr unsigned kRedrawTimer = 16;
    static constexpr unsigned kTurnMs = 15000;
    static constexpr unsigned kRedrawMs = 100;
    static constexpr int kFirstWidth = 1920;
    static constexpr int kFirstHeight = 1080;

    using Loader = std::function<std::unique_ptr<Gdiplus::Bitmap>(int width, int height, const std::wstring& path)>;

    // loader defaults to LoadPicture(width, height, path, no clear colour, cover).
    explicit CSlideshow(ISlideshowHost& host, Loader loader = {});

    // Dialog initialisation: the first list, its first picture, then timer 15 for two or
    // more pictures, timer 16 otherwise.
    void SetList(std::vector<std::wstring> list) { list_ = std::move(list); }
    void LoadFirstPicture();
    void StartTimers();

    void OnFadeStep();     // timer 14
    void OnNextPicture();  // timer 15
    void OnRedraw();       // timer 16
    // The screen took a new size: a picture fading in that was made for another size is
    // made again for this one (the screen scales it should that fail).
    void OnScreenSize(int width, int height);

    // A new list from the loader: taken when it holds anything (the pending list is then
    // emptied); the position in the list is kept. True when taken.
    bool TakeList(std::vector<std::wstring>& pending);

    const CBackground* Background() const { return background_.get(); }
    const CBackground* Next() const { return next_.get(); }
    float FadeLevel() const { return fadeLevel_; }
    const std::vector<std::wstring>& List() const { return list_; }
    int Index() const { return index_; }
    // The path the last picture (or failed picture) was taken from.
    const std::wstring& LastPath() const { return lastPath_; }

private:
    std::unique_ptr<CBackground> Load(int width, int height);

    ISlideshowHost& host_;
    Loader loader_;
    std::vector<std::wstring> list_;
    int index_ = -1;
    std::wstring lastPath_;
    std::wstring nextPath_;
    std::unique_ptr<CBackground> background_;
    std::unique_ptr<CBackground> next_;
    float fadeLevel_ = 0;
    float fadeTarget_ = 1.0f;
    std::uint32_t fadeTick_ = 0;
};

}  // namespace screen
