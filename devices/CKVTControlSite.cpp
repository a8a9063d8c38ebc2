#include "devices/CKVTControlSite.h"

#include <olectl.h>

CKVTControlSite::CKVTControlSite(HWND siteWindow, HWND frameWindow)
    : siteWindow_(siteWindow), frame_(CKVTInPlaceFrame::Make(frameWindow)) {}

HRESULT CKVTControlSite::QueryInterface(REFIID iid, void** out) {
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) found = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) found = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IDispatch) found = static_cast<IDispatch*>(this);
    return Answer(found, out);
}

HRESULT CKVTControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CKVTControlSite::GetContainer(IOleContainer** container) {
    // A single embedded control: there is no document to enumerate.
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT CKVTControlSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = siteWindow_;
    return S_OK;
}

HRESULT CKVTControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                          LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
    if (!frame || !document || !position || !clip || !frameInfo) return E_POINTER;
    frame_.CopyTo(frame);
    *document = nullptr;
    // The site window has no size: the control is there to be heard, not seen.
    ::GetClientRect(siteWindow_, position);
    *clip = *position;
    // cb is the caller's to set.
    frameInfo->fMDIApp = FALSE;
    frame_->GetWindow(&frameInfo->hwndFrame);
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

HRESULT CKVTControlSite::Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                UINT*) {
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    ::VariantInit(result);
    switch (dispId) {
        case DISPID_AMBIENT_USERMODE:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_SHOWHATCHING:
        case DISPID_AMBIENT_MESSAGEREFLECT:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
            return S_OK;
        case DISPID_AMBIENT_LOCALEID:
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(::GetUserDefaultLCID());
            return S_OK;
        default:
            // Tells the control to use its own default.
            return DISP_E_MEMBERNOTFOUND;
    }
}
