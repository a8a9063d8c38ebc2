// The kiosk screen at 1920 x 1080: one composition drawn with GDI+ alone against ours,
// for the idle screen, a fade step and an employee panel, also the first frame of a new
// state and the first one after a new employee (a 5-megapixel photo, prepared for the
// panel when the employee is found, which is timed on its own); then the window thread's
// busy share with the real timers, composition and painting, idle with one background
// and fading with two.
//   screen_benchmark [--frames N] [--idle-seconds S] [--fade-seconds S]
#include "framework/GdiplusSession.h"
#include "framework/Win32.h"
#include "tools/benchmarks/BenchmarkClock.h"

#include <gdiplus.h>

#include "kiosk/screen/BackgroundLoader.h"
#include "kiosk/screen/CBackground.h"
#include "kiosk/screen/CScreenComposer.h"
#include "kiosk/screen/CSlideshow.h"
#include "kiosk/screen/KioskScreen.h"
#include "kiosk/screen/ScreenDrawing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace screen;

namespace {

constexpr int W = 1920, H = 1080;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Times {
    double median = 0, worst = 0;
};

// `before` runs untimed ahead of each timed `frame`.
Times Measure(int frames, const std::function<void(int)>& frame, const std::function<void()>& before = {}) {
    std::vector<double> times;
    if (before) before();
    frame(0);  // warm-up: fonts, caches
    for (int i = 1; i <= frames; ++i) {
        if (before) before();
        const double start = NowMs();
        frame(i);
        times.push_back(NowMs() - start);
    }
    return {Median(times), times.empty() ? 0 : *std::max_element(times.begin(), times.end())};
}

double MedianMs(int frames, const std::function<void(int)>& frame) { return Measure(frames, frame).median; }

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::unique_ptr<Gdiplus::Bitmap> Ramp(int width, int height, int seed,
                                      Gdiplus::PixelFormat format = PixelFormat32bppPARGB) {
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, format);
    Gdiplus::Graphics g(picture.get());
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(width, height),
                                       Gdiplus::Color(255, seed, 80, 160), Gdiplus::Color(255, 20, 200 - seed, 90));
    g.FillRectangle(&brush, 0, 0, width, height);
    return picture;
}

// Two built-in backgrounds at the screen's size, as the slideshow makes them.
std::vector<std::wstring> BuiltInPictures() {
    std::vector<std::wstring> list;
    std::atomic<bool> stop{false};
    LoadBackgroundList(BuiltInBackgroundsPattern(ProgramFolder()), L"", list, stop);
    return list;
}

std::unique_ptr<CBackground> Background(const std::vector<std::wstring>& list, size_t i, int seed) {
    std::unique_ptr<Gdiplus::Bitmap> picture;
    if (i < list.size()) picture = LoadPicture(W, H, list[i], std::nullopt, true);
    if (!picture) picture = Ramp(W, H, seed);
    return std::make_unique<CBackground>(std::move(picture));
}

