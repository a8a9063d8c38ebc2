#pragma once
// The sample grabber's callback object. It lives as long as its owner (its reference
// count is fixed), forwards each buffer to an optional frame callback and does
// nothing else. The terminal takes its frames with GrabFrame and registers no callback.
#include "framework/Win32.h"

#include <qedit.h>

class CKVTVideoCameraCB final : public ISampleGrabberCB {
public:
    using FrameCallback = void (*)(double sampleTime, BYTE* buffer, long length, void* user);

    CKVTVideoCameraCB() = default;
    CKVTVideoCameraCB(const CKVTVideoCameraCB&) = delete;
    CKVTVideoCameraCB& operator=(const CKVTVideoCameraCB&) = delete;
    virtual ~CKVTVideoCameraCB() = default;

    void SetFrameCallback(FrameCallback callback, void* user) {
        callback_ = callback;
        user_ = user;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, long length) override;

private:
    FrameCallback callback_ = nullptr;
    void* user_ = nullptr;
};
