#include "camera/CKVTVideoCameraCB.h"

HRESULT CKVTVideoCameraCB::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_ISampleGrabberCB || iid == IID_IUnknown) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CKVTVideoCameraCB::SampleCB(double, IMediaSample*) { return S_OK; }

HRESULT CKVTVideoCameraCB::BufferCB(double sampleTime, BYTE* buffer, long length) {
    if (callback_) callback_(sampleTime, buffer, length, user_);
    return S_OK;
}
