#pragma once
// Hosts the maker's device-manager ActiveX control: a minimal OLE container
// that activates it in place, invisibly, in a child window of the kiosk, calls
// its methods by dispatch ID and passes its events 1 and 6 on to the kiosk.
// This is the device manager's ControlFactory; when the control is not
// installed (or cannot be hosted) there is no host and the FTDI watcher is used.
#include "devices/IKVTDeviceSource.h"
#include "framework/ComInit.h"

#include <ocidl.h>

#include <memory>

class CKVTControlSite;
class CKVTControlEventSink;

class CKVTControlHost final : public IKVTDeviceSource {
public:
    // {01E4EF73-5600-4865-970B-A0D1B5FC2135}
    static const CLSID ControlClassId;

    // Signature of CKVTDeviceManager::ControlFactory. Call on the window's thread,
    // which must be an OLE apartment (OleInitialize).
    static std::unique_ptr<IKVTDeviceSource> CreateSource(HWND parent, int controlId, IKVTDeviceEvents& events);
    // The same; failure (if given) receives why there is no host.
    static std::unique_ptr<CKVTControlHost> Create(HWND parent, int controlId, IKVTDeviceEvents& events,
                                                   HRESULT* failure = nullptr);

    // An empty host that hosts nothing; Create makes a working one.
    CKVTControlHost() = default;
    ~CKVTControlHost() override;
    CKVTControlHost(const CKVTControlHost&) = delete;
    CKVTControlHost& operator=(const CKVTControlHost&) = delete;

    // Events may arrive during the call. 0 when the call fails.
    unsigned long CallMethod(long dispId, std::optional<long> argument) override;

    // The child window with the control ID that holds the control's own window.
    HWND Window() const { return window_; }

private:
    HRESULT Host(HWND parent, int controlId, IKVTDeviceEvents& events);
    HRESULT Connect(IKVTDeviceEvents& events);
    bool FindEventInterface(IID& eventInterface) const;
    void TearDown();

    HWND window_ = nullptr;
    fw::ComPtr<CKVTControlSite> site_;
    fw::ComPtr<IOleObject> control_;
    fw::ComPtr<IDispatch> methods_;
    fw::ComPtr<CKVTControlEventSink> sink_;
    fw::ComPtr<IConnectionPoint> eventPoint_;
    DWORD adviseCookie_ = 0;
    bool clientSiteSet_ = false;
    bool activated_ = false;
};
