#pragma once
// Small owners for Win32 handles: one class per kind of resource, move-only.
#include "framework/Win32.h"

#include <utility>

namespace fw {

// Owner of a handle closed by a free function; Invalid is the "no handle" value.
template <typename H, auto Close, H Invalid>
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(H h) : h_(h) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
    ScopedHandle& operator=(ScopedHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Invalid));
        return *this;
    }
    ~ScopedHandle() { reset(); }

    H get() const { return h_; }
    bool valid() const { return h_ != Invalid; }
    explicit operator bool() const { return valid(); }
    H release() { return std::exchange(h_, Invalid); }
    void reset(H h = Invalid) {
        if (h_ != Invalid) Close(h_);
        h_ = h;
    }
    // For out-parameters: frees what is held and hands out the slot.
    H* put() {
        reset();
        return &h_;
    }

private:
    H h_ = Invalid;
};

namespace detail {
inline void CloseKernel(HANDLE h) { ::CloseHandle(h); }
inline void CloseFind(HANDLE h) { ::FindClose(h); }
inline void CloseKey(HKEY h) { ::RegCloseKey(h); }
inline void FreeModule(HMODULE h) { ::FreeLibrary(h); }
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }
inline void DeleteMemDc(HDC h) { ::DeleteDC(h); }
inline void DestroyIconHandle(HICON h) { ::DestroyIcon(h); }
}  // namespace detail

// Process, thread, event, mutex, mapping handles (NULL when absent).
using UniqueHandle = ScopedHandle<HANDLE, detail::CloseKernel, nullptr>;
// File and device handles from CreateFileW (INVALID_HANDLE_VALUE when absent).
using UniqueFile = ScopedHandle<HANDLE, detail::CloseKernel, INVALID_HANDLE_VALUE>;
using UniqueFind = ScopedHandle<HANDLE, detail::CloseFind, INVALID_HANDLE_VALUE>;
using UniqueKey = ScopedHandle<HKEY, detail::CloseKey, nullptr>;
using UniqueLibrary = ScopedHandle<HMODULE, detail::FreeModule, nullptr>;
using UniqueMemDc = ScopedHandle<HDC, detail::DeleteMemDc, nullptr>;
using UniqueIcon = ScopedHandle<HICON, detail::DestroyIconHandle, nullptr>;

// GDI object (pen, brush, font, bitmap, region) of a known type.
template <typename T>
class ScopedGdiObj : public ScopedHandle<HGDIOBJ, detail::DeleteGdi, nullptr> {
public:
    using ScopedHandle::ScopedHandle;
    explicit ScopedGdiObj(T h) : ScopedHandle(static_cast<HGDIOBJ>(h)) {}
    T get() const { return static_cast<T>(ScopedHandle::get()); }
};
using UniqueBitmap = ScopedGdiObj<HBITMAP>;
using UniqueFont = ScopedGdiObj<HFONT>;
using UniqueBrush = ScopedGdiObj<HBRUSH>;

// Window DC from GetDC, released to its window.
class ScopedGetDc {
public:
    explicit ScopedGetDc(HWND wnd) : wnd_(wnd), dc_(::GetDC(wnd)) {}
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
