#pragma once
// Small owners for Win32 handles: one class per kind of resource, move-only.
#include "framework/ObjectCounts.h"
#include "framework/Win32.h"

#include <utility>

namespace fw {

// Owner of a handle; Traits gives its type, its "no handle" value and how to close it,
// and for the kinds the program counts (framework/ObjectCounts.h) a Count(delta) told of
// every handle taken into an owner and every one leaving it.
template <typename Traits>
class ScopedHandle {
    using H = typename Traits::Type;
    static H Invalid() { return Traits::Invalid(); }
    static constexpr bool kCounted = requires { Traits::Count(LONG{1}); };
    static void Count(H h, LONG delta) {
        if constexpr (kCounted) {
            if (h != Invalid()) Traits::Count(delta);
        }
    }

public:
    ScopedHandle() = default;
    explicit ScopedHandle(H h) : h_(h) { Count(h_, 1); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid())) {}
    ScopedHandle& operator=(ScopedHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, Invalid());  // moved, not taken: counted once already
        }
        return *this;
    }
    ~ScopedHandle() { reset(); }

    H get() const { return h_; }
    bool valid() const { return h_ != Invalid(); }
    explicit operator bool() const { return valid(); }
    H release() {
        Count(h_, -1);
        return std::exchange(h_, Invalid());
    }
    void reset() { reset(Invalid()); }
    void reset(H h) {
        if (h_ != Invalid()) {
            Traits::Close(h_);
            Count(h_, -1);
        }
        h_ = h;
        Count(h_, 1);
    }
    // For out-parameters: frees what is held and hands out the slot (not for counted
    // kinds, whose owner would never see the handle arrive).
    H* put() requires(!kCounted) {
        reset();
        return &h_;
    }

private:
    H h_ = Invalid();
};

namespace detail {
template <typename T, void (*CloseFn)(T), bool MinusOneIsInvalid = false>
struct HandleTraits {
    using Type = T;
    static T Invalid() { return MinusOneIsInvalid ? reinterpret_cast<T>(-1) : T{}; }
    static void Close(T h) { CloseFn(h); }
};
// A GDI kind: its owners are counted.
template <typename T, void (*CloseFn)(T)>
struct GdiTraits : HandleTraits<T, CloseFn> {
    static void Count(LONG delta) { CountGdiObject(delta); }
};
inline void CloseKernel(HANDLE h) { ::CloseHandle(h); }
inline void CloseFind(HANDLE h) { ::FindClose(h); }
inline void CloseKey(HKEY h) { ::RegCloseKey(h); }
inline void CloseLibrary(HMODULE h) { ::FreeLibrary(h); }
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }
inline void DeleteMemDc(HDC h) { ::DeleteDC(h); }
inline void DestroyIconHandle(HICON h) { ::DestroyIcon(h); }
inline void DestroyWindowHandle(HWND h) { ::DestroyWindow(h); }
}  // namespace detail

// Process, thread, event, mutex, mapping handles (NULL when absent).
using UniqueHandle = ScopedHandle<detail::HandleTraits<HANDLE, detail::CloseKernel>>;
// File and device handles from CreateFileW (INVALID_HANDLE_VALUE when absent).
using UniqueFile = ScopedHandle<detail::HandleTraits<HANDLE, detail::CloseKernel, true>>;
using UniqueFind = ScopedHandle<detail::HandleTraits<HANDLE, detail::CloseFind, true>>;
using UniqueKey = ScopedHandle<detail::HandleTraits<HKEY, detail::CloseKey>>;
using UniqueLibrary = ScopedHandle<detail::HandleTraits<HMODULE, detail::CloseLibrary>>;
using UniqueMemDc = ScopedHandle<detail::GdiTraits<HDC, detail::DeleteMemDc>>;
using UniqueIcon = ScopedHandle<detail::HandleTraits<HICON, detail::DestroyIconHandle>>;
// A window the program created without an object of its own (a plain label).
using UniqueWindow = ScopedHandle<detail::HandleTraits<HWND, detail::DestroyWindowHandle>>;

// GDI object (pen, brush, font, bitmap, region) of a known type.
template <typename T>
class ScopedGdiObj : public ScopedHandle<detail::GdiTraits<HGDIOBJ, detail::DeleteGdi>> {
    using Base = ScopedHandle<detail::GdiTraits<HGDIOBJ, detail::DeleteGdi>>;

public:
    ScopedGdiObj() = default;
    explicit ScopedGdiObj(T h) : Base(static_cast<HGDIOBJ>(h)) {}
    T get() const { return static_cast<T>(Base::get()); }
};
using UniqueBitmap = ScopedGdiObj<HBITMAP>;
using UniqueFont = ScopedGdiObj<HFONT>;
using UniqueBrush = ScopedGdiObj<HBRUSH>;
using UniquePen = ScopedGdiObj<HPEN>;

// Window DC from GetDC (the client area) or GetWindowDC (the whole window, frame
// included), released to its window.
class ScopedGetDc {
public:
    explicit ScopedGetDc(HWND wnd, bool wholeWindow = false)
        : wnd_(wnd), dc_(wholeWindow ? ::GetWindowDC(wnd) : ::GetDC(wnd)) {}
    ScopedGetDc(const ScopedGetDc&) = delete;
    ScopedGetDc& operator=(const ScopedGetDc&) = delete;
    ~ScopedGetDc() {
        if (dc_) ::ReleaseDC(wnd_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// Object selected into a DC for a scope, the previous one put back at its end.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;
    ~ScopedSelect() { ::SelectObject(dc_, old_); }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint / EndPaint pair.
class PaintScope {
public:
    explicit PaintScope(HWND wnd) : wnd_(wnd) { dc_ = ::BeginPaint(wnd, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { ::EndPaint(wnd_, &ps_); }
    HDC dc() const { return dc_; }
    const RECT& rect() const { return ps_.rcPaint; }

private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

}  // namespace fw