void CompareCompositions(int frames, const std::vector<std::wstring>& pictures) {
    auto first = Background(pictures, 0, 40);
    auto second = Background(pictures, 1, 140);
    EmployeeInfo employee;
    employee.name = L"Петров Пётр Петрович";
    employee.employeeId = L"004217";
    // A portrait of 5 megapixels, in the format the lookup loads photos into.
    employee.photo = Ramp(1944, 2592, 90, PixelFormat32bppARGB);

    ScreenModel idle;
    idle.state = StateIdle;
    idle.messages = {L"ПРИЛОЖИТЕ КАРТУ\nК СЧИТЫВАТЕЛЮ", L"ДОПУЩЕН К РАБОТЕ", L"НЕ ДОПУЩЕН К РАБОТЕ"};
    idle.employee = &employee;
    idle.background = first.get();
    ScreenModel fade = idle;
    fade.next = second.get();
    ScreenModel panel = idle;
    panel.state = StateResultGood;

    struct Case {
        const char* name;
        ScreenModel model;
        bool fading;
        TerminalState otherState;  // a state of the same kind, to change to
    };
    const Case cases[] = {{"idle screen", idle, false, StateUserSearch},
                          {"fade step", fade, true, StateUserSearch},
                          {"employee panel", panel, false, StateReadAlco}};

    Gdiplus::Bitmap picture(W, H, PixelFormat32bppPARGB);
    CScreenComposer composer;
    composer.Resize(W, H);
    std::printf("Composition of one 1920x1080 frame, median of %d (ms; worst of them in brackets):\n", frames);
    std::printf("  %-16s %10s %10s %8s %16s %16s %16s\n", "case", "plain GDI+", "ours", "ratio", "new state",
                "photo prepared", "new employee");
    for (const Case& c : cases) {
        ScreenModel model = c.model;
        auto step = [&](int i) { model.fadeLevel = c.fading ? 0.05f + 0.9f * static_cast<float>(i % 20) / 20 : 0; };
        const double plain = MedianMs(frames, [&](int i) {
            step(i);
            ScreenFonts fonts;
            RenderScreenPlain(picture, model, fonts);
        });
        // The state's layer stays; every frame is composed again.
        const double ours = MedianMs(frames, [&](int i) {
            step(i);
            composer.ForgetFrame();
            composer.Render(model);
        });
        // The first frame of another state: its layer is drawn too.
        const Times newState = Measure(frames, [&](int i) {
            step(i);
            model.state = i % 2 ? c.otherState : c.model.state;
            composer.Render(model);
        });
        model.state = c.model.state;
        // A new lookup: the photo is prepared when the employee is found (on the window
        // thread, before the first frame), then the first frame draws the layer again.
        const Times prepared = Measure(frames, [&](int) { composer.PreparePhoto(employee); });
        const Times newEmployee = Measure(
            frames,
            [&](int i) {
                step(i);
                composer.Render(model);
            },
            [&] { composer.PreparePhoto(employee); });
        std::printf("  %-16s %10.1f %10.1f %7.1fx %7.1f (%6.1f) %7.1f (%6.1f) %7.1f (%6.1f)\n", c.name, plain, ours,
                    ours > 0 ? plain / ours : 0, newState.median, newState.worst, prepared.median, prepared.worst,
                    newEmployee.median, newEmployee.worst);
    }
    std::fflush(stdout);
}

// A kiosk-like window: the real slideshow on real timers, the real composition and paint.
class BusyWindow : public ISlideshowHost {
public:
    BusyWindow(const std::vector<std::wstring>& list, bool composeEveryFrame)
        : show_(*this), composeEveryFrame_(composeEveryFrame) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &BusyWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"EbxScreenBenchmark";
        ::RegisterClassW(&wc);
        current_ = this;
        window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"screen benchmark", WS_POPUP, 0, 0, W, H,
                                    nullptr, nullptr, wc.hInstance, nullptr);
        ::ShowWindow(window_, SW_SHOW);
        model_.state = StateIdle;
        model_.messages.idle = L"ПРИЛОЖИТЕ КАРТУ\nК СЧИТЫВАТЕЛЮ";
        show_.SetList(list);
        show_.LoadFirstPicture();
        Sync();
        OnScreenSize(window_, nullptr, composer_, model_, W, H);
        ::UpdateWindow(window_);
    }
    ~BusyWindow() {
        ::DestroyWindow(window_);
        current_ = nullptr;
    }

    struct Result {
        double share = 0, busyMs = 0, wallMs = 0;
        int timers = 0, paints = 0, composed = 0;
    };

    Result Run(double seconds) {
        Result r;
        result_ = &r;
        show_.StartTimers();
        const double start = NowMs();
        const double end = start + seconds * 1000;
        for (double now = start; now < end; now = NowMs()) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now) + 1, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        r.wallMs = NowMs() - start;
        r.share = r.busyMs / r.wallMs;
        result_ = nullptr;
        for (unsigned id : {CSlideshow::kFadeTimer, CSlideshow::kNextTimer, CSlideshow::kRedrawTimer})
            ::KillTimer(window_, id);
        return r;
    }

    bool Painted() const { return painted_; }

    // ISlideshowHost
    void SetTimer(unsigned id, unsigned ms) override { ::SetTimer(window_, id, ms, nullptr); }
    void Redraw() override { Refresh(false); }
    void Refresh() override { Refresh(true); }
    bool ScreenSize(int& width, int& height) const override {
        if (!composer_.HasPicture()) return false;
        width = composer_.Width();
        height = composer_.Height();
        return true;
    }
    std::uint32_t TickCount() const override { return ::GetTickCount(); }

