// The framework's own promises: Windows printf rules, OLE dates, windows bound before
// their first message, message-map routing, timers a handler makes one-shot, a modal
// dialog that stays hidden, no handler reached once the object is being destroyed,
// controls bound after their creation with their colour messages reflected, scroll steps.
#include "framework/CDialog.h"
#include "framework/CEdit.h"
#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "framework/ScrollSteps.h"
#include "framework/WideFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

// A control made without an object (as a dialog template makes it), bound afterwards.
class ColouredEdit : public fw::CEdit {
public:
    explicit ColouredEdit(HBRUSH brush) {
        OnReflect(WM_CTLCOLOREDIT, [brush](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(brush); });
        OnMessage(WM_CHAR, [this](WPARAM, LPARAM) -> LRESULT {
            ++chars;
            return Default();
        });
    }
    int chars = 0;
};

TEST(Window, BindsAnExistingControlAndReflectsItsColourMessage) {
    fw::CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 100, 50}, nullptr, 0));
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 80, 20, parent.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(9), ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    const fw::UniqueBrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
    ColouredEdit bound(brush.get());
    ASSERT_TRUE(bound.SubclassWindow(edit));
    EXPECT_EQ(fw::CWnd::FromHandle(edit), &bound);
    EXPECT_FALSE(ColouredEdit(brush.get()).SubclassWindow(edit)) << "one object per window";

    ::SendMessageW(edit, WM_CHAR, L'x', 0);
    EXPECT_EQ(bound.chars, 1);
    EXPECT_EQ(bound.GetText(), L"x") << "the control's own procedure still runs";
    const fw::ScopedGetDc dc(edit);
    EXPECT_EQ(::SendMessageW(parent.GetSafeHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.get()),
                             reinterpret_cast<LPARAM>(edit)),
              reinterpret_cast<LRESULT>(brush.get()));
    // A control without a binding for it gets the parent's default answer.
    EXPECT_NE(::SendMessageW(parent.GetSafeHwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                             reinterpret_cast<LPARAM>(edit)),
              reinterpret_cast<LRESULT>(brush.get()));
}

TEST(ScrollSteps, ClampsEveryStepAndIgnoresAShortRange) {
    const std::optional<int> none;
    const struct {
        int limit, position;
        bool wheel;
        int code;   // scroll code, or wheel delta
        int track;  // thumb position
        std::optional<int> expected;
    } cases[] = {
        {30, 0, false, SB_LINEDOWN, 0, 10},
        {30, 0, false, SB_LINEUP, 0, 0},
        {30, 25, false, SB_LINEDOWN, 0, 30},
        {30, 10, false, SB_PAGEDOWN, 0, 30},
        {200, 10, false, SB_PAGEDOWN, 0, 70},
        {200, 70, false, SB_PAGEUP, 0, 10},
        {30, 0, false, SB_THUMBTRACK, 17, 17},
        {30, 0, false, SB_THUMBTRACK, 99, 30},
        {30, 5, false, SB_THUMBPOSITION, 9, none},
        {30, 5, false, SB_TOP, 0, none},
        {30, 5, false, SB_ENDSCROLL, 0, none},
        {30, 5, true, -120, 0, 15},
        {30, 5, true, -1, 0, 15},
        {30, 5, true, 480, 0, 0},
        {30, 25, true, -360, 0, 30},
        {30, 5, true, 0, 0, none},
        {2, 0, false, SB_LINEDOWN, 0, 2},
        {1, 0, false, SB_LINEDOWN, 0, none},
        {1, 0, true, -120, 0, none},
        {0, 0, false, SB_THUMBTRACK, 0, none},
    };
    for (const auto& c : cases) {
        fw::CScrollSteps steps(c.limit, 10, 60, 10, 2);
        steps.SetPosition(c.position);
        const std::optional<int> got = c.wheel ? steps.ForWheel(c.code) : steps.ForScrollCode(c.code, c.track);
        EXPECT_EQ(got, c.expected) << c.limit << " " << c.position << " " << c.wheel << " " << c.code;
    }
}

}  // namespace
