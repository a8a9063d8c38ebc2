#pragma once
// Reference counting for the small COM objects we implement ourselves (the
// control's sites, frame and event sink, and the simulators' objects): the count,
// the one delete, and a count of live objects so a test can see that a teardown
// freed them all.
#include "framework/ComInit.h"

#include <atomic>
#include <utility>

namespace devices {

// Objects of ComObject kind alive in this module right now.
inline std::atomic<long>& LiveComObjects() {
    static std::atomic<long> live{0};
    return live;
}

// Derived implements QueryInterface; AddRef and Release here override those
// of every interface it derives from. The counts are atomic: a filter's objects
// are released on the graph's streaming threads too.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

    // The only way to make one: born without references, the ComPtr takes the
    // first. (Not ComPtr::Attach: MinGW's adds a reference of its own.)
    template <class... Args>
    static fw::ComPtr<Derived> Make(Args&&... args) {
        return fw::ComPtr<Derived>(new Derived(std::forward<Args>(args)...));
    }

protected:
    ComObject() { ++LiveComObjects(); }
    ~ComObject() { --LiveComObjects(); }

    // QueryInterface's common ending: AddRef what was found, or E_NOINTERFACE.
    static HRESULT Answer(IUnknown* found, void** out) {
        if (!out) return E_POINTER;
        *out = found;
        if (!found) return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{0};
};

}  // namespace devices