private:
    void Sync() {
        model_.background = show_.Background();
        model_.next = show_.Next();
        model_.fadeLevel = show_.FadeLevel();
    }
    void Refresh(bool updateNow) {
        Sync();
        if (composeEveryFrame_) composer_.ForgetFrame();
        RefreshScreen(window_, nullptr, composer_, model_, updateNow);
        if (result_ && composer_.LastRenderComposed()) ++result_->composed;
    }

    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
            case WM_TIMER:
                ::KillTimer(window_, wParam);
                if (result_) ++result_->timers;
                if (wParam == CSlideshow::kFadeTimer) show_.OnFadeStep();
                if (wParam == CSlideshow::kNextTimer) show_.OnNextPicture();
                if (wParam == CSlideshow::kRedrawTimer) show_.OnRedraw();
                return 0;
            case WM_PAINT:
                PaintScreen(window_, composer_, nullptr);
                painted_ = true;
                if (result_) ++result_->paints;
                return 0;
            case WM_ERASEBKGND: return 1;
        }
        return ::DefWindowProcW(window_, msg, wParam, lParam);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        BusyWindow* self = current_;
        if (!self || !self->window_) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        // Time spent in the window's handlers, counted once for nested messages.
        const bool outermost = self->depth_++ == 0;
        const double start = outermost ? NowMs() : 0;
        const LRESULT result = self->Handle(msg, wParam, lParam);
        if (outermost && self->result_) self->result_->busyMs += NowMs() - start;
        --self->depth_;
        return result;
    }

    static inline BusyWindow* current_ = nullptr;
    HWND window_ = nullptr;
    CSlideshow show_;
    CScreenComposer composer_;
    ScreenModel model_;
    Result* result_ = nullptr;
    int depth_ = 0;
    bool painted_ = false;
    bool composeEveryFrame_ = false;
};

void MeasureBusyShare(double idleSeconds, double fadeSeconds, const std::vector<std::wstring>& pictures) {
    std::vector<std::wstring> one(pictures.begin(), pictures.begin() + std::min<size_t>(1, pictures.size()));
    std::vector<std::wstring> two(pictures.begin(), pictures.begin() + std::min<size_t>(2, pictures.size()));
    std::printf("Window thread busy share (timers, composition, painting of a 1920x1080 window):\n");
    struct Run {
        const char* name;
        std::vector<std::wstring> list;
        double seconds;
        bool composeEveryFrame;
    };
    // The composition skips frames identical to the last one (the fade moves by less than
    // a level); the last run composes every tick anyway, to show the cost without that.
    for (const Run& run :
         {Run{"idle, one background", one, idleSeconds, false}, Run{"fading, two backgrounds", two, fadeSeconds, false},
          Run{"fading, every tick composed", two, fadeSeconds, true}}) {
        BusyWindow window(run.list, run.composeEveryFrame);
        const BusyWindow::Result r = window.Run(run.seconds);
        std::printf("  %-28s %5.1f %%  (%.0f of %.0f ms busy; %d timer ticks, %d frames composed, %d paints%s)\n",
                    run.name, r.share * 100, r.busyMs, r.wallMs, r.timers, r.composed, r.paints,
                    window.Painted() ? "" : "; the window was never painted: no display?");
        std::fflush(stdout);
    }
}

double Argument(int argc, wchar_t** argv, const wchar_t* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == name) return std::wcstod(argv[i + 1], nullptr);
    return fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    fw::GdiplusSession gdiplus;
    if (!gdiplus.Startup(false)) {
        std::printf("GDI+ did not start\n");
        return 1;
    }
    const int frames = static_cast<int>(Argument(argc, argv, L"--frames", 15));
    const double idleSeconds = Argument(argc, argv, L"--idle-seconds", 10);
    const double fadeSeconds = Argument(argc, argv, L"--fade-seconds", 16);
    const std::vector<std::wstring> pictures = BuiltInPictures();
    std::printf("Built-in backgrounds found: %zu\n", pictures.size());
    CompareCompositions(std::max(1, frames), pictures);
    MeasureBusyShare(idleSeconds, fadeSeconds, pictures);
    return 0;
}
