#include "framework/CWnd.h"

#include "framework/EscapedException.h"

#include <unordered_map>

namespace fw {
namespace {

// HWND -> object, per thread: windows and their objects live on the thread that made them.
thread_local std::unordered_map<HWND, CWnd*> t_windows;
thread_local CWnd* t_pendingCreation = nullptr;
thread_local HHOOK t_cbtHook = nullptr;

}  // namespace

CWnd::~CWnd() {
    destroying_ = true;
    if (IsWindow()) ::DestroyWindow(hwnd_);
    if (hwnd_) Unsubclass();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    const auto it = t_windows.find(hwnd);
    return it == t_windows.end() ? nullptr : it->second;
}

bool CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                    HWND parent, UINT id) {
    HookNextCreation();
    const bool child = (style & WS_CHILD) != 0;
    HWND hwnd = ::CreateWindowExW(
        exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
        child ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr, ::GetModuleHandleW(nullptr), nullptr);
    UnhookCreation();
    return hwnd != nullptr && hwnd == hwnd_;
}

bool CWnd::DestroyWindow() { return IsWindow() && ::DestroyWindow(hwnd_); }

bool CWnd::SubclassWindow(HWND hwnd) {
    if (hwnd_ || !hwnd || !::IsWindow(hwnd) || FromHandle(hwnd)) return false;
    Subclass(hwnd);
    return true;
}

void CWnd::HookNextCreation() {
    t_pendingCreation = this;
    if (!t_cbtHook) t_cbtHook = ::SetWindowsHookExW(WH_CBT, CbtProc, nullptr, ::GetCurrentThreadId());
}

void CWnd::UnhookCreation() {
    t_pendingCreation = nullptr;
    if (t_cbtHook) ::UnhookWindowsHookEx(t_cbtHook);
    t_cbtHook = nullptr;
}

LRESULT CALLBACK CWnd::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && t_pendingCreation) {
        CWnd* wnd = std::exchange(t_pendingCreation, nullptr);
        try {
            wnd->Subclass(reinterpret_cast<HWND>(wParam));
        } catch (...) {
            EndOnEscapedException();
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CWnd::Subclass(HWND hwnd) {
    hwnd_ = hwnd;
    t_windows[hwnd] = this;
    previous_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
}

void CWnd::Unsubclass() {
    t_windows.erase(hwnd_);
    hwnd_ = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandle(hwnd);
    if (!wnd) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        const LRESULT result = wnd->DefaultFor(msg, wParam, lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->previous_));
        wnd->Unsubclass();
        try {
            wnd->PostNcDestroy();
        } catch (...) {
            EndOnEscapedException();
        }
        return result;
    }
    if (wnd->destroying_) return wnd->DefaultFor(msg, wParam, lParam);
    const Current saved = wnd->current_;
    wnd->current_ = {msg, wParam, lParam};
    LRESULT result = 0;
    // The system's window code below this frame cannot be unwound through.
    try {
        result = wnd->WindowProc(msg, wParam, lParam);
    } catch (...) {
        EndOnEscapedException();
    }
    wnd->current_ = saved;
    return result;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Dispatch(msg, wParam, lParam, result)) return result;
    return DefaultFor(msg, wParam, lParam);
}

bool CWnd::OnReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const auto it = reflected_.find(msg);
    if (it == reflected_.end()) return false;
    result = it->second(wParam, lParam);
    return true;
}

bool CWnd::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND) {
        if (HWND control = reinterpret_cast<HWND>(lParam)) {
            CWnd* child = FromHandle(control);
            if (child && child != this && child->OnReflected(msg, wParam, lParam, result)) return true;
        }
        auto it = commands_.find({LOWORD(wParam), HIWORD(wParam)});
        if (it == commands_.end()) it = commands_.find({LOWORD(wParam), kAnyCode});
        if (it == commands_.end()) return false;
        it->second();
        result = 0;
        return true;
    }
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        CWnd* child = FromHandle(header->hwndFrom);
        if (child && child != this && child->OnReflected(msg, wParam, lParam, result)) return true;
        const auto it = notifies_.find({static_cast<UINT>(header->idFrom), header->code});
        if (it == notifies_.end()) return false;
        result = it->second(header);
        return true;
    }
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
        if (child && child != this && child->OnReflected(msg, wParam, lParam, result)) return true;
    }
    if (msg == WM_TIMER) {
        const auto it = timers_.find(wParam);
        if (it != timers_.end()) {
            it->second();
            result = 0;
            return true;
        }
    }
    const auto it = messages_.find(msg);
    if (it == messages_.end()) return false;
    result = it->second(wParam, lParam);
    return true;
}

LRESULT CWnd::Default() { return DefaultFor(current_.msg, current_.wParam, current_.lParam); }

LRESULT CWnd::DefaultFor(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (previous_) return ::CallWindowProcW(previous_, hwnd_, msg, wParam, lParam);
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace fw
