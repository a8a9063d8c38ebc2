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
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : process_.TopWindows()) {
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) continue;
                if (fw::GetWindowTextString(window).rfind(captionStart, 0) == 0) found = window;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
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
