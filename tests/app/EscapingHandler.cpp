// A window whose handler throws, with the terminal's work log as the framework's hook:
//   EscapingHandler.exe <log file> message|dialog
// "message": a posted message's handler throws std::system_error (as starting a job
// thread can); "dialog": a modal dialog's initialisation throws std::runtime_error.
// Returns 0 only if the exception came back out of the system's window code.
#include "app/EventLog.h"
#include "framework/CDialog.h"
#include "framework/EscapedException.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace {

constexpr UINT kThrowMessage = WM_APP + 1;
constexpr UINT kTestDialog = 100;  // tests/framework/FrameworkTest.rc

class ThrowingWindow : public fw::CWnd {
public:
    ThrowingWindow() {
        OnMessage(kThrowMessage, [](WPARAM, LPARAM) -> LRESULT {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread start");
        });
    }
};

class ThrowingDialog : public fw::CDialog {
public:
    ThrowingDialog() : CDialog(kTestDialog) {}
    BOOL OnInitDialog() override { throw std::runtime_error("dialog init"); }
};

int RunMessage() {
    ThrowingWindow window;
    if (!window.CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0)) return 2;
    ::PostMessageW(window.GetSafeHwnd(), kThrowMessage, 0, 0);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    OpenLog(argv[1]);
    fw::SetEscapedExceptionHook(&LogEscapedException);
    const std::wstring what = argv[2];
    try {
        if (what == L"message") return RunMessage();
        if (what == L"dialog") {
            ThrowingDialog dialog;
            dialog.DoModal(nullptr);
            return 0;
        }
    } catch (...) {
        return 0;  // unwound through the system
    }
    return 2;
}
