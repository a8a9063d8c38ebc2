#pragma once
// WinINet requests of the internet update road. Only https addresses are opened, with
// the certificate checked by WinINet, and a request whose final address (after
// redirects) is not https counts as failed: the road runs downloaded code.
#include "framework/Win32.h"

#include <wininet.h>

#include <cstdint>
#include <optional>
#include <string>

// Owner of one WinINet handle (session or request).
class UniqueInternet {
public:
    UniqueInternet() = default;
    explicit UniqueInternet(HINTERNET handle) : handle_(handle) {}
    UniqueInternet(const UniqueInternet&) = delete;
    UniqueInternet& operator=(const UniqueInternet&) = delete;
    UniqueInternet(UniqueInternet&& other) noexcept : handle_(other.release()) {}
    UniqueInternet& operator=(UniqueInternet&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueInternet() { reset(); }

    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HINTERNET release() {
        HINTERNET handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HINTERNET handle = nullptr) {
        if (handle_) ::InternetCloseHandle(handle_);
        handle_ = handle;
    }

private:
    HINTERNET handle_ = nullptr;
};

// "https://" at the start, in any letter case.
bool IsHttpsUrl(const std::wstring& url);
// A session with an empty agent name and the system's proxy settings.
UniqueInternet OpenInternetSession();
// Opens an https address (flags: 0 allows a cached copy, INTERNET_FLAG_RELOAD does not);
// empty when the address or the request's final address is not https, or it fails.
UniqueInternet OpenHttpsUrl(HINTERNET session, const std::wstring& url, DWORD flags);
// The response's Content-Length read as a number; nothing when it is missing.
std::optional<std::uint32_t> ContentLength(HINTERNET request);
