#pragma once
// COM and OLE initialisation of a thread, balanced at scope end.
#include "framework/Win32.h"

#include <wrl/client.h>

namespace fw {

using Microsoft::WRL::ComPtr;

// OleInitialize: single-threaded apartment plus OLE (ActiveX hosting, drag and drop, clipboard).
class ScopedOleInit {
public:
    ScopedOleInit() : hr_(::OleInitialize(nullptr)) {}
    ScopedOleInit(const ScopedOleInit&) = delete;
    ScopedOleInit& operator=(const ScopedOleInit&) = delete;
    ~ScopedOleInit() {
        if (SUCCEEDED(hr_)) ::OleUninitialize();
    }
    bool ok() const { return SUCCEEDED(hr_); }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// CoInitializeEx for worker threads (usually COINIT_MULTITHREADED).
class ScopedComInit {
public:
    explicit ScopedComInit(DWORD model = COINIT_MULTITHREADED) : hr_(::CoInitializeEx(nullptr, model)) {}
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;
    ~ScopedComInit() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    bool ok() const { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};

// BSTR owner.
class ScopedBstr {
public:
    ScopedBstr() = default;
    explicit ScopedBstr(const wchar_t* text) : bstr_(::SysAllocString(text)) {}
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    ~ScopedBstr() { ::SysFreeString(bstr_); }
    BSTR get() const { return bstr_; }
    BSTR* put() {
        ::SysFreeString(bstr_);
        bstr_ = nullptr;
        return &bstr_;
    }

private:
    BSTR bstr_ = nullptr;
};

}  // namespace fw
