#pragma once
// Receives the control's events through its source dispinterface and hands
// events 1 and 6 to the kiosk's handler, on the thread the control fires them
// on (the kiosk's: the control lives in its apartment).
#include "devices/ComObject.h"
#include "devices/IKVTDeviceSource.h"
#include "devices/PlainDispatch.h"

class CKVTControlEventSink final : public devices::ComObject<CKVTControlEventSink, devices::PlainDispatch> {
public:
    static constexpr DISPID EventResume = 1;
    static constexpr DISPID EventDevice = 6;

    CKVTControlEventSink(const IID& eventInterface, IKVTDeviceEvents& events)
        : eventInterface_(eventInterface), events_(&events) {}

    // From now on events are dropped: a control may keep its sink past Unadvise.
    void Detach() { events_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT* argError) override;

private:
    IID eventInterface_;
    IKVTDeviceEvents* events_;
};
