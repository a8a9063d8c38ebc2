#pragma once
// IDispatch for our objects that are called by dispatch ID only (ambient
// properties, event sinks): no type information and no names to look up.
#include "framework/Win32.h"

#include <oaidl.h>

namespace devices {

class PlainDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }

protected:
    ~PlainDispatch() = default;
};

}  // namespace devices
