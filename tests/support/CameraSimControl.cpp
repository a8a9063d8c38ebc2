#include "tests/support/CameraSimControl.h"

#include "framework/ComInit.h"

#include <dshow.h>

namespace testing_support {

namespace {

using Entry = HRESULT(WINAPI*)();
using InstallEntry = HRESULT(WINAPI*)(BOOL, LPCWSTR);

}  // namespace

CameraSimControl::CameraSimControl(const std::wstring& dllPath) : module_(::LoadLibraryW(dllPath.c_str())) {}

CameraSimControl::~CameraSimControl() {
    if (module_) ::FreeLibrary(module_);
}

bool CameraSimControl::Register(int count) {
    if (!module_ || !Unregister()) return false;
    auto reg = reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DllRegisterServer")));
    auto install = reinterpret_cast<InstallEntry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DllInstall")));
    if (!reg || !install || FAILED(reg())) return false;
    return count < 2 || SUCCEEDED(install(TRUE, L"2"));
}

bool CameraSimControl::Unregister() {
    if (!module_) return false;
    auto unreg = reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module_, "DllUnregisterServer")));
    return unreg && SUCCEEDED(unreg());
}

CLSID FirstVideoInputClass() {
    fw::ComPtr<ICreateDevEnum> devices;
    fw::ComPtr<IEnumMoniker> category;
    fw::ComPtr<IMoniker> device;
    fw::ComPtr<IPropertyBag> properties;
    if (FAILED(::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(devices.GetAddressOf()))) ||
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, category.GetAddressOf(), 0) != S_OK ||
        category->Next(1, device.GetAddressOf(), nullptr) != S_OK ||
        FAILED(device->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(properties.GetAddressOf()))))
        return GUID_NULL;
    VARIANT value;
    ::VariantInit(&value);
    CLSID id = GUID_NULL;
    if (SUCCEEDED(properties->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR)
        ::CLSIDFromString(value.bstrVal, &id);
    ::VariantClear(&value);
    return id;
}

}  // namespace testing_support
