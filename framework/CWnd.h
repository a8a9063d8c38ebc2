#pragma once
// A window object bound to one HWND: messages, commands, notifications and timers
// are bound to member functions in tables filled by the derived class's constructor.
//
// Destruction rule: a class whose handlers must see the window's last messages (a
// WM_DESTROY handler that frees what the window holds) destroys its window in its own
// destructor, while its members are still alive. Once ~CWnd has begun the derived parts
// are gone: a window still open then gets only its default processing, no handler runs.
#include "framework/Win32.h"

#include <functional>
#include <map>
#include <utility>

namespace fw {

class CWnd {
public:
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    using CommandHandler = std::function<void()>;
    using NotifyHandler = std::function<LRESULT(NMHDR*)>;
    using TimerHandler = std::function<void()>;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return hwnd_; }
    bool IsWindow() const { return hwnd_ && ::IsWindow(hwnd_); }
    static CWnd* FromHandle(HWND hwnd);

    // Creates a window of a registered class; the object sees WM_NCCREATE and WM_CREATE.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& rect,
                  HWND parent, UINT id);
    bool DestroyWindow();
    // Binds this object to a window that exists already (a control that a dialog template
    // created); from now on its messages pass through the object's maps first.
    bool SubclassWindow(HWND hwnd);

    // Plain window timers: they fire until killed. A one-shot timer is a handler that
    // kills its timer first and re-arms it when it should run again.
    bool SetTimer(UINT_PTR id, UINT ms) const { return ::SetTimer(hwnd_, id, ms, nullptr) != 0; }
    void KillTimer(UINT_PTR id) const { ::KillTimer(hwnd_, id); }

    HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }

protected:
    // Message-map bindings; a later binding of the same key replaces the earlier one.
    void OnMessage(UINT msg, MessageHandler handler) { messages_[msg] = std::move(handler); }
    void OnCommand(UINT id, CommandHandler handler) { commands_[{id, kAnyCode}] = std::move(handler); }
    void OnCommand(UINT id, UINT code, CommandHandler handler) { commands_[{id, code}] = std::move(handler); }
    void OnNotify(UINT id, UINT code, NotifyHandler handler) { notifies_[{id, code}] = std::move(handler); }
    void OnTimer(UINT_PTR id, TimerHandler handler) { timers_[id] = std::move(handler); }
    // A message the parent reflects to this control (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...).
    void OnReflect(UINT msg, MessageHandler handler) { reflected_[msg] = std::move(handler); }

    // The default processing of the message being handled (the window's previous procedure).
    LRESULT Default();
    LRESULT DefaultFor(UINT msg, WPARAM wParam, LPARAM lParam);

    // Everything arrives here first; overriding is for routing, handlers belong in the maps.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // A control's own object sees its WM_COMMAND / WM_NOTIFY / WM_CTLCOLOR... first
    // (reflection); the default looks the message up among the OnReflect bindings.
    virtual bool OnReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Called after the last message (WM_NCDESTROY), the HWND is gone.
    virtual void PostNcDestroy() {}

    // Binds this object to a window being created on this thread (CBT hook): the next
    // window created on the thread is subclassed before it receives WM_NCCREATE.
    void HookNextCreation();
    static void UnhookCreation();

private:
    static constexpr UINT kAnyCode = 0xFFFFFFFFu;
    struct Current {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void Subclass(HWND hwnd);
    void Unsubclass();
    bool Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    HWND hwnd_ = nullptr;
    WNDPROC previous_ = nullptr;
    bool destroying_ = false;  // ~CWnd has begun: no handler may run any more
    Current current_{};
    std::map<UINT, MessageHandler> messages_;
    std::map<std::pair<UINT, UINT>, CommandHandler> commands_;
    std::map<std::pair<UINT, UINT>, NotifyHandler> notifies_;
    std::map<UINT_PTR, TimerHandler> timers_;
    std::map<UINT, MessageHandler> reflected_;
};

}  // namespace fw
