#pragma once
// The kiosk's device manager: the maker's control when it can be created,
// otherwise our own FTDI watcher. Both answer the same methods and deliver
// events 1 and 6 on the kiosk's thread.
#include "devices/IKVTDeviceSource.h"
#include "framework/Win32.h"

#include <functional>
#include <memory>

class CKVTDeviceManager {
public:
    static constexpr int ControlId = 105;
    static constexpr long MethodInit = 13;
    static constexpr long MethodSelectProduct = 4;
    static constexpr long MethodPoll = 1;

    // Hosts the maker's control as child controlId of parent, or answers null
    // when it is not installed.
    using ControlFactory =
        std::function<std::unique_ptr<IKVTDeviceSource>(HWND parent, int controlId, IKVTDeviceEvents& events)>;

    CKVTDeviceManager() = default;
    CKVTDeviceManager(const CKVTDeviceManager&) = delete;
    CKVTDeviceManager& operator=(const CKVTDeviceManager&) = delete;

    // readerOpen tells the watcher whether the kiosk's card reader is open.
    void Create(HWND parent, IKVTDeviceEvents& events, std::function<bool()> readerOpen,
                const ControlFactory& createControl);
    void Destroy() { source_.reset(); }

    bool IsCreated() const { return source_ != nullptr; }
    bool UsesControl() const { return usesControl_; }
    // 0 before Create.
    unsigned long CallMethod(long dispId, std::optional<long> argument = std::nullopt);

private:
    std::unique_ptr<IKVTDeviceSource> source_;
    bool usesControl_ = false;
};
