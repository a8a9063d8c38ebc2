#include "tests/support/DialogDriver.h"

#include "framework/Controls.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/TestHelpers.h"

namespace testing_support {
namespace {

constexpr DWORD kAnswerMs = 10000;

bool SendWaiting(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

// A control a user can reach: shown and enabled, in a window that no modal window of its
// own has disabled.
HWND EnabledControl(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (!control || !::IsWindowEnabled(control) || !::IsWindowVisible(control)) return nullptr;
    return ::IsWindowEnabled(::GetAncestor(control, GA_ROOT)) ? control : nullptr;
}

}  // namespace

HWND DialogDriver::WaitForDialog(const std::wstring& captionStart, DWORD timeoutMs) const {
    return process_.WaitForVisibleWindow(L"#32770", captionStart, timeoutMs);
}

HWND DialogDriver::PageOf(HWND dialog) { return ::FindWindowExW(dialog, nullptr, L"#32770", nullptr); }

bool DialogDriver::Type(HWND dialog, int id, const std::wstring& text) {
    HWND edit = EnabledControl(dialog, id);
    return edit && SendWaiting(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool DialogDriver::Click(HWND dialog, int id) {
    HWND control = EnabledControl(dialog, id);
    return control && SendWaiting(control, BM_CLICK, 0, 0);
}

bool DialogDriver::ClickLater(HWND dialog, int id) {
    HWND control = EnabledControl(dialog, id);
    return control && ::PostMessageW(control, BM_CLICK, 0, 0);
}

bool DialogDriver::IsChecked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &state);
    return state == BST_CHECKED;
}

bool DialogDriver::IsEnabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

std::wstring DialogDriver::Text(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (!control) return {};
    wchar_t buffer[4096] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(control, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, kAnswerMs,
                          &length);
    return std::wstring(buffer, length);
}

namespace {

HWND ThreadFocus(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Posts to the window that has the focus in the dialog's thread. That window may be gone by
// the time the message is posted (the program destroyed a transient window or replaced a
// control meanwhile): then the focus is looked up again, as the system would queue the
// input to whatever has the focus now.
bool PostToFocus(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool posted = false;
    WaitUntil(
        [&] {
            HWND focus = DialogDriver::Focus(dialog);
            if (!focus) return true;
            posted = ::PostMessageW(focus, msg, wParam, lParam) != FALSE;
            return posted || ::IsWindow(focus);
        },
        kAnswerMs);
    return posted;
}

}  // namespace

// Tests share one desktop: another test's window may have taken the activation, and with it
// the focus of the dialog's thread. A user would click the dialog back to the front; its
// dialog code then gives the focus back to the control that had it.
HWND DialogDriver::Focus(HWND dialog) {
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    if (HWND focus = ThreadFocus(thread)) return focus;
    ::SetForegroundWindow(::GetAncestor(dialog, GA_ROOT));
    HWND focus = nullptr;
    WaitUntil([&] { return (focus = ThreadFocus(thread)) != nullptr; }, kAnswerMs);
    return focus;
}

bool DialogDriver::PressKey(HWND dialog, UINT virtualKey) {
    const UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    return PostToFocus(dialog, WM_KEYDOWN, virtualKey, down) && PostToFocus(dialog, WM_KEYUP, virtualKey, up);
}

bool DialogDriver::TypeChars(HWND dialog, const std::wstring& text) {
    for (const wchar_t c : text) {
        if (!PostToFocus(dialog, WM_CHAR, c, 1)) return false;
    }
    return true;
}

bool DialogDriver::TurnWheel(HWND dialog, int delta) {
    HWND focus = Focus(dialog);
    if (!focus) return false;
    RECT rect{};
    ::GetWindowRect(focus, &rect);
    const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return ::PostMessageW(focus, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), point) != FALSE;
}

bool DialogDriver::ClickInto(HWND control) {
    RECT client{};
    if (!control || !::GetClientRect(control, &client)) return false;
    const LPARAM point = MAKELPARAM(4, (client.top + client.bottom) / 2);
    return ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, point) &&
           ::PostMessageW(control, WM_LBUTTONUP, 0, point);
}

bool DialogDriver::UseScrollBar(HWND window, int code, int trackPosition) {
    return ::PostMessageW(window, WM_VSCROLL, MAKEWPARAM(code, trackPosition), 0) != FALSE;
}

std::pair<DWORD, DWORD> DialogDriver::Selection(HWND edit) {
    DWORD_PTR packed = 0;
    ::SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &packed);
    return {LOWORD(packed), HIWORD(packed)};
}

std::wstring ProfileValue(const std::wstring& path, const std::wstring& key) {
    CKVTKeyFile file;
    std::wstring value;
    return file.ReadValue(key, value, path) ? value : L"<missing>";
}

bool IsScrambledProfile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    return bytes.size() >= 2 && bytes[0] == '\x5E' && bytes[1] == '\0';
}

}  // namespace testing_support
