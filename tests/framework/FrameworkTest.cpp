// The framework's own promises: Windows printf rules, windows bound before their first
// message, message-map routing, one-shot timers, and a dialog that stays hidden.
#include "framework/CDialog.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"

#include <gtest/gtest.h>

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

// An in-memory template: the test exe carries no resources of its own.
struct DialogTemplate {
    DLGTEMPLATE header{WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, 100, 50};
    WORD menu = 0, windowClass = 0, title = 0;
};

class HiddenModal : public fw::CDialog {
public:
    HiddenModal() : CDialog(0) {
        KeepHidden(true);
        OnMessage(WM_CREATE, [this](WPARAM, LPARAM) {
            sawCreate = true;
            return Default();
        });
        OnTimer(1, [this] {
            KillTimer(1);
            visibleWhileModal = ::IsWindowVisible(GetSafeHwnd()) != FALSE;
            EndDialog(42);
        });
    }
    INT_PTR RunFromMemory() {
        static const DialogTemplate dialogTemplate;
        HookNextCreation();
        const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &dialogTemplate.header,
                                                         nullptr, &ProcForTest, reinterpret_cast<LPARAM>(this));
        UnhookCreation();
        return result;
    }
    bool sawCreate = false;
    bool visibleWhileModal = true;

protected:
    BOOL OnInitDialog() override {
        SetTimer(1, 300);  // long after the modal loop first went idle and would have shown it
        return TRUE;
    }

private:
    static INT_PTR CALLBACK ProcForTest(HWND, UINT msg, WPARAM, LPARAM lParam) {
        if (msg == WM_INITDIALOG) return reinterpret_cast<HiddenModal*>(lParam)->OnInitDialog();
        return FALSE;
    }
};

TEST(Dialog, ModalDialogKeptHiddenIsNeverShownAndSeesWmCreate) {
    HiddenModal dialog;
    EXPECT_EQ(dialog.RunFromMemory(), 42);
    EXPECT_TRUE(dialog.sawCreate);
    EXPECT_FALSE(dialog.visibleWhileModal);
}

}  // namespace
