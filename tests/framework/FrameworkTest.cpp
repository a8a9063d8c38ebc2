// The framework's own promises: Windows printf rules, OLE dates, windows bound before
// their first message, message-map routing, timers a handler makes one-shot, a modal
// dialog that stays hidden, and no handler reached once the object is being destroyed.
#include "framework/CDialog.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(WideFormat, FollowsTheWindowsRuntimeRules) {
    EXPECT_EQ(fw::Format(L"%s:\t%s\r\n", L"время", L"текст"), L"время:\tтекст\r\n");
    EXPECT_EQ(fw::Format(L"%.16I64X", 0x12128707ull), L"0000000012128707");
    EXPECT_EQ(fw::Format(L"%.3u,%.5u", 7u, 42u), L"007,00042");
    EXPECT_EQ(fw::Format(L"%.0f", 1.0), L"1");
    EXPECT_EQ(fw::FormatA("%s=%d", "GETLAMP", 3), "GETLAMP=3");
    const std::wstring longText(5000, L'x');
    EXPECT_EQ(fw::Format(L"[%s]", longText.c_str()).size(), 5002u);  // grows past the first buffer
}

TEST(OleDate, ConvertsBothWaysToTheMillisecond) {
    struct Case {
        SYSTEMTIME time;
        double date;
    };
    const Case cases[] = {
        {{1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
        {{2026, 6, 1, 1, 8, 0, 0, 0}, 46174.0 + 8.0 / 24.0},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 36585.0 + 86399999.0 / fw::kMsPerDay},
        {{1601, 1, 1, 1, 0, 0, 0, 0}, -109205.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(fw::OleDateFromSystemTime(c.time), c.date);
        SYSTEMTIME back{};
        ASSERT_TRUE(fw::SystemTimeFromOleDate(c.date, back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
    SYSTEMTIME unused{};
    EXPECT_FALSE(fw::SystemTimeFromOleDate(-109206.0, unused));  // 31 December 1600
}

class Probe : public fw::CWnd {
public:
    Probe() {
        OnMessage(WM_NCCREATE, [this](WPARAM, LPARAM) {
            seen.push_back(WM_NCCREATE);
            return Default();
        });
        OnMessage(WM_CREATE, [this](WPARAM, LPARAM) {
            seen.push_back(WM_CREATE);
            return Default();
        });
        OnCommand(7, [this] { seen.push_back(7); });
        OnTimer(3, [this] {
            KillTimer(3);
            ++ticks;
        });
    }
    std::vector<UINT> seen;
    int ticks = 0;
};

TEST(Window, IsBoundBeforeItsFirstMessagesAndRoutesByTheMap) {
    Probe probe;
    ASSERT_TRUE(probe.CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(probe.seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(fw::CWnd::FromHandle(probe.GetSafeHwnd()), &probe);

    ::SendMessageW(probe.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0);
    EXPECT_EQ(probe.seen.back(), 7u);

    probe.SetTimer(3, 1);
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    MSG msg;
    while (::GetTickCount64() < deadline && probe.ticks == 0) {
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        else ::Sleep(1);
    }
    // One-shot: a handler that kills its timer runs once however long the loop goes on.
    const ULONGLONG settle = ::GetTickCount64() + 100;
    while (::GetTickCount64() < settle) {
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        else ::Sleep(1);
    }
    EXPECT_EQ(probe.ticks, 1);

    HWND hwnd = probe.GetSafeHwnd();
    probe.DestroyWindow();
    EXPECT_EQ(fw::CWnd::FromHandle(hwnd), nullptr);
    EXPECT_EQ(probe.GetSafeHwnd(), nullptr);
}

// Template 100 of the test's resources is visible (WS_VISIBLE).
class HiddenModal : public fw::CDialog {
public:
    HiddenModal() : CDialog(100) {
        KeepHidden(true);
        OnMessage(WM_CREATE, [this](WPARAM, LPARAM) {
            sawCreate = true;
            return Default();
        });
        OnTimer(1, [this] {
            KillTimer(1);
            visibleWhileModal = ::IsWindowVisible(GetSafeHwnd()) != FALSE;
            modalWhileRunning = IsModal();
            EndDialog(42);
        });
    }
    bool sawCreate = false;
    bool visibleWhileModal = true;
    bool modalWhileRunning = false;

protected:
    BOOL OnInitDialog() override {
        SetTimer(1, 300);  // long after the modal loop first went idle and would have shown it
        return TRUE;
    }
};

TEST(Dialog, ModalDialogKeptHiddenIsNeverShownAndSeesWmCreate) {
    HiddenModal dialog;
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(dialog.sawCreate);
    EXPECT_FALSE(dialog.visibleWhileModal);
    EXPECT_TRUE(dialog.modalWhileRunning);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(dialog.IsWindow());
}

// A handler bound by a derived class captures the derived object: once the base's
// destructor runs, the window it still destroys must not reach that handler.
class DestroyRecorder : public fw::CWnd {
public:
    explicit DestroyRecorder(int& destroyHandled) {
        OnMessage(WM_DESTROY, [&destroyHandled](WPARAM, LPARAM) -> LRESULT {
            ++destroyHandled;
            return 0;
        });
    }
};

TEST(Window, AWindowLeftOpenIsDestroyedWithoutItsHandlersWhenTheObjectGoes) {
    int destroyHandled = 0;
    auto window = std::make_unique<DestroyRecorder>(destroyHandled);
    ASSERT_TRUE(window->CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    const HWND hwnd = window->GetSafeHwnd();
    window.reset();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(destroyHandled, 0);
    EXPECT_EQ(fw::CWnd::FromHandle(hwnd), nullptr);
}

}  // namespace
