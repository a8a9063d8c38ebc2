#include "devices/CKVTControlEventSink.h"

#include "devices/VariantValues.h"

HRESULT CKVTControlEventSink::QueryInterface(REFIID iid, void** out) {
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == eventInterface_) found = static_cast<IDispatch*>(this);
    return Answer(found, out);
}

HRESULT CKVTControlEventSink::Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT* argError) {
    if (result) ::VariantInit(result);
    // Events the kiosk does not handle are accepted and ignored.
    if (dispId != EventResume && dispId != EventDevice) return S_OK;
    if (!params) return E_INVALIDARG;
    const UINT expected = dispId == EventResume ? 1 : 3;
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
    // The arguments are stored last first: argument n of count is rgvarg[count - 1 - n].
    auto argument = [&](UINT n) -> const VARIANT& { return params->rgvarg[expected - 1 - n]; };
    auto mismatch = [&](UINT n) {
        if (argError) *argError = expected - 1 - n;
        return DISP_E_TYPEMISMATCH;
    };

    if (dispId == EventResume) {
        const auto value = devices::VariantUInt32(argument(0));
        if (!value) return mismatch(0);
        if (events_) events_->OnDeviceEvent1(*value);
        return S_OK;
    }
    const auto serialNumber = devices::VariantText(argument(0));
    if (!serialNumber) return mismatch(0);
    const auto productTag = devices::VariantText(argument(1));
    if (!productTag) return mismatch(1);
    const auto flag = devices::VariantInt32(argument(2));
    if (!flag) return mismatch(2);
    if (events_) events_->OnDeviceEvent6(*serialNumber, *productTag, *flag);
    return S_OK;
}
